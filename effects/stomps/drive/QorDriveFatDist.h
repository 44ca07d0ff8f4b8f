#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** A fat distortion: heavy pre-clip gain with a cut high mid and a deep shelf. */
class QorDriveFatDist final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0500;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveFatDist (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
