#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    A stereo gated and reverse reverb. The sum of both inputs times Level runs through a tone
    low-pass, a LoDamp high-pass, a pre-delay and two all-pass diffusers into one tapped line; eight
    taps spread over the gate time (1 to 500 ms, denser towards its end) are weighted equally (a
    reverb that stops at the gate time) or rising by 4 dB per tap (a swelling, reversed envelope),
    and their sum is diffused once more by one all-pass per side. The only recirculation is inside
    the four all-passes, so an impulse dies soon after the longest tap.

    Runs at the fixed 44100 Hz of the chain. The lines live in the memory block, allocated once
    when the model is built. Every state and both outputs are limited to [-1, 1].
*/
class QorReverbGate final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x003B0000;

    enum Param { Time, LoDamp, Tone, PreDelay, Reverse, Mix, Level, NumParams };
    using Table = std::array<ParamDesc, NumParams>;
    static const Table kParams;

    /** The memory block (header included) and where the lines start in the model area. */
    static constexpr int memoryBlockBytes = 427300;
    static constexpr int linesOffset = 400;

    /** The words of the model's image: line masks (taps k and k + 4 share tap mask k), the
        all-pass gains and the byte sizes of the pre-delay and all-pass lines. */
    static constexpr std::array<std::uint32_t, 4> tapMasks { 65535, 65535, 65535, 65535 };
    static constexpr std::uint32_t preDelayMask = 8191;
    static constexpr std::array<std::uint32_t, 4> apMasks { 8191, 8191, 8191, 8191 };
    static constexpr std::array<float, 4> apGains { 0.40148926f, 0.4166565f, 0.333313f, 0.3106079f };
    static constexpr std::int32_t preDelayBytes = 32768, apLineBytes = 131072, tapLineFloats = 65536;

    /** The all-pass delays the factory writes: two diffusers before the tap line, then the left
        and right output diffusers. */
    static constexpr std::array<std::int32_t, 4> apDelays { 497, 1230, 745, 993 };

    /** Where the taps lie as fractions of the gate time: log9 of 2 to 9. */
    static constexpr std::array<float, 8> tapFactors { 0.315465f, 0.5f, 0.63093f, 0.732487f,
                                                       0.815465f, 0.885622f, 0.946395f, 1.0f };

    /** Tap gains: all -18 dB, or -38 dB rising by 4 dB per tap to -10 dB when reversed. */
    static constexpr float gatedTapGain = 0.12589253f;
    static constexpr std::array<float, 8> reverseTapGains { 0.012589218f, 0.019952537f, 0.03162277f, 0.050118692f,
                                                            0.07943273f, 0.12589253f, 0.19952622f, 0.3162277f };

    explicit QorReverbGate (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;  // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    // Values as the setters leave them.  // [any]
    int getTapDelay (int tap) const noexcept { return tapDelay[(size_t) tap].load(); }
    float getTapGain (int tap) const noexcept { return tapGain[(size_t) tap].load(); }
    float getLoDampTarget() const noexcept { return loDampTarget.load(); }
    float getToneTarget() const noexcept { return toneTarget.load(); }
    int getPreDelaySamples() const noexcept { return preDelaySamples.load(); }
    float getWetTarget() const noexcept { return wetTarget.load(); }
    float getDryTarget() const noexcept { return dryTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }

private:
    // Written by setParameter, read by process. A Time or Reverse change rewrites eight words
    // one after another and may be seen half applied for a sample; every read is masked.
    std::array<kit::RelaxedInt, 8> tapDelay {};
    std::array<kit::RelaxedFloat, 8> tapGain {};
    kit::RelaxedFloat loDampTarget, toneTarget, wetTarget, dryTarget, levelTarget;
    kit::RelaxedInt preDelaySamples { 0 };

    float* preDelayLine = nullptr;
    float* apLine = nullptr;  // 8192 frames of four lanes
    float* tapLine = nullptr;

    // Audio-thread state.
    struct State
    {
        float hpGain = 0, hpOut = 0, lpOut = 0;
        float levelNow = 0, loDampNow = 0, toneNow = 0;
        float wetNow = 0, dryNow = 0;  // the mix, gliding to the set one (placed on the first block)
        bool mixPlaced = false;
        float preDelayTap = 0, preDelayIn = 0, tapLineIn = 0, tapSum = 0;
        std::array<float, 4> apTap {}, apIn {};
        std::array<float, 8> tapValue {};
        std::uint32_t writeIndex = 0;
        std::array<kit::ReadFade, 8> tapFades;  // a changed Time cross-fades each tap's distance
        kit::ReadFade preDelayFade;             // and a changed PreDelay the pre-delay's
    } state;
};
} // namespace qor
