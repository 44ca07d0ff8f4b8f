#pragma once

#include "effects/time/delay/QorDelayBase.h"

#include <array>

namespace qor
{
/** A mono line with a second tap at a rhythmic fraction of the time, picked from eleven patterns:
    0 the main repeat alone, 1 to 5 both taps, 6 to 10 the fractional tap alone. Both outputs
    carry the pattern's mix; the left one a sample later than the right. */
class QorRhythmDelay final : public QorDelayBase
{
public:
    static constexpr std::int32_t kTypeId = 0x002C0000;
    enum Param { Time, Feedback, Tone, Ducking, Pattern, Mix, Spare, Level, DetectorCut, Release, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr std::array<DelayControl, NumParams> kControls {
        DelayControl::Time, DelayControl::Feedback, DelayControl::Tone, DelayControl::Ducking,
        DelayControl::Pattern, DelayControl::Mix, DelayControl::Spare, DelayControl::Level,
        DelayControl::DetectorCut, DelayControl::Release
    };

    /** The main tap's ratio and the two weights of each pattern. */
    struct PatternEntry
    {
        float tapRatio, weightB, weightA;
    };
    static const std::array<PatternEntry, 11> kPatterns;

    explicit QorRhythmDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor
