#pragma once

#include "effects/model/DspEq.h"
#include "effects/model/QorEffectDspChain.h"

#include <array>
#include <vector>

namespace qor
{
/** One band of a graphic equaliser: centre frequency and bandwidth in Hz (its Q is
    frequency / bandwidth) and the gain in dB it is set to. */
struct GraphEqBand
{
    float frequency = 0.0f;
    float bandwidth = 1.0f;
    float gainDb = 0.0f;
};

/**
    The seven-band mono graphic equaliser shared by the guitar and bass models. Its signal path is
    one DspEq holding only the bands that are not at 0 dB; every band change builds a new one on
    the calling (chain-update) thread and hands it to the chain, which prepares it in the
    background and crossfades to it over 50 ms. With every band flat the bank is empty and the
    input passes through with only the level.

    The level is the chain's output-gain ramp: its target is an atomic any thread may set, the
    audio thread ramps to it over 50 ms.

    The outermost bands act twice: the lowest adds a low shelf and the highest a high shelf at
    the band's own frequency and gain, besides their peaks, so they lift or cut everything beyond
    them as well.

    Threads: setParameter and prepare run on the chain-update thread (never at the same time);
    they alone touch `bands`. process runs on the audio thread and never waits.
*/
class QorGraphEqBase : public QorEffectDspChain
{
public:
    static constexpr std::int32_t kTypeId = 0x00010000;
    static constexpr int numBands = 7;
    enum Param { Band0, Band1, Band2, Band3, Band4, Band5, Band6, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    using BandTable = std::array<GraphEqBand, numBands>;

    ~QorGraphEqBase() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }

    /** Bands 0..6: value 0..30 is the gain value - 15 dB, heard after a rebuild; level: -20..20 dB,
        ramped. Values are clamped; other indexes are ignored. [chain-update] */
    void setParameter (int index, float value) override;

    /** Prepares the chain and installs the current bands at once. */
    void prepare (int blockSize, double sampleRate) override;

    /** Appends the filters of one band to a sub-block being built: a peak at its centre, and for
        the outermost bands a shelf at the same frequency and gain as well. Not [audio]. */
    virtual void addBand (DspEq& block, int bandIndex, float frequency, float q, float gainDb);

    /** The stored bands (empty while the parameter defaults are applied). [chain-update] */
    const std::vector<GraphEqBand>& getBands() const noexcept { return bands; }

protected:
    QorGraphEqBase (double sampleRate, const BandTable& table);

    /** Builds a sub-block from the bands that are not flat and hands it to the chain, in the
        background or at once. Does nothing before the first prepare. [chain-update] */
    void rebuildDspChain (bool inBackground);

private:
    std::vector<GraphEqBand> bands;   // [chain-update]
};
} // namespace qor
