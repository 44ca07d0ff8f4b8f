#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/model/kit/WholeFloats.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    The fuller reverb engine: a modulated figure-of-eight plate. The mono sum times Level runs
    through two parametric equaliser bands, a one-pole band-limiting low-pass, a pre-delay of up to
    1360 ms and four input all-pass diffusers into a tank of two cross-coupled branches. Each
    branch has an all-pass whose delay a slow oscillator sweeps (read through a first-order
    all-pass interpolator), a long delay, a damping low-pass, a decay low shelf that sets the
    low-frequency loop gain (never above 0.99), a second all-pass and a second long delay feeding
    the other branch. The stereo wet signal is a signed sum of seven taps per side inside the tank;
    Mix crossfades it with the dry input. Size rescales every tank delay and output tap.

    Runs at the fixed 44100 Hz of the chain (the block rate); only the Bandwidth corner follows the
    model's own rate. The lines live in the memory block, allocated once when the model is built.
    Both outputs are limited to [-1, 1].

    The three models differ only in their type id and defaults. Never built alone.
*/
class QorReverbBaseEx : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x003C0000;

    enum Param
    {
        Bandwidth, PreDelay, Decay, Damping, LowDecay, Mix, Level,
        Eq1On, Eq1Freq, Eq1Q, Eq1Gain, Eq2On, Eq2Freq, Eq2Q, Eq2Gain,
        InDiff1, InDiff2, Size, DecayDiff, LowCross, ModRate, ModDepth,
        NumParams
    };
    using Table = std::array<ParamDesc, NumParams>;
    using Defaults = std::array<float, NumParams>;

    /** The memory block (header included) and where the lines start in the model area. */
    static constexpr int memoryBlockBytes = 542388;
    static constexpr int linesOffset = 800;

    /** The words of the engine's image record. */
    static constexpr std::uint32_t preDelayMask = 65535, inDiffMask = 1023, loopMask = 8191;
    static constexpr float interpOffset = 0.015625f;

    /** The thirteen lines: byte offsets in the model area and lengths in floats. L0 pre-delay,
        L1..L4 input diffusers, L5..L8 branch A (modulated all-pass, first long delay, second
        all-pass, second long delay), L9..L12 the same for branch B. */
    static constexpr int numLines = 13;
    static constexpr std::array<std::int32_t, numLines> lineOffsets {
        800, 262944, 267040, 271136, 275232, 279328, 312096, 344864, 377632, 410400, 443168, 475936, 508704
    };
    static constexpr std::array<std::int32_t, numLines> lineLengths {
        65536, 1024, 1024, 1024, 1024, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192
    };

    /** One output tap: its line, its length at 48 kHz and Size 100, and its sign in the left or
        right sum (0 where it does not contribute). */
    struct OutputTap
    {
        int line;
        std::int32_t base;
        int left, right;
    };
    static constexpr int numOutputTaps = 14;
    static constexpr std::array<OutputTap, numOutputTaps> outputTaps { {
        { 10, 429, 1, 0 },  { 10, 4797, 1, 0 }, { 12, 3219, 1, 0 }, { 6, 3210, -1, 0 },  { 8, 1719, -1, 0 },
        { 11, 3085, -1, 0 }, { 7, 302, -1, 0 },  { 6, 569, 0, 1 },   { 6, 5850, 0, 1 },   { 8, 4311, 0, 1 },
        { 10, 3405, 0, -1 }, { 12, 195, 0, -1 }, { 7, 1981, 0, -1 }, { 11, 540, 0, -1 },
    } };

    /** Tank lengths at 48 kHz and Size 100: first and second long delays of each branch, the
        centres of the modulated all-passes and the second all-passes. */
    static constexpr std::int32_t tankBaseA1 = 7199, tankBaseB1 = 6817, tankBaseA2 = 5999, tankBaseB2 = 5087;
    static constexpr float modDelayBaseA = 1084.0f, modDelayBaseB = 1464.0f;
    static constexpr std::int32_t apDelayBaseA = 2904, apDelayBaseB = 3999;

    /** The table shared by the three models, with one model's defaults. */
    static Table makeTable (const Defaults& defaults);

    /** Frequency scale of the equaliser and shelf corners, and rate scale of the oscillator. */
    static float frequencyFromScale (float value) noexcept;
    static float rateFromScale (float value) noexcept;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;  // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** Biquad coefficients of one equaliser band: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2. */
    struct EqCoefficients
    {
        float b0, b1, b2, a1, a2;
    };

    // Values as the setters leave them.  // [any]
    float getBandwidthTarget() const noexcept { return bandwidthTarget.load(); }
    int getPreDelaySamples() const noexcept { return preDelaySamples.load(); }
    float getDecayGain() const noexcept { return decayGain.load(); }
    float getDecayApGain() const noexcept { return decayApGain.load(); }
    float getDampTarget() const noexcept { return dampTarget.load(); }
    float getWetTarget() const noexcept { return wetTarget.load(); }
    float getDryTarget() const noexcept { return dryTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }
    float getInDiffGain1() const noexcept { return inDiffGain1.load(); }
    float getInDiffGain2() const noexcept { return inDiffGain2.load(); }
    /** The four long delays in the order A1, B1, A2, B2. */
    std::array<int, 4> getTankDelays() const noexcept;
    float getModDelayA() const noexcept { return modDelayA.load(); }
    float getModDelayB() const noexcept { return modDelayB.load(); }
    int getApDelayA() const noexcept { return apDelayA.load(); }
    int getApDelayB() const noexcept { return apDelayB.load(); }
    int getOutputTapDelay (int tap) const noexcept { return outTap[(size_t) tap].load(); }
    float getModApGain() const noexcept { return modApGain.load(); }
    float getShelfB0() const noexcept { return shelf.peek()[0]; }
    float getShelfB1() const noexcept { return shelf.peek()[1]; }
    float getShelfA1() const noexcept { return shelf.peek()[2]; }
    float getShelfTan() const noexcept { return shelfTan; }
    std::int32_t getLfoIncrement() const noexcept { return lfoIncrement.load(); }
    float getModDepth() const noexcept { return modDepth.load(); }
    EqCoefficients getEqCoefficients (int band) const noexcept;

protected:
    QorReverbBaseEx (double sampleRate, const Table& table);

private:
    void designShelf() noexcept;
    void designEq (int band) noexcept;
    void applySize (float value) noexcept;

    // Written by setParameter, read by process. Multi-word changes may be seen half applied for
    // a block; every line access is masked, so a mixed block never leaves its lines. The filter
    // designs are read whole: a mixture of two could be unstable.
    kit::RelaxedFloat bandwidthTarget, dampTarget, wetTarget, dryTarget, levelTarget;
    kit::RelaxedFloat decayGain, decayApGain, modApGain, inDiffGain1, inDiffGain2;
    kit::RelaxedFloat modDelayA, modDelayB, modDepth;
    kit::WholeFloats<3> shelf;  // b0, b1, a1
    kit::WholeFloats<5> eq1 { { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } }, eq2 { { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } };  // b0, b1, b2, a1, a2
    kit::RelaxedInt preDelaySamples { 0 }, tankA1 { 0 }, tankB1 { 0 }, tankA2 { 0 }, tankB2 { 0 };
    kit::RelaxedInt apDelayA { 0 }, apDelayB { 0 }, lfoIncrement { 0 };
    std::array<kit::RelaxedInt, numOutputTaps> outTap {};

    // The prewarped corner of the decay shelf; setter side only.
    float shelfTan = 0.0f;

    std::array<float*, numLines> lines {};

    /** One tank branch's states. */
    /** The lengths Size sets, in the order of State::lengthsNow. */
    static constexpr int numSizedLengths = 6 + numOutputTaps;
    static constexpr int sizeFadeFrames = 1024;

    struct Branch
    {
        float interpOut = 0, dampState = 0, shelfOut = 0, crossOut = 0;
    };

    // Audio-thread state.
    struct State
    {
        float eqX1 = 0, eqX2 = 0, eqY1 = 0, eqY2 = 0, eqZ1 = 0, eqZ2 = 0;
        float lowPass = 0;
        float diffOut1 = 0, diffOut2 = 0, diffOut3 = 0;
        Branch branches[2];
        float bandwidth = 0, damping = 0, dry = 0, wet = 0, level = 0;
        std::uint32_t lfoPhase = 0, writeIndex = 0;

        // Size moves every length at once: the lengths played (long delays A1, B1, A2, B2, the
        // second all-passes A and B, then the output taps) cross-fade from the old ones over
        // sizeFadeFrames samples, and the modulated delays' centres glide, so that a turned
        // Size does not click. Placed at once on the first block.
        std::array<std::uint32_t, numSizedLengths> lengthsNow {}, lengthsFrom {};
        int sizeFadeLeft = 0;
        double centreA = 0, centreB = 0;
        bool sized = false;
    } state;
};
} // namespace qor
