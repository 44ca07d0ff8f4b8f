#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/sim/WidenerDither.h"

#include <array>

namespace qor
{
/**
    A phase shifter for each channel of a stereo signal: a gentle sine curve, an all-pass section
    (g + z^-D) / (1 + g z^-D) with g the golden-ratio conjugate and D up to 1501 samples set by
    Shift (n^3 x 1501), a cosine-based curve and a dry/wet Mix. The delay jumps when the target
    moves by more than 1500 samples and otherwise moves once per pass of the ring, when the
    pointer reaches the seam, by up to slotsPerPass slots, a slot added or removed on the way
    getting the mean of its neighbour and the line's first value. (Moved a slot per sample, the
    slots of a pass piled up at the top of the ring and played as a flattened stretch, which
    zipped while Shift turned.) Silent input is replaced by a tiny dither. All times count
    samples; the rate is not used.

    setParameter publishes the two values by relaxed atomic exchange; process reads each once per
    block.
*/
class QorPhaseShifter final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00020200;
    enum Param { Shift, Mix, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 952;
    static constexpr int lineLength = 1503;
    static constexpr int maxDelay = 1501;
    static constexpr long double allpassCoefficient = 0.6180339887498949L;

    explicit QorPhaseShifter (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The all-pass delay in samples as the last block left it. [audio] */
    int getCurrentDelay() const noexcept { return currentDelay; }

    /** The delay target for a normalised Shift value: truncate (n^3 x 1501). */
    static int delayTarget (float n) noexcept;

    /** Slots the delay moves by at one pass of the seam: 1 + delay / 64 growing, 1 + delay / 512
        shrinking (removed slots merge samples, which clicks sooner than added ones stretch). */
    static int slotsPerPass (int delay, bool growing) noexcept;
    static constexpr int growingSlotsDivisor = 64;
    static constexpr int shrinkingSlotsDivisor = 512;

private:
    kit::RelaxedFloat shiftValue, mixValue;   // [any]

    // [audio]
    std::array<std::array<double, lineLength>, 2> lines {};
    int writePosition = 1;
    int currentDelay = 9001;
    std::array<WidenerDither, 2> dither { WidenerDither (0), WidenerDither (0) };
};
} // namespace qor
