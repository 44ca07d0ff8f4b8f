#include "effects/stomps/drive/QorDriveTrebleBoost.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveTrebleBoost::kVoicing { 0, std::bit_cast<float> (0x3EC9B000u), 0.0f };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveTrebleBoost::kParams = makeTable ({ 67.0f, 60.0f, 55.0f, 3000.0f,
                                                              15000.0f, 0.0f, 3.0f, 302.0f, 60.0f, 3.0f,
                                                              1306.0f, 30.0f, 12.0f, 9925.0f, 0.0f, 3.0f,
                                                              10000.0f, -200.0f });

QorDriveTrebleBoost::QorDriveTrebleBoost (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveTrebleBoost::applyDrive (float x) noexcept
{
    setDriveTarget (0.8f * x * x + 0.2f);
}
} // namespace qor
