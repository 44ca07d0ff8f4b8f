#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>

namespace qor
{
/** The three coefficients of a first-order section y = (b0 x + b1 x1) + a1 y1. */
struct FirstOrderCoefs
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
};

/**
    A first-order high shelf: gain 1 at DC and SHEQGain dB at Nyquist, the transition around
    SHEQFc. The output is clipped to [-1, 1]. A boost and a cut of the same size at the same
    corner are exact reciprocals, so the emphasis stage ahead of a chain and the de-emphasis stage
    after it leave the chain flat. Built only as one of those two; mono.

    The coefficients are designed by setParameter with the rate held at that moment and kept in
    the model area as relaxed 32-bit words that process reads once per sample; the coefficients
    in use glide per sample towards them (-60 dB in 40 ms, placed at once on the first block), so
    that a turned control moves the shelf without a step.
*/
class QorShelvingHighEq : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00500200;
    enum Param { Fc, Gain, NumParams };

    static constexpr int memoryBlockBytes = 1024;
    /** Model-area offsets of b0, b1 and a1 (two spare floats lie between b1 and a1). */
    static constexpr int b0Offset = 0, b1Offset = 4, a1Offset = 16;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The shelf for a corner fc (Hz) and a gain g (dB) at the given rate. */
    static FirstOrderCoefs design (double fc, double gainDb, double sampleRate) noexcept;

    /** The input flush of the DC blocker and the shelving stages: magnitudes below the float with
        bits 0x2FFFFFF6 (about 4.6566e-10) read as 0. */
    static float flushTiny (float x) noexcept;

    /** The coefficients as setParameter left them. [any] */
    FirstOrderCoefs getCoefficients() const noexcept;

protected:
    QorShelvingHighEq (double sampleRate, const std::array<ParamDesc, NumParams>& table);

private:
    float x1 = 0.0f, y1 = 0.0f;   // [audio] previous input and (clipped) output
    FirstOrderCoefs now;          // [audio] the coefficients in use
    bool placed = false;          // [audio] false until the first block
};
} // namespace qor
