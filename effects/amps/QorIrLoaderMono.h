#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>

namespace qor
{
/**
    "Mono IR loader": despite its name it convolves nothing. It scales both channels by a level
    from its second parameter (0..100: silent at 0, unity-ish 1.0594 at the default 25, +3 dB at 50,
    then a boost up to x5.65 at 100) and flushes very small samples. Its first parameter has the
    shape of an impulse parameter; nothing reads it.
*/
class QorIrLoaderMono final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x003D0300;
    static constexpr int blockBytes = 952;
    static constexpr int imageResource = 1486;
    static constexpr int imageBytes = 36;
    static const std::array<ParamDesc, 2> kParams;

    explicit QorIrLoaderMono (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;
    /** [audio] Both channels; in and out may be the same buffers. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;
    /** A row without a step (the impulse-shaped parameter) reports step 0. */
    std::int32_t getParameterSteps (int index) const override;

    /** The factor every sample is multiplied by: level gain × boost. [any] */
    float getFactor() const noexcept { return readModelFloat (0) * readModelFloat (4); }

    /** Takes the rate for the level's glide; the factor jumps to its target. */
    void prepare (int blockSize, double sampleRate) override;

private:
    float level = 0.0f;   // d, 0..1
    float boost = 1.0f;   // b, 1..4

    // The factor in use, gliding to getFactor() over about 20 ms so that a level change does
    // not step.  // [audio]
    double currentFactor = -1.0;   // below 0: not yet set, jumps to the target
    double glideCoefficient = 0.0;
};
} // namespace qor
