/*
 * Shifts pitch by reading a ring of past mono input at a steadily changing delay. setParameter
 * turns the controls into targets, which process loads once per block and glides towards sample by
 * sample. In the loop the pitch and fine factors set the speed of one phase, and that phase gives
 * both the delays and the gains of the two taps. The taps are read first, then the new mono sample
 * is written, then the mix goes out. Phase, write index and glides carry over between blocks.
 */
#include "effects/time/modulation/QorPitchShifter.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
constexpr float twoTo31 = 2147483648.0f;
using kit::twoToMinus31;

/** x to six significant digits. */
double sixDigits (double x)
{
    // Valid for x above zero only, because of the logarithm. For 0.2648658 the floor is -1, so the
    // scale is 10^6 and the result 0.264866.
    const double scale = std::pow (10.0, 5.0 - std::floor (std::log10 (x)));
    return std::round (x * scale) / scale;
}

std::array<float, QorPitchShifter::semitoneEntries> makeSemitoneTable()
{
    std::array<float, QorPitchShifter::semitoneEntries> t {};
    // The ends are 0.0625 (two octaves down) and 1.0 (two octaves up).
    for (int k = 0; k < QorPitchShifter::semitoneEntries; ++k)
        t[(size_t) k] = static_cast<float> (sixDigits (0.25 * std::pow (2.0, (k - QorPitchShifter::unisonIndex) / 12.0)));
    return t;
}

/** One tap: the ring interpolated linearly at delay d samples behind write position w. */
inline float readTap (const kit::DelayRing& ring, std::uint32_t w, float d) noexcept
{
    // The cast truncates, so d must not be negative. With d = 10.25, a is 10 samples old, b is 11,
    // and the result lies a quarter of the way from a to b.
    const auto whole = static_cast<std::uint32_t> (static_cast<std::int32_t> (d));
    const float frac = d - static_cast<float> (static_cast<std::int32_t> (d));
    const float a = ring.read (w - whole);
    const float b = ring.read (w - whole - 1u);
    return a + (b - a) * frac;
}
} // namespace

const std::array<float, QorPitchShifter::semitoneEntries> QorPitchShifter::kSemitoneTable = makeSemitoneTable();

const std::array<ParamDesc, QorPitchShifter::NumParams> QorPitchShifter::kParams { {
    { ParamKind::Plain, "Pitch", "", 49.0f, 1.0f, 0.0f, 48.0f, 31.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Fine", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::TimeMs, "Window", "", 141.0f, 1.0f, 0.0f, 140.0f, 75.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Dry", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 80.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Pedal", "", 128.0f, 1.0f, 0.0f, 127.0f, 63.0f, { 1, 0, 0 } },
} };

QorPitchShifter::QorPitchShifter (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (memoryBlockBytes, nullptr, 0);
    // The ring works on memory inside the model's block, so initMemoryBlock has to run first. Its
    // 16384 floats end at byte 400 + 65536 = 65936, within the 66852 allocated.
    ring = kit::DelayRing (reinterpret_cast<float*> (getModelData() + ringOffset), ringFrames, 1);
    setParameterTable (kParams.data(), NumParams);
    // The defaults are applied in index order and Pedal also sets the pitch: Pitch has the last word.
    applyDependentValue (Pitch, kParams[Pitch].defaultValue);
}

float QorPitchShifter::fineFactorFor (float value) noexcept
{
    // Two straight lines meet at 0.25 for k = 50, each with its own slope because equal steps in
    // cents are not equal steps in ratio. For example, 75 gives 0.25 + 25 * 0.00014650881 =
    // 0.253663.
    const int k = std::max (0, kit::roundHalfEven (static_cast<double> (value)));
    if (k < 50)
        return 0.24288288f + 0.00014234245f * static_cast<float> (k);
    if (k < 100)
        return 0.25f + 0.00014650881f * static_cast<float> (k - 50);
    if (k == 100)
        return 0.25732544f;
    return 0.0f;
}

void QorPitchShifter::setParameter (int index, float value)
{
    switch (index)
    {
        case Pitch:
        {
            setParamState (index, value);
            // The clamp comes after rounding and keeps the table index in 0..48. Value 31 is 7
            // semitones above unison, about 0.374577.
            const int k = std::clamp (kit::roundHalfEven (static_cast<double> (value)), 0, semitoneEntries - 1);
            pitchTarget.store (kSemitoneTable[(size_t) k]);
            break;
        }
        case Fine:
            setParamState (index, value);
            fineTarget.store (fineFactorFor (value));
            break;
        case Window:
        {
            setParamState (index, value + 10.0f);
            // Window 0 would stop the taps through a division by zero; it plays as the shortest window.
            const float w = std::isnan (value) ? 1.0f : std::clamp (value, 1.0f, kParams[Window].max);
            // Each step is 2 ms: 75 gives 0.15 s, and process uses about a third of that, 0.05 s,
            // as its unit of delay.
            windowSeconds.store (0.002f * w);
            break;
        }
        case Dry:
        case Level:
        {
            // Squared gain: n = 0.8 gives 0.64.
            const float n = kit::normalise (value, 0.0f, 100.0f);
            setParamState (index, n);
            (index == Dry ? dryTarget : wetTarget).store (n * n);
            break;
        }
        case Pedal:
        {
            setParamState (index, value);
            const int k = std::clamp (kit::roundHalfEven (static_cast<double> (value)), 0, 127);
            const float low = kSemitoneTable[(size_t) pedalLow], high = kSemitoneTable[(size_t) pedalHigh];
            // Pedal and Pitch write the same target, so whichever was set last decides. The sweep
            // is linear in ratio, not in semitones: unison falls between steps 25 and 26, not in
            // the middle.
            pitchTarget.store (low + (high - low) / 127.0f * static_cast<float> (k));
            break;
        }
        default: break;
    }
}

void QorPitchShifter::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    // A non-finite sample written into the ring would be read back by both taps for a whole window.
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const float g = getDecayCoefficient();
    const float targetPitch = pitchTarget.load(), targetFine = fineTarget.load();
    const float targetDry = dryTarget.load(), targetWet = wetTarget.load();
    const float windowTarget = windowSeconds.load() * 0.3333f;
    auto& s = state;
    if (! s.windowPlaced)
    {
        s.window = s.windowApproach = windowTarget;
        s.windowPlaced = true;
    }
    // Kept in locals for the loop: the ring's writes could otherwise alias the state.
    double window = s.window, windowApproach = s.windowApproach;
    float c = static_cast<float> (window);
    float incrementScale = (1.0f / (c * blockRate)) * 16.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Once the window equals its target, the glides and the division are skipped, and c and
        // incrementScale keep their values.
        if (window != (double) windowTarget)
        {
            windowApproach = kit::glideToward (windowApproach, windowTarget, g, 1.0e-9);
            window = kit::glideToward (window, windowApproach, g, 1.0e-9);
            c = static_cast<float> (window);
            incrementScale = (1.0f / (c * blockRate)) * 16.0f;
        }
        s.pitch = kit::glide (s.pitch, targetPitch, g);
        s.fine = kit::glide (s.fine, targetFine, g);
        s.dry = kit::glide (s.dry, targetDry, g);
        s.wet = kit::glide (s.wet, targetWet, g);

        // Both inputs are read before either output is written, so in and out may share buffers.
        const float x0 = kit::flushInput (in[0][i]);
        const float x1 = kit::flushInput (in[1][i]);
        const std::uint32_t w = s.writeIndex + static_cast<std::uint32_t> (i);

        // 16 * pitch * fine is the pitch ratio r; the taps' delay changes by 1 - r samples per sample.
        const float increment = incrementScale * (0.0625f - s.pitch * s.fine) * twoTo31;
        // The signed cast comes first because converting a negative float straight to unsigned is
        // undefined. Upward shifts give negative steps, which then wrap modulo 2^32. Even the
        // highest pitch with the shortest window needs only about -0.106 * 2^31, well within
        // range.
        s.phase += static_cast<std::uint32_t> (static_cast<std::int32_t> (increment));

        const std::int32_t signedPhase = static_cast<std::int32_t> (s.phase);
        const float e1 = static_cast<float> (signedPhase) * twoToMinus31;
        // Half a turn away from e1. While e1 is positive both taps therefore sit at about the same
        // delay, c * (1 + e1); while it is negative, tap 2 runs about 2c behind tap 1.
        const float e2 = static_cast<float> (static_cast<std::int32_t> (s.phase + 0x7FFFFFFFu)) * twoToMinus31;
        const float tap1 = readTap (ring, w, (c + c * e1) * blockRate);
        const float tap2 = readTap (ring, w, (2.0f * c + c * e2) * blockRate);

        // At the wrap from e1 = 1 to -1, tap 1 jumps from delay 2c to 0 with gain 0 while tap 2
        // carries on at 2c. At e1 = 0, tap 2 jumps between 3c and c with gain 0.
        const float fade = std::min (1.0f, std::abs (e1));
        float gain1 = 1.0f - fade, gain2 = fade;
        if (signedPhase < 0)
        {
            // Only in this half do the taps read different places, so the fade's middle is raised:
            // at fade 0.5 each gain is 0.75, not 0.5. The ends stay 0 and 1, so the jumps remain
            // silent. In the other half the plain gains add up to 1.
            gain1 = 2.0f * gain1 - gain1 * gain1;
            gain2 = 2.0f * fade - fade * fade;
        }

        ring.write (w, 0.5f * x0 + 0.5f * x1);

        const float wet = gain1 * tap1 + gain2 * tap2;
        out[0][i] = x0 * s.dry + wet * s.wet;
        out[1][i] = x1 * s.dry + wet * s.wet;
    }
    s.window = window;
    s.windowApproach = windowApproach;
    // The stored index moves only here, since w already adds i inside the loop.
    s.writeIndex += static_cast<std::uint32_t> (std::max (0, numSamples));
}
} // namespace qor
