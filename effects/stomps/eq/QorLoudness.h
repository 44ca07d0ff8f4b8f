#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>

namespace qor
{
/**
    The hidden loudness stage a chain may carry after its other effects: a trim followed by a
    first-order high shelf and a first-order low shelf, both boosting as Mix rises. Mix sets an
    amount 1 - (1 - Mix/100)^2 that scales the two shelf gains and the trim from their maxima;
    with Mix 0 (the default) both shelves are exact pass-throughs and the trim is 1, so the stage
    passes its input unchanged. Saturation is stored but does not act. Stereo, one state per
    channel and one set of coefficients.

    The coefficients are designed by setParameter with the rate held at that moment and kept in
    the model area as relaxed 32-bit words that process reads once per sample.
*/
class QorLoudness final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00500500;
    enum Param { Mix, LowEqFc, LowEqMaxGain, HighEqFc, HighEqMaxGain, MaxTrim, Saturation, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1004;
    /** Model-area offsets: the high shelf's b0, b1, a1, the low shelf's, the trim gain and the
        stored Saturation switch. */
    static constexpr int highB0 = 0, highB1 = 4, highA1 = 16;
    static constexpr int lowB0 = 20, lowB1 = 24, lowA1 = 36;
    static constexpr int trimGainOffset = 40, saturationOffset = 44;

    explicit QorLoudness (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The share of the maxima applied: 1 - (1 - Mix/100)^2. [chain-update] */
    float getAmount() const noexcept { return amount; }

private:
    void redesignHigh() noexcept;
    void redesignLow() noexcept;
    void applyTrim() noexcept;

    // [chain-update] kept values; only setParameter reads and writes them.
    float amount = 0.0f;
    float lowGainDb = 0.0f, lowMaxGainDb = 0.0f, highGainDb = 0.0f, highMaxGainDb = 0.0f;
    float maxTrimDb = 0.0f, lowFreq = 0.0f, highFreq = 0.0f, trimDb = 0.0f;

    struct ChannelState
    {
        float x1 = 0.0f, yh1 = 0.0f, xl1 = 0.0f, yl1 = 0.0f;
    };
    std::array<ChannelState, 2> state {};   // [audio]
};
} // namespace qor
