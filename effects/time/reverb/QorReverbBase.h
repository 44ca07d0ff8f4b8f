#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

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

    // Lines in the memory block, frames of interleaved lanes: pre-delay (8192 x 1), input
    // diffusers (8192 x 2), decay diffusers (8192 x 4: A first, A second, B first, B second) and
    // the tank (32768 x 2: A, B).
    float* preDelayLine = nullptr;
    float* inDiffLine = nullptr;
    float* decayDiffLine = nullptr;
    float* tankLine = nullptr;

    // Audio-thread state. The two tank branches (A, B) each have a damping low-pass, a
    // high-pass and two decay diffusers; the process loop runs both branches, and the two input
    // diffusers, side by side in SIMD lanes. Values written to a line wait for the next sample's
    // write, as the taps read at the end of a sample are used by the next one.
    struct State
    {
        float svfBand = 0, svfLow = 0;
        float preDelayTap = 0, preDelayIn = 0;
        float inDiffTap[2] {}, inDiffIn[2] {}, inDiffOut[2] {};
        float lowPass[2] {}, highPass[2] {}, tankTap[2] {};   // branch A, branch B
        // The decay diffusers in the order A first, B first, A second, B second.
        float decayTap[4] {}, decayIn[4] {}, decayOut[4] {};
        float sendNow = 0, decayNow = 0, loDampNow = 0, hiDampNow = 0, mixNow = 0;
        std::uint32_t writeIndex = 0;
        kit::ReadFade preDelayFade;  // a changed PreDelay cross-fades the read position
    } state;
};
} // namespace qor
