#pragma once

#include "common/dsp/DcBlocker.h"
#include "common/dsp/FilterStomp.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/stomps/drive/CoreParameterHandOver.h"

#include <array>
#include <memory>

namespace qor
{
/**
    A stereo distortion pedal around one stomp core that plays eight pedal circuits: pedal model,
    drive, three tone bands and level. Knobs 0..100 are sent to the core as 0..127, the bands as
    -64..64, the pedal model as its own number.

    The inputs are only read: the core works on copies of them.

    The outputs pass a 10 Hz DC blocker each, as the pedal's output coupling capacitor: the core's
    asymmetric circuits leave an offset.

    Threads: setParameter (chain-update) only posts translated values; process (audio) hands them
    to the core at the start of a block. prepare builds a fresh core and replays every value.
    Before the first prepare there is no core and process writes nothing.
*/
class QorStomp final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0B00;
    enum Param { PedalModel, Drive, LowBand, MidBand, HighBand, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** The core parameter each model parameter drives. */
    static constexpr std::array<int, NumParams> coreIndexOf { 5, 4, 3, 2, 1, 0 };

    explicit QorStomp (double sampleRate);
    ~QorStomp() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    /** The core's shapers' oversampling delay, as prepared. [any] */
    int getLatencySamples() const noexcept override { return latency; }

    /** The core value a model parameter's value translates to. */
    static int translate (int index, float value) noexcept;

    /** The running core, null before the first prepare. Read it only while process is not running. */
    const cmn::FilterStomp* getCore() const noexcept { return core.get(); }

private:
    std::unique_ptr<cmn::FilterStomp> core;  // [audio] once prepared
    CoreParameterHandOver handOver;
    int latency = 0;
    std::array<cmn::DcBlocker, 2> outputCoupling;  // [audio] left and right, set by prepare
};
} // namespace qor
