#include "effects/stomps/drive/QorDriveFuzz.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveFuzz::kVoicing { 4, std::bit_cast<float> (0x3D40A002u), 0.0f };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveFuzz::kParams = makeTable ({ 44.0f, 69.0f, 80.0f, 10.0f,
                                                              2885.0f, -240.0f, 24.0f, 110.0f, -80.0f, 19.0f,
                                                              190.0f, 40.0f, 12.0f, 6515.0f, 50.0f, 3.0f,
                                                              3232.0f, -120.0f });

QorDriveFuzz::QorDriveFuzz (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveFuzz::applyDrive (float x) noexcept
{
    setDriveTarget (0.9f * x * x + 0.1f);
}
} // namespace qor
