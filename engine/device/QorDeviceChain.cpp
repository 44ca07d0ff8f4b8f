#include "common/dsp/FlushToZero.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include <thread>

namespace qor
{
/** One chain update: made on the scheduling thread from the device's state, run on the pool. */
class QorDevice::UpdateFilterChainJob : public juce::ThreadPoolJob
{
public:
    UpdateFilterChainJob (QorDevice& d, bool isForced)
        : juce::ThreadPoolJob ({}), device (d), forced (isForced)
    {
        {
            const juce::ScopedLock sl (device.deviceLock);
            if (device.editedPreset != nullptr)
                preset = device.editedPreset->clone();
        }
        {
            const std::lock_guard<std::mutex> sl (device.ringLock);
            generation = device.generation;
            blockSize = device.blockSize;
            sampleRate = device.sampleRate;
        }
        bpm = device.getEffectiveBpm();
    }

    JobStatus runJob() override
    {
        // The pool's one thread builds and prepares models; it keeps the mode from its first job on.
        cmn::FlushToZero::enableForCurrentThread();
        device.runUpdate (*this);
        return jobHasFinished;
    }

    QorDevice& device;
    std::shared_ptr<QorPresetData> preset;
    // The chain the update is decided against: the newest one handed over (see runUpdate).
    std::shared_ptr<QorFilterChain> currentChain;
    int bpm = QorPresetData::defaultBpm;
    bool forced;
    // The size and rate in force when the job was made; its chain is prepared for them and is
    // only handed over while they still hold.
    std::uint64_t generation = 0;
    int blockSize = 512;
    double sampleRate = 44100.0;
};

namespace
{
// The step a parameter should have in its model at a tempo.
int wantedStep (const QorParamInfo& p, int bpm)
{
    return p.tempoCount >= 1 ? p.getTempoSyncedValue (bpm) : p.getRoundedValue();
}

bool structureMatches (const QorPresetData& preset, const QorFilterChain& chain)
{
    if (chain.filters.size() != preset.chain.items.size())
        return false;
    for (int i = 0; i < chain.filters.size(); ++i)
    {
        const auto& effect = preset.chain.items[i];
        const auto& node = chain.filters[i];
        if (effect == nullptr || node == nullptr || QorFilter::needsRebuild (*effect, *node))
            return false;
    }
    return true;
}
} // namespace

std::shared_ptr<QorFilterChain> QorDevice::getRunningChain() const
{
    const std::lock_guard<std::mutex> sl (ringLock);
    return chainRing[(size_t) ringIndex.load()].toChain;
}

std::shared_ptr<QorFilterChain> QorDevice::getNewestChain() const
{
    const std::lock_guard<std::mutex> sl (ringLock);
    int slot = ringIndex.load();
    // A pending chain is what the audio thread plays next: edits must reach it, not the one it leaves.
    if (handOver.load() == pending)
        slot = (slot + 1) % ringSize;
    return chainRing[(size_t) slot].toChain;
}

bool QorDevice::runningChainHasFilters() const noexcept
{
    const auto& chain = chainRing[(size_t) ringIndex.load (std::memory_order_relaxed)].toChain;
    return chain != nullptr && ! chain->filters.isEmpty();
}

void QorDevice::scheduleChainUpdate (bool forced)
{
    // A forced rebuild (new rate or block size, a selected cell) must not be lost to a later,
    // lighter request that cancels it.
    if (forced)
        forcePending.store (true);
    handOverWake.signal(); // a job asleep waiting for the audio thread notices that it must stop
    pool.removeAllJobs (true, 50);
    pool.addJob (new UpdateFilterChainJob (*this, forced || forcePending.load()), true);
}

void QorDevice::updateTempoSyncedParams()
{
    scheduleChainUpdate (false);
}

bool QorDevice::waitForJobs (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (pool.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

bool QorDevice::isChainSettled() const noexcept
{
    return pool.getNumJobs() == 0 && handOver.load() == idle;
}

void QorDevice::setChainsTaken (bool taken)
{
    chainsTaken.store (taken);
    handOverWake.signal();
}

void QorDevice::runUpdate (UpdateFilterChainJob& job)
{
    if (job.shouldExit())
        return;

    // Decided here, not when the job was made: only one job runs at a time, so every earlier
    // hand-over has been published by now, and a chain still pending is the one to update.
    job.currentChain = getNewestChain();

    const auto& preset = job.preset;
    if (preset == nullptr || preset->chain.items.isEmpty())
    {
        installChain (job, nullptr);
        return;
    }

    if (job.currentChain != nullptr && ! job.forced)
    {
        const bool same = structureMatches (*preset, *job.currentChain);
        if (job.shouldExit())
            return;
        if (same)
        {
            updateInPlace (job, *preset, *job.currentChain);
            return;
        }
    }

    auto chain = std::make_shared<QorFilterChain>();
    for (const auto& effect : preset->chain.items)
    {
        if (effect != nullptr)
            chain->filters.add (QorFilter::buildFilterNode (effectFactory.get(), effect, job.bpm,
                                                             manager != nullptr ? manager->getMidiCtrlManager() : nullptr));
        if (job.shouldExit())
            return; // the half-built chain is simply released
    }
    installChain (job, std::move (chain));
}

bool QorDevice::updateInPlace (UpdateFilterChainJob& job, const QorPresetData& preset, const QorFilterChain& chain)
{
    const auto effects = QorEffectInfoSet::collectEffects (preset.chain, true);
    const auto nodes = chain.getAllFilters();
    for (int i = 0; i < juce::jmin (effects.size(), nodes.size()); ++i)
    {
        const auto& effect = effects[i];
        auto* node = nodes[i];
        if (effect == nullptr || node == nullptr)
            continue;
        node->setOn (effect->isOn());
        if (job.shouldExit())
            return false;

        auto* dsp = node->getModel().get();
        if (dsp == nullptr)
            continue;
        for (const auto& param : effect->parameters)
        {
            const auto* p = param.get();
            if (p == nullptr || p->type == QorParamInfo::typeMemoryBlock)
                continue; // a different block needs a rebuild; the same one needs nothing
            const int wanted = wantedStep (*p, job.bpm);
            if (dsp->getParameterSteps (p->number) != wanted)
                dsp->setParameterSteps (p->number, wanted);
            if (job.shouldExit())
                return false;
        }
    }
    return true;
}

void QorDevice::installChain (UpdateFilterChainJob& job, std::shared_ptr<QorFilterChain> chain)
{
    if (job.shouldExit())
        return;
    if (chain != nullptr)
        chain->prepare (job.blockSize, job.sampleRate);
    if (job.shouldExit())
        return;

    // Only the audio thread leaves the pending and crossfading states, so once idle is seen the
    // slot after the running one is ours until we raise pending. While the audio thread runs no
    // chain nothing would move the state, so the job sleeps until that changes (or it is told
    // to stop) rather than polling.
    while (handOver.load() != idle)
    {
        if (job.shouldExit())
            return;
        if (chainsTaken.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        else
        {
            jobWaitingForAudio.store (true);
            handOverWake.wait (1000);
            jobWaitingForAudio.store (false);
        }
    }

    {
        const std::lock_guard<std::mutex> sl (ringLock);
        if (job.generation != generation)
            return; // prepared for a size or rate no longer in force: released on this thread
        const int a = ringIndex.load();
        const int b = (a + 1) % ringSize;
        chainRing[(size_t) b].fromChain = chainRing[(size_t) a].toChain;
        chainRing[(size_t) b].toChain = std::move (chain);

        int expected = idle;
        handOver.compare_exchange_strong (expected, pending);
        forcePending.store (false);
        chainsBuilt.fetch_add (1);

        for (int s = 0; s < ringSize; ++s)
            if (s != a && s != b)
                chainRing[(size_t) s] = {};
    }
}

void QorDevice::prepare (int newBlockSize, double newSampleRate)
{
    newBlockSize = juce::jmax (1, newBlockSize);
    // Every chain in the ring, the pending one included, was prepared for the old size and rate:
    // none of them may reach the audio thread at the new ones.
    if (pool.getNumJobs() > 0 || newBlockSize != blockSize || newSampleRate != sampleRate)
        release();

    {
        const std::lock_guard<std::mutex> sl (ringLock);
        blockSize = newBlockSize;
        sampleRate = newSampleRate;
        ++generation;
    }
    outgoingBuffer.setSize (2, blockSize);
    incomingBuffer.setSize (2, blockSize);
    outgoingBuffer.clear();
    incomingBuffer.clear();
    fadeOutLength = (int) std::floor (sampleRate / 120.0);
    fadeInLength = (int) std::floor (sampleRate / 60.0);
    fadeOut = { 0.0f, 0.0f, 0, 0.0f };
    fadeIn = { 1.0f, 1.0f, 0, 0.0f };

    const juce::ScopedLock sl (deviceLock);
    if (editedPreset != nullptr)
        scheduleChainUpdate (true);
}

void QorDevice::release()
{
    handOver.store (idle);
    handOverWake.signal();
    if (pool.getNumJobs() > 0)
    {
        pool.removeAllJobs (true, 100);
        if (pool.getNumJobs() > 0)
            pool.removeAllJobs (true, 5000);
    }
    const std::lock_guard<std::mutex> sl (ringLock);
    ++generation; // a job that outlived the waits above publishes nothing
    for (auto& slot : chainRing)
        slot = {};
    ringIndex.store (0);
}

void QorDevice::processChain (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight,
                              const float* mono, float* outLeft, float* outRight, int numSamples,
                              bool takePending) noexcept
{
    // A converter may deliver a little more than the prepared size: run such blocks in pieces.
    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (blockSize, numSamples - done);
        processPiece (midi, inLeft + done, inRight + done, mono != nullptr ? mono + done : nullptr, outLeft + done,
                      outRight + done, n, takePending);
        done += n;
    }
}

void QorDevice::startHandOver() noexcept
{
    ringIndex.store ((ringIndex.load (std::memory_order_relaxed) + 1) % ringSize, std::memory_order_release);
    fadeOut.start (1.0f, 0.0f, fadeOutLength);
    fadeIn.start (0.0f, 1.0f, fadeInLength);
    handOver.store (crossfading, std::memory_order_release);
}

int QorDevice::takeHandOver() noexcept
{
    if (handOver.load (std::memory_order_acquire) == pending)
        startHandOver();
    const auto& chain = chainRing[(size_t) ringIndex.load (std::memory_order_relaxed)].toChain;
    return chain != nullptr ? chain->getLatencySamples() : 0;
}

void QorDevice::processPiece (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight,
                              const float* mono, float* outLeft, float* outRight, int numSamples,
                              bool takePending) noexcept
{
    auto* context = const_cast<juce::MidiBuffer*> (&midi);
    int state = handOver.load (std::memory_order_acquire);

    if (state == crossfading && fadeIn.remaining <= 0)
    {
        handOver.store (idle, std::memory_order_release);
        state = idle;
    }

    if (state == pending && takePending)
    {
        startHandOver();
        state = crossfading;
    }

    if (state == crossfading)
    {
        processCrossfade (midi, inLeft, inRight, mono, outLeft, outRight, numSamples);
        // Done within this block: a waiting job may publish the next chain right away.
        if (fadeOut.remaining <= 0 && fadeIn.remaining <= 0)
            handOver.store (idle, std::memory_order_release);
        return;
    }

    const auto& chain = chainRing[(size_t) ringIndex.load (std::memory_order_relaxed)].toChain;
    if (chain != nullptr)
    {
        chain->process (context, inLeft, inRight, mono, outLeft, outRight, numSamples);
        return;
    }
    if (outLeft != inLeft)
        std::copy (inLeft, inLeft + numSamples, outLeft);
    if (outRight != inRight)
        std::copy (inRight, inRight + numSamples, outRight);
}

void QorDevice::processCrossfade (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight,
                                  const float* mono, float* outLeft, float* outRight, int numSamples) noexcept
{
    auto* context = const_cast<juce::MidiBuffer*> (&midi);
    const auto& slot = chainRing[(size_t) ringIndex.load (std::memory_order_relaxed)];
    auto* from = slot.fromChain.get();
    auto* to = slot.toChain.get();

    auto* oL = outgoingBuffer.getWritePointer (0);
    auto* oR = outgoingBuffer.getWritePointer (1);
    auto* iL = incomingBuffer.getWritePointer (0);
    auto* iR = incomingBuffer.getWritePointer (1);

    if (from != nullptr && to != nullptr)
    {
        if (fadeOut.remaining > 0)
        {
            from->process (context, inLeft, inRight, mono, oL, oR, numSamples);
            for (int i = 0; i < numSamples; ++i)
            {
                const float g = fadeOut.next();
                outLeft[i] = oL[i] * g;
                outRight[i] = oR[i] * g;
            }
        }
        else
        {
            to->process (context, inLeft, inRight, mono, iL, iR, numSamples);
            for (int i = 0; i < numSamples; ++i)
            {
                const float g = fadeIn.next();
                outLeft[i] = iL[i] * g;
                outRight[i] = iR[i] * g;
            }
        }
    }
    else if (from != nullptr || to != nullptr)
    {
        // One side is the dry input: it fades in against an old chain, out against a new one.
        auto* wet = from != nullptr ? from : to;
        auto* wL = from != nullptr ? oL : iL;
        auto* wR = from != nullptr ? oR : iR;
        auto& dryFade = from != nullptr ? fadeIn : fadeOut;
        auto& wetFade = from != nullptr ? fadeOut : fadeIn;
        wet->process (context, inLeft, inRight, mono, wL, wR, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            const float gDry = dryFade.next();
            const float gWet = wetFade.next();
            outLeft[i] = inLeft[i] * gDry + wL[i] * gWet;
            outRight[i] = inRight[i] * gDry + wR[i] * gWet;
        }
    }
    else
    {
        if (outLeft != inLeft)
            std::copy (inLeft, inLeft + numSamples, outLeft);
        if (outRight != inRight)
            std::copy (inRight, inRight + numSamples, outRight);
        fadeOut.finish();
        fadeIn.finish();
    }
}
} // namespace qor
