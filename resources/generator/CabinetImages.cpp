// The twelve cabinet filter models' images and speaker taps. Two cabinets are given in full; the
// other ten are our own voicings: reflection delays and gains, and a short ringing speaker impulse
// peaking at tap 2 or 3. Their input gains level every model, at its default settings, to the mean
// loudness of the two given ones.
#include "resources/generator/CabinetResources.h"
#include "resources/generator/Generator.h"

#include "effects/amps/QorCabVoicing.h"
#include "effects/model/QorParamTables.h"

#include <array>
#include <cmath>
#include <vector>

namespace qor::resgen::cabinets
{
namespace
{
namespace img = qor::cabvoicing::image;
using Taps = std::array<float, img::kNumTaps>;

// One cabinet's reflections and level, as makeCabinetImage writes them and unitLoudness simulates
// them.
struct Image
{
    // In samples. The second delay counts on from the first: 32 and 25 put the reflections 33 and
    // 58 samples after the direct sound, as unitLoudness adds one more sample.
    int delay1, delay2;
    // A negative gain inverts the reflection; 0 removes it, whatever its delay.
    float gain1, gain2;
    float inputGain;   // 0: levelled by the generator
};

/** A ringing speaker impulse: a damped oscillation with a soft onset. */
struct TapShape
{
    // Oscillation frequency, decay constant in taps, and the tap position (fractions allowed) at
    // which the cosine reaches 1.
    double hz, decay, centre;
};

// By selector (see QorCabVoicing.h).
constexpr std::array<Image, 12> kImages { {
    { 9, 0, 0.118f, 0.0f, 0.0f },                      // Tweed1X8
    { 14, 0, 0.135f, 0.0f, 0.0f },                     // Tweed1X12
    { 21, 0, -0.162f, 0.0f, 0.0f },                    // Tweed4X10
    { 0, 0, 0.0f, 0.0f, 0.0f },                        // Black2X10: sealed, no reflection
    { 27, 0, 0.127f, 0.0f, 0.0f },                     // Black2X12
    { 36, 0, 0.143f, 0.0f, 0.0f },                     // VoxAc15
    { 48, 0, 0.151520f, 0.0f, 0.0227280f },            // VoxAc30
    { 32, 25, 0.151520f, -0.166657f, 0.0134583f },     // Ad120Vtx
    { 40, 19, 0.171f, -0.108f, 0.0f },                 // VoxAd412
    { 44, 22, 0.214f, -0.146f, 0.0f },                 // UkH304X12
    { 38, 0, 0.187f, 0.0f, 0.0f },                     // UkT754X12
    { 29, 17, -0.193f, 0.121f, 0.0f },                 // UsV304X12
} };

// In selector order. Entries 6 and 7 are empty because makeTaps returns the given taps before it
// reads this table.
constexpr std::array<TapShape, 12> kTapShapes { {
    { 3100.0, 4.0, 2.6 }, { 2800.0, 4.1, 2.8 }, { 3400.0, 3.9, 2.4 }, { 3900.0, 3.6, 2.2 },
    { 2650.0, 4.1, 2.9 }, { 3250.0, 4.0, 2.7 }, {}, {},
    { 2950.0, 3.9, 2.5 }, { 3600.0, 3.8, 2.6 }, { 3000.0, 3.8, 2.3 }, { 3350.0, 4.0, 2.8 },
} };

constexpr Taps kVoxAc30Taps { 0.241706f, 0.733511f, 1.0f, 0.828743f, 0.421512f, -0.0499739f, -0.486204f,
                              -0.742235f, -0.693498f, -0.363448f, 0.0704513f, 0.360387f, 0.368358f, 0.202055f,
                              0.0653815f, 0.0103506f, 0.0179641f, 0.0745330f, 0.0807465f, 0.0133266f };
constexpr Taps kAd120VtxTaps { 0.222524f, 0.568649f, 0.813082f, 1.0f, 0.998929f, 0.723931f, 0.343145f,
                               -0.0365551f, -0.345524f, -0.452120f, -0.337368f, -0.174923f, 0.00262291f,
                               0.184068f, 0.216928f, 0.154329f, 0.0663028f, -0.0294118f, -0.0549273f, -0.0177388f };
// These index kImages and must follow its order.
constexpr int kVoxAc30 = 6, kAd120Vtx = 7;

// Gives a model's taps, scaled so that the largest is 1. For selector 0 the raw values at taps 2
// and 3 are about 1.37 and 1.45, so tap 3 becomes 1 and tap 2 about 0.94.
Taps makeTaps (int selector)
{
    if (selector == kVoxAc30)
        return kVoxAc30Taps;
    if (selector == kAd120Vtx)
        return kAd120VtxTaps;

    const auto& s = kTapShapes[(size_t) selector];
    std::array<double, img::kNumTaps> h {};
    // The envelope rises with n + 1 and then decays, peaking where n + 1 equals the decay
    // constant; the cosine adds the ringing.
    for (int n = 0; n < img::kNumTaps; ++n)
        h[(size_t) n] = (n + 1) * std::exp (-(n + 1) / s.decay) * std::cos (juce::MathConstants<double>::twoPi * s.hz / 44100.0 * (n - s.centre));
    int top = 0;
    for (int n = 1; n < img::kNumTaps; ++n)
        if (std::abs (h[(size_t) n]) > std::abs (h[(size_t) top]))
            top = n;
    // The search goes by magnitude, so a negative swing could win it. The sign test rejects that
    // case, which would otherwise flip the whole impulse when divided by its peak.
    if ((top != 2 && top != 3) || h[(size_t) top] <= 0.0)
        throw std::logic_error ("speaker taps must peak at tap 2 or 3");
    Taps taps {};
    for (int n = 0; n < img::kNumTaps; ++n)
        taps[(size_t) n] = n == top ? 1.0f : (float) (h[(size_t) n] / h[(size_t) top]);
    return taps;
}

/** White-noise gain of a model's linear path at its defaults with an input gain of 1 (the
    model's output gain of 16 included): the square root of its impulse response's energy. */
double unitLoudness (int selector, const Taps& taps)
{
    // The table below is indexed by selector and has to keep the order of kImages.
    const auto& image = kImages[(size_t) selector];
    // The defaults are the cabinet's voicing: the simulator never changes them.
    static const qor::paramtables::CabinetTable* tables[] {
        &qor::paramtables::cabTweed1X8, &qor::paramtables::cabTweed1X12, &qor::paramtables::cabTweed4X10,
        &qor::paramtables::cabBlack2X10, &qor::paramtables::cabBlack2X12, &qor::paramtables::cabVoxAc15,
        &qor::paramtables::cabVoxAc30, &qor::paramtables::cabAd120Vtx, &qor::paramtables::cabVoxAd412,
        &qor::paramtables::cabUkH304X12, &qor::paramtables::cabUkT754X12, &qor::paramtables::cabUsV304X12,
    };
    // Parameter 0 is the high-pass frequency; after it come four groups of frequency, gain in
    // decibels and Q.
    std::array<double, qor::cabvoicing::kNumParams> p {};
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = (*tables[selector])[i].defaultValue;
    constexpr double fs = 44100.0;
    // The response is followed for 16384 samples, about 0.37 s; energy after that is not counted.
    constexpr int n = 16384;

    std::vector<double> s ((size_t) n, 0.0), u ((size_t) n, 0.0);
    for (int i = 0; i < img::kNumTaps; ++i)
        s[(size_t) i] = taps[(size_t) i];
    for (int i = 0; i < n; ++i)
    {
        // Both reflections read the dry signal s, not u, so they never feed each other.
        const int r1 = i - image.delay1 - 1, r2 = i - image.delay1 - image.delay2 - 1;
        u[(size_t) i] = s[(size_t) i] + (r1 >= 0 ? image.gain1 * s[(size_t) r1] : 0.0)
                        + (r2 >= 0 ? image.gain2 * s[(size_t) r2] : 0.0);
    }
    // One-pole high-pass, zero at DC.
    const double P = std::exp (-juce::MathConstants<double>::twoPi * p[0] / fs);
    double prevIn = 0.0, prevOut = 0.0;
    for (auto& v : u)
    {
        const double y = (1 + P) / 2 * v - (1 + P) / 2 * prevIn + P * prevOut;
        // The input must be saved before v is overwritten, because the filter works in place.
        prevIn = v;
        v = prevOut = y;
    }
    // Four peaking bands; a cut narrows with its depth.
    for (int b = 0; b < 4; ++b)
    {
        const double f = p[(size_t) (3 * b + 1)], g = p[(size_t) (3 * b + 2)], q = p[(size_t) (3 * b + 3)];
        // At 0 dB the numerator and denominator below are equal, so the band would change nothing.
        if (g == 0.0)
            continue;
        const double A = std::pow (10.0, g / 20.0), w = juce::MathConstants<double>::twoPi * f / fs;
        // Multiplying q by A for a cut makes it the exact inverse of a boost by the same decibels
        // and q. An active band needs a q other than 0.
        const double k = g > 0 ? q : q * A, alpha = std::sin (w) / (2 * k);
        // H sets the gain to exactly A at f, while DC and the top of the band stay at 1.
        const double c1 = 2 * std::cos (w) / (1 + alpha), c2 = -(1 - alpha) / (1 + alpha), H = (A - 1) * (1 + c2) / 2;
        const double b0 = 1 + H, b1 = -c1, b2 = -c2 - H;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : u)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 + c1 * y1 + c2 * y2;
            // The older samples move first; the other order would lose them.
            x2 = x1; x1 = v; y2 = y1; y1 = y;
            v = y;
        }
    }
    double e = 0.0;
    for (auto v : u)
        e += v * v;
    return 16.0 * std::sqrt (e);
}

// A gain given in the table is used as it stands. The others are solved for: loudness grows in
// proportion to the input gain, so target over unit loudness is the gain needed.
float inputGain (int selector)
{
    const auto& image = kImages[(size_t) selector];
    if (image.inputGain > 0.0f)
        return image.inputGain;
    const auto gain = cabinetTargetLoudness() / unitLoudness (selector, makeTaps (selector));
    // Only solved gains are checked, so changing a cabinet's taps, reflections or defaults can
    // stop the build here.
    if (gain < 0.0097 || gain > 0.032)
        throw std::logic_error ("cabinet input gain out of its range");
    return (float) gain;
}

// Each model owns two consecutive numbers, the image first and its taps next; both lead to the
// same selector.
int selectorOf (int number)
{
    for (int s = 0; s < qor::cabvoicing::kNumModels; ++s)
        if (number == qor::cabvoicing::kImageResource[(size_t) s] || number == qor::cabvoicing::kImageResource[(size_t) s] + 1)
            return s;
    throw std::out_of_range ("not a cabinet image: " + std::to_string (number));
}

juce::MemoryBlock cabinetImage (const Request& r)
{
    return makeCabinetImage (r.number);
}

const Registration cabinetImageReg ("cabinet-image", cabinetImage);
} // namespace

// The mean is geometric: loudnesses of 0.5 and 2 would give 1, not 1.25. It reads the two given
// gains straight from the table; calling inputGain for a model without one would come back here.
double cabinetTargetLoudness()
{
    const double a = kImages[kAd120Vtx].inputGain * unitLoudness (kAd120Vtx, kAd120VtxTaps);
    const double b = kImages[kVoxAc30].inputGain * unitLoudness (kVoxAc30, kVoxAc30Taps);
    return std::sqrt (a * b);
}

juce::MemoryBlock makeCabinetImage (int number)
{
    const int selector = selectorOf (number);
    juce::MemoryOutputStream out;
    // The second number of the pair holds only the taps, as consecutive 32-bit floats.
    if (number == qor::cabvoicing::kImageResource[(size_t) selector] + 1)
    {
        for (auto t : makeTaps (selector))
            out.writeFloat (t);
        return out.getMemoryBlock();
    }

    const auto& image = kImages[(size_t) selector];
    // The block starts zeroed, so offsets not written below stay 0.
    juce::MemoryBlock block ((size_t) img::kSize, true);
    // The number of bytes copied follows the argument's type, so the casts to int32 below fix the
    // field width.
    auto put = [&block] (int offset, auto value) { block.copyFrom (&value, (size_t) offset, sizeof (value)); };
    put (img::kDelay1, (juce::int32) image.delay1);
    put (img::kDelay2, (juce::int32) image.delay2);
    put (img::kGain1, image.gain1);
    put (img::kGain2, image.gain2);
    put (img::kInputGain, inputGain (selector));
    // The same value goes to four places. Length minus one wraps an index by a bitwise AND only if
    // the length is a power of two, as 8 gives 7.
    for (int offset : { img::kMask, 320, 324, 328 })
        put (offset, (juce::int32) (img::kDelayLength - 1));
    return block;
}
} // namespace qor::resgen::cabinets
