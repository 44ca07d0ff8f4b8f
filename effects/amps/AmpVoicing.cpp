/*
 * Turns a constant list of amp models into the numbers their tone stages run on. A model's
 * capacitors and resistors go through designToneSections, which yields three filter sections;
 * buildTable samples the bass section at fixed knob positions, and makeImage stores the middle and
 * treble sections in a byte image beside the oversampling filters. The model list and the bass
 * tables are function-local statics, built on first use and constant afterwards. The tables read
 * the list while they are built, so the list must not in turn depend on them.
 */
#include "effects/amps/AmpVoicing.h"

#include "effects/amps/AmpCoefficientDesign.h"
#include "effects/amps/AmpImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace qor::AmpVoicing
{
namespace
{
constexpr double kPi = std::numbers::pi;

// Capacitor values are single-precision constants widened to double, as the models keep them.
constexpr double cap (float farads) noexcept { return (double) farads; }

ToneComponents comps (double c1, double c2, double r1, double bassPot, double trebleCap, double middlePot,
                      double load, double treblePot) noexcept
{
    return makeToneComponents (c1, c2, r1, bassPot, trebleCap, middlePot, load, treblePot);
}

using MK = MappingKind;
using BT = BassTableId;

// The list is built on the first call, so a static initialiser in another source file can already
// use it. A row's position is the index getModelVoice takes; type ids and image resources are each
// unique, which the two searches rely on.
const std::array<ModelVoice, kNumModels>& models()
{
    static const std::array<ModelVoice, kNumModels> list {{
        { "CstClean", 0x000D0100, 1422, 1, MK::Fine, BT::CstClean,
          comps (cap (1e-8f), cap (1e-8f), 150000, 250000, cap (2.7e-10f), 20000, 1e6, 250000), false },
        { "CstOverd", 0x000D0200, 1423, 1, MK::Fine, BT::CstOverd,
          comps (cap (4.7e-8f), cap (1e-7f), 100000, 250000, cap (3.3e-10f), 10000, 1e6, 250000), false },
        { "FdDeluxe", 0x000D0300, 1426, 1, MK::Fine, BT::FourteenRed,
          comps (cap (4.7e-9f), cap (1e-7f), 100000, 250000, cap (2.5e-10f), 25000, 1e6, 500000), false },
        { "FdTwin", 0x000D0400, 1427, 1, MK::Fine, BT::CstOverd,
          comps (cap (4.7e-8f), cap (1e-7f), 100000, 250000, cap (2.5e-10f), 10000, 1e6, 250000), false },
        { "FdBassman", 0x000D0500, 1425, 1, MK::FineClamped, BT::FdBassman,
          comps (2e-8, 1e-7, 100000, 1e6, 2.5e-10, 25000, 1e6, 250000), false },
        { "VxAC15", 0x000D0600, 1436, 1, MK::FineReversedPresence, BT::VxAc15,
          comps (cap (4.7e-9f), cap (1e-8f), 100000, 250000, cap (2.5e-10f), 25000, 1e6, 500000), true },
        { "VxAC15Tb", 0x000D0700, 1437, 1, MK::FineReversedPresence, BT::VxAc15,
          comps (cap (2.2e-8f), cap (2.2e-8f), 100000, 1e6, cap (5e-11f), 20000, 1e6, 1e6), true },
        { "VxAc30", 0x000D0800, 1438, 1, MK::FineReversedPresence, BT::VxAc30,
          comps (cap (4.7e-9f), cap (1e-8f), 100000, 250000, cap (2.5e-10f), 25000, 1e6, 500000), false },
        { "VxAc30Tb", 0x000D0900, 1439, 1, MK::FineReversedPresenceLinearMiddle, BT::VxAc15,
          comps (cap (2.2e-8f), cap (2.2e-8f), 100000, 1e6, cap (5e-11f), 20000, 1e6, 1e6), true },
        { "MsJTM45", 0x000D0A00, 1432, 1, MK::Coarse, BT::MsJtm45,
          comps (cap (2e-8f), cap (2e-8f), 56000, 1e6, cap (2.5e-10f), 25000, 1e6, 250000), false },
        { "MsPlexi", 0x000D0B00, 1434, 1, MK::Coarse, BT::MsJcm800,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (5e-10f), 25000, 1e6, 250000), false },
        { "MsJCM800", 0x000D0C00, 1429, 1, MK::Coarse, BT::MsJcm800,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 25000, 1e6, 250000), false },
        { "MsJCM900", 0x000D0E00, 1430, 1, MK::Coarse, BT::FourteenBlue,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 22000, 1e6, 220000), false },
        { "MsJCM2000", 0x000D0F00, 1431, 1, MK::Coarse, BT::PvNum,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 22000, 1e6, 200000), false },
        { "MsJVM410", 0x000D1000, 1433, 1, MK::Analytic, BT::None,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 20000, 1e6, 220000), false },
        { "MbRectifier", 0x000D1100, 1428, 1, MK::CoarseTop100, BT::MegaBlackface,
          comps (cap (2e-8f), cap (2e-8f), 47000, 1e6, cap (5e-10f), 25000, 250000, 250000), false },
        { "Slo100", 0x000D1200, 1435, 1, MK::Coarse, BT::Slo100,
          comps (cap (2e-8f), cap (2e-8f), 47000, 1e6, cap (5e-10f), 25000, 1e6, 250000), false },
        { "BgEcstasy", 0x000D1300, 1421, 1, MK::Analytic, BT::None,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 25000, 1e6, 250000), false },
        { "DzHerbert", 0x000D1400, 1424, 1, MK::Analytic, BT::None,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 22000, 1e6, 200000), false },
        { "PvNum", 0x000E0200, 1420, 23, MK::Coarse, BT::PvNum,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 22000, 1e6, 200000), false },
        { "Comet", 0x000E0300, 1415, 10, MK::Analytic, BT::None,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 25000, 1e6, 250000), false },
        { "Bogdan", 0x000E0400, 1414, 8, MK::Analytic, BT::None,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 25000, 1e6, 250000), false },
        { "Pantera", 0x000E0500, 1419, 22, MK::Analytic, BT::None,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 20000, 1e6, 220000), false },
        { "FourteenBlue", 0x000E0600, 1416, 24, MK::Coarse, BT::FourteenBlue,
          comps (cap (2.2e-8f), cap (2.2e-8f), 33000, 1e6, cap (4.7e-10f), 22000, 1e6, 220000), false },
        { "FourteenRed", 0x000E0700, 1417, 22, MK::Fine, BT::FourteenRed,
          comps (cap (4.7e-9f), cap (1e-7f), 100000, 250000, cap (2.5e-10f), 25000, 1e6, 500000), false },
        { "MegaBlackface", 0x000E0C00, 1418, 21, MK::CoarseTop100, BT::MegaBlackface,
          comps (cap (2e-8f), cap (2e-8f), 47000, 1e6, cap (5e-10f), 25000, 250000, 250000), false },
    }};
    return list;
}

// The rows that every build keeps as they are; the other rows are sampled from the design.
struct FixedRow
{
    BassTableId table;
    int breakpoint;
    float b0, a1, a2;
};

// Matched by table and breakpoint value, not by row number. An entry whose breakpoint is not in
// its table's breakpoint list would have no effect.
constexpr FixedRow kFixedRows[] = {
    { BT::PvNum, 0, 0.0133594f, 1.8810602f, -0.88243735f },
    { BT::PvNum, 16, 0.013685569f, 1.927493f, -0.92814499f },
    { BT::PvNum, 100, 0.013964934f, 1.9672621f, -0.96729308f },
    { BT::FourteenRed, 2, 0.00081533002f, 0.073253393f, 0.92254841f },
    { BT::FourteenRed, 84, 0.020648802f, 1.9259049f, -0.92596459f },
    { BT::FourteenRed, 100, 0.020733019f, 1.9337716f, -0.93381399f },
    { BT::FdBassman, 0, 0.0048785629f, 1.9362352f, -0.93633473f },
    { BT::FdBassman, 2, 0.004880589f, 1.9370403f, -0.93713838f },
    { BT::FdBassman, 100, 0.005007341f, 1.987412f, -0.98741448f },
};

// Middle and treble at which the bass band of a table is sampled.
constexpr double kTableMiddle = 0.5, kTableTreble = 0.5;
constexpr double kDesignRate = 44100.0;

// Samples the bass section over the bass knob, one row per breakpoint. Coarse or fine is decided
// by the order of the enum: ids up to MegaBlackface get 8 rows, later ones 15, so a new id has to
// be placed in the right group.
BassTable buildTable (BassTableId id)
{
    const bool coarse = (int) id <= (int) BT::MegaBlackface;
    BassTable table;
    table.breakpoints = coarse ? kCoarseBreakpoints.data() : kFineBreakpoints.data();
    table.numRows = coarse ? (int) kCoarseBreakpoints.size() : (int) kFineBreakpoints.size();

    // The components of the first model that uses the table.
    const ModelVoice* owner = nullptr;
    // The first match in list order wins, so reordering models can change a table: VxAc15 is
    // sampled from VxAC15, although VxAC15Tb and VxAc30Tb share it with other component values. At
    // least one model must use each id, because owner is dereferenced below.
    for (const auto& m : models())
        if (m.bassTable == id && owner == nullptr)
            owner = &m;

    for (int r = 0; r < table.numRows; ++r)
    {
        const int bp = table.breakpoints[r];
        auto& row = table.rows[(size_t) r];
        const auto s = designToneSections (owner->components, kTableTreble, kTableMiddle, bp / 100.0, kDesignRate);
        // Three values describe the section: b1 is 0 and b2 is -b0, so neither needs storing.
        // Breakpoint 16 is sampled at bass 0.16.
        row = { s.a[0], s.a[3], s.a[4] };

        // Fine tables other than FdBassman start with an all-zero row, which is a silent bass
        // band. The design alone would not give that, since its bass resistance never reaches
        // zero.
        if (! coarse && bp == 0 && id != BT::FdBassman)
            row = { 0.0f, 0.0f, 0.0f };

        // Applied last, so a fixed row replaces both the sampled values and the zero row.
        for (const auto& fixed : kFixedRows)
            if (fixed.table == id && fixed.breakpoint == bp)
                row = { fixed.b0, fixed.a1, fixed.a2 };
    }
    return table;
}

// Modified Bessel function I0 by its power series: each term is the previous one times (x / 2k)
// squared. The largest argument used here is 5, where the terms peak at k = 2 (about 9.8) and have
// long vanished by k = 49.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// memcpy avoids any alignment or aliasing demand on the byte buffer and writes in the machine's
// byte order. The caller must keep offset + 4 within the image.
void putF32 (std::vector<std::uint8_t>& image, int offset, float value)
{
    std::memcpy (image.data() + offset, &value, sizeof value);
}

void putI32 (std::vector<std::uint8_t>& image, int offset, std::int32_t value)
{
    std::memcpy (image.data() + offset, &value, sizeof value);
}
} // namespace

ToneComponents makeToneComponents (double c1, double c2, double r1, double bassPot, double trebleCap,
                                   double middlePot, double load, double treblePot) noexcept
{
    // A load of 1 Mohm across a 250 kohm treble pot gives r3 = 200 kohm; with a 250 kohm load it
    // is 125 kohm.
    return { c1, c2, r1, bassPot, c1 + c2, r1, trebleCap, load * treblePot / (load + treblePot), middlePot, load, treblePot };
}

ToneSections designToneSections (const ToneComponents& k, double t, double m, double b, double fs) noexcept
{
    const double c1 = k[0], c2 = k[1], r1 = k[2], Rb = k[3], c3 = k[4], r2 = k[5], c4 = k[6], r3 = k[7],
                 Rm = k[8], r4 = k[9], Rt = k[10];
    ToneSections s;

    // Squared taper for the bass pot with a small floor. At b = 0 a 1 Mohm pot still leaves 248
    // ohms, at b = 0.5 about 250 kohm, and at b = 1 the two constants add up to the full value.
    // The floor keeps u above zero when the middle is at 1, and so keeps the divisions by v and
    // Q's denominator meaningful.
    const float bSquared = (float) b * (float) b;
    const double Rbass = Rb * (0.9997520000033546 * (double) bSquared + 0.0002479999966453761);
    const double u = Rm * (1.0 - m) + Rbass;

    // v is the inverse of the resonance in radians per second. With the MsJCM800 values and bass
    // and middle at 0.5, u is about 262.7 kohm, v about 2.05 ms, the resonance about 78 Hz and Q
    // about 0.28.
    const double v = std::sqrt (c1 * c2 * r1 * u);
    const double r = c2 * r1 + c1 * r1 + u * c2;
    const double q1 = u * c2 / r;
    const double Q = v / r;

    // The bass band's resonance, held below the Nyquist of fs like every other design.
    const double theta = std::fmin (2.0 * kPi * (1.0 / (2.0 * kPi * v)) / fs, 0.98 * kPi);
    const double sn = std::sin (theta), cs = std::cos (theta);
    const double a1 = 4.0 * Q * cs / (2.0 * Q + sn);
    const double a2 = (sn - 2.0 * Q) / (2.0 * Q + sn);
    // (1 + a2) / 2 gives a band-pass with a peak gain of 1; q1 then sets the network's own gain at
    // the resonance.
    const float G = (float) ((1.0 + a2) / 2.0 * q1);

    // Treble loads the other two paths: D1 is 1 at t = 0 and 0.8 at t = 1 for a 250 kohm pot into
    // 1 Mohm. D2 is 0 at m = 0, which silences the middle path.
    const double D1 = r4 / (r4 + Rt * t);
    const double D2 = (m * Rm) / (r1 + m * Rm);

    s.a = { (float) (G * D1), 0.0f, (float) (-G * D1), (float) a1, (float) a2 };

    // One-pole high-pass; the factor h brings its gain to 1 at Nyquist before D1 and D2 scale it.
    // With 44 nF and 33 kohm the corner is near 110 Hz.
    const double fB = 1.0 / (2.0 * kPi * c3 * r2);
    const double pB = std::exp (-2.0 * kPi * fB / fs);
    const float h = (float) ((pB + 1.0) / 2.0);
    s.b = { (float) (D1 * D2 * h), (float) (-D1 * D2 * h), (float) pB };

    // The same high-pass for the treble, scaled directly by t and silent at 0. With 470 pF and 200
    // kohm the corner is near 1.7 kHz.
    const double fC = 1.0 / (2.0 * kPi * c4 * r3);
    const double pC = std::exp (-2.0 * kPi * fC / fs);
    s.c = { (float) (t * (1.0 + pC) / 2.0), (float) (-t * (1.0 + pC) / 2.0), (float) pC };
    return s;
}

const BassTable& getBassTable (BassTableId id)
{
    // All tables are built together on the first call, which costs a design per row; later calls
    // only index. C++ guards this initialisation against concurrent first calls.
    static const auto tables = [] {
        std::array<BassTable, kNumBassTables> all;
        for (int i = 0; i < kNumBassTables; ++i)
            all[(size_t) i] = buildTable ((BassTableId) i);
        return all;
    }();
    // The clamp makes None (-1) return the first table, PvNum, rather than read out of bounds.
    return tables[(size_t) std::clamp ((int) id, 0, kNumBassTables - 1)];
}

// The limits are strict, so a pole on the unit circle is rejected, and a NaN coefficient also
// gives false. For example a1 = 0.0733 with a2 = 0.9225 passes narrowly, as 1 - a2 is 0.0775.
bool isStableSecondOrder (double a1, double a2) noexcept
{
    // Denominator 1 - a1 z^-1 - a2 z^-2: the stability triangle.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 - a2;
}

// The index is not clamped here, so the caller must stay within 0..kNumModels - 1. The reference
// stays valid until the program ends.
const ModelVoice& getModelVoice (int index)
{
    return models()[(size_t) index];
}

// Returns null for an unknown id; a caller that dereferences the result directly must pass an id
// from the list.
const ModelVoice* findModelVoice (int typeId) noexcept
{
    for (const auto& m : models())
        if (m.typeId == typeId)
            return &m;
    return nullptr;
}

const ModelVoice* findModelVoiceByResource (int resource) noexcept
{
    for (const auto& m : models())
        if (m.imageResource == resource)
            return &m;
    return nullptr;
}

std::array<float, 16> designOversamplingFir (double phaseSum)
{
    constexpr int taps = 16;
    constexpr double beta = 5.0, cutoff = 0.125;   // base Nyquist at the fourfold rate
    std::array<double, taps> h {};
    for (int n = 0; n < taps; ++n)
    {
        // The centre lies at 7.5, between two taps, so x is never 0 and the sinc needs no special
        // case for 0 / 0.
        const double x = n - (taps - 1) / 2.0;
        const double arg = 2.0 * cutoff * x;
        const double sinc = std::sin (kPi * arg) / (kPi * arg);
        const double ratio = 2.0 * n / (taps - 1) - 1.0;
        const double window = besselI0 (beta * std::sqrt (1.0 - ratio * ratio)) / besselI0 (beta);
        h[(size_t) n] = 2.0 * cutoff * sinc * window;
    }

    std::array<float, taps> out {};
    // Each phase is the set of taps p, p + 4, p + 8 and p + 12. Scaling them separately gives a
    // constant input the same level in all four phases, where one common factor would leave a
    // ripple.
    for (int p = 0; p < 4; ++p)
    {
        double sum = 0.0;
        for (int m = 0; m < 4; ++m)
            sum += h[(size_t) (p + 4 * m)];
        for (int m = 0; m < 4; ++m)
            out[(size_t) (p + 4 * m)] = (float) (h[(size_t) (p + 4 * m)] * phaseSum / sum);
    }
    return out;
}

std::vector<std::uint8_t> makeImage (int resource)
{
    std::vector<std::uint8_t> image ((size_t) AmpSlot::kResourceBytes, 0);
    const auto* voice = findModelVoiceByResource (resource);
    // An unknown resource still yields an image of full size, filled with zeros.
    if (voice == nullptr)
        return image;

    // A phase sum of 1 keeps the level when three of four input samples are zeros; 0.25 makes all
    // 16 taps sum to 1 for the way back down.
    const auto h1 = designOversamplingFir (1.0);
    const auto h2 = designOversamplingFir (0.25);
    const auto g = designOversamplingFir (0.5);
    for (int i = 0; i < 16; ++i)
    {
        putF32 (image, AmpSlot::interpolationFir + 4 * i, h1[(size_t) i]);
        putF32 (image, AmpSlot::decimationFir + 4 * i, h2[(size_t) i]);
    }
    // The filter is symmetric, so the first 8 taps determine the rest. With a phase sum of 0.5 all
    // 16 add up to 2 and the stored half to 1.
    for (int i = 0; i < 8; ++i)
        putF32 (image, AmpSlot::powerFir + 4 * i, g[(size_t) i]);

    const auto feedback = AmpCoefficientDesign::feedbackPoles (kDesignRate);
    putF32 (image, AmpSlot::feedbackLowPassPole, (float) feedback[0]);
    putF32 (image, AmpSlot::feedbackHighPassCoefficient, (float) feedback[1]);

    // Returns before the tone sections and the bypass word are written, so those stay zero; the
    // other mappings leave toneSumFlag at 0 instead.
    if (voice->mapping == MappingKind::Analytic)
    {
        // One image for every analytic model: the tone sections are designed from the knobs.
        putI32 (image, AmpSlot::toneSumFlag, 1);
        return image;
    }

    // Treble and middle are at full, so section C carries its largest gain. The bass value has no
    // influence on B or C, and section A is not stored in the image.
    const auto s = designToneSections (voice->components, 1.0, 1.0, 0.5, kDesignRate);
    using namespace AmpSlot;
    putF32 (image, toneSectionB + kB0, s.b[0]);
    putF32 (image, toneSectionB + kB1, s.b[1]);
    putF32 (image, toneSectionB + kA1, s.b[2]);
    putF32 (image, toneSectionC + kB0, s.c[0]);
    putF32 (image, toneSectionC + kB1, s.c[1]);
    putF32 (image, toneSectionC + kA1, s.c[2]);
    putI32 (image, interstageBypass, voice->interstageBypass ? 1 : 0);
    return image;
}
} // namespace qor::AmpVoicing
