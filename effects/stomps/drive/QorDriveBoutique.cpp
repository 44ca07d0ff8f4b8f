#include "effects/stomps/drive/QorDriveBoutique.h"

#include <bit>

namespace qor
{
const DriveVoicing QorDriveBoutique::kVoicing { 1, std::bit_cast<float> (0x3E2AA801u), 0.0f };

// Drive, Level, Tone, high-pass Hz; peaks 1 to 4 (Hz, tenths of a dB, tenths of Q); shelf Hz, tenths of a dB.
const QorDriveBase::Table QorDriveBoutique::kParams = makeTable ({ 38.0f, 38.0f, 76.0f, 430.0f,
                                                              750.0f, 150.0f, 7.0f, 100.0f, 70.0f, 10.0f,
                                                              9295.0f, -170.0f, 18.0f, 3652.0f, 100.0f, 3.0f,
                                                              10000.0f, -300.0f });

QorDriveBoutique::QorDriveBoutique (double sampleRate) : QorDriveBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorDriveBoutique::applyDrive (float x) noexcept
{
    setDriveTarget (0.909999967f * x * x + 0.09f);
}
} // namespace qor
