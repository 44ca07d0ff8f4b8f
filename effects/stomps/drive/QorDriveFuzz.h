#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** A fuzz: very high pre-clip gain, a scooped input and a soft top (also the heart of the Zulus fuzz). */
class QorDriveFuzz final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0700;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveFuzz (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
