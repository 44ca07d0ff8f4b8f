#pragma once

#include "effects/stomps/eq/QorGraphEqBase.h"

namespace qor
{
/** The seven-band graphic equaliser for the bass range, 50 Hz to 10 kHz, with narrow bands at
    400 and 500 Hz. Parameters as QorGraphEqBase. */
class QorGraphEqBass final : public QorGraphEqBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00010100;

    /** Centre frequency / bandwidth of each band, lowest first. */
    static constexpr BandTable kBands { {
        GraphEqBand { 50.0f, 56.0f },     GraphEqBand { 120.0f, 70.0f },    GraphEqBand { 400.0f, 100.0f },
        GraphEqBand { 500.0f, 100.0f },   GraphEqBand { 800.0f, 300.0f },   GraphEqBand { 4500.0f, 5300.0f },
        GraphEqBand { 10000.0f, 5000.0f },
    } };

    explicit QorGraphEqBass (double sampleRate);
    ~QorGraphEqBass() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
