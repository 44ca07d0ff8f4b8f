#include "effects/stomps/drive/QorDriveOctaFuzz.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveOctaFuzz::kVoicing { 5, std::bit_cast<float> (0x3C800001u), 0.0f };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveOctaFuzz::kParams = makeTable ({ 60.0f, 65.0f, 82.0f, 290.0f,
                                                              0.0f, 0.0f, 0.0f, 200.0f, 110.0f, 7.0f,
                                                              4968.0f, 110.0f, 10.0f, 15000.0f, 150.0f, 3.0f,
                                                              8893.0f, -150.0f }, true);

QorDriveOctaFuzz::QorDriveOctaFuzz (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveOctaFuzz::applyDrive (float x) noexcept
{
    setDriveTarget (0.9f * x * x + 0.1f);
}
} // namespace qor
