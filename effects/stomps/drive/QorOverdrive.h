#pragma once

#include "common/dsp/FilterOverdrive.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/stomps/drive/CoreParameterHandOver.h"

#include <array>
#include <memory>

namespace qor
{
/**
    A stereo overdrive around one overdrive core: shaper curve, drive, level, stereo cross-mix,
    input polarity, the tone filters' corners and place, and a sub-octave voice. Knobs 0..100 are
    sent to the core as 0..127, switches, curves and corners as their own values.

    The core keeps its program's balance (64) and its summed mono path; neither is exposed.

    Threads: setParameter (chain-update) only posts translated values; process (audio) hands them
    to the core at the start of a block. prepare builds a fresh core and replays every value.
    Before the first prepare there is no core and process writes nothing.
*/
class QorOverdrive final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0A00;
    enum Param { Curve, Drive, Level, CrossMix, Invert, LowCutHz, HighCutHz, FiltersFirst, OctaveMix, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** The core parameter each model parameter drives. */
    static constexpr std::array<int, NumParams> coreIndexOf { 5, 3, 4, 2, 6, 8, 7, 10, 12 };

    explicit QorOverdrive (double sampleRate);
    ~QorOverdrive() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;
    /** The core's shapers' oversampling delay, as prepared. [any] */
    int getLatencySamples() const noexcept override { return latency; } // [audio]

    /** The core value a model parameter's value translates to. */
    static int translate (int index, float value) noexcept;

    /** The running core, null before the first prepare. Read it only while process is not running. */
    const cmn::FilterOverdrive* getCore() const noexcept { return core.get(); }

private:
    std::unique_ptr<cmn::FilterOverdrive> core;  // [audio] once prepared
    CoreParameterHandOver handOver;
    int latency = 0;
};
} // namespace qor
