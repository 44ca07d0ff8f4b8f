#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/stomps/eq/RackEqChannel.h"

#include <array>
#include <memory>

namespace qor
{
/**
    The stereo ten-band octave rack equaliser. Each channel is a RackEqChannel: a crossover bank
    whose bands sum to an all-pass, so flat settings leave the magnitude untouched. Band gains
    (-15..+15 dB) glide with a one-pole of about 23 ms; the level (-20..+20 dB) ramps over 50 ms.

    Index 10 is an alias of index 9 (the top band): setting either sets both. After prepare the
    output fades in from silence as the band gains rise from 0.

    Threads: setParameter writes atomic targets from the chain-update thread; process takes them
    over at the start of each block and never waits.
*/
class QorGraphEqRack final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00010200;
    enum Param { Band0, Band1, Band2, Band3, Band4, Band5, Band6, Band7, Band8, Band9, Band9Alias, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorGraphEqRack (double sampleRate);
    ~QorGraphEqRack() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }

    /** Bands 0..9 and 11 set their own gain; 9 and 10 set both. Other indexes are ignored. [chain-update] */
    void setParameter (int index, float value) override;

    /** Clamps the value to the index's row and sets that gain in both channels: bands value - 15 dB,
        level value - 20 dB. [chain-update] */
    void setGain (int index, float value);

    void prepare (int blockSize, double sampleRate) override;

    /** [audio] in[0] to out[0] through the left channel, in[1] to out[1] through the right. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    const RackEqChannel& getChannel (int channel) const noexcept { return channel == 0 ? *leftChannel : *rightChannel; }

private:
    std::unique_ptr<RackEqChannel> leftChannel, rightChannel;
};
} // namespace qor
