/*
 * Blends the untreated input with a wet path of convolution, optional cuts and output gain.
 * Parameter setters store values and then either move ramps or report that the wet path must be
 * rebuilt; makeBuiltInConvolver and submitWetPath serve that rebuild. On the audio side, process
 * screens each block and mixInto takes one of four courses: hold for a fresh path, ramp, rest at
 * Mix 0, or blend steadily. The two sides meet in atomics and ramp targets, and prepare has to
 * size the buffers before audio runs.
 */
#include "effects/amps/QorIrChainBase.h"

#include "common/core/MathUtil.h"
#include "common/core/ResourceStore.h"
#include "effects/amps/QorImpulseBlock.h"
#include "effects/amps/SampleGuard.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr int lowPassType = 1, highPassType = 2;
constexpr double filterSettleSeconds = 0.1;
// The cuts' corners stay below the Nyquist of the rate (a 20 kHz hi-cut at 22.05 kHz would not).
} // namespace

void QorIrChainBase::Dsp_Low_Cut::prepare (int newBlockSize, double newSampleRate)
{
    // Prepare can run more than once; without the flag each run would stack another high-pass on
    // the same equaliser.
    if (! std::exchange (bandAdded, true))
        getProcessor().addFilter (highPassType, juce::jmin (lowCutHz (cut), (float) (0.49 * newSampleRate)), cutQ, 0.0f);
    DspEq::prepare (newBlockSize, newSampleRate);
}

void QorIrChainBase::Dsp_Hi_Cut::prepare (int newBlockSize, double newSampleRate)
{
    // At 22050 Hz the ceiling is 10804.5 Hz: position 0.5 keeps its 10250 Hz, while position 0.9
    // asks for 18050 Hz and gets the ceiling.
    if (! std::exchange (bandAdded, true))
        getProcessor().addFilter (lowPassType, juce::jmin (hiCutHz (cut), (float) (0.49 * newSampleRate)), cutQ, 0.0f);
    DspEq::prepare (newBlockSize, newSampleRate);
}

QorIrChainBase::QorIrChainBase (double rate)
    : QorEffectDspChain (rate)
{
}

void QorIrChainBase::prepareMix (int newBlockSize, double newSampleRate)
{
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);
    const int steps = (int) (newSampleRate * fadeSeconds);
    dryGain.setRampLength (steps);
    wetGain.setRampLength (steps);
    silence.setSize (1, juce::jmax (1, newBlockSize));
    scratch.setSize (1, juce::jmax (1, newBlockSize));
    dryCopy.setSize (1, juce::jmax (1, newBlockSize));
    silence.clear();
    // With skipping cleared too, the first block at Mix 0 reloads the flush count from wetMemory.
    flushLeft = 0;
    skipping = false;
    wetResting.store (false);
    freshWetPending.store (false);
    freshPhase = 0;
    freshWaited = 0;
}

void QorIrChainBase::prepare (int newBlockSize, double newSampleRate)
{
    prepareMix (newBlockSize, newSampleRate);
    // Comes last because building a convolver converts lengths with the new rate and block size.
    // No crossfade, as nothing is playing yet that needs one.
    rebuildDspChain (false);
}

bool QorIrChainBase::applyCut (int index, float value)
{
    // Compares stored positions, not raw values, so two values that normalise alike cause no
    // rebuild.
    const float before = getParamState (index);
    setParamState (index, normalise (getParamTable()[index], value));
    return getParamState (index) != before;
}

void QorIrChainBase::applyMix (int index, float value)
{
    const float n = normalise (getParamTable()[index], value);
    const float before = getParamState (index);
    setParamState (index, n);
    if (isPrepared())
    {
        if (before == 0.0f && n > 0.0f && wetResting.load() && rebuildsWetPathFresh())
        {
            // Set before the rebuild so the audio thread can watch the switch begin and end. Set
            // afterwards, a quick switch could pass unseen and the hold would last until its time
            // limit.
            freshWetPending.store (true);
            rebuildDspChain (true);
        }
        dryGain.setTarget (1.0f - n);   // taken over and ramped by the audio thread
        wetGain.setTarget (n);
    }
    else
    {
        dryGain.setCurrentAndTarget (1.0f - n);
        wetGain.setCurrentAndTarget (n);
    }
}

void QorIrChainBase::applyLevel (int index, float value)
{
    const float n = normalise (getParamTable()[index], value);
    // Position 0 gives -20 dB (gain 0.1), 0.5 gives 0 dB (gain 1) and 1 gives +20 dB (gain 10).
    // The gain, not the position, is what gets stored.
    const float gain = cmn::decibelsToGain (40.0f * n - 20.0f);
    setParamState (index, gain);
    if (isPrepared())
        getRamp (outputGainRamp).setTarget (gain);
    else
        getRamp (outputGainRamp).setCurrentAndTarget (gain);
}

QorEffectDspChain::DspList QorIrChainBase::makeCutFilters (float lowCut, float hiCut)
{
    DspList list;
    // The end positions mean off: low cut 0 would sit at 0 Hz and hi cut 1 at 20 kHz, so no filter
    // is made for them.
    if (lowCut > 0.0f)
        list.push_back (std::make_shared<Dsp_Low_Cut> (this, lowCut));
    if (hiCut < 1.0f)
        list.push_back (std::make_shared<Dsp_Hi_Cut> (this, hiCut));
    return list;
}

std::shared_ptr<QorEffectDspChain::DspConvolver> QorIrChainBase::makeBuiltInConvolver (int resourceId, float impulseGain)
{
    juce::MemoryBlock block;
    if (! cmn::loadResource (resourceId, block))
        return nullptr;
    const auto decoded = QorImpulseBlock::decode (block.getData(), block.getSize());
    if (! decoded.readable || decoded.samples.getNumSamples() == 0)
        return nullptr;

    auto convolver = std::make_shared<DspConvolver> (this);
    convolver->setImpulse (decoded.samples, 1, decoded.sampleRate);
    convolver->setImpulseGain (impulseGain);
    convolver->setOutputGain (decoded.head.gain);
    // Lengths are counted at the processing rate, rounded up so the flush is not short: 4410
    // samples recorded at 44.1 kHz become 4800 at 48 kHz.
    noteWetMemory ((int) std::ceil (decoded.samples.getNumSamples() * (double) sampleRate / decoded.sampleRate));

    const float* impulse = decoded.samples.getReadPointer (0);
    // The strict comparison keeps the earliest of equally large samples, and polarity does not
    // matter.
    int peak = 0;
    for (int i = 1; i < decoded.samples.getNumSamples(); ++i)
        if (std::abs (impulse[i]) > std::abs (impulse[peak]))
            peak = i;
    impulseDelay.store ((int) std::lround (peak * (double) sampleRate / decoded.sampleRate));
    return convolver;
}

int QorIrChainBase::roundSelector (float value) noexcept
{
    // Limiting first keeps the conversion to int in range; ties go to even, so 2.5 selects 2 and
    // 3.5 selects 4.
    return std::isfinite (value) ? cmn::roundHalfEvenToInt (juce::jlimit (-1.0e6f, 1.0e6f, value)) : 0;
}

bool QorIrChainBase::applyCabinetParameter (int index, float value, int numSelectors)
{
    if (index < 0 || index >= getParamCount())
        return false;
    // A value sent again keeps the wet path (and its convolver's memory): only a change rebuilds.
    if (index < numSelectors)
    {
        // Read before the store overwrites it. Moving from 2.2 to 2.4 still selects 2 and rebuilds
        // nothing; 2.4 to 2.6 does.
        const int before = roundSelector (getParamState (index));
        setParamState (index, value);
        return roundSelector (value) != before;
    }
    // With three selectors, rows 3 to 6 are low cut, hi cut, mix and level. The last two act
    // through ramps, hence false.
    switch (index - numSelectors)
    {
        case 0:
        case 1: return applyCut (index, value);
        case 2: applyMix (index, value); return false;
        case 3: applyLevel (index, value); return false;
        default: return false;
    }
}

void QorIrChainBase::submitWetPath (std::shared_ptr<DspConvolver> convolver, float lowCut, float hiCut, bool crossfade)
{
    DspList list;
    // Without a convolver the wet path is just the cuts, or an empty list when both are off.
    if (convolver != nullptr)
        list.push_back (std::move (convolver));
    for (auto& cut : makeCutFilters (lowCut, hiCut))
        list.push_back (std::move (cut));
    submitDspBank (list, crossfade);
}

void QorIrChainBase::noteWetMemory (int impulseSamples) noexcept
{
    const int partition = (int) cmn::nextPowerOfTwo ((std::uint32_t) juce::jmax (16, blockSize));
    // For a 4800-sample impulse, blocks of 480 and 48 kHz: 4800 + 2 × 512 + 4800 = 10624 samples.
    const int memory = impulseSamples + 2 * partition + (int) (sampleRate * filterSettleSeconds);
    int previous = wetMemory.load();
    // Raises the stored maximum without a lock; a failed exchange reloads previous, and the loop
    // ends once another thread's value is as large.
    while (memory > previous && ! wetMemory.compare_exchange_weak (previous, memory)) {}
}

void QorIrChainBase::runWet (void* context, const float* in, float* out, int numSamples) noexcept
{
    const float* ins[] { in, nullptr, nullptr };
    float* outs[] { out, nullptr };
    QorEffectDspChain::process (context, ins, outs, numSamples);
}

void QorIrChainBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    // Must precede mixInto, whose choice of course depends on the targets taken over here.
    dryGain.update();
    wetGain.update();
    const float* x = in[0];
    float* y = out[0];

    // A NaN or an infinity never reaches the convolution or the filters, whose memory would keep
    // it for good: that block is silent.
    if (! SampleGuard::allFinite (x, numSamples))
    {
        SampleGuard::silence (y, numSamples);
        return;
    }
    mixInto (context, x, y, numSamples);
    if (! SampleGuard::allFinite (y, numSamples))
        SampleGuard::silence (y, numSamples);
}

void QorIrChainBase::mixInto (void* context, const float* x, float* y, int numSamples) noexcept
{
    if (x == y && numSamples <= dryCopy.getNumSamples())
    {
        // In place: keep the dry input, which the wet path overwrites.
        std::copy (x, x + numSamples, dryCopy.getWritePointer (0));
        x = dryCopy.getReadPointer (0);
    }

    if (freshWetPending.load (std::memory_order_relaxed))
    {
        // Waiting for the fresh wet path: the input passes as at Mix 0 while the chain switches
        // (it is fed the present input, so the fresh path starts with what is playing now).
        const bool switching = isSwitching();
        if (freshPhase == 0 && switching)
            freshPhase = 1;
        // Installed means a switch was seen to start and has since ended; merely not switching
        // could also mean it has not begun.
        const bool installed = freshPhase == 1 && ! switching;
        // Half a second, 24000 samples at 48 kHz, bounds the hold in case no switch is ever seen.
        const bool givenUp = freshWaited > (int) (0.5 * (double) sampleRate);
        if (! installed && ! givenUp && numSamples <= scratch.getNumSamples())
        {
            freshWaited += numSamples;
            // The output is discarded, but running the chain lets its switch advance. The ramps
            // are not stepped during the hold, so Mix fades in from 0 afterwards.
            runWet (context, x, scratch.getWritePointer (0), numSamples);
            if (x != y)
                std::copy (x, x + numSamples, y);
            return;
        }
        freshWetPending.store (false, std::memory_order_relaxed);
        freshPhase = 0;
        freshWaited = 0;
    }

    if (dryGain.isRamping() || wetGain.isRamping())
    {
        // Leaving rest re-arms the flush, since the wet path hears input again.
        skipping = false;
        runWet (context, x, y, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float d = dryGain.getNext();
            const float w = wetGain.getNext();
            y[i] = d * x[i] + w * y[i];
        }
        // Silent from the moment the ramp down ends, even inside this block.
        wetResting.store (! wetGain.isRamping() && wetGain.getTarget() == 0.0f, std::memory_order_relaxed);
        return;
    }

    if (wetGain.getTarget() == 0.0f)
    {
        if (! skipping)
        {
            skipping = true;
            wetResting.store (true, std::memory_order_relaxed);
            // Loaded once on entering rest, then counted down: 10624 samples in blocks of 512 take
            // 21 blocks, after which only the copy remains.
            flushLeft = wetMemory.load();
        }
        // Empty the wet path's memory on silence before it rests, so a later Mix above 0 starts
        // from silence instead of replaying what it heard before.
        if (flushLeft > 0 && numSamples <= silence.getNumSamples())
        {
            runWet (context, silence.getReadPointer (0), scratch.getWritePointer (0), numSamples);
            flushLeft -= numSamples;
        }
        if (x != y)
            std::copy (x, x + numSamples, y);
        return;
    }

    skipping = false;
    wetResting.store (false, std::memory_order_relaxed);
    runWet (context, x, y, numSamples);
    // Both ramps have settled, so fixed gains serve the whole block.
    const float d = dryGain.getTarget(), w = wetGain.getTarget();
    for (int i = 0; i < numSamples; ++i)
        y[i] = d * x[i] + w * y[i];
}
} // namespace qor
