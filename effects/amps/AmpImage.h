#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace qor
{
/** Byte offsets of the amp engine's memory image (the region behind the common head). The first
    kResourceBytes come from the model's image resource; the rest of the region starts zero. */
namespace AmpSlot
{
inline constexpr int kResourceBytes = 1232;
inline constexpr int kRegionBytes = 1632;

// Filter sections share one layout from their base: b0 +0, b1 +4, b2 +8, a1 +16, a2 +20
// (first-order sections use b0, b1 and a1). Feedback coefficients are stored with the sign
// under which they are added.
inline constexpr int kB0 = 0, kB1 = 4, kB2 = 8, kA1 = 16, kA2 = 20;

inline constexpr int interpolationFir = 0;        // 16 x f32, h1
inline constexpr int decimationFir = 80;          // 16 x f32, h2
inline constexpr int clipperHistory = 144;        // 16 x f32, state
inline constexpr int couplingHighPass = 208;      // first order
inline constexpr int preEqBand1 = 240;            // second order
inline constexpr int preEqBand2 = 272;
inline constexpr int toneSectionA = 304;          // second order, the bass band
inline constexpr int toneSectionB = 336;          // first order, the middle path
inline constexpr int toneSectionC = 368;          // first order, the treble path
inline constexpr int middleWeight = 400;
inline constexpr int trebleWeight = 404;
inline constexpr int powerInputTrim = 408;
inline constexpr int masterTarget = 412;
inline constexpr int powerEqBand1 = 416;
inline constexpr int powerEqBand2 = 448;
inline constexpr int powerEqBand3 = 480;
inline constexpr int powerEqBand4 = 512;
inline constexpr int gainExponent = 544;
inline constexpr int gainTarget = 548;
inline constexpr int presenceShelf = 556;         // first order
inline constexpr int presenceAmount = 588;
inline constexpr int outputGain = 592;
inline constexpr int brightCapCoefficient = 596;
inline constexpr int interstageHighPass = 612;    // first order

// State words of the core (f32 unless noted).
inline constexpr int brightCapOut = 648;
inline constexpr int couplingOut1 = 652, couplingOut2 = 656;
inline constexpr int toneAIn1 = 684, toneAIn2 = 688;
inline constexpr int toneBIn1 = 700;
inline constexpr int toneCIn1 = 708;
inline constexpr int powerEq1In1 = 716, powerEq1In2 = 720;
inline constexpr int powerEq2Out1 = 732, powerEq2Out2 = 736;
inline constexpr int powerEq3Out1 = 740, powerEq3Out2 = 744;
inline constexpr int powerEq4Out1 = 748, powerEq4Out2 = 752;
inline constexpr int interstageIn1 = 844, interstageOut1 = 848;
inline constexpr int presenceIn1 = 860, presenceOut1 = 864;
inline constexpr int toneStackPosition = 876;     // i32
inline constexpr int brightCapState = 880;        // f64
inline constexpr int preEq1Out1 = 888, preEq1Out2 = 896;          // f64
inline constexpr int preEq2Out1 = 904, preEq2Out2 = 912;          // f64
inline constexpr int toneAOut1 = 920, toneAOut2 = 928;            // f64
inline constexpr int toneBOut1 = 936, toneCOut1 = 944;            // f64
inline constexpr int clipperIn1 = 952, clipperIn2 = 960, clipperIn3 = 968;   // f64
inline constexpr int powerEq1Out1 = 984, powerEq1Out2 = 992;      // f64
inline constexpr int toneSumFlag = 1000;          // i32, resource
inline constexpr int interstageBypass = 1004;     // i32, resource
inline constexpr int powerLastOut = 1008;
inline constexpr int powerSection1 = 1012;        // k0..k3
inline constexpr int powerSection2 = 1028;        // k4..k7
inline constexpr int powerSection1State = 1044;   // w1, w2
inline constexpr int powerSection2State = 1052;
inline constexpr int feedbackLowPassPole = 1060;
inline constexpr int feedbackHighPassCoefficient = 1064;
inline constexpr int feedbackLowPassState = 1068, feedbackPrevious = 1072, feedbackHighPassState = 1076;
inline constexpr int powerFir = 1096;             // 8 x f32, first half of the symmetric filter
inline constexpr int powerHistory = 1128;         // 12 x f32, state
inline constexpr int powerShelf = 1192;           // first order
inline constexpr int powerDecimatedOut1 = 1212;
inline constexpr int powerShelfOut1 = 1216;
} // namespace AmpSlot

/** Typed view of an amp memory image. Words that cross threads (coefficients, targets, flags)
    are read and written as relaxed atomics; f64 state words are touched only by the audio thread
    and the designers that clear them. */
class AmpImage
{
public:
    explicit AmpImage (std::uint8_t* imageStart = nullptr) noexcept : bytes (imageStart) {}

    bool isValid() const noexcept { return bytes != nullptr; }
    std::uint8_t* data() const noexcept { return bytes; }

    float f32 (int offset) const noexcept
    {
        return std::atomic_ref<float> (*reinterpret_cast<float*> (bytes + offset)).load (std::memory_order_relaxed);
    }
    void setF32 (int offset, float value) const noexcept
    {
        std::atomic_ref<float> (*reinterpret_cast<float*> (bytes + offset)).store (value, std::memory_order_relaxed);
    }
    std::int32_t i32 (int offset) const noexcept
    {
        return std::atomic_ref<std::int32_t> (*reinterpret_cast<std::int32_t*> (bytes + offset)).load (std::memory_order_relaxed);
    }
    void setI32 (int offset, std::int32_t value) const noexcept
    {
        std::atomic_ref<std::int32_t> (*reinterpret_cast<std::int32_t*> (bytes + offset)).store (value, std::memory_order_relaxed);
    }
    double f64 (int offset) const noexcept
    {
        double v;
        std::memcpy (&v, bytes + offset, sizeof v);
        return v;
    }
    void setF64 (int offset, double value) const noexcept { std::memcpy (bytes + offset, &value, sizeof value); }

    /** Zeroes the bytes [first, first + numBytes).  Only for state words.  // [any] */
    void clear (int first, int numBytes) const noexcept
    {
        for (int o = first; o < first + numBytes; o += 4)
            setF32 (o, 0.0f);
    }

private:
    std::uint8_t* bytes;
};

/** The core's single-precision state words, carried in double between calls. The image keeps
    each word rounded to float, as its layout has it; the double beside it carries on while the
    word still holds what was stored, and gives way once anything else (a clear, a new image) has
    written the word. Rounding the states at the end of every call would make the output depend
    on where the host cuts its blocks. [audio] */
class AmpStateCarry
{
public:
    double load (const AmpImage& img, int offset) const noexcept
    {
        const float stored = img.f32 (offset);
        const double kept = words[(size_t) (offset / 4)];
        return static_cast<float> (kept) == stored ? kept : static_cast<double> (stored);
    }

    void store (const AmpImage& img, int offset, double value) noexcept
    {
        words[(size_t) (offset / 4)] = value;
        img.setF32 (offset, static_cast<float> (value));
    }

private:
    std::array<double, AmpSlot::kRegionBytes / 4> words {};
};
} // namespace qor
