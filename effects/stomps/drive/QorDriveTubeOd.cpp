#include "effects/stomps/drive/QorDriveTubeOd.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveTubeOd::kVoicing { 2, std::bit_cast<float> (0x3DAAB001u), std::bit_cast<float> (0x3E400001u) };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveTubeOd::kParams = makeTable ({ 22.0f, 79.0f, 80.0f, 470.0f,
                                                              1680.0f, 80.0f, 7.0f, 1000.0f, 0.0f, 3.0f,
                                                              3706.0f, 0.0f, 9.0f, 6621.0f, 0.0f, 3.0f,
                                                              3111.0f, -190.0f });

QorDriveTubeOd::QorDriveTubeOd (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveTubeOd::applyDrive (float x) noexcept
{
    setDriveTarget (0.8f * x * x + 0.2f);
}
} // namespace qor
