/*
 * Feeds one distortion's fixed voicing and default table to the shared drive engine, and overrides
 * how the Drive and Tone positions become the targets that engine works with.
 */
#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** An orange-voiced distortion with a bright upper mid. */
class QorDriveOrangeDist final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0600;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveOrangeDist (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
    void applyTone (float x) noexcept override;
};
} // namespace qor
