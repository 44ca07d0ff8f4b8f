#pragma once

#include "effects/amps/QorIrChainBase.h"

#include <array>

namespace qor
{
/**
    "IR Processor": convolves the signal with a user impulse attached to parameter 0 as a named
    memory block. Each prepare decodes the block into a new convolution block (an unreadable
    block, or one too short for its head, gives a silent wet share); optional low and hi cuts
    follow, Level scales the result and Mix blends it with the untreated input. The decoded
    impulse is kept, and every rebuild of the wet path makes a fresh convolution block from it
    in front of the cuts, so that Mix coming back from 0 starts from silence.
*/
class QorImpulseResponse final : public QorIrChainBase
{
public:
    static constexpr std::int32_t kTypeId = 0x003E0000;
    enum Param { Impulse = 0, LowCut, HiCut, Mix, Volume, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorImpulseResponse (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;
    void prepare (int blockSize, double sampleRate) override;
    /** The impulse row has no step: it reports step 0. */
    std::int32_t getParameterSteps (int index) const override;

    /** The convolution block in use (null before an impulse was found) and the head's gain.
        [chain-update thread] */
    const std::shared_ptr<DspConvolver>& getConvolver() const noexcept { return convolver; }
    float getHeadGain() const noexcept { return headGain; }

protected:
    void rebuildDspChain (bool crossfade) override;

private:
    std::shared_ptr<DspConvolver> convolver;
    float headGain = 1.0f;

    // The impulse decoded at the last prepare, from which every rebuild makes its block.
    juce::AudioBuffer<float> decodedImpulse;
    int decodedChannels = 0;
    double decodedRate = 0.0;
    bool hasImpulseObject = false, impulseReadable = false;
};
} // namespace qor
