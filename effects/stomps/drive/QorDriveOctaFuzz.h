#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** An octave fuzz voicing: very high gain with a strong presence peak. */
class QorDriveOctaFuzz final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0800;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveOctaFuzz (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
