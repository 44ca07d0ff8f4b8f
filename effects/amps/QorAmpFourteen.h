#pragma once

#include "effects/amps/QorAmpFourteenBlue.h"
#include "effects/amps/QorAmpFourteenRed.h"

#include <atomic>

namespace qor
{
/** "Fourteen Cali": a two-channel amp whose channels are complete amp models, the blue one
    (channel 0) and the red one (channel 1). Every parameter goes to both channels; the
    "Channel" selector (index 1024, through the step interface only) picks the one heard, at the
    next block and without a fade. The output is 0.7 times the selected channel's. */
class QorAmpFourteen final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0800;
    static constexpr int kChannelParam = 1024;
    static const std::array<ParamDesc, 8> kParams;

    explicit QorAmpFourteen (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;                 // [chain-update]
    void setParameterSteps (int index, int steps) override;              // [chain-update]
    std::int32_t getParameterSteps (int index) const override;           // [any]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    int getChannel() const noexcept { return channel.load (std::memory_order_relaxed); }
    QorAmpFourteenBlue& getBlueChannel() noexcept { return blueChannel; }
    QorAmpFourteenRed& getRedChannel() noexcept { return redChannel; }

private:
    std::atomic<int> channel { 0 };
    QorAmpFourteenBlue blueChannel;
    QorAmpFourteenRed redChannel;
};
} // namespace qor
