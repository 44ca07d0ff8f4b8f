#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model Black2X10 (cabinet simulator selector 3). */
class QorCabBlack2X10 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x116;

    explicit QorCabBlack2X10 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
