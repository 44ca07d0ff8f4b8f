#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** A treble booster: a bright boost into a gentle clip. */
class QorDriveTrebleBoost final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0100;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveTrebleBoost (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
