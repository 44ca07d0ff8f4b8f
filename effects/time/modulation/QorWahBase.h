#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/** The fixed words of a wah model's image. */
struct WahImage
{
    float peakDecay;   // per-sample decay of the envelope peak
    float outputGain;  // output gain until the voicing writes its own
};

/**
    The mono wah engine: a resonator made of a first-order all-pass inside a one-sample feedback
    loop, whose all-pass and feedback coefficients move together between a heel and a toe setting
    along q = |position|^3, then a low peaking boost that is fully in at the heel and gone at the
    toe, an output gain and the parabolic soft clipper 2z - |z|z held to [-1, 1].

    The sweep position is the glided pedal position plus the envelope of a high-passed peak
    follower on the input (the pedal model leaves the follower's sensitivity at 0; the auto-wah
    has no pedal position and may invert the envelope).

    Entries 3 to 7 are shared: the voicing (two rows of feedback pair and output gain, which also
    reset the boost to 100 Hz, +3 or +5 dB, width 0.5), the detector cut and the boost's frequency,
    gain and width. Out-of-range entries act as their range's ends: a width of 0 would put the
    boost's poles on the unit circle, and a negative one could zero its denominator.
*/
class QorWahBase : public QorEffectDsp
{
public:
    enum CommonParam { Voicing = 3, DetectorCut, BoostFrequency, BoostGain, BoostWidth, NumParams };

    static constexpr int memoryBlockBytes = 1024;

    /** One row of the voicing table. */
    struct VoicingRow
    {
        float toeFeedback, heelFeedback, outputGain;
        float autoToeAllPass, autoHeelAllPass;  // taken only by the auto-wah
        float boostGainTenths;                  // the boost gain the row applies, in 0.1 dB
    };
    static const std::array<VoicingRow, 2> kVoicings;

    /** The boost's biquad: y = c0 s + c1 s1 + c2 s2 + b1 y1 + b2 y2. */
    struct BoostCoefficients
    {
        float c0 = 1.0f, c1 = 0.0f, c2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    };

    /** The boost for frequency f (Hz), gain (dB) and width k0 at a sample rate; 0 dB gives the
        exact pass-through. */
    static BoostCoefficients designBoost (double frequencyHz, double gainDb, float width, double sampleRate) noexcept;

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** Applies voicing row 0 (the stored voicing rounds to 0) or 1 (any other value), then resets
        the boost to that row's setting without touching the stored values of entries 5 to 7.
        [chain-update] */
    virtual void applyVoicing();

    // Words as the setters leave them.  // [any]
    float getHeelAllPass() const noexcept { return heelAllPass.load(); }
    float getToeAllPass() const noexcept { return toeAllPass.load(); }
    float getHeelFeedback() const noexcept { return heelFeedback.load(); }
    float getToeFeedback() const noexcept { return toeFeedback.load(); }
    float getOutputGain() const noexcept { return outputGain.load(); }
    float getPositionTarget() const noexcept { return positionTarget.load(); }
    float getSensitivityTarget() const noexcept { return sensitivityTarget.load(); }
    float getResponseTarget() const noexcept { return responseTarget.load(); }
    bool isInverted() const noexcept { return inverted.load(); }
    BoostCoefficients getBoost() const noexcept;
    float getDetectorPole() const noexcept { return hpB1.load(); }

    // The sweep as process leaves it; read only between blocks.  // [audio]
    float getEnvelope() const noexcept { return state.envelope; }
    float getSweep() const noexcept { return state.q; }

protected:
    /** hasFollower: whether the model can raise the follower's sensitivity at all (the pedal
        model cannot, so its detector's output would only ever be multiplied by 0). */
    QorWahBase (double sampleRate, const WahImage& image, bool hasFollower);

    /** Entries 3 to 7, the same for both models. */
    void setCommonParameter (int index, float value);

    // Written by setParameter, read by process.  // [any]
    kit::RelaxedFloat sensitivityTarget { 0.0f }, responseTarget { 0.0f }, positionTarget { 0.0f };
    kit::RelaxedBool inverted { false };
    kit::RelaxedFloat toeAllPass { 0.0f }, heelAllPass { 0.0f }, toeFeedback { 0.0f }, heelFeedback { 0.0f };
    kit::RelaxedFloat outputGain { 0.0f };

private:
    void updateBoost() noexcept;

    /** Where the sweep puts the resonator for one sample: q = |position|^3, the boost's share
        r = 1 - q, the all-pass and feedback coefficients between heel and toe, and the gain
        allPass (1 + feedback) by which process guesses the sign of the resonator's next value. */
    struct Sweep
    {
        float q, r, allPass, feedback, guessGain;
    };

    const float peakDecay;
    const bool hasFollower;
    // Written by setParameter, read by process; the boost's five words may be seen mixed for one
    // block while they are rewritten.  // [any]
    kit::RelaxedFloat hpA0 { 0.0f }, hpA1 { 0.0f }, hpB1 { 0.0f };
    kit::RelaxedFloat c0 { 1.0f }, c1 { 0.0f }, c2 { 0.0f }, b1 { 0.0f }, b2 { 0.0f };

    /** The sweep of the last block whose sweep was at rest, and what it was computed from: a
        block at rest with the same inputs takes it as it is, so its loop does not wait on the
        sweep's arithmetic (about 30 cycles, a block's first sample depends on it).  // [audio] */
    struct RestingSweep
    {
        float position = 0, heelR = 0, toeR = 0, heelF = 0, toeF = 0;
        bool invert = false, valid = false;
        Sweep sweep {};
    } restingSweep;

    struct State  // [audio]
    {
        float xPrev = 0, h = 0, uPrev = 0, s = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float peak = 0, envelope = 0, q = 0;
        float position = 0, sensitivity = 0, response = 0;
    } state;
};
} // namespace qor
