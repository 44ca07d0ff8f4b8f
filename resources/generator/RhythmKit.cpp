// The drum kit and the metronome clicks of the rhythm player, synthesised: each sound is a recipe
// of a few parts (a swept sine body, a second body mode, six square oscillators at inharmonic
// ratios for metal, filtered noise, a clap's bursts), each with its own exponential decay.
//
// The sampler plays every sample with a 0.1 s attack, so every body decays slowly enough
// (tens of milliseconds at least) to stay audible through it.
#include "resources/generator/RhythmKit.h"

#include "resources/generator/Generator.h"
#include "resources/generator/ImpulseSynth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qor::resgen::rhythm
{
namespace
{
constexpr double kitRate = 44100.0;
// Peak levels relative to full scale, applied by finish: -14 dB is an amplitude of about 0.2. An
// accented click peaks at -13.5 + 3 = -10.5 dB, about 0.3.
constexpr double drumPeakDb = -14.0;
constexpr double clickPeakDb = -13.5;
constexpr double accentGainDb = 3.0;
constexpr double accentPitch = 1.06;

using Samples = std::vector<double>;

// A part whose gain is 0 is left out, so a recipe sets only the parts it uses. A part that is used
// needs a decay above 0, because envelope divides by it. The helpers below fill the fields with
// designated initialisers, which must follow the order of declaration, so moving a field means
// reordering them too.
struct Recipe
{
    double seconds = 1.0;      // rendered length before the silent tail is trimmed
    double holdMs = 0.0;       // full level before every part's decay starts (whistles, guiros)
    // Body: a sine gliding from startHz down (or up) to hz.
    double hz = 0.0, startHz = 0.0, sweepMs = 0.0, decayMs = 0.0, gain = 0.0;
    // The depth is a fraction of the frequency: 0.02 on a 2350 Hz whistle swings it by 47 Hz
    // either way.
    double vibratoHz = 0.0, vibratoDepth = 0.0;
    // A second body mode.
    double hz2 = 0.0, decay2Ms = 0.0, gain2 = 0.0;
    // Metal: six square oscillators at inharmonic ratios of metalHz.
    double metalHz = 0.0, metalDecayMs = 0.0, metalGain = 0.0;
    // Noise, band-limited by a high pass and a low pass (0: none).
    double noiseDecayMs = 0.0, noiseGain = 0.0, noiseLowHz = 0.0, noiseHighHz = 0.0;
    int bursts = 1;            // claps: that many noise onsets
    double burstGapMs = 0.0;
    double tremoloHz = 0.0;    // noise amplitude rattle (jingles, scrapes)
    // On the mix: a steep high pass (0: none).
    double highPassHz = 0.0;
};

// Stays at 1 during the hold, then falls to about 37 % (1/e) in each decayMs. Reaching the -70 dB
// at which finish trims takes about eight decays, so a 90 ms decay needs roughly 0.73 s of
// rendered length.
double envelope (double t, double holdSeconds, double decayMs)
{
    return t < holdSeconds ? 1.0 : std::exp (-(t - holdSeconds) * 1000.0 / decayMs);
}

// Adds to what the buffer already holds, as the other parts do, so the parts can overlap in any
// mix.
void addBody (Samples& x, const Recipe& r, double pitch)
{
    if (r.gain <= 0.0)
        return;
    // Without a startHz the glide begins and ends at the same frequency.
    const double start = (r.startHz > 0.0 ? r.startHz : r.hz) * pitch;
    const double end = r.hz * pitch;
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / kitRate;
        // The distance to the final pitch shrinks exponentially. The kick starts at 160 Hz and
        // settles at 52; after its sweep time of 35 ms it has reached 52 + 108 x 0.37, about 92
        // Hz.
        double hz = r.sweepMs > 0.0 ? end + (start - end) * std::exp (-t * 1000.0 / r.sweepMs) : end;
        if (r.vibratoHz > 0.0)
            hz *= 1.0 + r.vibratoDepth * std::sin (juce::MathConstants<double>::twoPi * r.vibratoHz * t);
        // The phase is summed sample by sample because the frequency changes along the way.
        // Computing sin (2 pi x hz x t) from the current frequency would bend the glide and the
        // vibrato to wrong pitches.
        phase += juce::MathConstants<double>::twoPi * hz / kitRate;
        x[i] += r.gain * envelope (t, r.holdMs / 1000.0, r.decayMs) * std::sin (phase);
    }
}

// The frequency is constant here, so the phase can come straight from the time. The caller has
// already applied the pitch factor to hz.
void addMode (Samples& x, double hz, double decayMs, double gain, double holdMs)
{
    if (gain <= 0.0)
        return;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / kitRate;
        x[i] += gain * envelope (t, holdMs / 1000.0, decayMs) * std::sin (juce::MathConstants<double>::twoPi * hz * t);
    }
}

// Takes the sign of six sines as square waves. Their sum lies between -6 and 6, and the division
// by 6 keeps the part within metalGain.
void addMetal (Samples& x, const Recipe& r, double pitch)
{
    if (r.metalGain <= 0.0)
        return;
    static constexpr double ratios[] { 1.0, 1.4836, 1.8047, 2.5476, 2.6372, 3.9063 };
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / kitRate;
        double sum = 0.0;
        for (const double ratio : ratios)
            sum += std::sin (juce::MathConstants<double>::twoPi * r.metalHz * pitch * ratio * t) >= 0.0 ? 1.0 : -1.0;
        x[i] += r.metalGain / 6.0 * envelope (t, r.holdMs / 1000.0, r.metalDecayMs) * sum;
    }
}

// Filters the raw noise first and shapes its level afterwards, so the filters do not smear the
// onsets. The same seed gives the same noise, which keeps the samples reproducible.
void addNoise (Samples& x, const Recipe& r, juce::uint32 seed)
{
    if (r.noiseGain <= 0.0)
        return;
    juce::Random random ((juce::int64) seed);
    Samples n (x.size());
    for (auto& v : n)
        v = 2.0 * random.nextDouble() - 1.0;
    // Two second-order filters in a row give a slope of 24 dB per octave. Each pass creates a new
    // filter, so no state carries over from the one before.
    if (r.noiseLowHz > 0.0)
        for (int pass = 0; pass < 2; ++pass)
            synth::Biquad::highPass (r.noiseLowHz, 0.707, kitRate).run (n);
    if (r.noiseHighHz > 0.0)
        for (int pass = 0; pass < 2; ++pass)
            synth::Biquad::lowPass (r.noiseHighHz, 0.707, kitRate).run (n);

    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / kitRate;
        double level = 0.0;
        // Every burst but the last decays in 8 ms, and only the last uses the recipe's own decay.
        // The clap's four bursts, 11 ms apart, start at 0, 11, 22 and 33 ms; by the time the
        // second starts, the first is down to about a quarter.
        for (int b = 0; b < r.bursts; ++b)
        {
            const double onset = b * r.burstGapMs / 1000.0;
            // The strongest burst sets the level. Adding them up would make later onsets louder
            // than the first.
            if (t >= onset)
                level = std::max (level, envelope (t - onset, r.holdMs / 1000.0, b + 1 < r.bursts ? 8.0 : r.noiseDecayMs));
        }
        // Swings the level between 0.1 and 1, beginning at 1, so the rattle never silences the
        // noise completely and the onset keeps its full force.
        if (r.tremoloHz > 0.0)
            level *= 0.55 + 0.45 * std::cos (juce::MathConstants<double>::twoPi * r.tremoloHz * t);
        x[i] += r.noiseGain * level * n[i];
    }
}

/** Trims the silent tail, shapes the end to exact silence within the limit, sets the peak. */
void finish (Samples& x, double maxSeconds, double peakDb, int resource)
{
    // A silent buffer would make the last line of this function divide by zero.
    if (synth::peak (x) <= 0.0)
        throw std::logic_error ("rhythm sample " + std::to_string (resource) + " is silent");
    if (std::any_of (x.begin(), x.end(), [] (double v) { return ! std::isfinite (v); }))
        throw std::logic_error ("rhythm sample " + std::to_string (resource) + " is not finite");

    // The threshold is 70 dB below the sound's own peak, about 0.0003 of it, so trimming does not
    // depend on how loud the recipe's gains add up to be.
    const double floor = synth::peak (x) * std::pow (10.0, -70.0 / 20.0);
    size_t length = x.size();
    // Stops at one sample, so the buffer is never emptied.
    while (length > 1 && std::abs (x[length - 1]) < floor)
        --length;
    const auto limit = (size_t) (maxSeconds * kitRate);
    // A sound that would ring past its limit fades over the last quarter of it; any other ends
    // with a 5 ms fade where it fell silent.
    const size_t fade = length > limit ? limit / 4 : std::min (length, (size_t) (0.005 * kitRate));
    length = std::min (length, limit);
    x.resize (length);
    // Half a cosine from just under 1 down to 0. Counting from i + 1 makes the factor of the last
    // sample exactly 0, so the sample does not end in a click.
    for (size_t i = 0; i < fade; ++i)
        x[length - fade + i] *= 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * (double) (i + 1) / (double) fade));

    // Comes last and measures the peak anew, because the fade may have lowered it. Whatever gains
    // a recipe uses, its sample ends up at the requested peak.
    synth::scale (x, std::pow (10.0, peakDb / 20.0) / synth::peak (x));
}

// Lays the parts over one another in a single buffer and filters the mix at the end. The pitch
// factor moves the body, the second mode and the metal; the noise and all filter frequencies stay
// where they are.
Samples render (const Recipe& r, double pitch, juce::uint32 seed)
{
    Samples x ((size_t) (r.seconds * kitRate), 0.0);
    addBody (x, r, pitch);
    addMode (x, r.hz2 * pitch, r.decay2Ms, r.gain2, r.holdMs);
    addMetal (x, r, pitch);
    addNoise (x, r, seed);
    if (r.highPassHz > 0.0)
        for (int pass = 0; pass < 2; ++pass)
            synth::Biquad::highPass (r.highPassHz, 0.707, kitRate).run (x);
    return x;
}

// Scales everything tonal from one frequency, so the toms differ only in pitch and length. At 82
// Hz and 330 ms the body glides down from about 119 Hz, and the second mode sits at about 130 Hz
// and decays in 132 ms.
Recipe tom (double hz, double decayMs)
{
    return { .seconds = 2.0, .hz = hz, .startHz = hz * 1.45, .sweepMs = 50.0, .decayMs = decayMs, .gain = 1.0,
             .hz2 = hz * 1.59, .decay2Ms = decayMs * 0.4, .gain2 = 0.25,
             .noiseDecayMs = 50.0, .noiseGain = 0.08, .noiseLowHz = 200.0, .noiseHighHz = 2500.0 };
}

// Leaves the noise band open, so only the high pass on the mix shapes it, together with the
// oscillators.
Recipe metal (double seconds, double hz, double decayMs, double noiseDecayMs, double noiseGain, double highPassHz)
{
    return { .seconds = seconds, .metalHz = hz, .metalDecayMs = decayMs, .metalGain = 1.0,
             .noiseDecayMs = noiseDecayMs, .noiseGain = noiseGain, .highPassHz = highPassHz };
}

// A steady body and a second mode, without a glide; callers that want one set startHz and sweepMs
// afterwards. Passing 0 for the last three values leaves the second mode out.
Recipe tuned (double seconds, double hz, double decayMs, double hz2, double decay2Ms, double gain2)
{
    return { .seconds = seconds, .hz = hz, .decayMs = decayMs, .gain = 1.0, .hz2 = hz2, .decay2Ms = decay2Ms, .gain2 = gain2 };
}

// Noise alone. A tremolo of 0 gives a plain decay, and holdMs keeps the noise at full level before
// it.
Recipe shaker (double seconds, double decayMs, double lowHz, double highHz, double tremoloHz, double holdMs)
{
    return { .seconds = seconds, .holdMs = holdMs, .noiseDecayMs = decayMs, .noiseGain = 1.0, .noiseLowHz = lowHz,
             .noiseHighHz = highHz, .tremoloHz = tremoloHz };
}

// Needs a case for every note in kitPieces: the table decides which notes exist, and one without a
// recipe fails only when its sample is rendered.
Recipe drumRecipe (int note)
{
    switch (note)
    {
        // The noise dies away in 4 ms and adds just the click of the beater. With no lower limit
        // set, it passes only through the low pass.
        case 36: { Recipe r; r.seconds = 2.0; r.hz = 52; r.startHz = 160; r.sweepMs = 35; r.decayMs = 260; r.gain = 1.0;
                   r.noiseDecayMs = 4; r.noiseGain = 0.12; r.noiseHighHz = 3000; return r; }
        case 10: { Recipe r; r.seconds = 1.2; r.hz = 47; r.startHz = 120; r.sweepMs = 25; r.decayMs = 140; r.gain = 1.0;
                   r.noiseDecayMs = 3; r.noiseGain = 0.08; r.noiseHighHz = 2000; return r; }
        case 37: { auto r = tuned (0.8, 480, 60, 1150, 40, 0.4); r.gain = 0.6; r.noiseDecayMs = 30; r.noiseGain = 0.5;
                   r.noiseLowHz = 2000; r.noiseHighHz = 8000; return r; }
        // Starts from tuned and then adds the glide from 240 down to 190 Hz and a noise that
        // outlasts the body, 170 ms against 110.
        case 38: { auto r = tuned (1.5, 190, 110, 330, 80, 0.4); r.startHz = 240; r.sweepMs = 15; r.gain = 0.8;
                   r.noiseDecayMs = 170; r.noiseGain = 0.9; r.noiseLowHz = 400; r.noiseHighHz = 4500; return r; }
        case 39: { auto r = shaker (1.0, 140, 800, 3500, 0, 0); r.bursts = 4; r.burstGapMs = 11; return r; }
        case 40: { auto r = tuned (1.6, 230, 90, 410, 70, 0.3); r.startHz = 290; r.sweepMs = 12; r.gain = 0.6;
                   r.noiseDecayMs = 210; r.noiseGain = 1.0; r.noiseLowHz = 1500; r.noiseHighHz = 9000; return r; }
        case 41: return tom (82, 330);
        case 43: return tom (98, 310);
        case 47: return tom (120, 290);
        case 48: return tom (145, 270);
        case 50: return tom (175, 250);
        // The hats share one recipe and differ mainly in decay: 90 ms closed and 70 ms for the
        // pedal, against 260 to 420 ms for the three open ones.
        case 42: return metal (0.8, 400, 90, 80, 0.6, 6500);
        case 44: return metal (0.6, 380, 70, 60, 0.4, 5500);
        case 60: return metal (2.0, 400, 330, 300, 0.6, 6000);
        case 61: return metal (2.0, 430, 260, 240, 0.5, 6200);
        case 62: return metal (2.0, 370, 420, 380, 0.7, 5800);
        case 49: { auto r = metal (6.0, 420, 1100, 900, 0.7, 3000); r.metalGain = 0.8; return r; }
        case 57: { auto r = metal (6.0, 450, 1300, 1100, 0.7, 2800); r.metalGain = 0.8; return r; }
        case 55: { auto r = metal (3.0, 520, 450, 400, 0.7, 4000); r.metalGain = 0.8; return r; }
        // Limits its noise to 1500 to 9000 Hz on top of the high pass on the mix, unlike the other
        // cymbals, whose noise is open at the top.
        case 52: { auto r = metal (5.0, 310, 800, 700, 0.9, 1200); r.metalGain = 0.9; r.noiseLowHz = 1500; r.noiseHighHz = 9000; return r; }
        // A quiet sine at 3200 Hz gives the stroke a ping above the wash; the second ride does the
        // same at 2900 Hz.
        case 51: { auto r = metal (5.0, 470, 900, 700, 0.25, 2500); r.metalGain = 0.5; r.hz = 3200; r.decayMs = 400; r.gain = 0.2; return r; }
        case 59: { auto r = metal (5.0, 440, 1000, 800, 0.3, 2300); r.metalGain = 0.5; r.hz = 2900; r.decayMs = 500; r.gain = 0.2; return r; }
        // The high pass at 500 Hz acts on the whole mix, so it thins the tuned body as well as the
        // metal.
        case 53: { auto r = tuned (4.0, 830, 700, 2210, 500, 0.5); r.gain = 0.7; r.metalHz = 500; r.metalDecayMs = 300;
                   r.metalGain = 0.3; r.highPassHz = 500; return r; }
        case 54: { auto r = shaker (1.2, 180, 6000, 14000, 28, 0); r.metalHz = 900; r.metalDecayMs = 150; r.metalGain = 0.3; return r; }
        case 56: { auto r = tuned (1.0, 560, 180, 845, 160, 0.6); r.gain = 0.8; r.highPassHz = 300; return r; }
        case 58: { auto r = shaker (1.8, 500, 2000, 7000, 35, 0); r.noiseGain = 0.8; r.hz = 1900; r.decayMs = 400; r.gain = 0.2; return r; }
        case 65: { auto r = tuned (1.5, 420, 220, 1050, 90, 0.3); r.startHz = 470; r.sweepMs = 10; r.gain = 0.8;
                   r.noiseDecayMs = 60; r.noiseGain = 0.2; r.noiseLowHz = 2000; r.noiseHighHz = 8000; return r; }
        case 66: { auto r = tuned (1.5, 310, 250, 790, 100, 0.3); r.startHz = 350; r.sweepMs = 10; r.gain = 0.8;
                   r.noiseDecayMs = 60; r.noiseGain = 0.2; r.noiseLowHz = 1500; r.noiseHighHz = 6000; return r; }
        case 67: return tuned (1.5, 930, 300, 2520, 180, 0.4);
        case 68: return tuned (1.5, 660, 320, 1790, 190, 0.4);
        case 69: return shaker (0.8, 110, 4500, 12000, 0, 0);
        case 70: return shaker (0.6, 90, 6000, 16000, 0, 0);
        // Holds for 120 ms at full level and then drops with a 40 ms decay, which leaves 380 ms of
        // the rendered half second for it to fade away.
        case 71: { auto r = tuned (0.5, 2350, 40, 0, 0, 0); r.holdMs = 120; r.vibratoHz = 7; r.vibratoDepth = 0.02; return r; }
        case 72: { auto r = tuned (1.0, 2100, 60, 0, 0, 0); r.holdMs = 450; r.vibratoHz = 6; r.vibratoDepth = 0.025; return r; }
        // The 45 Hz tremolo turns the noise into separate scrapes about 22 ms apart, roughly seven
        // of them within the 150 ms hold.
        case 73: return shaker (0.5, 40, 1500, 5000, 45, 150);
        case 74: return shaker (1.0, 60, 1300, 4500, 38, 450);
        case 75: return tuned (0.7, 2480, 90, 5100, 40, 0.2);
        case 77: return tuned (0.8, 780, 110, 1890, 60, 0.4);
        // Starts below its final pitch, so the glide runs upwards, from 300 to 650 Hz.
        case 79: { auto r = tuned (1.0, 650, 200, 0, 0, 0); r.startHz = 300; r.sweepMs = 60; r.gain = 0.8; return r; }
        case 81: return tuned (2.0, 4200, 500, 6900, 400, 0.3);
        default: break;
    }
    throw std::logic_error ("no drum recipe for note " + std::to_string (note));
}

// Covers the sounds 1 to 6 that clicks() lists. An accent has no recipe of its own; renderSample
// derives it from the same one.
Recipe clickRecipe (int sound)
{
    switch (sound)
    {
        case 1: return tuned (0.6, 1800, 130, 4100, 80, 0.3);
        case 2: { auto r = tuned (0.6, 1000, 60, 0, 0, 0); r.holdMs = 80; return r; }
        // The accent's pitch factor reaches only the sine, which rises from 850 to 901 Hz; the
        // noise band stays put.
        case 3: { auto r = shaker (0.6, 120, 2000, 6000, 0, 0); r.hz = 850; r.decayMs = 120; r.gain = 0.4; return r; }
        case 4: { auto r = tuned (0.8, 800, 220, 1210, 200, 0.5); r.gain = 0.7; return r; }
        case 5: { auto r = tuned (0.6, 600, 150, 0, 0, 0); r.startHz = 700; r.sweepMs = 8; r.noiseDecayMs = 40;
                  r.noiseGain = 0.1; r.noiseLowHz = 1000; return r; }
        // The noise decay may be 0 here because its gain is 0 too, so addNoise returns before it
        // divides by the decay.
        case 6: return metal (0.6, 520, 140, 0, 0, 5000);
        default: break;
    }
    throw std::logic_error ("no click recipe for sound " + std::to_string (sound));
}

// An unknown resource ends in the exception from renderSample, before any encoding. The length
// passed on is that of the trimmed sample, not the recipe's rendered seconds.
juce::MemoryBlock rhythmSample (const Request& request)
{
    const auto samples = renderSample (request.number);
    return synth::encodeFlac (samples, (int) samples.size(), 24);
}

// As with the grooves, the constructor does the work during static initialisation, linking
// "rhythm-sample" to rhythmSample.
const Registration rhythmSampleGen ("rhythm-sample", rhythmSample);
} // namespace

// The one list of drums: it decides which notes a groove may use, which resource holds each drum
// and how long it may ring. Notes and resources must each stay unique, since the searches below
// stop at the first match. The open hats count as drums, which limits them to 2 seconds.
const std::vector<KitPiece>& kitPieces()
{
    static const std::vector<KitPiece> pieces {
        { 10, 202, "damped kick", Decay::Drum },    { 36, 201, "kick", Decay::Drum },
        { 37, 209, "side stick", Decay::Drum },     { 38, 206, "snare", Decay::Drum },
        { 39, 210, "clap", Decay::Drum },           { 40, 207, "bright snare", Decay::Drum },
        { 41, 212, "low floor tom", Decay::Drum },  { 42, 213, "closed hat", Decay::Drum },
        { 43, 211, "high floor tom", Decay::Drum }, { 44, 208, "pedal hat", Decay::Drum },
        { 47, 186, "low mid tom", Decay::Drum },    { 48, 194, "high mid tom", Decay::Drum },
        { 49, 191, "crash", Decay::Cymbal },        { 50, 190, "high tom", Decay::Drum },
        { 51, 193, "ride", Decay::Cymbal },         { 52, 192, "china", Decay::Cymbal },
        { 53, 189, "ride bell", Decay::Cymbal },    { 54, 196, "tambourine", Decay::Drum },
        { 55, 197, "splash", Decay::Cymbal },       { 56, 199, "cowbell", Decay::Drum },
        { 57, 200, "second crash", Decay::Cymbal }, { 58, 198, "vibraslap", Decay::Drum },
        { 59, 195, "second ride", Decay::Cymbal },  { 60, 205, "open hat", Decay::Drum },
        { 61, 203, "half-open hat", Decay::Drum },  { 62, 204, "loose open hat", Decay::Drum },
        { 65, 221, "high timbale", Decay::Drum },   { 66, 222, "low timbale", Decay::Drum },
        { 67, 219, "high agogo", Decay::Drum },     { 68, 220, "low agogo", Decay::Drum },
        { 69, 217, "cabasa", Decay::Drum },         { 70, 218, "maracas", Decay::Drum },
        { 71, 215, "short whistle", Decay::Drum },  { 72, 216, "long whistle", Decay::Drum },
        { 73, 187, "short scrape", Decay::Drum },   { 74, 188, "long scrape", Decay::Drum },
        { 75, 214, "claves", Decay::Drum },         { 77, 183, "wood block", Decay::Drum },
        { 79, 184, "open cuica", Decay::Drum },     { 81, 185, "open triangle", Decay::Drum },
    };
    return pieces;
}

const std::vector<Click>& clicks()
{
    // The lambda is called on the spot, so the list is filled once, on first use, and can still be
    // const.
    static const std::vector<Click> all = [] {
        std::vector<Click> c;
        for (int sound = 1; sound <= 6; ++sound)
        {
            // Plain and accented clicks alternate in the third value, 32 and 33 for sound 1 up to
            // 42 and 43 for sound 6. The last value forms two runs instead, 1551 to 1556 plain and
            // 1557 to 1562 accented.
            c.push_back ({ sound, false, 30 + 2 * sound, 1550 + sound });
            c.push_back ({ sound, true, 31 + 2 * sound, 1556 + sound });
        }
        return c;
    }();
    return all;
}

// Returns nullptr when no drum has the resource, which renderSample takes as the sign to try the
// clicks. The pointer leads into the static list, so the caller must not free it.
const KitPiece* findKitPiece (int resource)
{
    for (const auto& p : kitPieces())
        if (p.resource == resource)
            return &p;
    return nullptr;
}

const Click* findClick (int resource)
{
    for (const auto& c : clicks())
        if (c.resource == resource)
            return &c;
    return nullptr;
}

// Knows only the drums in the table; the choke note and the ghost ticks are allowed separately, by
// isGrooveNote.
bool isKitNote (int note)
{
    const auto& p = kitPieces();
    return std::any_of (p.begin(), p.end(), [note] (const KitPiece& k) { return k.note == note; });
}

// The limit that finish cuts to. Drums leave the switch and share the final 2 seconds with any
// value that has no case.
double maximumSeconds (Decay decay)
{
    switch (decay)
    {
        case Decay::Cymbal: return 6.0;
        case Decay::Click: return 1.0;
        case Decay::Drum: break;
    }
    return 2.0;
}

// Picks the recipe, renders it and finishes it to length and level. A resource is looked up among
// the drums first and then among the clicks.
std::vector<double> renderSample (int resource)
{
    if (const auto* piece = findKitPiece (resource))
    {
        // The resource number seeds the noise, so renumbering a drum would also change how it
        // sounds in detail.
        auto x = render (drumRecipe (piece->note), 1.0, (juce::uint32) resource);
        finish (x, maximumSeconds (piece->decay), drumPeakDb, resource);
        return x;
    }
    if (const auto* click = findClick (resource))
    {
        // The seed comes from the sound, not the resource, so an accent and its plain click share
        // the same noise. They differ in pitch and level only: sound 1 goes from 1800 to 1908 Hz.
        auto x = render (clickRecipe (click->sound), click->accent ? accentPitch : 1.0, (juce::uint32) (1550 + click->sound));
        finish (x, maximumSeconds (Decay::Click), clickPeakDb + (click->accent ? accentGainDb : 0.0), resource);
        return x;
    }
    throw std::logic_error ("resource " + std::to_string (resource) + " is no drum or click sample");
}
} // namespace qor::resgen::rhythm
