#pragma once

#include "effects/stomps/eq/QorGraphEqBase.h"

namespace qor
{
/** "GuitarEQ": the seven-band graphic equaliser for the guitar range, 160 Hz to 12 kHz. Parameters as QorGraphEqBase. */
class QorGraphEqGuitar final : public QorGraphEqBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00010000;

    /** Centre frequency / bandwidth of each band, lowest first. */
    static constexpr BandTable kBands { {
        GraphEqBand { 160.0f, 180.0f },   GraphEqBand { 400.0f, 240.0f },   GraphEqBand { 800.0f, 400.0f },
        GraphEqBand { 1600.0f, 800.0f },  GraphEqBand { 3200.0f, 1600.0f }, GraphEqBand { 6400.0f, 3200.0f },
        GraphEqBand { 12000.0f, 6000.0f },
    } };

    explicit QorGraphEqGuitar (double sampleRate);
    ~QorGraphEqGuitar() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
