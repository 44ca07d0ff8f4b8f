#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model VoxAd412 (cabinet simulator selector 8). */
class QorCabVoxAd412 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x120;

    explicit QorCabVoxAd412 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
