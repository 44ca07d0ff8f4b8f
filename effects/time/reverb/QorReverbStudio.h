#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a studio live room. Built by id only. */
class QorReverbStudio final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00390000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbStudio (double sampleRate);
};
} // namespace qor
