#pragma once

#include "common/core/Ramp.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorPedalState.h"

#include <array>

namespace qor
{
/**
    "Volume": a stereo gain proportional to the pedal position, with a balance control. An
    expression pedal sends a stream of small position steps through the MIDI control, so both
    channel gains move in linear 50 ms ramps that restart from where they are: no step is heard
    as a click. The setter writes the targets; the audio thread takes them over at the start of a
    block. Before prepare the ramps have no length and a new value applies at once.
*/
class QorVolumePedal final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = QorPedalState::volumePedalTypeId;
    enum Param { PedalPosition, Pan, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorVolumePedal (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The gain a channel (0 left, 1 right) is heading for. [any] */
    float getTargetGain (int channel) const noexcept { return ramps[channel == 0 ? 0 : 1].getRequestedTarget(); }
    /** The ramp length in samples, 0 before prepare. [audio] */
    int getRampLength() const noexcept { return ramps[0].getRampLength(); }

private:
    std::array<cmn::AtomicTargetRamp, 2> ramps { cmn::AtomicTargetRamp (1.0f), cmn::AtomicTargetRamp (1.0f) };
};
} // namespace qor
