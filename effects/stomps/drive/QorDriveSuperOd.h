#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** A super overdrive: the same clip with Drive acting linearly and a smoother top. */
class QorDriveSuperOd final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0300;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveSuperOd (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
