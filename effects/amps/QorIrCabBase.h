#pragma once

#include "effects/amps/QorIrCabTables.h"
#include "effects/amps/QorIrChainBase.h"
#include "effects/model/QorParamTables.h"

#include <span>
#include <vector>

namespace qor
{
/**
    A built-in impulse-response cabinet picked by model, microphone position and distance: the
    chosen recording is convolved with the entry's loudness gain, then trimmed by the optional
    low and hi cuts; Level scales the result and Mix blends it with the input. A change of
    selector or cut builds a new list (convolution, then cuts) on the calling thread, which the
    chain crossfades to.
*/
class QorIrCabBase : public QorIrChainBase
{
public:
    using IrEntry = QorIrCabEntry;
    enum Param { Model = 0, MicPos, MicDist, LowCut, HiCut, Mix, Volume, NumParams };
    static constexpr std::int32_t baseTypeId = 0x00000178;
    inline static const auto& kParams = paramtables::irCabinet;

    std::int32_t getTypeId() const noexcept override { return baseTypeId; }
    void setParameter (int index, float value) override;

    /** Entry of the table for three selector values (rounded, ties to even), clamped to the table. */
    int entryIndexFor (float model, float position, float distance) const noexcept;
    const std::vector<IrEntry>& getTable() const noexcept { return table; }

    /** The latest build: its entry and convolution block (null without one). [chain-update thread] */
    int getLastEntry() const noexcept { return lastEntry; }
    const std::shared_ptr<DspConvolver>& getLastConvolver() const noexcept { return lastConvolver; }

protected:
    QorIrCabBase (double sampleRate, std::span<const IrEntry> entries);
    void rebuildDspChain (bool crossfade) override;

private:
    std::vector<IrEntry> table;
    int lastEntry = -1;
    std::shared_ptr<DspConvolver> lastConvolver;
};
} // namespace qor
