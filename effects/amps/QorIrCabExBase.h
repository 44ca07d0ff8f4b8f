#pragma once

#include "effects/amps/QorIrCabTables.h"
#include "effects/amps/QorIrChainBase.h"

#include <array>
#include <span>
#include <vector>

namespace qor
{
/**
    The HD built-in impulse-response cabinet: as QorIrCabBase with a fourth selector, the
    microphone. Its table holds resource numbers only; each recording's loudness gain sits in the
    head of its impulse block.
*/
class QorIrCabExBase : public QorIrChainBase
{
public:
    enum Param { Model = 0, Mic, MicPos, MicDist, LowCut, HiCut, Mix, Volume, NumParams };
    static constexpr std::int32_t baseTypeId = 0x00000178;
    static const std::array<ParamDesc, NumParams> kParams;

    std::int32_t getTypeId() const noexcept override { return baseTypeId; }
    void setParameter (int index, float value) override;

    /** Entry for four selector values (rounded, ties to even), clamped to the table. */
    int entryIndexFor (float model, float mic, float position, float distance) const noexcept;
    const std::vector<int>& getTable() const noexcept { return table; }

    int getLastEntry() const noexcept { return lastEntry; }
    const std::shared_ptr<DspConvolver>& getLastConvolver() const noexcept { return lastConvolver; }

protected:
    QorIrCabExBase (double sampleRate, std::span<const int> resources);
    void rebuildDspChain (bool crossfade) override;

private:
    std::vector<int> table;
    int lastEntry = -1;
    std::shared_ptr<DspConvolver> lastConvolver;
};
} // namespace qor
