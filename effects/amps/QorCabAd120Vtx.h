#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model Ad120Vtx (cabinet simulator selector 7). */
class QorCabAd120Vtx final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x114;

    explicit QorCabAd120Vtx (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
