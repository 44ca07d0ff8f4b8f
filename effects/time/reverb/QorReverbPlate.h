#pragma once

#include "effects/time/reverb/QorReverbBase.h"

namespace qor
{
/** The reverb engine voiced as a plate with a rapid attack. Catalogued as "Plate Rvb". */
class QorReverbPlate final : public QorReverbBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00360000;
    static const ReverbVoicing kVoicing;
    static const Table kParams;

    explicit QorReverbPlate (double sampleRate);
};
} // namespace qor
