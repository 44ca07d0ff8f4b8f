#include "effects/stomps/drive/QorDriveFatDist.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveFatDist::kVoicing { 5, std::bit_cast<float> (0x3DD93002u), 0.0f };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveFatDist::kParams = makeTable ({ 47.0f, 42.0f, 80.0f, 240.0f,
                                                              15000.0f, -110.0f, 6.0f, 130.0f, -20.0f, 10.0f,
                                                              8002.0f, 0.0f, 34.0f, 15000.0f, -80.0f, 25.0f,
                                                              13110.0f, -360.0f });

QorDriveFatDist::QorDriveFatDist (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveFatDist::applyDrive (float x) noexcept
{
    setDriveTarget (0.99f * x * x + 0.01f);
}
} // namespace qor
