#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/drive/QorDriveBase.h"

#include <array>

namespace qor
{
/** The fixed words of the high-gain distortion's image. */
struct MetalDistVoicing
{
    static constexpr int clipGainShift = 8;          // pre-clip gain 2^(s + 5) = 8192
    static constexpr float outTrim = 0.166656509f;   // gain after decimation (bits 0x3E2AA801)
};

/**
    "Metal DS": a high-gain distortion. Input high-pass, one-pole low-pass and a band-pass that
    alone feeds the clipper; the boutique drives' 4x polyphase oversampling and quadratic soft
    clipper at a far higher pre-clip gain; decimation, trim and level; three post-clip peaks;
    then an active three-band equaliser: the middle band in series, then bass (band) and treble
    (high-pass) in parallel. Each equaliser knob k scales its band by 4k^2 - 1 (removed at 0,
    flat at 50, +12 dB at the band centre at 100). Every stage ends limited to [-1, 1].

    Mono. Dist, Level, Treble, Middle and Bass glide towards their targets (about 40 ms), and so
    does the pre-clip low-pass's pole (placed at once on the first block). Rows 5 to 22 (the
    voicing) are limited to their ranges and design the filters when set. Every block
    is processed, also while a value is being applied: the targets and coefficients are single
    relaxed words, so a block may hear a half-updated set, never a torn word.
*/
class QorMetalDist final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x000C0000;
    enum Param
    {
        Dist, Level, Treble, Middle, Bass,
        HighPassHz, LowPassHz, PreBandHz, PreBandQ,
        Peak1Hz, Peak1Gain, Peak1Q, Peak2Hz, Peak2Gain, Peak2Q, Peak3Hz, Peak3Gain, Peak3Q,
        BassHz, BassQ, MiddleHz, MiddleQ, TrebleHz, NumParams
    };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorMetalDist (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    /** The boutique drives' fourfold round trip. */
    int getLatencySamples() const noexcept override { return QorDriveBase::engineLatency; }

    /** The band-pass of unit gain at f Hz with quality q at rate sr, as b0, a1, a2
        (y = b0 x - b0 x2 + a1 y1 + a2 y2). */
    static std::array<double, 3> bandDesign (double f, double q, double sr) noexcept;

    enum Band { PreBand, BassBand, MiddleBand };

    // Targets and coefficients as the setters leave them.  // [any]
    float getDriveTarget() const noexcept { return driveTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }
    float getEqTarget (int knob) const noexcept;                 // Treble, Middle or Bass
    std::array<float, 3> getBand (Band which) const noexcept;    // b0, a1, a2
    std::array<float, 5> getPeak (int which) const noexcept;     // b0, b1, b2, a1, a2
    std::array<float, 3> getHighPass() const noexcept;           // a0, a1, b1
    std::array<float, 3> getTrebleHighPass() const noexcept;     // a0, a1, b1
    float getLowPassPole() const noexcept { return lowPassPole.load(); }

private:
    struct Peak
    {
        kit::RelaxedFloat b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    };
    struct BandCoefficients
    {
        kit::RelaxedFloat b0 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    };
    struct OnePoleHighPass
    {
        kit::RelaxedFloat a0 { 0.0f }, a1 { 0.0f }, b1 { 0.0f };
    };

    void designBand (Band which, int freqIndex) noexcept;
    void designPeak (int which) noexcept;
    void designHighPass (OnePoleHighPass& hp, float hz) noexcept;

    const float glideCoefficient;   // -60 dB in 40 ms at the rate the model was built for
    OnePoleHighPass inputHighPass, trebleHighPass;
    kit::RelaxedFloat lowPassPole { 0.0f };   // M: y = (1 - M) x + M y1
    std::array<BandCoefficients, 3> bands;
    std::array<Peak, 3> peaks;
    kit::RelaxedFloat driveTarget { 0.0f }, levelTarget { 0.0f };
    kit::RelaxedFloat trebleTarget { 0.0f }, middleTarget { 0.0f }, bassTarget { 0.0f };

    /** The states, in double precision between calls as within one: rounding them at the end of
        a call would make the output depend on where the host cuts its blocks. */
    struct States
    {
        double inputPrev {};
        std::array<double, 2> hp {}, lowPass {}, preBand {};   // one and two back
        std::array<double, 3> up {};                           // interpolator input
        std::array<double, 16> fine {};                        // clipped, newest first
        std::array<double, 2> peak1In {}, peak1 {}, peak2 {}, peak3 {};
        std::array<double, 2> mid {}, eqIn {}, bass {};        // eqIn: the middle stage's result
        double treble {};
        double drive {}, level {}, trebleKnob {}, middleKnob {}, bassKnob {};
        double lowPassPole {};        // the pole in use, gliding to the designed one
        bool lowPassPlaced = false;   // the first block places the pole, later ones glide it
    };

    States state;   // [audio]
};
} // namespace qor
