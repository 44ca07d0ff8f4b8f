/*
 * Turns band and level settings into a filter block and an output gain. Band changes go through
 * the stored bands into a complete rebuild, while the level only moves a ramp target and leaves
 * the filters alone. Settings made before prepare are kept in the bands and take effect when
 * prepare builds the first chain.
 */
#include "effects/stomps/eq/QorGraphEqBase.h"

#include <cmath>

#include <algorithm>
#include <memory>

namespace qor
{
namespace
{
// Band codes of cmn::EqProcessor::addFilter.
constexpr int eqLowShelf = 6;
constexpr int eqHighShelf = 7;
constexpr int eqPeak = 8;

// The shelves of the outermost bands have a fixed, gentle slope.
constexpr float shelfQ = 1.0f;

constexpr float bandGainRange = 30.0f;   // value 0..30 gives -15..+15 dB
constexpr float levelRangeDb = 20.0f;    // -20..+20 dB
} // namespace

const std::array<ParamDesc, QorGraphEqBase::NumParams> QorGraphEqBase::kParams { {
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 31.0f, 1.0f, 0.0f, 30.0f, 15.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "dB", 41.0f, 1.0f, -20.0f, 20.0f, 0.0f, { 1, 0, 0 } },
} };

QorGraphEqBase::QorGraphEqBase (double sampleRate, const BandTable& table)
    : QorEffectDspChain (sampleRate)
{
    numInputChannels = 1;
    numOutputChannels = 1;
    // Applied while no band exists yet: the band defaults are not stored, the level sets unity.
    setParameterTable (kParams.data(), NumParams);
    bands.assign (table.begin(), table.end());
    // Gains start at 0 dB whatever the table holds, so a new equaliser is flat.
    for (auto& band : bands)
        band.gainDb = 0.0f;
}

QorGraphEqBase::~QorGraphEqBase()
{
    // A pending rebuild must not outlive the bands it was built from.
    cancelPendingUpdates();
}

void QorGraphEqBase::setParameter (int index, float value)
{
    if (index >= Band0 && index <= Band6)
    {
        // The defaults arrive from the base constructor's table call before the bands are filled,
        // when indexing them would be out of bounds.
        if (bands.empty())
            return;
        const float v = std::clamp (value, 0.0f, bandGainRange);
        // A value of 20 gives +5 dB. The middle value 15 gives exactly 0, which rebuildDspChain
        // relies on to leave the band out.
        bands[(size_t) index].gainDb = v / bandGainRange * bandGainRange - bandGainRange / 2.0f;
        rebuildDspChain (true);
        return;
    }

    if (index == Level)
    {
        const float v = std::clamp (value, -levelRangeDb, levelRangeDb);
        // The two scalings cancel, so db equals the clamped value: +6 gives a gain of about 2, and
        // 0 gives 1.
        const float db = (v + levelRangeDb) / (2.0f * levelRangeDb) * (2.0f * levelRangeDb) - levelRangeDb;
        const float gain = db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
        setParamState (Level, gain);
        getRamp (outputGainRamp).setTarget (gain);
    }
}

void QorGraphEqBase::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);
    // This must follow the base prepare, since the rebuild returns early until the chain is
    // prepared and has a block size.
    rebuildDspChain (false);
}

// With seven bands, band 0 and band 6 add two filters each and the others one. The shelves ignore
// the band's q and use shelfQ.
void QorGraphEqBase::addBand (DspEq& block, int bandIndex, float frequency, float q, float gainDb)
{
    auto& eq = block.getProcessor();
    const int lastBand = (int) bands.size() - 1;
    if (bandIndex == 0)
        eq.addFilter (eqLowShelf, frequency, shelfQ, gainDb);
    eq.addFilter (eqPeak, frequency, q, gainDb);
    if (bandIndex == lastBand)
        eq.addFilter (eqHighShelf, frequency, shelfQ, gainDb);
}

void QorGraphEqBase::rebuildDspChain (bool inBackground)
{
    if (! isPrepared() || getBlockSize() <= 0)
        return;

    // A new block is built each time instead of changing the current one, which the audio thread
    // may still be running.
    auto block = std::make_shared<DspEq> (this);
    block->getProcessor().setSampleRate ((double) getSampleRate());
    int added = 0;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& band = bands[i];
        if (band.gainDb == 0.0f)
            continue;
        // The bandwidth is a divisor and must not be 0; a band at 160 Hz with a width of 180 Hz
        // gets a Q of about 0.89.
        addBand (*block, (int) i, band.frequency, band.frequency / band.bandwidth, band.gainDb);
        ++added;
    }

    // When all bands are flat the list stays empty but is still submitted, so that it replaces the
    // filters of an earlier setting.
    DspList list;
    if (added > 0)
    {
        block->prepare (getBlockSize(), (double) getSampleRate());
        list.push_back (std::move (block));
    }
    submitDspBank (list, inBackground);
}
} // namespace qor
