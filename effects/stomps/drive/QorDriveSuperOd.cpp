#include "effects/stomps/drive/QorDriveSuperOd.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveSuperOd::kVoicing { 2, std::bit_cast<float> (0x3DAAB001u), std::bit_cast<float> (0x3E0BA001u) };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveSuperOd::kParams = makeTable ({ 8.0f, 91.0f, 80.0f, 320.0f,
                                                              1300.0f, 100.0f, 5.0f, 750.0f, 0.0f, 7.0f,
                                                              1300.0f, 0.0f, 5.0f, 5242.0f, 5.0f, 9.0f,
                                                              4195.0f, -170.0f });

QorDriveSuperOd::QorDriveSuperOd (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveSuperOd::applyDrive (float x) noexcept
{
    setDriveTarget (0.927f * x + 0.073f);
}
} // namespace qor
