#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** "T-Scream": the classic green overdrive, a mid-humped boost with a soft clip and a little clean
    signal blended back. */
class QorDriveTubeOd final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0200;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveTubeOd (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
