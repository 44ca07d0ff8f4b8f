#pragma once

#include "effects/stomps/drive/QorDriveBase.h"

namespace qor
{
/** A boutique drive: a mid push before the clipper and a scooped, sparkling top. */
class QorDriveBoutique final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0400;
    static const DriveVoicing kVoicing;
    static const Table kParams;

    explicit QorDriveBoutique (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void applyDrive (float x) noexcept override;
};
} // namespace qor
