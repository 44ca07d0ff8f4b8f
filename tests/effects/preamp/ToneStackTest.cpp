/*
 * Checks the preamp's eleven tone stacks against references worked out here in double precision.
 * The rendering tests build a preamp with one stack selected, send an impulse, a constant or an
 * alternating signal through it, and compare the output with a formula: a third-order analog
 * network for stacks 2 to 11, four cascaded shelves for stack 1. Control positions run from 0 to 1
 * in the formulas and are scaled to 0 to 100 for the parameters; bass passes through an
 * exponential taper before it enters either formula. The last two tests build stacks directly, to
 * pin down rate clamping and empty blocks.
 */
#include "effects/preamp/QorTubePreamp.h"
#include "effects/preamp/ThreeKnobToneStack.h"
#include "effects/preamp/ToneDefault.h"

#include "tests/effects/preamp/SchematicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
using qor::QorTubePreamp;
using qor::test::renderPreamp;
using Complex = std::complex<double>;

// One row per stack: the number that selects it through the ToneStack parameter, its resistors in
// ohms and capacitors in farads, and the gain that multiplies the passive response.
struct Network
{
    int value;
    double r1, r2, r3, r4, c1, c2, c3, gain;
};

// Component values of the ten passive stacks, written out again here as the reference.
const Network networks[] = {
    { 2, 250e3, 250e3, 10e3, 100e3, 250e-12, 100e-9, 47e-9, 5.88509 },
    { 3, 250e3, 250e3, 10e3, 100e3, 100e-12, 100e-9, 47e-9, 7.67493 },
    { 4, 250e3, 250e3, 10e3, 41e3, 240e-12, 33e-9, 82e-9, 4.45043 },
    { 5, 1e6, 1e6, 10e3, 100e3, 50e-12, 22e-9, 22e-9, 4.39437 },
    { 6, 250e3, 1e6, 33e3, 51e3, 220e-12, 15e-9, 47e-9, 2.83006 },
    { 7, 250e3, 250e3, 10e3, 100e3, 270e-12, 100e-9, 40e-9, 5.56904 },
    { 8, 220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, 1.94356 },
    { 9, 250e3, 1e6, 25e3, 56e3, 500e-12, 22e-9, 22e-9, 2.37127 },
    { 10, 250e3, 250e3, 25e3, 100e3, 250e-12, 100e-9, 47e-9, 4.68316 },
    { 11, 250e3, 1e6, 25e3, 47e3, 470e-12, 20e-9, 20e-9, 2.14943 },
};

/** The passive three-knob network's analog response at s, from the published closed form. */
Complex analogResponse (const Network& n, double l, double m, double t, Complex s)
{
    // The result is a ratio of cubics in s, with coefficients b1 to b3 over a1 to a3. The
    // numerator has no constant term and the denominator's is 1, so the response is exactly 0 at s
    // = 0, which is why these stacks must block DC. The caller passes l already tapered, while m
    // and t are plain positions from 0 to 1.
    const double R1 = n.r1, R2 = n.r2, R3 = n.r3, R4 = n.r4, C1 = n.c1, C2 = n.c2, C3 = n.c3;
    const double b1 = t * C1 * R1 + m * C3 * R3 + l * (C1 * R2 + C2 * R2) + (C1 * R3 + C2 * R3);
    const double b2 = t * (C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4) - m * m * (C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + m * (C1 * C3 * R1 * R3 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + l * (C1 * C2 * R1 * R2 + C1 * C2 * R2 * R4 + C1 * C3 * R2 * R4)
                    + l * m * (C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3)
                    + (C1 * C2 * R1 * R3 + C1 * C2 * R3 * R4 + C1 * C3 * R3 * R4);
    // Each third-order term contains all three capacitors, so their product is factored out of b3
    // and a3.
    const double C = C1 * C2 * C3;
    const double b3 = l * m * (C * R1 * R2 * R3 + C * R2 * R3 * R4) - m * m * (C * R1 * R3 * R3 + C * R3 * R3 * R4)
                    + m * (C * R1 * R3 * R3 + C * R3 * R3 * R4) + t * C * R1 * R3 * R4 - t * m * C * R1 * R3 * R4
                    + t * l * C * R1 * R2 * R4;
    const double a1 = (C1 * R1 + C1 * R3 + C2 * R3 + C2 * R4 + C3 * R4) + m * C3 * R3 + l * (C1 * R2 + C2 * R2);
    const double a2 = m * (C1 * C3 * R1 * R3 - C2 * C3 * R3 * R4 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + l * m * (C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3) - m * m * (C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + l * (C1 * C2 * R2 * R4 + C1 * C2 * R1 * R2 + C1 * C3 * R2 * R4 + C2 * C3 * R2 * R4)
                    + (C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4 + C1 * C2 * R3 * R4 + C1 * C2 * R1 * R3 + C1 * C3 * R3 * R4
                       + C2 * C3 * R3 * R4);
    const double a3 = l * m * (C * R1 * R2 * R3 + C * R2 * R3 * R4) - m * m * (C * R1 * R3 * R3 + C * R3 * R3 * R4)
                    + m * (C * R3 * R3 * R4 + C * R1 * R3 * R3 - C * R1 * R3 * R4) + l * C * R1 * R2 * R4
                    + C * R1 * R3 * R4;
    return (b1 * s + b2 * s * s + b3 * s * s * s) / (1.0 + a1 * s + a2 * s * s + a3 * s * s * s);
}

/** A prepared effect playing one tone stack alone, its controls set before prepare (no ramps). */
std::unique_ptr<QorTubePreamp> preampWithStack (int value, double rate, float bass, float middle, float treble,
                                                int blockSize = 512)
{
    auto preamp = std::make_unique<QorTubePreamp> (rate);
    preamp->setParameter (QorTubePreamp::ToneStack, (float) value);
    // Positions arrive as 0 to 1 but the parameters take 0 to 100, so 0.5 is sent as 50.
    preamp->setParameter (QorTubePreamp::Bass, 100.0f * bass);
    preamp->setParameter (QorTubePreamp::Middle, 100.0f * middle);
    preamp->setParameter (QorTubePreamp::Treble, 100.0f * treble);
    preamp->prepare (blockSize, rate);
    return preamp;
}

/** The response of an impulse response at f, by a direct transform. */
Complex responseAt (const std::vector<float>& impulseResponse, double f, double rate)
{
    Complex sum;
    // One pass over the buffer gives one frequency, so f need not lie on a bin grid as it would
    // with an FFT. The sum equals the true response only if the impulse response has died away
    // before the buffer ends, so callers must render enough samples.
    for (size_t i = 0; i < impulseResponse.size(); ++i)
        sum += (double) impulseResponse[i] * std::polar (1.0, -2.0 * std::numbers::pi * f * (double) i / rate);
    return sum;
}

TEST (PreampToneStack, BassTaperHitsItsEndPoints)
{
    EXPECT_NEAR (QorTubePreamp::PreampToneStack::bassLaw (0.0), 0.0333733, 5.0e-8);
    EXPECT_NEAR (QorTubePreamp::PreampToneStack::bassLaw (0.5), 0.1826835, 5.0e-8);
    EXPECT_EQ (QorTubePreamp::PreampToneStack::bassLaw (1.0), 1.0);
}

// The constants are the first-order sums of analogResponse with the parts of network 2 put in. For
// a1 the fixed part is C1 R1 + C1 R3 + C2 R3 + C2 R4 + C3 R4 = 0.0000625 + 0.0000025 + 0.001 +
// 0.01 + 0.0047 = 0.015765, the middle adds C3 R3 = 0.00047 and the bass (C1 + C2) R2 = 0.0250625.
// The l values are already tapered, so the lowest is 0.0333733.
TEST (PreampToneStack, FenderFirstOrderTermsMatchTheirClosedForm)
{
    QorTubePreamp preamp (44100.0);
    const QorTubePreamp::Tone_Fender fender (preamp);
    for (double l : { 0.0333733, 0.4, 1.0 })
        for (double m : { 0.0, 0.3, 1.0 })
            for (double t : { 0.0, 0.7, 1.0 })
            {
                const auto h = fender.analogCoefficients (l, m, t);
                EXPECT_NEAR (h.a1, 0.015765 + 0.00047 * m + 0.0250625 * l, 1.0e-15);
                EXPECT_NEAR (h.b1, 0.0010025 + 0.0000625 * t + 0.00047 * m + 0.0250625 * l, 1.0e-15);
            }
}

// Knob positions from 0 to 1, before the bass taper and before scaling to parameter values.
struct ToneSetting
{
    float bass, middle, treble;
};

// Compares complex values, so a phase error fails as well as a level error. The extreme settings
// put controls at their stops, where terms in m or t vanish from the coefficients.
TEST (PreampToneStack, ThreeKnobStacksFollowTheirAnalogNetworksThroughTheBilinearMap)
{
    const ToneSetting settings[] = { { 0.5f, 0.5f, 0.5f }, { 0.0f, 1.0f, 0.2f }, { 1.0f, 0.0f, 1.0f } };
    const double frequencies[] = { 60.0, 700.0, 4000.0, 12000.0 };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& n : networks)
            for (const auto& s : settings)
            {
                auto preamp = preampWithStack (n.value, rate, s.bass, s.middle, s.treble);
                // One second of output at either rate gives the low-frequency part of the response
                // time to decay before the transform cuts it off.
                std::vector<float> impulse ((size_t) rate, 0.0f);
                impulse[0] = 1.0f;
                const auto response = renderPreamp (*preamp, impulse, 512);

                // Only bass is tapered: position 0.5 becomes l = 0.1827, while middle and treble
                // enter the network as they are.
                const double l = std::exp (((double) s.bass - 1.0) * 3.4);
                for (double f : frequencies)
                {
                    // The bilinear map with c = 2 rate takes the digital frequency f to the analog
                    // frequency 2 rate tan (pi f / rate).
                    const Complex sAnalog (0.0, 2.0 * rate * std::tan (std::numbers::pi * f / rate));
                    // At 44100 Hz the digital 12000 Hz maps to about 16.1 kHz in the analog
                    // network, so evaluating the network at f itself would give a wrong reference
                    // near the top of the band. The gain is rounded to float first, and the rest
                    // stays in double.
                    const Complex expected = (double) (float) n.gain * analogResponse (n, l, s.middle, s.treble, sAnalog);
                    const Complex measured = responseAt (response, f, rate);
                    // The tolerance is relative where the expected magnitude is above 1 and a
                    // fixed 1e-4 below it, so deep notches do not demand impossible accuracy.
                    EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-4 * std::max (1.0, std::abs (expected)))
                        << "stack " << n.value << " at " << rate << " Hz, " << f << " Hz, bass " << s.bass
                        << " middle " << s.middle << " treble " << s.treble << ": |expected| " << std::abs (expected);
                }
            }
}

// Feeds two seconds of a constant 0.5. The check on the first sample matters as much as the one on
// the last, because a stack that output nothing at all would otherwise pass.
TEST (PreampToneStack, ThreeKnobStacksBlockDc)
{
    const ToneSetting settings[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 0.5f, 0.5f, 0.5f } };
    for (const auto& n : networks)
        for (const auto& s : settings)
        {
            auto preamp = preampWithStack (n.value, 44100.0, s.bass, s.middle, s.treble);
            const auto output = renderPreamp (*preamp, std::vector<float> (88200, 0.5f), 512);
            EXPECT_GT (std::abs (output.front()), 1.0e-3f) << n.value;  // the step passes at first
            EXPECT_LT (std::abs (output.back()), 1.0e-4f) << n.value << " bass " << s.bass;
        }
}

TEST (PreampToneStack, DefaultStackShelvesFollowTheControls)
{
    using Stack = QorTubePreamp::Tone_Default;
    // The centre position is not flat in the bass: the taper gives 0.1826835, and 20 (0.1826835 -
    // 0.5) = -6.34633 dB.
    const auto centre = Stack::shelfLevels (0.5, 0.5, 0.5);
    EXPECT_NEAR (centre.bassDb, -6.3463295, 1.0e-6);
    EXPECT_EQ (centre.middleDb, 0.0);
    EXPECT_EQ (centre.trebleDb, 0.0);

    // Moving the middle from 0.5 to 0.6 raises its own shelves by 10 x 0.1 = 1 dB and takes the
    // same 1 dB off bass and treble.
    const auto raised = Stack::shelfLevels (0.5, 0.6, 0.5);
    EXPECT_NEAR (raised.middleDb - centre.middleDb, 1.0, 1.0e-12);
    EXPECT_NEAR (raised.bassDb - centre.bassDb, -1.0, 1.0e-12);
    EXPECT_NEAR (raised.trebleDb - centre.trebleDb, -1.0, 1.0e-12);
}

TEST (PreampToneStack, DefaultStackGainsAtDcAndNyquistAreTheShelfProducts)
{
    // At DC only the two low shelves act (bass and middle), at Nyquist only the two high shelves
    // (middle and treble); a shelf's gain there is its full level.
    const ToneSetting settings[] = { { 0.5f, 0.5f, 0.5f }, { 0.5f, 0.6f, 0.5f }, { 0.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, 0.3f } };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& s : settings)
        {
            const double l = std::exp (((double) s.bass - 1.0) * 3.4);
            const double middleDb = 10.0 * ((double) s.middle - 0.5);
            // Because middleDb is subtracted here and added back in the sum below, the middle
            // control cancels out at DC, and likewise at Nyquist. With bass at 0.5 the DC gain is
            // 1.53401 x 10^(-6.3463 / 20), about 0.739, whatever the middle is.
            const double bassDb = 20.0 * (l - 0.5) - middleDb;
            const double trebleDb = 20.0 * ((double) s.treble - 0.5) - middleDb;
            const double gain = (double) 1.53401f;

            auto dc = preampWithStack (1, rate, s.bass, s.middle, s.treble);
            const auto dcOut = renderPreamp (*dc, std::vector<float> (20000, 0.1f), 512);
            EXPECT_NEAR (dcOut.back() / 0.1, gain * std::pow (10.0, (bassDb + middleDb) / 20.0), 1.0e-5);

            // A fresh preamp is used so that filter state left by the constant signal cannot leak
            // into this measurement.
            auto nyquist = preampWithStack (1, rate, s.bass, s.middle, s.treble);
            std::vector<float> alternating (20000);
            for (size_t i = 0; i < alternating.size(); ++i)
                alternating[i] = (i % 2 == 0) ? 0.1f : -0.1f;
            const auto nyquistOut = renderPreamp (*nyquist, alternating, 512);
            // The length is even, so the last input sample is -0.1 and the division uses that
            // sign. An odd length would flip it.
            EXPECT_NEAR (nyquistOut.back() / -0.1, gain * std::pow (10.0, (middleDb + trebleDb) / 20.0), 1.0e-5)
                << rate << " bass " << s.bass << " middle " << s.middle << " treble " << s.treble;
        }
}

/** A cookbook shelf (slope 1) written out in its textbook form, evaluated at z = e^(jw). */
Complex cookbookShelf (bool high, double gainDb, double cornerHz, double rate, double w)
{
    // The shelf reaches A squared at its full end, so A uses gainDb / 40 rather than / 20; 6 dB
    // gives A = 1.4125 and a full level of 1.9953.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * cornerHz / rate;
    // The factor (1.0 / 1.0 - 1.0) is the slope term 1 / S - 1 with S = 1. It is zero, which
    // leaves alpha = sin (w0) / 2 x sqrt (2).
    const double alpha = std::sin (w0) / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / 1.0 - 1.0) + 2.0);
    const double cw = std::cos (w0), k = 2.0 * std::sqrt (A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (! high)
    {
        b0 = A * ((A + 1) - (A - 1) * cw + k);
        b1 = 2 * A * ((A - 1) - (A + 1) * cw);
        b2 = A * ((A + 1) - (A - 1) * cw - k);
        a0 = (A + 1) + (A - 1) * cw + k;
        a1 = -2 * ((A - 1) + (A + 1) * cw);
        a2 = (A + 1) + (A - 1) * cw - k;
    }
    else
    {
        b0 = A * ((A + 1) + (A - 1) * cw + k);
        b1 = -2 * A * ((A - 1) + (A + 1) * cw);
        b2 = A * ((A + 1) + (A - 1) * cw - k);
        a0 = (A + 1) - (A - 1) * cw + k;
        a1 = 2 * ((A - 1) - (A + 1) * cw);
        a2 = (A + 1) - (A - 1) * cw - k;
    }
    // The coefficients multiply delays, so the polynomials are evaluated in z^-1, hence the
    // negative angle.
    const Complex z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
}

TEST (PreampToneStack, DefaultStackFollowsItsFourShelvesAcrossTheBand)
{
    const ToneSetting settings[] = { { 0.5f, 0.5f, 0.5f }, { 0.1f, 0.8f, 0.9f }, { 1.0f, 0.2f, 0.0f } };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& s : settings)
        {
            auto preamp = preampWithStack (1, rate, s.bass, s.middle, s.treble, 64);
            std::vector<float> impulse (8192, 0.0f);
            impulse[0] = 1.0f;
            const auto response = renderPreamp (*preamp, impulse, 64);

            const double l = std::exp (((double) s.bass - 1.0) * 3.4);
            const double middleDb = 10.0 * ((double) s.middle - 0.5);
            const double bassDb = 20.0 * (l - 0.5) - middleDb;
            const double trebleDb = 20.0 * ((double) s.treble - 0.5) - middleDb;
            for (double f : { 100.0, 600.0, 1200.0, 2400.0, 7000.0 })
            {
                const double w = 2.0 * std::numbers::pi * f / rate;
                // The middle level is used twice, in a low shelf at 2400 Hz and a high shelf at
                // 600 Hz, so both act together between the two corners. Outside them one middle
                // shelf remains, and the middle level subtracted from bass or treble offsets it.
                const Complex expected = (double) 1.53401f * cookbookShelf (false, bassDb, 600.0, rate, w)
                                       * cookbookShelf (false, middleDb, 2400.0, rate, w)
                                       * cookbookShelf (true, middleDb, 600.0, rate, w)
                                       * cookbookShelf (true, trebleDb, 2400.0, rate, w);
                EXPECT_NEAR (std::abs (responseAt (response, f, rate) - expected), 0.0, 1.0e-4 * std::abs (expected))
                    << rate << " Hz, " << f << " Hz, bass " << s.bass << " middle " << s.middle;
            }
        }
}

TEST (PreampToneStack, RatesOutsideTheDesignRangeAreClamped)
{
    for (int value : { 1, 2, 4, 11 })
    {
        // Only the stack is prepared at the odd rate; its owner stays at 44100 Hz, so a difference
        // in the output can come only from the stack's own handling of the rate.
        auto render = [value] (double rate) {
            QorTubePreamp preamp (44100.0);
            preamp.prepare (256, 44100.0);
            auto stack = QorTubePreamp::makeToneStack (preamp, value);
            stack->prepare (256, rate);
            std::vector<float> buffer (256, 0.0f);
            buffer[0] = 1.0f;
            buffer[17] = -0.5f;
            stack->process (nullptr, buffer.data(), buffer.data(), 256);
            return buffer;
        };
        // Exact equality shows that the rate is limited to 1 to 192000 Hz before the design, zero
        // and negative values included. The last comparison, at 96000 Hz, proves that the buffers
        // do respond to a rate within the range.
        EXPECT_EQ (render (1.0e6), render (192000.0)) << value;
        EXPECT_EQ (render (0.0), render (1.0)) << value;
        EXPECT_EQ (render (-3.0), render (1.0)) << value;
        EXPECT_NE (render (96000.0), render (192000.0)) << value;
    }
    QorTubePreamp preamp (44100.0);
    QorTubePreamp::Tone_Mesa mesa (preamp);
    mesa.prepare (64, 1.0e9);
    EXPECT_EQ (mesa.getSampleRate(), 192000.0);
}

// Runs the same 400 samples as two halves, with and without calls of length 0 and -4 in between.
// Bit-equal second halves mean that those calls advanced neither the filter memory nor the shared
// bass ramp.
TEST (PreampToneStack, EmptyCallsTouchNeitherStateNorRamps)
{
    for (int value = 1; value <= 11; ++value)
    {
        auto render = [value] (bool withEmptyCalls) {
            QorTubePreamp preamp (44100.0);
            preamp.prepare (512, 44100.0);
            preamp.setParameter (QorTubePreamp::Bass, 90.0f);
            preamp.bassRamp().update();  // a ramp in progress
            auto stack = QorTubePreamp::makeToneStack (preamp, value);
            stack->prepare (512, 44100.0);
            std::vector<float> buffer (400);
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = (float) std::sin (0.05 * (double) i);
            stack->process (nullptr, buffer.data(), buffer.data(), 200);
            if (withEmptyCalls)
            {
                const int before = preamp.bassRamp().getStepsLeft();
                stack->process (nullptr, buffer.data() + 200, buffer.data() + 200, 0);
                stack->process (nullptr, buffer.data() + 200, buffer.data() + 200, -4);
                EXPECT_EQ (preamp.bassRamp().getStepsLeft(), before);
            }
            stack->process (nullptr, buffer.data() + 200, buffer.data() + 200, 200);
            return buffer;
        };
        EXPECT_EQ (render (true), render (false)) << value;
    }
}
} // namespace
