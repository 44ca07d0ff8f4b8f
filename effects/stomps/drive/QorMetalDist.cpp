/*
 * Distorts a mono signal in one chain: a high-pass, low-pass and band filter voice the input, a
 * fourfold-oversampled soft clipper follows, and three peaks and the middle, bass and treble
 * stages shape the result. setParameter turns each value into a target or filter coefficients,
 * which process loads once at the start of a block. The knob targets and the low-pass pole then
 * glide per sample, while the other coefficients change at the block edge. Filter histories and
 * glide positions carry over between blocks in state.
 */
#include "effects/stomps/drive/QorMetalDist.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/stomps/drive/QorDriveBase.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace qor
{
namespace
{

ParamDesc row (ParamKind kind, float count, float min, float max, float def, std::uint8_t flag = 0)
{
    return ParamDesc { kind, "", "", count, 1.0f, min, max, def, { flag, 0, 0 } };
}

using kit::settle;

using kit::shift;
} // namespace

// Row order is a contract: the parameter index picks the row, the band designs expect each Q
// directly after its frequency, and the peaks must stay three consecutive triples of frequency,
// gain and Q.
const std::array<ParamDesc, QorMetalDist::NumParams> QorMetalDist::kParams { {
    row (ParamKind::Plain, 101, 0, 100, 100, 1),    // Dist
    row (ParamKind::Plain, 101, 0, 100, 57, 1),     // Level
    row (ParamKind::Plain, 101, 0, 100, 46, 1),     // Treble
    row (ParamKind::Plain, 101, 0, 100, 60, 1),     // Middle
    row (ParamKind::Plain, 101, 0, 100, 74, 1),     // Bass
    row (ParamKind::FrequencyHz, 3991, 10, 4000, 132),    // input high-pass, Hz
    row (ParamKind::FrequencyHz, 20001, 0, 20000, 677),   // low-pass, Hz
    row (ParamKind::FrequencyHz, 981, 20, 1000, 952),     // pre-clip band, Hz
    row (ParamKind::Plain, 98, 3, 100, 15),         // pre-clip band Q, tenths
    row (ParamKind::FrequencyHz, 14901, 100, 15000, 105), row (ParamKind::SignedGain, 361, -180, 180, 120), row (ParamKind::Plain, 98, 3, 100, 13),   // peak 1
    row (ParamKind::FrequencyHz, 14901, 100, 15000, 4894), row (ParamKind::SignedGain, 361, -180, 180, 100), row (ParamKind::Plain, 98, 3, 100, 19),  // peak 2
    row (ParamKind::FrequencyHz, 14901, 100, 15000, 9924), row (ParamKind::SignedGain, 361, -180, 180, 25), row (ParamKind::Plain, 98, 3, 100, 8),    // peak 3
    row (ParamKind::FrequencyHz, 981, 20, 1000, 100),     // bass band, Hz
    row (ParamKind::Plain, 98, 3, 100, 13),         // bass band Q, tenths
    row (ParamKind::FrequencyHz, 3981, 20, 4000, 985),    // middle band, Hz
    row (ParamKind::Plain, 98, 3, 100, 14),         // middle band Q, tenths
    row (ParamKind::FrequencyHz, 19001, 1000, 20000, 2727),   // treble high-pass, Hz
} };

QorMetalDist::QorMetalDist (double sampleRate)
    : QorEffectDsp (sampleRate), glideCoefficient (kit::controlGlideCoefficient (sampleRate))
{
    numInputChannels = 1;
    numOutputChannels = 1;
    setParameterTable (kParams.data(), NumParams);
}

// Band-pass with unit gain at f. Only b0 is returned for the input side, because b1 is 0 and b2 is
// -b0. At f = sr / 4 and q = 1.5, s is 1 and c is about 0, so d = 4, a2 = -0.5 and b0 = 0.25.
std::array<double, 3> QorMetalDist::bandDesign (double f, double q, double sr) noexcept
{
    if (sr <= 0.0)
        return { 0.0, 0.0, 0.0 };
    const double w = 2.0 * std::numbers::pi * f / sr;
    const double s = std::sin (w), c = std::cos (w);
    const double d = 2.0 * q + s;
    const double a1 = 4.0 * q * c / d;
    const double a2 = -(2.0 * q - s) / d;
    return { (1.0 + a2) / 2.0, a1, a2 };
}

void QorMetalDist::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams || index >= getParamCount())
        return;
    const auto& desc = kParams[(size_t) index];
    // The voicing rows are limited to their ranges too: each ends in a coefficient design.
    const float v = std::clamp (value, desc.min, desc.max);
    const float n = kit::normalise (value, desc.min, desc.max);

    switch (index)
    {
        case Dist:
            setParamState (index, n);
            // The square gives finer control at the low end and the offset keeps some drive at
            // zero: position 0 gives 0.026, 0.5 gives 0.974 * 0.25 + 0.026 = 0.2695, and 1 gives
            // 1.
            driveTarget.store (static_cast<float> (0.974000096 * (double) (n * n) + 0.0259999074));
            break;
        case Level: setParamState (index, n); levelTarget.store (n * n); break;
        case Treble: setParamState (index, n); trebleTarget.store (n * n); break;
        case Middle: setParamState (index, n); middleTarget.store (n * n); break;
        case Bass: setParamState (index, n); bassTarget.store (n * n); break;
        case HighPassHz: setParamState (index, v); designHighPass (inputHighPass, v); break;
        case TrebleHz: setParamState (index, v); designHighPass (trebleHighPass, v); break;
        case LowPassHz:
            setParamState (index, v);
            // Only the pole is published, and process glides to it. At 0 Hz the pole is 1, so the
            // filter takes in no new input and holds its last output.
            lowPassPole.store (static_cast<float> (std::exp (-2.0 * std::numbers::pi * v / (double) getSampleRate())));
            break;
        case PreBandHz:
        case PreBandQ:
            // Q arrives in tenths, so 15 is kept as 1.5. The state must be written first, since
            // designBand reads both frequency and Q back from it.
            setParamState (index, index == PreBandQ ? 0.1f * v : v);
            designBand (PreBand, PreBandHz);
            break;
        case BassHz:
        case BassQ:
            setParamState (index, index == BassQ ? 0.1f * v : v);
            designBand (BassBand, BassHz);
            break;
        case MiddleHz:
        case MiddleQ:
            setParamState (index, index == MiddleQ ? 0.1f * v : v);
            designBand (MiddleBand, MiddleHz);
            break;
        default:
        {
            // The peak rows end up here. Peak1Hz + 4 gives group 1 and role 1, the gain of the
            // second peak, where 100 is stored as 10 dB.
            const int group = (index - Peak1Hz) / 3;
            const int role = (index - Peak1Hz) % 3;
            setParamState (index, role == 0 ? v : 0.1f * v);
            designPeak (group);
            break;
        }
    }
}

// One-pole high-pass scaled to unit gain at half the sample rate: a0 and a1 cancel for a constant
// input, while at the top their difference, 1 + p, is divided by 1 + p.
void QorMetalDist::designHighPass (OnePoleHighPass& hp, float hz) noexcept
{
    const double p = std::exp (-2.0 * std::numbers::pi * hz / (double) getSampleRate());
    hp.a0.store (static_cast<float> ((1.0 + p) / 2.0));
    hp.a1.store (static_cast<float> (-(1.0 + p) / 2.0));
    hp.b1.store (static_cast<float> (p));
}

void QorMetalDist::designBand (Band which, int freqIndex) noexcept
{
    const auto d = bandDesign (getParamState (freqIndex), getParamState (freqIndex + 1), getSampleRate());
    auto& c = bands[(size_t) which];
    c.b0.store ((float) d[0]);
    c.a1.store ((float) d[1]);
    c.a2.store ((float) d[2]);
}

void QorMetalDist::designPeak (int which) noexcept
{
    const int base = Peak1Hz + 3 * which;
    const auto d = QorDriveBase::peakDesign (getParamState (base), getParamState (base + 1), getParamState (base + 2),
                                             getSampleRate());
    auto& c = peaks[(size_t) which];
    c.b0.store ((float) d[0]);
    c.b1.store ((float) d[1]);
    c.b2.store ((float) d[2]);
    c.a1.store ((float) d[3]);
    c.a2.store ((float) d[4]);
}

// Returns the squared value that the audio side glides towards, not the knob position: Middle at
// 60 reads 0.36. Other indices give 0.
float QorMetalDist::getEqTarget (int knob) const noexcept
{
    switch (knob)
    {
        case Treble: return trebleTarget.load();
        case Middle: return middleTarget.load();
        case Bass: return bassTarget.load();
        default: return 0.0f;
    }
}

std::array<float, 3> QorMetalDist::getBand (Band which) const noexcept
{
    const auto& c = bands[(size_t) std::clamp ((int) which, 0, 2)];
    return { c.b0.load(), c.a1.load(), c.a2.load() };
}

std::array<float, 5> QorMetalDist::getPeak (int which) const noexcept
{
    const auto& c = peaks[(size_t) std::clamp (which, 0, 2)];
    return { c.b0.load(), c.b1.load(), c.b2.load(), c.a1.load(), c.a2.load() };
}

std::array<float, 3> QorMetalDist::getHighPass() const noexcept
{
    return { inputHighPass.a0.load(), inputHighPass.a1.load(), inputHighPass.b1.load() };
}

std::array<float, 3> QorMetalDist::getTrebleHighPass() const noexcept
{
    return { trebleHighPass.a0.load(), trebleHighPass.a1.load(), trebleHighPass.b1.load() };
}

void QorMetalDist::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;

    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        // Both histories are newest first, and the feedback terms are added, so the designs must
        // deliver a1 and a2 with that sign.
        double run (double x, const std::array<double, 2>& xs, const std::array<double, 2>& ys) const noexcept
        {
            return b0 * x + b1 * xs[0] + b2 * xs[1] + a1 * ys[0] + a2 * ys[1];
        }
    };
    auto peak = [] (const Peak& c) { return Biquad { c.b0.load(), c.b1.load(), c.b2.load(), c.a1.load(), c.a2.load() }; };
    auto band = [] (const BandCoefficients& c) {
        const double b0 = c.b0.load();
        return Biquad { b0, 0.0, -b0, c.a1.load(), c.a2.load() };
    };
    const Biquad pk1 = peak (peaks[0]), pk2 = peak (peaks[1]), pk3 = peak (peaks[2]);
    const Biquad pre = band (bands[PreBand]), bassBand = band (bands[BassBand]), midBand = band (bands[MiddleBand]);
    // Kept in float so that hp0 * xf rounds in single precision before widening; a double here
    // would change the output samples.
    const float hp0 = inputHighPass.a0.load();
    const double hp1 = inputHighPass.a1.load(), hpb = inputHighPass.b1.load();
    const double tr0 = trebleHighPass.a0.load(), tr1 = trebleHighPass.a1.load(), trb = trebleHighPass.b1.load();
    const double lpM = lowPassPole.load();
    const double driveT = driveTarget.load(), levelT = levelTarget.load();
    const double trebleT = trebleTarget.load(), middleT = middleTarget.load(), bassT = bassTarget.load();
    const double a = glideCoefficient;
    const double preClipGain = std::ldexp (16.0, MetalDistVoicing::clipGainShift + 1);
    const double trim = MetalDistVoicing::outTrim;
    const auto& upFir = QorDriveBase::upFir;

    auto glide = [a] (double target, double now) { return kit::denormalGuard ((1.0 - a) * target + a * now); };

    // The first block starts on the target pole; gliding there from the initial state would sweep
    // the low-pass cutoff.
    if (! state.lowPassPlaced)
    {
        state.lowPassPole = lpM;
        state.lowPassPlaced = true;
    }

    // A glide at rest gives the value it holds at every step: a block whose six glides all rest
    // holds them as constants, the same samples without their six recursions.
    const bool glidesResting = glide (driveT, state.drive) == state.drive && glide (levelT, state.level) == state.level
                               && glide (trebleT, state.trebleKnob) == state.trebleKnob
                               && glide (middleT, state.middleKnob) == state.middleKnob
                               && glide (bassT, state.bassKnob) == state.bassKnob
                               && glide (lpM, state.lowPassPole) == state.lowPassPole;

    // Each sample runs two halves, the voicing and clipper up to the level (front) and the tone
    // stages after it (back), which share no state: the loop runs the front of one sample beside
    // the back of the one before, so the processor overlaps the two chains instead of waiting
    // for one long chain a sample. The same operations in the same order on every value.
    auto st = state;
    // Returns the clipped, level-scaled sample i. The type of gliding settles the branch at
    // compile time, so the resting loop carries no glide code.
    auto front = [&] (int i, auto gliding) {
        const float xf = kit::flushInput (in[0][i]);
        if constexpr (gliding)
        {
            st.drive = glide (driveT, st.drive);
            st.level = glide (levelT, st.level);
            st.lowPassPole = glide (lpM, st.lowPassPole);
        }
        const double g = st.drive, pole = st.lowPassPole;

        // Pre-clip voicing: high-pass, low-pass, and the band that alone reaches the clipper.
        const double y1 = settle ((double) (hp0 * xf) + hp1 * st.inputPrev + hpb * st.hp[0]);
        st.inputPrev = xf;
        shift (st.hp, y1);
        const double y2 = settle ((1.0 - pole) * y1 + pole * st.lowPass[0]);
        const double y3 = settle (pre.run (y2, st.lowPass, st.preBand));
        // lowPass is both the low-pass filter's own last output and the band's input history, so
        // it moves on only after y2 and y3 are computed.
        shift (st.lowPass, y2);
        shift (st.preBand, y3);

        // Four fine-rate samples, oldest (phase 0) first; the history is kept newest first.
        std::copy_backward (st.fine.begin(), st.fine.end() - 4, st.fine.end());
        // Fourfold interpolation with a 16-tap filter split into four phases: phase j takes every
        // fourth tap from j across the newest input and the three before it. Phase 1 uses taps 1,
        // 5, 9 and 13 and lands in fine[2].
        for (size_t j = 0; j < 4; ++j)
        {
            const double u = g * (upFir[j] * y3 + upFir[j + 4] * st.up[0] + upFir[j + 8] * st.up[1] + upFir[j + 12] * st.up[2]);
            const double v = kit::denormalGuard (kit::clampUnit (u * preClipGain));
            // An odd soft curve: 0.5 becomes 0.75 and 1 stays 1. Its slope falls to 0 at full
            // scale, so it meets the clamp without a corner.
            st.fine[3 - j] = kit::clampUnit (2.0 * v - v * std::abs (v));
        }
        st.up = { y3, st.up[0], st.up[1] };

        const double w = settle (QorDriveBase::decimate (st.fine));
        return trim * w * st.level;
    };
    auto back = [&] (int i, double t, auto gliding) {
        if constexpr (gliding)
        {
            st.trebleKnob = glide (trebleT, st.trebleKnob);
            st.middleKnob = glide (middleT, st.middleKnob);
            st.bassKnob = glide (bassT, st.bassKnob);
        }
        const double p1 = settle (pk1.run (t, st.peak1In, st.peak1));
        const double p2 = settle (pk2.run (p1, st.peak1, st.peak2));
        const double p3 = settle (pk3.run (p2, st.peak2, st.peak3));
        const double zM = settle (midBand.run (p3, st.peak3, st.mid));
        // Each stage's output history is the next stage's input history, so nothing shifts until
        // all four filters have run; shifting peak1 earlier would hand pk2 the current sample as
        // the previous one.
        shift (st.peak1In, t);
        shift (st.peak1, p1);
        shift (st.peak2, p2);
        shift (st.peak3, p3);
        shift (st.mid, zM);

        // The middle stage in series, then bass and treble in parallel from its result.
        const double m = kit::clampUnit (p3 + (4.0 * st.middleKnob - 1.0) * zM);
        const double zB = settle (bassBand.run (m, st.eqIn, st.bass));
        const double h = settle (tr0 * m + tr1 * st.eqIn[0] + trb * st.treble);
        shift (st.eqIn, m);
        shift (st.bass, zB);
        st.treble = h;

        // The knob values are squared positions, and 4 * knob - 1 is the share of the filter
        // output added: position 0.5 gives 0 and leaves m as it is, 0 gives -1 and takes the band
        // out, and 1 gives +3, four times the level where the filter passes fully.
        out[0][i] = static_cast<float> (kit::clampUnit (m + (4.0 * st.bassKnob - 1.0) * zB + (4.0 * st.trebleKnob - 1.0) * h));
    };
    // For three samples the order is front 0, front 1, back 0, front 2, back 1, back 2, with held
    // carrying the one value that crosses between the halves. It needs at least one sample.
    auto run = [&] (auto gliding) {
        // The front reads sample i before the back writes sample i - 1: in place is safe.
        double held = front (0, gliding);
        for (int i = 1; i < numSamples; ++i)
        {
            const double t = front (i, gliding);
            back (i - 1, held, gliding);
            held = t;
        }
        back (numSamples - 1, held, gliding);
    };
    if (glidesResting)
        run (std::false_type {});
    else
        run (std::true_type {});
    // Histories and glide positions must be written back, or the next block would restart from old
    // values and break the waveform at the join.
    state = st;
}
} // namespace qor
