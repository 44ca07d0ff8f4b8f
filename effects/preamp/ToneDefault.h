#pragma once

#include "effects/preamp/QorTubePreamp.h"

#include <array>

namespace qor
{
/**
    The preamp's default tone stack: four shelving biquads in cascade (shelf slope 1), a low
    shelf at 600 Hz for bass, a low shelf at 2400 Hz and a high shelf at 600 Hz for middle, and a
    high shelf at 2400 Hz for treble. Middle also pulls the bass and treble shelves down by the
    same amount it lifts its own (1 dB per 0.1). The shelf gains are recomputed every sample from
    the ramps; the corner sines and cosines come from prepare.
*/
class QorTubePreamp::Tone_Default final : public QorTubePreamp::PreampToneStack
{
public:
    static constexpr double lowCornerHz = 600.0;
    static constexpr double highCornerHz = 2400.0;

    explicit Tone_Default (QorTubePreamp& owningPreamp) noexcept;

    void reset() override;
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    /** The shelf levels in dB for the controls (bass as the raw 0..1 control): bass low shelf,
        middle shelves (both), treble high shelf. */
    struct ShelfLevels { double bassDb, middleDb, trebleDb; };
    static ShelfLevels shelfLevels (double bass, double middle, double treble) noexcept;

private:
    struct Section
    {
        std::array<double, 3> y {};  // y[n], y[n-1], y[n-2]
    };

    double rate = 44100.0;
    double cosHigh = 0.0, sqrt2SinHigh = 0.0;
    double cosLow = 0.0, sqrt2SinLow = 0.0;
    std::array<double, 3> x {};  // x[n], x[n-1], x[n-2]
    std::array<Section, 4> sections;
};
} // namespace qor
