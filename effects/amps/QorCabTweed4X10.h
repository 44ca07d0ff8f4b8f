#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model Tweed4X10 (cabinet simulator selector 2). */
class QorCabTweed4X10 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x11A;

    explicit QorCabTweed4X10 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
