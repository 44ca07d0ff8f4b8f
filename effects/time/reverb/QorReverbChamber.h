#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a mild echo chamber. Catalogued as "Chamber Rvb". */
class QorReverbChamber final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00330000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbChamber (double sampleRate);
};
} // namespace qor
