#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Synthesis of our own cabinet impulse responses and reverb tails: a unit impulse (with its floor
// and wall reflections) through a speaker model, then the colour of microphone position, distance
// and type. Double precision, deterministic for a given seed.
namespace qor::resgen::synth
{
/** Second-order section in the audio-cookbook forms, run in double precision. */
class Biquad
{
public:
    static Biquad peak (double hz, double q, double gainDb, double rate);
    static Biquad lowShelf (double hz, double gainDb, double rate);
    static Biquad highShelf (double hz, double gainDb, double rate);
    static Biquad lowPass (double hz, double q, double rate);
    static Biquad highPass (double hz, double q, double rate);

    void run (std::vector<double>& samples) const;

private:
    Biquad (double b0, double b1, double b2, double a0, double a1, double a2);
    double b0, b1, b2, a1, a2;
};

/** The voice of one loudspeaker cabinet. */
struct Cabinet
{
    double lowCutHz, resonanceHz, resonanceDb, resonanceQ;
    double breakupHz, breakupDb, breakupQ, breakup2Hz, breakup2Db;
    double dipHz, dipDb, rollOffHz;
    int combDelay;      // samples between the nearest and the farthest speaker, 0 for one speaker
    double combGain;
};

/** A plausible cabinet of that many speakers, drawn from seed. */
Cabinet makeCabinet (juce::uint32 seed, int speakers, bool bass, bool fifteenInch = false);

enum class Mic { None, Dynamic57, Dynamic421, Condenser, Ribbon };

/** How a recording was taken: position 0 centre .. 2 edge, distance 0 near .. 2 far. */
struct Take
{
    int position = 0;
    int distance = 0;
    Mic mic = Mic::None;
};

/** The response of a cabinet as taken, numSamples long, fading to exact silence at its end. */
std::vector<double> renderCabinet (const Cabinet& cabinet, const Take& take, bool bass, int numSamples, juce::uint32 seed);

/** A decaying room tail of the given length in seconds, darker as it decays. */
std::vector<double> renderReverbTail (double seconds, double rate, juce::uint32 seed);

double energy (const std::vector<double>& samples);
double peak (const std::vector<double>& samples);
void scale (std::vector<double>& samples, double factor);

/** A mono FLAC file of the samples (padded with silence to numFrames) at 44100 Hz. */
juce::MemoryBlock encodeFlac (const std::vector<double>& samples, int numFrames, int bitsPerSample);
} // namespace qor::resgen::synth
