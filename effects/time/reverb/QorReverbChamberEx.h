#pragma once

#include "effects/time/reverb/QorReverbBaseEx.h"

namespace qor
{
/** The extended reverb engine voiced as a chamber. Built by id; not catalogued. */
class QorReverbChamberEx final : public QorReverbBaseEx
{
public:
    static constexpr std::int32_t kTypeId = 0x003C0200;
    static const Defaults kDefaults;
    static const Table kParams;

    explicit QorReverbChamberEx (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
