#pragma once

#include "effects/amps/QorCabVoicing.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorParamTables.h"

#include <array>

namespace qor
{
/**
    The engine of the twelve speaker-cabinet filter models: a 20-tap speaker impulse, up to two
    delayed reflections of it, a one-pole high-pass and four peaking bands, run per sample in
    single precision. A model differs from another only in data: its cabinet image (reflection
    delays and gains, input gain), its speaker taps and its parameter table, whose defaults are
    its voicing.

    Coefficients live in the image area of the memory block, written word by word by
    setParameter (tear-free) and read once per block by process as the targets the coefficients
    in use glide to per sample (about 40 ms): a control turned while playing moves the filters
    without a step in their output. prepare starts them at their targets. Every intermediate signal is
    clamped to [-1, 1] and every recursion is guarded against denormals, so the signal state
    settles to exact zeros on silence.
*/
class QorCabModelBase : public QorEffectDsp
{
public:
    static constexpr int blockBytes = 5412;
    static constexpr float outputGain = 16.0f;

    /** Parameter indexes: the high-pass corner, then frequency, gain and Q of bands 1 to 4. */
    enum Param { HighPassHz = 0, NumParams = cabvoicing::kNumParams };
    static constexpr int frequencyParam (int band) noexcept { return 3 * band - 2; }   // band 1..4
    static constexpr int gainParam (int band) noexcept { return 3 * band - 1; }
    static constexpr int qParam (int band) noexcept { return 3 * band; }

    /** Coefficients of one peaking band in the form y = b0 x + b1 x1 + b2 x2 + c1 y1 + c2 y2. */
    struct BandCoefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    };

    /** Symmetric boost/cut peak on a second-order allpass: a cut of -G is the exact inverse of the
        boost of +G at the same frequency and Q. A gain of exactly 0 dB passes the signal. */
    static BandCoefficients designBand (float hz, float gainDb, float q, float sampleRate) noexcept;

    /** One-pole high-pass with its zero at DC: b0, b1, c1. */
    static std::array<float, 3> designHighPass (float hz, float sampleRate) noexcept;

    /** The coefficients currently in use (for inspection). [any] */
    BandCoefficients getBand (int band) const noexcept;
    std::array<float, 3> getHighPass() const noexcept;

    /** Applies a value (clamped to its row); indexes outside 0..12 are ignored. Recomputes the
        section the index belongs to at the current rate. [chain-update thread] */
    void setParameter (int index, float value) override;

    /** [audio] Mono: in[0] to out[0]; may run in place. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    /** Where the speaker impulse has its largest tap: what a dry path beside the cabinet must
        wait for. Fixed by the model's data. [any] */
    int getLatencySamples() const noexcept override { return speakerPeak; }

    /** Stores the rate; the coefficients follow at the next setParameter. */
    void setSampleRate (float newRate) override;

    /** Prepares the base and starts the coefficients' glides at their targets. */
    void prepare (int blockSize, double sampleRate) override;

protected:
    /** Loads the image (imageResource) and the speaker taps (imageResource + 1), then installs
        the table, which designs every section from its defaults at this rate. */
    QorCabModelBase (double sampleRate, int imageResource, const paramtables::CabinetTable& table);

private:
    void updateBand (int band);

    /** Returns the delay line, the speaker taps' history and every section to rest. [audio] */
    void clearSignalState() noexcept;

    std::array<float, cabvoicing::image::kNumTaps> speakerTaps {};
    int speakerPeak = 0;
    std::array<float, cabvoicing::image::kNumTaps - 1> tapHistory {};   // newest first

    /** The coefficients in use: the high-pass's b0, b1, c1, then b0, b1, b2, c1, c2 of bands 1 to
        4, each gliding to the image's. [audio] */
    static constexpr int numCoefficients = 3 + 4 * 5;
    std::array<float, numCoefficients> coefficientsNow {};
    bool glidesStarted = false;   // false until the first block after prepare (or construction)
    float glideCoefficient = 0.0f;
};
} // namespace qor
