/*
 * Runs a mono signal through a replaceable list of sub-blocks and crossfades when the list
 * changes. Two banks hold an old and a new list each, and bankIndex names the one in use.
 * submitDspBank either installs a list directly or queues a job that fills the idle bank and
 * raises bankReady. process sees that flag, flips bankIndex and mixes both lists of the new bank
 * until the fade has run out. prepare stops the jobs before it touches this shared state.
 */
#include "effects/model/QorEffectDspChain.h"

#include "common/core/PoolThreads.h"
#include "effects/model/kit/ModelKit.h"

namespace qor
{
namespace
{
// Rounds down: 48000 Hz gives 2400 steps, and 22050 Hz gives 1102 from 1102.5.
int fadeSteps (double sampleRate) noexcept
{
    return static_cast<int> (std::floor (QorEffectDspChain::fadeSeconds * sampleRate));
}

using kit::copyIfDifferent;
} // namespace

/** Prepares a submitted list on the pool thread and publishes it into the bank that is not
    playing, once the audio thread has finished any earlier switch. */
class QorEffectDspChain::UpdateFilterChainJob final : public juce::ThreadPoolJob
{
public:
    UpdateFilterChainJob (QorEffectDspChain& owner, DspList newList)
        : juce::ThreadPoolJob ({}), chain (owner), list (std::move (newList))
    {
    }

    JobStatus runJob() override
    {
        if (shouldExit())
            return jobHasFinished;

        // Preparing comes before the waiting because it needs only the list this job owns. The
        // stop check after each sub-block lets a newer submission take over early.
        for (auto& dsp : list)
        {
            if (dsp != nullptr)
                dsp->prepare (chain.blockSize, static_cast<double> (chain.sampleRate));
            if (shouldExit())
                return jobHasFinished;
        }

        // Never write a bank while the audio thread may switch to it or fade through it.
        if (! waitWhileSet (chain.bankReady) || ! waitWhileSet (chain.crossfading))
            return jobHasFinished;

        const int current = chain.bankIndex.load();
        auto& other = chain.banks[(size_t) (current + 1 < 2 ? current + 1 : 0)];
        other.oldList = chain.banks[(size_t) current].newList;  // what plays now; the former old list dies here

        if (shouldExit())
            return jobHasFinished;

        // The flag goes up only after both lists are in place, since process reads them once it
        // sees bankReady. A job stopped at the last check leaves an unannounced bank, which the
        // next job overwrites.
        other.newList = std::move (list);
        if (! shouldExit())
            chain.bankReady.exchange (1);
        return jobHasFinished;
    }

private:
    bool waitWhileSet (const std::atomic<int>& flag)
    {
        // There is no time limit: while process is not being called the flag stays set, and the
        // job polls until it is cancelled.
        while (flag.load() != 0)
        {
            if (shouldExit())
                return false;
            juce::Thread::sleep (2);
        }
        return true;
    }

    QorEffectDspChain& chain;
    DspList list;
};

//==============================================================================
QorEffectDspChain::QorEffectDspChain (double rate)
    : QorEffectDsp (rate)
{
    initMemoryBlock (headerBytes, nullptr, 0);
}

QorEffectDspChain::~QorEffectDspChain()
{
    // Members are destroyed in reverse order, so the banks and flags would go before the pool. Its
    // jobs use both, so the pool has to end here.
    cmn::endPoolThreads (pool);
}

void QorEffectDspChain::cancelJobs (int timeoutMs)
{
    // A negative timeout waits until the running job has ended; a positive one may return while it
    // still runs.
    pool.removeAllJobs (true, timeoutMs);
}

void QorEffectDspChain::prepare (int newBlockSize, double newSampleRate)
{
    // A job still preparing or waiting would race with the lists touched below.
    cancelJobs (-1);

    QorEffectDsp::prepare (newBlockSize, newSampleRate);

    const int steps = fadeSteps (newSampleRate);
    for (auto& ramp : ramps)
        ramp.setRampLength (steps);

    // crossfade renders whole blocks into these, so process must not be given more than
    // newBlockSize samples.
    oldBuffer.setSize (2, newBlockSize);
    newBuffer.setSize (2, newBlockSize);
    oldBuffer.clear();
    newBuffer.clear();

    const int crossfadeSteps = fadeSteps (static_cast<double> (sampleRate));
    // The fades rest at their end values, which discards whatever was left of an interrupted
    // crossfade.
    fadeOut.setRampLength (crossfadeSteps);
    fadeOut.setCurrentAndTarget (0.0f);
    fadeIn.setRampLength (crossfadeSteps);
    fadeIn.setCurrentAndTarget (1.0f);

    const auto& bank = banks[(size_t) bankIndex.load()];
    for (const auto* list : { &bank.oldList, &bank.newList })
        for (auto& dsp : *list)
            if (dsp != nullptr)
                dsp->prepare (newBlockSize, newSampleRate);

    bankReady.exchange (0);
    crossfading.exchange (0);
    if (bankIndex.load() != 0)
    {
        // Bank 0 becomes current: it takes over what was playing.
        banks[0] = std::move (banks[1]);
        banks[1] = {};
        bankIndex.exchange (0);
    }
    prepared.exchange (1);
}

void QorEffectDspChain::submitDspBank (const DspList& list, bool async)
{
    if (prepared.load() != 0 && async)
    {
        // If the old job outlasts the 50 ms, the new one queues behind it on the single thread.
        // The true passed to addJob makes the pool delete the job.
        cancelJobs (50);
        pool.addJob (new UpdateFilterChainJob (*this, list), true);
        return;
    }

    // Before the first prepare nothing plays, so no job may be left to publish later.
    cancelJobs (-1);
    for (auto& dsp : list)
        if (dsp != nullptr)
            dsp->prepare (blockSize, static_cast<double> (sampleRate));

    auto& current = banks[(size_t) bankIndex.load()].newList;
    if (&list != &current)
        current = list;
}

void QorEffectDspChain::updateRamps() noexcept
{
    for (auto& ramp : ramps)
        ramp.update();
}

void QorEffectDspChain::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    updateRamps();
    const float* src = in[0];
    float* dst = out[0];

    if (crossfading.load() == 0)
    {
        if (bankReady.load() == 0)
        {
            play (context, src, dst, numSamples);
            return;
        }

        // Switch to the published bank and fade from what played to the new list.
        bankReady.exchange (0);
        crossfading.exchange (1);
        bankIndex.store (bankIndex.load() + 1 < 2 ? bankIndex.load() + 1 : 0);
        // Jumping to the start value before setting the target makes the ramps run from 1 to 0 and
        // from 0 to 1 over their full length.
        fadeOut.setCurrentAndTarget (1.0f);
        fadeOut.setTarget (0.0f);
        fadeIn.setCurrentAndTarget (0.0f);
        fadeIn.setTarget (1.0f);
        crossfade (context, src, dst, numSamples);
        return;
    }

    // With 2400 steps and blocks of 512, the fifth block starts with 352 steps left and is still
    // mixed; the sixth finds none and plays the new list alone.
    if (fadeOut.getStepsLeft() >= 1)
    {
        crossfade (context, src, dst, numSamples);
        return;
    }

    crossfading.exchange (0);
    play (context, src, dst, numSamples);
}

void QorEffectDspChain::runList (const DspList& list, void* context, const float* src, float* dst, int numSamples) noexcept
{
    // The first non-null sub-block reads src and the rest work in place on dst. A list of null
    // entries leaves this true, so the input is copied through.
    bool first = true;
    for (auto& dsp : list)
    {
        if (dsp == nullptr)
            continue;
        dsp->process (context, first ? src : dst, dst, numSamples);
        first = false;
    }
    if (first)
        copyIfDifferent (src, dst, numSamples);
}

void QorEffectDspChain::play (void* context, const float* src, float* dst, int numSamples) noexcept
{
    const auto& list = banks[(size_t) bankIndex.load()].newList;
    if (list.empty())
        copyIfDifferent (src, dst, numSamples);
    else
        runList (list, context, src, dst, numSamples);

    ramps[outputGainRamp].applyGain (dst, numSamples);
}

void QorEffectDspChain::crossfade (void* context, const float* src, float* dst, int numSamples) noexcept
{
    const auto& bank = banks[(size_t) bankIndex.load()];
    const auto& before = bank.oldList;
    const auto& after = bank.newList;
    auto& gain = ramps[outputGainRamp];

    if (before.empty() && after.empty())
    {
        copyIfDifferent (src, dst, numSamples);
        // Nothing needs blending, so the ramps jump to their ends and the next block leaves the
        // crossfade.
        fadeOut.setCurrentAndTarget (fadeOut.getTarget());
        fadeIn.setCurrentAndTarget (fadeIn.getTarget());
        return;
    }

    // Scratch is needed because dst may be the same memory as src, which the second list and the
    // mix still read. A sub-block present in both lists would run twice per block and advance its
    // state twice.
    float* oldData = oldBuffer.getWritePointer (0);
    float* newData = newBuffer.getWritePointer (0);
    if (! before.empty())
        runList (before, context, src, oldData, numSamples);
    if (! after.empty())
        runList (after, context, src, newData, numSamples);

    // Values are taken per sample in the order fade-out, fade-in, output gain.
    for (int i = 0; i < numSamples; ++i)
    {
        const float out = fadeOut.getNext();
        const float inGain = fadeIn.getNext();
        const float g = gain.getNext();
        // An empty list stands for the dry input. With fades at 0.75 and 0.25, an input of 0.4 and
        // a new sample of 0.8 give (0.3 + 0.2) * g.
        if (before.empty())
            dst[i] = (out * src[i] + inGain * newData[i]) * g;
        else if (after.empty())
            dst[i] = (inGain * src[i] + out * oldData[i]) * g;
        else
            dst[i] = (out * oldData[i] + inGain * newData[i]) * g;
    }
}
} // namespace qor
