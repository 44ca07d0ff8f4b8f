#include "effects/stomps/drive/QorDriveOrangeDist.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveOrangeDist::kVoicing { 5, std::bit_cast<float> (0x3D000000u), 0.0f };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveOrangeDist::kParams = makeTable ({ 50.0f, 69.0f, 73.0f, 170.0f,
                                                              10259.0f, 30.0f, 6.0f, 100.0f, 40.0f, 8.0f,
                                                              8679.0f, 110.0f, 7.0f, 2167.0f, 30.0f, 10.0f,
                                                              7568.0f, -240.0f });

QorDriveOrangeDist::QorDriveOrangeDist (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveOrangeDist::applyDrive (float x) noexcept
{
    setDriveTarget (0.9f * x * x + 0.1f);
}

void QorDriveOrangeDist::applyTone (float x) noexcept
{
    setToneTarget (1.0f - x * x);  // single precision
}
} // namespace qor
