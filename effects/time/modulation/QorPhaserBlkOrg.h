#pragma once

#include "effects/time/modulation/QorPhaserBase.h"

namespace qor
{
/** "Phase Machine": the phaser engine with three pedal voicings (sweep range and four or ten
    stages), Speed, Depth, Reso (negative feedback from stage 2) and Freq (where a shallow sweep
    sits). Choosing a voicing also resets the sweep smoothing to that voicing's value. */
class QorPhaserBlkOrg final : public QorPhaserBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00160000;
    enum Param { Speed, Depth, Reso, Freq, Model, SweepSmoothing, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** The sweep range, stage count and sweep smoothing of one voicing. */
    struct Voicing
    {
        float offset, scale;
        int stageSelector;
        float sweepSmoothing;  // value given to the SweepSmoothing parameter
    };
    /** Voicings 0 and 1, then the one every other value selects. */
    static const std::array<Voicing, 3> kVoicings;

    explicit QorPhaserBlkOrg (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor
