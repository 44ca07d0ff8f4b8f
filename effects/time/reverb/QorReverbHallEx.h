#pragma once

#include "effects/time/reverb/QorReverbBaseEx.h"

namespace qor
{
/** The extended reverb engine voiced as a hall. Built by id; not catalogued. */
class QorReverbHallEx final : public QorReverbBaseEx
{
public:
    static constexpr std::int32_t kTypeId = 0x003C0300;
    static const Defaults kDefaults;
    static const Table kParams;

    explicit QorReverbHallEx (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
