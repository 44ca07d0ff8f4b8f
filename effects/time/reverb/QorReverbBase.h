#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <utility>

namespace qor
{
/** What tells one model of the reverb engine from another: its filter and diffuser gains, its
    eight delay lengths, the curve from Time to feedback gain, the lower corner of the LoDamp
    high-pass and the table with its defaults. */
struct ReverbVoicing
{
    std::int32_t typeId;
    float svfFreq;          // g = 2 sin(pi f / 44100) of the band-limiting filter
    float inDiffGain1, inDiffGain2;
    float decayDiffGain1, decayDiffGain2;
    // inDiff1, inDiff2, decay A1, A2, B1, B2, tank A, tank B (samples)
    std::array<std::int32_t, 8> delays;
    float timeScale, timeOffset;
    float loDampCornerHz;
};

/**
    The shared reverb engine: a figure-of-eight reverberator. The mono sum times Send runs
    through a pre-delay, a band-limiting state-variable filter and two input all-pass diffusers
    into a two-branch tank; each branch has a damping low-pass, a one-pole high-pass, two decay
    diffusers and a long delay feeding the other branch. The left wet signal is branch A's two
    diffuser outputs, the right one branch B's; Mix adds them to the unchanged dry input.

    Runs at the fixed 44100 Hz of the chain: delay lengths are sample counts and the coefficient
    formulas use the block rate. Every state and every output sample is limited to [-1, 1], so
    feedback cannot grow without bound. The delay lines live in the memory block, allocated once
    at construction; nothing is cleared later.
*/
class QorReverbBase : public QorEffectDsp
{
public:
    enum Param { Time, LoDamp, HiDamp, PreDelay, Mix, Send, NumParams };
    using Table = std::array<ParamDesc, NumParams>;

    /** Memory block size and the offset of the first line in the model area. */
    static constexpr int memoryBlockBytes = 493010;
    static constexpr int linesOffset = 400;
    static constexpr float blockRate = 44100.0f;

    /** Builds a 6-row table: the fixed ranges with a model's defaults (Time, LoDamp, HiDamp,
        PreDelay, Mix, Send) and its unit text for PreDelay. */
    static Table makeTable (const std::array<float, NumParams>& defaults, const char* preDelayUnit = "");

    std::int32_t getTypeId() const noexcept override { return voicing.typeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    const ReverbVoicing& getVoicing() const noexcept { return voicing; }

    // Targets as the setters leave them.  // [any]
    float getDecayTarget() const noexcept { return decayTarget.load(); }
    float getLoDampTarget() const noexcept { return loDampTarget.load(); }
    float getLoDampGain() const noexcept { return loDampGain.load(); }
    float getHiDampTarget() const noexcept { return hiDampTarget.load(); }
    float getMixTarget() const noexcept { return mixTarget.load(); }
    float getSendTarget() const noexcept { return sendTarget.load(); }
    int getPreDelaySamples() const noexcept { return preDelaySamples.load(); }

protected:
    QorReverbBase (double sampleRate, const ReverbVoicing& voicing, const Table& table);

private:
    void applyTime() noexcept;
    void applyLoDamp() noexcept;

    const ReverbVoicing& voicing;

    // Written by setParameter, read by process.
    kit::RelaxedFloat decayTarget, loDampTarget, loDampGain, hiDampTarget, mixTarget, sendTarget;
    kit::RelaxedInt preDelaySamples { 0 };

    // Lines in the memory block.
    kit::DelayRing preDelayLine, inDiffLine, decayDiffLine, tankLine;

    /** One tank branch: damping low-pass, high-pass, two decay diffusers. */
    struct Branch
    {
        float lpOut = 0, hpOut = 0, firstDiffOut = 0, out = 0;
    };

    /** Runs one branch for one sample and returns both diffuser outputs. decayIn and decayTap
        point at the branch's two lanes of the decay-diffuser line. */
    static std::pair<float, float> runBranch (Branch& branch, float input, float lowPassCoeff, float highPassPole,
                                              float highPassGain, float gain1, float gain2, float* decayIn,
                                              const float* decayTap) noexcept;

    // Audio-thread state.
    struct State
    {
        float svfBand = 0, svfLow = 0;
        Branch branches[2];
        float preDelayTap = 0, inDiffTap1 = 0, inDiffTap2 = 0;
        float decayTap[4] {}, tankTapA = 0, tankTapB = 0;
        float preDelayIn = 0, inDiffIn1 = 0, inDiffIn2 = 0;
        float decayIn[4] {};
        float inDiffOut1 = 0, inDiffOut2 = 0;
        float sendNow = 0, decayNow = 0, loDampNow = 0, hiDampNow = 0, mixNow = 0;
        std::uint32_t writeIndex = 0;
    } state;
};
} // namespace qor
