#pragma once

#include "common/dsp/DcBlocker.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>

namespace qor
{
/** The fixed words of a boutique drive's image. */
struct DriveVoicing
{
    int clipGainShift;   // pre-clip gain 2^(s + 5) for s >= 0, 16 otherwise
    float outTrim;       // gain after decimation
    float cleanBlend;    // share of the high-passed input added back after the tone peaks
};

/**
    Base of the drive pedal family and the engine of the boutique drives: input high-pass, a
    peak filter blended in by the drive amount, 4x polyphase oversampling into a quadratic soft
    clipper, decimation, trim and level, three tone peaks, a clean blend, a first-order high shelf
    blended by Tone, and a final doubling, limited before the output coupling (a 10 Hz DC blocker
    at the rate the model was built for) so that the coupling takes away the offset an asymmetric
    limit leaves, and limited again after it. Every stage ends clamped to [-1, 1].

    Mono. Drive, Level and Tone glide towards their targets (about 40 ms); the voicing rows
    (frequencies, gains in tenths of a dB, Q in tenths) design the filters when they are set,
    and the filters after the clipper (the last three peaks and the shelf) glide their
    coefficients per sample towards those designs at the same pace, so that turning one while
    playing does not step their output. Coefficients are relaxed words written by setParameter:
    one block may hear a half-updated set, never a torn word.
*/
class QorDriveBase : public QorEffectDsp
{
public:
    enum Param
    {
        Drive, Level, Tone, HighPassHz,
        Peak1Hz, Peak1Gain, Peak1Q, Peak2Hz, Peak2Gain, Peak2Q,
        Peak3Hz, Peak3Gain, Peak3Q, Peak4Hz, Peak4Gain, Peak4Q,
        ShelfHz, ShelfGain, NumParams
    };
    using Table = std::array<ParamDesc, NumParams>;

    /** An 18-row table: the shared ranges with a model's defaults. octaveRanges gives rows 4 to
        6 the narrow 0..10 ranges of the octave fuzz. */
    static Table makeTable (const std::array<float, NumParams>& defaults, bool octaveRanges = false);

    /** The voicing of the pedals that derive this class but replace its engine. */
    static constexpr DriveVoicing noEngine { 0, 0.0f, 0.0f };

    /** The interpolation and decimation taps shared by every image. */
    static const std::array<float, 16> upFir;
    static const std::array<float, 16> downFir;

    /** The quadratic soft clip: slope 2 at 0, +-1 with zero slope at +-1, limited beyond. */
    static double clipCurve (double v) noexcept;
    /** The decimation filter over the fine-rate history, newest first. */
    static double decimate (const std::array<double, 16>& newestFirst) noexcept;
    /** The tone peak at f Hz, gainDb and quality q at rate sr as b0, b1, b2, a1, a2 (for
        y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2); a gain of 0 dB gives the pass-through. */
    static std::array<double, 5> peakDesign (double f, double gainDb, double q, double sr) noexcept;

    void setParameter (int index, float value) override;   // [chain-update]
    /** Prepares the base; the gliding coefficients start at their designs. */
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The engine's fourfold round trip through the two 16-tap linear-phase filters: 15
        fine-rate samples each way, 3.75 base-rate samples, rounded. A voicing that blends the
        clean input back has that undelayed share lead its output and reports 0. A model that
        replaces the engine reports its own. */
    static constexpr int engineLatency = 4;
    int getLatencySamples() const noexcept override { return voicing.cleanBlend > 0.0f ? 0 : engineLatency; }

    /** Model hooks with the normalised Drive and Tone.  // [chain-update] */
    virtual void applyDrive (float x) noexcept = 0;
    virtual void applyTone (float x) noexcept;

    // Targets and coefficients as the setters leave them.  // [any]
    float getDriveTarget() const noexcept { return driveTarget.load(); }
    float getToneTarget() const noexcept { return toneTarget.load(); }
    float getLevelTarget() const noexcept { return levelTarget.load(); }
    std::array<float, 5> getPeak (int which) const noexcept;   // b0, b1, b2, a1, a2
    std::array<float, 3> getShelf() const noexcept;            // a0, a1, b1
    std::array<float, 3> getHighPass() const noexcept;         // a0, a1, b1
    const DriveVoicing& getVoicing() const noexcept { return voicing; }

protected:
    QorDriveBase (double sampleRate, const DriveVoicing& voicing);

    void setDriveTarget (float v) noexcept { driveTarget.store (v); }
    void setToneTarget (float v) noexcept { toneTarget.store (v); }

private:
    struct Coefficients
    {
        kit::RelaxedFloat b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    };

    /** The samples one pass of the engine works on at once (the host's block is cut into these). */
    static constexpr int chunkLength = 64;

    void processChunk (const float* input, float* output, int n) noexcept;   // [audio]
    void designPeak (int which) noexcept;
    void designShelf() noexcept;

    const DriveVoicing voicing;
    const float glideCoefficient;   // -60 dB in 40 ms at the rate the model was built for
    std::array<Coefficients, 4> peaks;
    kit::RelaxedFloat hpA0 { 0.0f }, hpA1 { 0.0f }, hpB1 { 0.0f };
    kit::RelaxedFloat shelfA0 { 0.0f }, shelfA1 { 0.0f }, shelfB1 { 0.0f };
    kit::RelaxedFloat toneTarget { 0.0f }, levelTarget { 0.0f }, driveTarget { 0.0f };

    /** The engine's states, carried between calls as within one: the recursive stages' in
        double precision (rounding them at the end of a call would make the output depend on
        where the host cuts its blocks), the oversampled clipper's in single precision, which
        its whole pass works in. */
    struct States
    {
        double inputPrev {};
        std::array<double, 2> hp {}, peak1 {};                                          // one and two back
        std::array<double, 2> peak2In {}, peak2 {}, peak3In {}, peak3 {}, peak4In {}, peak4 {};
        std::array<float, 3> up {};                                                     // interpolator input
        std::array<float, 16> fine {};                                                  // clipped, newest first
        double shelfIn {}, shelfOut {}, tone {}, level {}, drive {};
    };

    States state;                   // [audio]
    /** The coefficients in use after the clipper: b0, b1, b2, a1, a2 of peaks 2 to 4, then the
        shelf's a0, a1, b1. [audio] */
    static constexpr size_t numToneCoefficients = 3 * 5 + 3;
    std::array<double, numToneCoefficients> toneCoefficientsNow {};
    bool toneCoefficientsStarted = false;   // false until the first chunk after prepare
    cmn::DcBlocker outputCoupling;  // [audio] its own double state, carried between calls
};
} // namespace qor
