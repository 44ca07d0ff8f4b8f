#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model VoxAc30 (cabinet simulator selector 6). */
class QorCabVoxAc30 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x11F;

    explicit QorCabVoxAc30 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
