#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model Black2X12 (cabinet simulator selector 4). */
class QorCabBlack2X12 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x117;

    explicit QorCabBlack2X12 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
