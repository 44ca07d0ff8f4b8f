#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/sim/RelaxedBiquad.h"

#include <array>

namespace qor
{
/**
    Changes the character of the guitar's pickup: four peaking bands shape its resonance, a very
    short comb models where it sits under the strings, and a soft parabolic saturation limited
    to [-1, 1] follows. Type loads a band set and a comb mode: types 0 and 1 blend the current
    sample towards one 3 or 6 samples back by an amount that follows Position; types 2 and 3 add
    or subtract the sample 1 to 51 samples back, the delay following Position.

    Every value is stored clamped to its range. Bands are designed in setParameter with the rate
    held at that moment; setSampleRate does not redesign them. The bands' coefficients and the
    comb's two weights in use glide per sample towards those set (-60 dB in 40 ms, placed at once
    on the first block), so that a turned control does not step the sound; the comb's delay of
    types 2 and 3 moves at once.
*/
class QorPickup final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x000A0000;
    enum Param
    {
        Type, Position,
        Freq1, Gain1, Q1, Freq2, Gain2, Q2, Freq3, Gain3, Q3, Freq4, Gain4, Q4,
        NumParams
    };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1572;
    static constexpr int ringOffset = 400;
    static constexpr std::uint32_t ringFrames = 64;
    static constexpr int numBands = 4;
    static constexpr float inputScale = 0.125f;
    static constexpr int defaultCombDelay = 3;

    explicit QorPickup (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** Recomputes the comb from the stored Type and Position. [chain-update] */
    void applyPosition();

    /** The peaking band for frequency f (Hz), gain gdB and Q at rate sr: exactly a pass-through
        at 0 dB, and a cut mirrors the boost of the same size. */
    static PeakingBiquad designBand (double f, double gdB, double q, double sr) noexcept;

    /** The blend amount of types 0 and 1 for a Position of 0..100: piecewise linear through
        (round (10 k / 3), k / 30), so about p / 100 and exact at multiples of 10. */
    static float positionCurve (int position) noexcept;

    /** The comb as setParameter left it. [any] */
    int getCombDelay() const noexcept { return combDelay.load(); }
    float getCombMix (int which) const noexcept { return which == 0 ? mixDelayed.load() : mixCurrent.load(); }

private:
    void redesignBand (int band) noexcept;

    std::array<RelaxedBiquad, numBands> bands;                      // [any]
    kit::RelaxedInt combDelay { defaultCombDelay };                 // [any]
    kit::RelaxedFloat mixDelayed, mixCurrent;                       // [any] weights of the delayed and current sample

    kit::DelayRing ring;

    // [audio] histories: [0] the first band's input, [k] band k's output (band k+1's input).
    std::array<float, numBands + 1> hist1 {}, hist2 {};
    std::uint32_t writeIndex = 0;

    // [audio] the coefficients in use: the bands', then the delayed and the current sample's weight.
    std::array<PeakingBiquad, numBands> bandsNow {};
    float delayedNow = 0.0f, currentNow = 0.0f;
    bool placed = false;   // false until the first block
};
} // namespace qor
