#pragma once

#include "effects/preamp/QorTubePreamp.h"

#include <array>

namespace qor
{
/** Component values of a passive three-knob tone stack, in ohms and farads: r1 the treble pot,
    r2 the bass pot, r3 the middle pot, r4 the slope resistor, c1 the treble, c2 the bass and c3
    the middle capacitor. */
struct ToneStackComponents
{
    double r1, r2, r3, r4, c1, c2, c3;
};

/**
    The classic passive three-knob tone stack as a third-order filter. Its analog transfer
    function H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3) has coefficients that
    are polynomials in the treble (t), middle (m) and bass taper (l) settings; the component
    products are multiplied out at construction, the polynomials are evaluated every sample from
    the ramps and discretised with the bilinear transform (c = 2 rate, no pre-warping) into a
    direct-form-II section. The numerator has no constant term, so the stack blocks DC.
*/
class QorTubePreamp::ThreeKnobToneStack : public QorTubePreamp::PreampToneStack
{
public:
    /** The analog coefficients for one setting. */
    struct Analog
    {
        double b1, b2, b3, a1, a2, a3;
    };

    ThreeKnobToneStack (QorTubePreamp& owningPreamp, int selectorValue, const ToneStackComponents& parts) noexcept;

    void reset() override;
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* in, float* out, int numSamples) noexcept override;

    /** The analog coefficients for bass taper l, middle m and treble t (each 0..1). */
    Analog analogCoefficients (double l, double m, double t) const noexcept;

    double getSampleRate() const noexcept { return rate; }

private:
    // Component products of each coefficient, grouped by the control terms they multiply.
    struct Products
    {
        double b1t, b1m, b1l, b1k;
        double b2t, b2mm, b2m, b2l, b2lm, b2k;
        double b3lm, b3mm, b3m, b3t, b3tm, b3tl;
        double a1k, a1m, a1l;
        double a2m, a2lm, a2mm, a2l, a2k;
        double a3lm, a3mm, a3m, a3l, a3k;
    };

    static Products multiplyOut (const ToneStackComponents& parts) noexcept;

    const Products k;
    double rate = 44100.0;
    double c = 2.0 * 44100.0;
    double cSquared = c * c;
    std::array<double, 4> w {};  // w[n], w[n-1], w[n-2], w[n-3]
};

/** Selector value 2. */
class QorTubePreamp::Tone_Fender final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 250e3, 10e3, 100e3, 250e-12, 100e-9, 47e-9 };
    explicit Tone_Fender (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 2, parts) {}
};

/** Selector value 3. */
class QorTubePreamp::Tone_Ampeg final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 250e3, 10e3, 100e3, 100e-12, 100e-9, 47e-9 };
    explicit Tone_Ampeg (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 3, parts) {}
};

/** Selector value 4. */
class QorTubePreamp::Tone_Roland final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 250e3, 10e3, 41e3, 240e-12, 33e-9, 82e-9 };
    explicit Tone_Roland (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 4, parts) {}
};

/** Selector value 5. */
class QorTubePreamp::Tone_AC30 final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 1e6, 1e6, 10e3, 100e3, 50e-12, 22e-9, 22e-9 };
    explicit Tone_AC30 (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 5, parts) {}
};

/** Selector value 6. */
class QorTubePreamp::Tone_Bogner final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 1e6, 33e3, 51e3, 220e-12, 15e-9, 47e-9 };
    explicit Tone_Bogner (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 6, parts) {}
};

/** Selector value 7. */
class QorTubePreamp::Tone_Ibanez final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 250e3, 10e3, 100e3, 270e-12, 100e-9, 40e-9 };
    explicit Tone_Ibanez (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 7, parts) {}
};

/** Selector value 8. */
class QorTubePreamp::Tone_Jcm800 final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9 };
    explicit Tone_Jcm800 (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 8, parts) {}
};

/** Selector value 9. */
class QorTubePreamp::Tone_Jcm2000 final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 1e6, 25e3, 56e3, 500e-12, 22e-9, 22e-9 };
    explicit Tone_Jcm2000 (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 9, parts) {}
};

/** Selector value 10. */
class QorTubePreamp::Tone_Mesa final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 250e3, 25e3, 100e3, 250e-12, 100e-9, 47e-9 };
    explicit Tone_Mesa (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 10, parts) {}
};

/** Selector value 11. */
class QorTubePreamp::Tone_Soldano final : public QorTubePreamp::ThreeKnobToneStack
{
public:
    static constexpr ToneStackComponents parts { 250e3, 1e6, 25e3, 47e3, 470e-12, 20e-9, 20e-9 };
    explicit Tone_Soldano (QorTubePreamp& p) noexcept : ThreeKnobToneStack (p, 11, parts) {}
};
} // namespace qor
