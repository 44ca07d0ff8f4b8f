/*
 * Checks the amp models' parameter images and the tables and filter designs behind them. One test
 * compares the stored resources byte for byte with what V::makeImage builds; the other image tests
 * build their own copy and read flags, state words and coefficients from it at S:: byte offsets.
 * The bass-table and tone-section tests leave the images aside and call V:: directly. They share
 * no mutable state, so their order does not matter.
 */
#include "effects/amps/AmpImage.h"
#include "effects/amps/AmpVoicing.h"

#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <string>

namespace
{
namespace V = qor::AmpVoicing;
namespace S = qor::AmpSlot;

std::vector<std::uint8_t> loadImage (int resource)
{
    // A failed load is recorded but does not stop here, because gtest's ASSERT macros need a
    // function that returns void. The caller's size assertion has to catch an empty result.
    juce::MemoryBlock block;
    EXPECT_TRUE (cmn::loadResource (resource, block));
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return std::vector<std::uint8_t> (p, p + block.getSize());
}

// The offset counts bytes, not floats, and is not range-checked. Copying the bytes avoids reading
// a float through a pointer to a different type.
float f32At (const std::vector<std::uint8_t>& image, int offset)
{
    float v;
    std::memcpy (&v, image.data() + offset, sizeof v);
    return v;
}

// The integer view also serves the state words: it demands that all 32 bits are clear, where a
// float comparison would accept -0.0 as well.
std::int32_t i32At (const std::vector<std::uint8_t>& image, int offset)
{
    std::int32_t v;
    std::memcpy (&v, image.data() + offset, sizeof v);
    return v;
}

TEST (AmpImages, BuiltInResourcesAreTheGeneratedImages)
{
    for (int r = 1414; r <= 1439; ++r)
    {
        const auto image = loadImage (r);
        ASSERT_EQ (image.size(), (size_t) S::kResourceBytes) << r;
        // The comparison is exact, so even a change in the rounding of one coefficient in
        // makeImage shows up as a mismatch with the stored resource.
        EXPECT_EQ (image, V::makeImage (r)) << r;
    }
}

TEST (AmpImages, SixteenDistinctContentsSharedAsTheModelsShareThem)
{
    // Resources that hold the same image: the analytic models, and the E-series models that
    // reuse a D-series image.
    const std::vector<std::set<int>> shared = {
        { 1414, 1415, 1419, 1421, 1424, 1433 },
        { 1426, 1417 }, { 1437, 1439 }, { 1430, 1416 }, { 1431, 1420 }, { 1428, 1418 },
    };
    // The whole image becomes the map key. Building the string from iterators keeps the zero
    // bytes, which a C-string constructor would stop at.
    auto key = [] (int r) {
        const auto image = V::makeImage (r);
        return std::string (image.begin(), image.end());
    };
    std::map<std::string, std::set<int>> groups;
    for (int r = 1414; r <= 1439; ++r)
        groups[key (r)].insert (r);
    // The six groups above cover 16 of the 26 resources; the other ten each stand alone, which
    // gives 6 + 10 = 16 contents.
    EXPECT_EQ (groups.size(), 16u);
    for (const auto& group : shared)
        EXPECT_EQ (groups[key (*group.begin())], group);
}

TEST (AmpImages, FlagsAndStateWords)
{
    for (int i = 0; i < V::kNumModels; ++i)
    {
        const auto& voice = V::getModelVoice (i);
        const auto image = V::makeImage (voice.imageResource);
        const bool analytic = voice.mapping == V::MappingKind::Analytic;
        EXPECT_EQ (i32At (image, S::toneSumFlag), analytic ? 1 : 0) << voice.name;
        EXPECT_EQ (i32At (image, S::interstageBypass) != 0, voice.interstageBypass) << voice.name;
        // Section A's numerator has no one-sample-delay term; the response formula in
        // BassBandPeaksAtItsCentre leaves it out too.
        EXPECT_EQ (f32At (image, S::toneSectionA + S::kB1), 0.0f) << voice.name;
        // Every state word starts at zero.
        for (int o : { S::clipperHistory, S::brightCapOut, S::toneAIn1, S::powerEq1In1, S::interstageIn1,
                       S::presenceIn1, S::brightCapState, S::preEq1Out1, S::toneAOut1, S::clipperIn1,
                       S::powerEq1Out1, S::powerLastOut, S::powerSection1State, S::feedbackLowPassState,
                       S::powerHistory, S::powerDecimatedOut1, S::powerShelfOut1 })
            EXPECT_EQ (i32At (image, o), 0) << voice.name << " @" << o;
    }
}

TEST (AmpImages, OversamplingFiltersPassDcAndStopAboveBaseNyquist)
{
    const auto image = V::makeImage (1422);
    // Gain at f, given as a fraction of the fourfold rate, so the base band's Nyquist lies at
    // 0.125. The power filter is symmetric and stores only its first eight taps: tap 9 is read
    // from place 15 - 9 = 6.
    auto response = [&] (int base, int taps, double f) {
        std::complex<double> sum;
        for (int j = 0; j < taps; ++j)
        {
            const int k = j < 8 || base != S::powerFir ? j : 15 - j;
            sum += (double) f32At (image, base + 4 * k) * std::polar (1.0, -2.0 * std::numbers::pi * f * j);
        }
        return std::abs (sum);
    };
    // The 16 taps split into four phases, each taking every fourth tap. Each phase is summed
    // alone, because a correct total with unequal phases would still turn a constant into a ripple
    // at the fourfold rate. For p = 1 the taps are 1, 5, 9 and 13, which in the folded power
    // filter are places 1, 5, 6 and 2.
    for (int p = 0; p < 4; ++p)
    {
        double h1 = 0, h2 = 0, g = 0;
        for (int m = 0; m < 4; ++m)
        {
            h1 += f32At (image, S::interpolationFir + 4 * (p + 4 * m));
            h2 += f32At (image, S::decimationFir + 4 * (p + 4 * m));
            const int j = p + 4 * m;
            g += f32At (image, S::powerFir + 4 * (j < 8 ? j : 15 - j));
        }
        EXPECT_NEAR (h1, 1.0, 1e-6);     // a constant interpolates to the same constant
        EXPECT_NEAR (h2, 0.25, 1e-6);    // the decimator has unit gain at DC
        EXPECT_NEAR (g, 0.5, 1e-6);      // the power stage's 0.5 factor makes its decimator unity
    }
    // Images of the base band above its Nyquist (at the fourfold rate: 0.19 .. 0.5) are attenuated.
    for (double f : { 0.2, 0.25, 0.3, 0.375, 0.5 })
    {
        // The limits scale with the gain at DC, which the phase sums above put at 4 and 2: each
        // filter must fall below a fifth of it, about -14 dB.
        EXPECT_LT (response (S::interpolationFir, 16, f), 4.0 * 0.2) << f;
        EXPECT_LT (response (S::powerFir, 16, f), 2.0 * 0.2) << f;
    }
}

TEST (AmpImages, ToneSectionsAreStableHighPasses)
{
    for (int i = 0; i < V::kNumModels; ++i)
    {
        const auto& voice = V::getModelVoice (i);
        if (voice.mapping == V::MappingKind::Analytic)
            continue;
        const auto image = V::makeImage (voice.imageResource);
        for (int base : { S::toneSectionB, S::toneSectionC })
        {
            // A first-order section: b1 must be exactly -b0 to cancel a constant input, and a1
            // below 1 in size keeps the pole inside the unit circle.
            const float b0 = f32At (image, base + S::kB0), b1 = f32At (image, base + S::kB1), a1 = f32At (image, base + S::kA1);
            EXPECT_GT (b0, 0.0f) << voice.name;
            EXPECT_EQ (b1, -b0) << voice.name;               // a zero at DC
            EXPECT_GT (a1, 0.0f) << voice.name;
            EXPECT_LT (a1, 1.0f) << voice.name;
        }
    }
}

TEST (BassTables, KeepTheGivenRows)
{
    struct Row { V::BassTableId id; int breakpoint; float b0, a1, a2; };
    const Row rows[] = {
        { V::BassTableId::PvNum, 0, 0.0133594f, 1.8810602f, -0.88243735f },
        { V::BassTableId::PvNum, 16, 0.013685569f, 1.927493f, -0.92814499f },
        { V::BassTableId::PvNum, 100, 0.013964934f, 1.9672621f, -0.96729308f },
        { V::BassTableId::FourteenRed, 0, 0.0f, 0.0f, 0.0f },
        { V::BassTableId::FourteenRed, 2, 0.00081533002f, 0.073253393f, 0.92254841f },
        { V::BassTableId::FourteenRed, 84, 0.020648802f, 1.9259049f, -0.92596459f },
        { V::BassTableId::FourteenRed, 100, 0.020733019f, 1.9337716f, -0.93381399f },
        { V::BassTableId::FdBassman, 0, 0.0048785629f, 1.9362352f, -0.93633473f },
        { V::BassTableId::FdBassman, 2, 0.004880589f, 1.9370403f, -0.93713838f },
        { V::BassTableId::FdBassman, 100, 0.005007341f, 1.987412f, -0.98741448f },
    };
    for (const auto& r : rows)
    {
        const auto& table = V::getBassTable (r.id);
        // Tables differ in their breakpoints, so the row is looked up by bass setting rather than
        // by index. An absent breakpoint leaves -1, and the assertion stops the test before it is
        // used as an index.
        int found = -1;
        for (int i = 0; i < table.numRows; ++i)
            if (table.breakpoints[i] == r.breakpoint)
                found = i;
        ASSERT_GE (found, 0);
        const auto& row = table.rows[(size_t) found];
        EXPECT_EQ (row[0], r.b0);
        EXPECT_EQ (row[1], r.a1);
        EXPECT_EQ (row[2], r.a2);
    }
}

TEST (BassTables, FineTablesStartSilentExceptTheClampedOne)
{
    // Relies on the order of the enumerators: tables numbered below FourteenRed are not checked
    // here.
    for (int t = (int) V::BassTableId::FourteenRed; t < V::kNumBassTables; ++t)
    {
        const auto& row = V::getBassTable ((V::BassTableId) t).rows[0];
        if ((V::BassTableId) t == V::BassTableId::FdBassman)
            EXPECT_NE (row[0], 0.0f);
        else
            EXPECT_TRUE (row[0] == 0.0f && row[1] == 0.0f && row[2] == 0.0f) << t;
    }
}

TEST (BassTables, EverySectionIsStableAtEveryBassSetting)
{
    // The stability region is convex, so stable breakpoints give stable interpolations; check the
    // breakpoints and every integer setting in between anyway.
    for (int t = 0; t < V::kNumBassTables; ++t)
    {
        const auto& table = V::getBassTable ((V::BassTableId) t);
        EXPECT_TRUE (table.numRows == 8 || table.numRows == 15);
        for (int r = 0; r + 1 < table.numRows; ++r)
        {
            // Both ends of a segment are visited, so inner breakpoints are checked twice.
            // Breakpoints must rise strictly, or w would be 0 and f undefined. Between breakpoints
            // 0 and 2, k = 1 gives f = 0.5.
            const int a = table.breakpoints[r], w = table.breakpoints[r + 1] - a;
            for (int k = a; k <= a + w; ++k)
            {
                const double f = (double) (k - a) / w;
                const auto& lo = table.rows[(size_t) r];
                const auto& hi = table.rows[(size_t) r + 1];
                const double a1 = lo[1] + f * (hi[1] - lo[1]), a2 = lo[2] + f * (hi[2] - lo[2]);
                // An all-zero row has no feedback and is accepted without asking
                // isStableSecondOrder. Elsewhere the feedback terms are added, so stability needs
                // |a1| < 1 - a2: PvNum's first row has 1.88106 against 1.88244, a narrow margin.
                const bool silent = a1 == 0.0 && a2 == 0.0;
                EXPECT_TRUE (silent || V::isStableSecondOrder (a1, a2)) << "table " << t << " bass " << k;
            }
        }
    }
}

TEST (BassTables, SampledRowsFollowTheToneStackDesign)
{
    // A sampled row is the bass band of the model's network at middle and treble 0.5.
    const auto& voice = *V::findModelVoice (0x000D0C00);   // owner of the MsJCM800 table
    const auto& table = V::getBassTable (voice.bassTable);
    for (int r = 0; r < table.numRows; ++r)
    {
        // Breakpoints are percentages, so 84 becomes 0.84. The rows must equal the design exactly,
        // so a change to designToneSections or to this model's components also means resampling
        // the table.
        const auto s = V::designToneSections (voice.components, 0.5, 0.5, table.breakpoints[r] / 100.0, 44100.0);
        EXPECT_EQ (table.rows[(size_t) r][0], s.a[0]);
        EXPECT_EQ (table.rows[(size_t) r][1], s.a[3]);
        EXPECT_EQ (table.rows[(size_t) r][2], s.a[4]);
    }
}

TEST (ToneSections, BassBandPeaksAtItsCentre)
{
    // Section A is a constant-peak band-pass around 1 / (2 pi v): its gain there is q1 * D1.
    const auto comps = V::makeToneComponents (22e-9, 22e-9, 33000, 1e6, 470e-12, 25000, 1e6, 250000);
    const double t = 0.5, m = 0.5, b = 0.5, fs = 44100.0;
    const auto s = V::designToneSections (comps, t, m, b, fs);
    // The 0.25 here and the 0.5 in u are literals that do not follow b and m; only t enters
    // through its variable. The numbers come to Rbass = 250186, u = 262686 and f0 of about 77.7
    // Hz.
    const double Rbass = 1e6 * (0.999752 * 0.25 + 0.000248);
    const double u = 25000 * 0.5 + Rbass;
    const double v = std::sqrt (22e-9 * 22e-9 * 33000 * u);
    const double f0 = 1.0 / (2.0 * std::numbers::pi * v);
    const double q1 = u * 22e-9 / (22e-9 * 33000 * 2 + u * 22e-9);
    const double D1 = 1e6 / (1e6 + 250000 * t);
    // This is the one-sample delay at f0, the inverse of the usual z, so z * z below is a delay of
    // two samples.
    const auto z = std::polar (1.0, -2.0 * std::numbers::pi * f0 / fs);
    const auto h = ((double) s.a[0] + (double) s.a[2] * z * z) / (1.0 - (double) s.a[3] * z - (double) s.a[4] * z * z);
    // With q1 about 0.799 and D1 = 1 / 1.125, about 0.889, the expected peak is near 0.710, held
    // to 0.1 %.
    EXPECT_NEAR (std::abs (h), q1 * D1, 1e-3 * q1 * D1);
}
} // namespace
