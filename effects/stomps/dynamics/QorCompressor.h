#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>

namespace qor
{
/**
    "Compressor": a mono pedal sustainer, per sample in 32-bit float. "Sense" sets a pre-gain into
    a detector that holds the peak of each half-cycle; the gain reduction climbs towards the
    demanded reduction in steps at the ends of half-cycles (one ninth of the demand, two while
    the signal is loud) and falls back slowly. A fixed make-up gain of 96 with a hard limit, a
    DC-blocking high-pass near 83 Hz and the output level follow.

    Sense and Level are relaxed words read once per sample and glided over about 40 ms; the
    glides start from 0, so a new pedal fades in. It has no reset: its states run on from
    construction.
*/
class QorCompressor final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00050000;
    enum Param { Sense, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** The pedal's fixed voicing. */
    struct Voicing
    {
        float envCoeff;       // envelope follower coefficient (time constant about 120 samples)
        int minPeriod;        // shortest detector period in samples
        int maxPeriod;        // a period is forced to end after more than this many samples
        float threshold;      // held level above which reduction is demanded (-56.7 dBFS)
        float attackFactor;   // share of a rise of the demand taken per step
        float releaseFactor;  // per-sample decay of a reduction above the demand
        float outputDrive;    // times 128: the make-up gain before the hard limit
        float hpPole;         // pole of the output high-pass
        float loudLimit;      // output magnitude from which a second step is taken
    };
    static const Voicing kVoicing;

    explicit QorCompressor (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    float getSenseTarget() const noexcept { return senseTarget.load(); }   // [any]
    float getLevelTarget() const noexcept { return levelTarget.load(); }   // [any]

    // Detector states, for inspection between blocks.  // [audio]
    float getHeldLevel() const noexcept { return heldLevel; }
    float getReduction() const noexcept { return reduction; }
    float getLevelNow() const noexcept { return levelNow; }

private:
    const float glideCoefficient;   // -60 dB in 40 ms at the rate the pedal was built for
    kit::RelaxedFloat senseTarget { 0.0f }, levelTarget { 0.0f };   // [any]

    // [audio] all from 0 at construction
    float heldLevel = 0.0f;
    float previousInput = 0.0f;
    float envelope = 0.0f;
    float runningPeak = 0.0f;
    int periodCounter = 0;   // counts down from 0 within a period
    float lastPeak = 0.0f;
    float reduction = 0.0f;  // 0 = none
    float previousDemand = 0.0f;
    float previousDriven = 0.0f;
    float hpOut = 0.0f;
    float senseNow = 0.0f;
    float levelNow = 0.0f;
};
} // namespace qor
