#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model VoxAc15 (cabinet simulator selector 5). */
class QorCabVoxAc15 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x11E;

    explicit QorCabVoxAc15 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
