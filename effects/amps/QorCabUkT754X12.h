#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model UkT754X12 (cabinet simulator selector 10). */
class QorCabUkT754X12 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x11C;

    explicit QorCabUkT754X12 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
