/*
 * Builds mono sample vectors in double precision by shaping an excitation with biquad filters, and
 * encodes such vectors as FLAC. makeCabinet turns a seed into bounded filter settings;
 * renderCabinet excites them with direct sound, reflections and noise, then filters one vector in
 * place for the cabinet, the microphone position, the distance and the microphone type.
 * renderReverbTail starts from noise split into two bands and shares the filters and the closing
 * fade. The random generators are seeded from the arguments, so output depends on the order of the
 * draws: adding or moving one changes whatever is drawn after it.
 */
#include "resources/generator/ImpulseSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace qor::resgen::synth
{
namespace
{
// Cabinets are computed at this rate and encodeFlac writes it into the file, so a reverb tail
// meant for encodeFlac has to be rendered at it too.
constexpr double kRate = 44100.0;

// Radians per sample: 11025 Hz at a rate of 44100 gives pi / 2.
double omega (double hz, double rate) { return juce::MathConstants<double>::twoPi * hz / rate; }

// Takes one draw; lo can come out, hi itself is excluded because nextDouble stays below 1.
double between (juce::Random& random, double lo, double hi) { return lo + (hi - lo) * random.nextDouble(); }

/** Adds a one-sample spike for each reflection and, when asked, a decaying noise tail. */
std::vector<double> excitation (const Take& take, int numSamples, juce::Random& random)
{
    std::vector<double> x ((size_t) numSamples, 0.0);
    // Samples before the direct sound arrives, indexed by distance. The index is not checked, so
    // distance must be 0 to 2, and numSamples must exceed the chosen entry.
    static constexpr int flight[] { 2, 6, 14 };
    const int t0 = flight[take.distance];
    x[(size_t) t0] = 1.0;

    // The gain is drawn before the delay, in statements of their own: the order of two draws in
    // one argument list would be the compiler's choice, and the pack must not depend on it.
    auto addSpike = [&] (juce::Range<int> delay, double gainLo, double gainHi)
    {
        const double gain = between (random, gainLo, gainHi);
        // The range's end is excluded: at distance 1 a delay of 60 to 89 puts the spike at sample
        // 66 to 95.
        const int at = t0 + random.nextInt (delay);
        // A spike beyond the end is dropped after its two draws, so a short response does not
        // shift the draws that follow.
        if (at < numSamples)
            x[(size_t) at] += gain;
    };
    if (take.distance == 1)
        addSpike ({ 60, 90 }, 0.24, 0.32);
    if (take.distance == 2)
    {
        addSpike ({ 110, 150 }, 0.36, 0.44);
        addSpike ({ 280, 360 }, 0.24, 0.32);
        // A short diffuse tail: the room behind the microphone.
        const int start = t0 + 180;
        // 1323 samples: the noise falls to about 37 percent of its level over that span.
        const double tau = 0.03 * kRate;
        for (int t = start; t < numSamples; ++t)
            x[(size_t) t] += 0.03 * std::exp (-(t - start) / tau) * (2.0 * random.nextDouble() - 1.0);
    }
    return x;
}

/** Raised-cosine fade over the last quarter, so the response ends in exact silence. */
void fadeOut (std::vector<double>& x)
{
    const auto n = x.size();
    // Fewer than four samples give a fade of 0 and leave the vector unchanged.
    const auto fade = n / 4;
    // Counting from i + 1 makes the last factor 0.5 * (1 + cos pi) = 0, which gives the exact zero
    // at the end.
    for (size_t i = 0; i < fade; ++i)
        x[n - fade + i] *= 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * (double) (i + 1) / (double) fade));
}
} // namespace

// Dividing by a0 here lets run do without it; a0 must not be zero.
Biquad::Biquad (double b0_, double b1_, double b2_, double a0, double a1_, double a2_)
    : b0 (b0_ / a0), b1 (b1_ / a0), b2 (b2_ / a0), a1 (a1_ / a0), a2 (a2_ / a0)
{
}

Biquad Biquad::peak (double hz, double q, double gainDb, double rate)
{
    // Dividing by 40 makes a the square root of the linear gain, because the centre gain is (alpha
    // * a) / (alpha / a). For 6 dB a is about 1.41 and the gain about 2; for 0 dB both halves are
    // equal and the signal passes unchanged.
    const double a = std::pow (10.0, gainDb / 40.0), w = omega (hz, rate), alpha = std::sin (w) / (2.0 * q);
    return { 1.0 + alpha * a, -2.0 * std::cos (w), 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * std::cos (w), 1.0 - alpha / a };
}

Biquad Biquad::lowShelf (double hz, double gainDb, double rate)
{
    const double a = std::pow (10.0, gainDb / 40.0), w = omega (hz, rate), c = std::cos (w);
    // Equals 2 * sqrt (a) * alpha with alpha = sin (w) / 2. The gain is a squared at 0 Hz and 1 at
    // half the rate.
    const double beta = std::sin (w) * std::sqrt (a); // shelf Q of 1
    return { a * ((a + 1) - (a - 1) * c + beta), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - beta),
             (a + 1) + (a - 1) * c + beta, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - beta };
}

// The mirror of lowShelf: the cosine terms change sign, so the gain is 1 at 0 Hz and a squared at
// half the rate.
Biquad Biquad::highShelf (double hz, double gainDb, double rate)
{
    const double a = std::pow (10.0, gainDb / 40.0), w = omega (hz, rate), c = std::cos (w);
    const double beta = std::sin (w) * std::sqrt (a);
    return { a * ((a + 1) + (a - 1) * c + beta), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - beta),
             (a + 1) - (a - 1) * c + beta, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - beta };
}

// Unity gain at 0 Hz. hz must lie below half the rate, beyond which sin (w) turns negative and the
// recursion grows.
Biquad Biquad::lowPass (double hz, double q, double rate)
{
    const double w = omega (hz, rate), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
}

// The numerator sums to zero, so a constant offset is removed completely.
Biquad Biquad::highPass (double hz, double q, double rate)
{
    const double w = omega (hz, rate), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
}

// Filters in place from a silent state, so one call leaves nothing behind for the next.
void Biquad::run (std::vector<double>& samples) const
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto& s : samples)
    {
        const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The history moves oldest first, and the input is saved in x1 before s is overwritten
        // with the output.
        x2 = x1;
        x1 = s;
        y2 = y1;
        y1 = y;
        s = y;
    }
}

Cabinet makeCabinet (juce::uint32 seed, int speakers, bool bass, bool fifteenInch)
{
    // Widened to 64 bits before multiplying, so the product of a 32-bit seed cannot wrap.
    juce::Random random ((juce::int64) seed * 7919 + 17);
    Cabinet c {};
    if (bass)
    {
        c.resonanceHz = between (random, 42.0, 68.0);
        c.breakupHz = between (random, 900.0, 1900.0);
        c.breakup2Hz = between (random, 2400.0, 3400.0);
        c.dipHz = between (random, 4000.0, 5200.0);
        c.rollOffHz = between (random, 2800.0, 4400.0);
    }
    else
    {
        // fifteenInch outranks the speaker count; it has no effect on a bass cabinet.
        const double lo = fifteenInch ? 60.0 : speakers >= 4 ? 74.0 : speakers == 2 ? 84.0 : 96.0;
        c.resonanceHz = between (random, lo, lo + 22.0);
        c.breakupHz = between (random, 1600.0, 3100.0);
        c.breakup2Hz = between (random, 3600.0, 5400.0);
        c.dipHz = between (random, 6000.0, 8400.0);
        c.rollOffHz = between (random, 4600.0, 6800.0);
    }
    // Tied to the resonance so the cut stays below it: 80 Hz gives 49.6 to 62.4 Hz.
    c.lowCutHz = c.resonanceHz * between (random, 0.62, 0.78);
    c.resonanceDb = between (random, 4.0, 9.0);
    c.resonanceQ = between (random, 1.2, 2.5);
    c.breakupDb = between (random, 3.0, 6.5);
    c.breakupQ = between (random, 1.5, 3.0);
    c.breakup2Db = between (random, 2.0, 5.0);
    c.dipDb = -between (random, 4.0, 9.0);
    // Four speakers give 4 to 6 samples. A single speaker skips these last two draws, which shifts
    // no other field.
    c.combDelay = speakers > 1 ? 2 + speakers / 2 + random.nextInt (3) : 0;
    c.combGain = speakers > 1 ? between (random, 0.15, 0.3) : 0.0;
    return c;
}

// The comb walks from the end backwards so that it adds samples not yet altered, giving one echo
// instead of a recurring train.
std::vector<double> renderCabinet (const Cabinet& c, const Take& take, bool bass, int numSamples, juce::uint32 seed)
{
    juce::Random random ((juce::int64) seed * 104729 + 3);
    auto x = excitation (take, numSamples, random);

    // Several speakers reach the microphone at slightly different times: a shallow comb.
    if (c.combDelay > 0)
        for (int i = numSamples - 1; i >= c.combDelay; --i)
            x[(size_t) i] += c.combGain * x[(size_t) (i - c.combDelay)];

    // Position indexes the first three tables and distance the last; both must be 0 to 2.
    static constexpr double positionRollOff[] { 1.0, 0.86, 0.7 };
    static constexpr double positionShelfDb[] { 0.0, -2.5, -6.0 };
    static constexpr double positionBreakup[] { 1.0, 0.85, 0.6 };
    static constexpr double proximityDb[] { 5.0, 2.0, 0.0 };

    double rollOff = c.rollOffHz * positionRollOff[take.position];
    if (take.mic == Mic::Condenser)
        rollOff *= 1.3;
    if (take.mic == Mic::Ribbon)
        rollOff *= 0.75;

    const double r = kRate;
    Biquad::highPass (c.lowCutHz, 0.707, r).run (x);
    Biquad::peak (c.resonanceHz, c.resonanceQ, c.resonanceDb, r).run (x);
    Biquad::peak (c.breakupHz, c.breakupQ, c.breakupDb * positionBreakup[take.position], r).run (x);
    Biquad::peak (c.breakup2Hz, 3.0, c.breakup2Db * positionBreakup[take.position], r).run (x);
    Biquad::peak (c.dipHz, 3.0, c.dipDb, r).run (x);
    Biquad::lowPass (rollOff, 0.6, r).run (x);
    // Makes the fall steeper further up. The cap keeps the corner below 22050 Hz; makeCabinet's
    // values reach at most 6800 * 1.3 * 1.6 = 14144.
    Biquad::lowPass (juce::jmin (rollOff * 1.6, 19000.0), 0.5, r).run (x);
    if (take.position > 0)
        Biquad::highShelf (3000.0, positionShelfDb[take.position], r).run (x);
    Biquad::lowShelf (200.0, proximityDb[take.distance] * (bass ? 0.8 : 1.0), r).run (x);

    switch (take.mic)
    {
        case Mic::Dynamic57:
            Biquad::peak (5500.0, 1.0, 4.0, r).run (x);
            Biquad::lowShelf (150.0, -2.0, r).run (x);
            break;
        case Mic::Dynamic421:
            Biquad::peak (3200.0, 1.3, 3.0, r).run (x);
            Biquad::lowShelf (120.0, 1.5, r).run (x);
            break;
        case Mic::Condenser:
            Biquad::highShelf (8000.0, 1.5, r).run (x);
            break;
        case Mic::Ribbon:
            Biquad::highShelf (3500.0, -6.0, r).run (x);
            break;
        case Mic::None:
            break;
    }

    // The filters ring on, so the fade must follow the last of them.
    fadeOut (x);
    return x;
}

std::vector<double> renderReverbTail (double seconds, double rate, juce::uint32 seed)
{
    juce::Random random ((juce::int64) seed * 15485863 + 11);
    const auto n = (int) std::lround (seconds * rate);
    std::vector<double> noise ((size_t) n), low;
    for (auto& s : noise)
        s = 2.0 * random.nextDouble() - 1.0;
    low = noise;
    Biquad::lowPass (1500.0, 0.707, rate).run (low);

    // The highs die in a little over half the time of the lows; 60 dB down at the end.
    const double lowTau = seconds * rate / std::log (1000.0);
    // For 2 seconds at 44100 Hz lowTau is about 12768 samples and highTau about 7023.
    const double highTau = 0.55 * lowTau;
    std::vector<double> x ((size_t) n);
    for (int t = 0; t < n; ++t)
    {
        // Subtracting the low band leaves the rest, so the two bands add up to the original noise
        // before their separate decays.
        const double high = noise[(size_t) t] - low[(size_t) t];
        const double onset = juce::jmin (1.0, t / (0.012 * rate));
        x[(size_t) t] = onset * (low[(size_t) t] * std::exp (-t / lowTau) + 0.7 * high * std::exp (-t / highTau));
    }
    // A few early reflections in the first 40 ms.
    for (int k = 0; k < 8; ++k)
    {
        // The factor falls from 1.0 to 0.3 over the eight. Positions may coincide, and then the
        // gains add. The vector must span the first 40 ms, since the index is not checked.
        const double gain = between (random, -0.8, 0.8) * (1.0 - k / 10.0);
        x[(size_t) random.nextInt ((int) (0.04 * rate))] += gain;
    }
    Biquad::highPass (40.0, 0.707, rate).run (x);
    fadeOut (x);
    return x;
}

double energy (const std::vector<double>& samples)
{
    double e = 0.0;
    for (auto s : samples)
        e += s * s;
    return e;
}

// Returns 0 for an empty or silent vector, which a caller has to exclude before dividing by it.
double peak (const std::vector<double>& samples)
{
    double p = 0.0;
    for (auto s : samples)
        p = juce::jmax (p, std::abs (s));
    return p;
}

void scale (std::vector<double>& samples, double factor)
{
    for (auto& s : samples)
        s *= factor;
}

juce::MemoryBlock encodeFlac (const std::vector<double>& samples, int numFrames, int bitsPerSample)
{
    juce::AudioBuffer<float> buffer (1, numFrames);
    // A new AudioBuffer is not zeroed, so this supplies the silence after the last sample. Samples
    // beyond numFrames are left out.
    buffer.clear();
    for (int i = 0; i < juce::jmin (numFrames, (int) samples.size()); ++i)
        buffer.setSample (0, i, (float) samples[(size_t) i]);

    // The writer owns the stream and finishes the file (its header with the final length) when it
    // is deleted, so the stream writes into a block that outlives both.
    juce::MemoryBlock result;
    {
        juce::FlacAudioFormat flac;
        auto stream = std::make_unique<juce::MemoryOutputStream> (result, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), kRate, 1, bitsPerSample, {}, 5));
        if (writer == nullptr)
            throw std::runtime_error ("no FLAC writer");
        // The writer takes the stream over only once it exists; until then the unique_ptr frees it
        // if creation fails.
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numFrames))
            throw std::runtime_error ("cannot encode FLAC");
    }
    return result;
}
} // namespace qor::resgen::synth
