#include "engine/device/QorDeviceManager.h"

#include <cmath>
#include <mutex>
#include <thread>

namespace qor
{
namespace
{
// Applies a ramp to every channel, one ramp step per sample; a ramp at rest multiplies by its
// target unless that is 1.
void applyRamp (cmn::AtomicTargetRamp& ramp, float* const* channels, int numChannels, int n) noexcept
{
    if (ramp.isRamping())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = ramp.getNext();
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= g;
        }
    }
    else if (ramp.getTarget() != 1.0f)
    {
        const float g = ramp.getTarget();
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], g, n);
    }
}

// Replaces every sample that is not a finite number with silence. One NaN or infinity that
// reached the chain would stay in every recursive state it passed through (filters, delay
// lines, reverbs) and silence them for good.
void replaceNonFinite (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

// Restarts a ramp from silence towards target (a fade-in of one ramp length).
void fadeInFromSilence (cmn::AtomicTargetRamp& ramp, float target) noexcept
{
    ramp.setCurrentAndTarget (0.0f);
    ramp.setTarget (target);
    ramp.update();
}
} // namespace

int QorDeviceManager::computeCpuLoad (double elapsedMs, double durationMs, bool chainHasFilters) noexcept
{
    if (! chainHasFilters || durationMs <= 0.0)
        return 0;
    const double c = juce::jlimit (0.0, 100.0, elapsedMs * 100.0 / durationMs - 0.8);
    const double d = c < 20.0 ? 28.0 : c < 30.0 ? 38.0 : c < 50.0 ? 58.0 : c < 60.0 ? 68.0 : 80.0;
    return (int) std::nearbyint (c * 100.0 / d); // ties to even in the default rounding mode
}

void QorDeviceManager::prepareToPlay (double sampleRate, int maximumBlock)
{
    const juce::ScopedLock setup (deviceSetupLock);
    if (prepared.load() != 0)
    {
        if (maximumBlock == maxBlockSize && sampleRate == hostSampleRate)
            return;
        releaseResources();
    }

    maxBlockSize = juce::jmax (1, maximumBlock);
    hostSampleRate = sampleRate;
    chunkBuffer.setSize (2, maxBlockSize);
    monoScratchBuffer.setSize (2, maxBlockSize);

    const bool leftOk = leftResampler.prepare (maxBlockSize, sampleRate);
    const bool rightOk = rightResampler.prepare (maxBlockSize, sampleRate);
    rateSupported = leftOk && rightOk;
    rateProblem = rateSupported ? juce::String()
                                : "The audio interface's sample rate of " + juce::String (sampleRate, 0)
                                      + " Hz cannot be converted to " + juce::String (internalRate, 0)
                                      + " Hz; the effects are bypassed.";

    // The tuner works on the interface's own rate, before any conversion.
    tunerFilter.setDeviceFormat (sampleRate, maxBlockSize);
    if (tunerFilter.getTunerInterface() != nullptr)
        tunerFilter.prepare();

    internalSampleRate = leftResampler.getInternalRate();
    internalBlockSize = leftResampler.getInternalBlockSize();
    for (auto* watcher : { inputLevelWatcher.get(), outputLevelWatcher.get() })
    {
        watcher->setSampleRate (internalSampleRate);
        watcher->setBlockSize (internalBlockSize);
    }
    // Room for the largest block the converter can hand over, not just the nominal one.
    internalCapacity = leftResampler.isActive()
                           ? juce::jmax (internalBlockSize, leftResampler.getInternalBufferSize(),
                                         rightResampler.getInternalBufferSize())
                           : maxBlockSize;

    const int rampLength = (int) std::floor (0.05 * internalSampleRate);
    inputGainRamp.setRampLength (rampLength);
    fadeInFromSilence (inputGainRamp, inputGain.load());
    for (auto* r : { &outputGainRampLeft, &outputGainRampRight })
    {
        r->setRampLength (rampLength);
        r->setCurrentAndTarget (outputGain.load());
    }

    // The audio thread does not run the device until prepared is set again.
    if (auto* d = audioDevice.load())
        d->prepare (internalCapacity, internalSampleRate);

    tunerMuteRamp.setRampLength (rampLength);
    wetRamp.setRampLength (rampLength);
    wetRamp.setCurrentAndTarget (effectsEnabled.load() ? 1.0f : 0.0f);
    dryBuffer.setSize (2, internalCapacity);
    analysisBuffer.setSize (1, internalCapacity);
    routeBuffer.setSize (2, internalCapacity);
    dryBuffer.clear();
    dryRing.setSize (2, maxDryDelay + 1);
    dryRing.clear();
    dryRingWrite = 0;
    dryDelay = 0; // the device's ring was emptied: no chain runs yet
    chainLatency.store (0);
    analysisBuffer.clear();
    routeBuffer.clear();
    preparedInputMode = inputMode.load();

    audition->prepareToPlay (sampleRate, maxBlockSize);

    cpuLoad.store (0);
    prepared.store (1);
    updateChainsTaken();
    postRateProblem (rateProblem);
}

void QorDeviceManager::releaseResources()
{
    const juce::ScopedLock setup (deviceSetupLock);
    cpuLoad.store (0);
    // Clearing prepared first means a block that starts from now on returns at once; then wait
    // for the one that may still run.
    prepared.store (0);
    while (processing.load() != 0)
        std::this_thread::yield();
    updateChainsTaken();

    if (auto* d = audioDevice.load())
        d->release();

    tunerFilter.release(); // flags cleared, thread stopped; the display stays attached
    // The audition stops with the audio: a recording becomes the loop.
    audition->releaseResources();
    maxBlockSize = 0;
    hostSampleRate = 0.0;
}

void QorDeviceManager::setRecorder (QorRecorderFeed* r, QorLooperFeed* l) noexcept
{
    recorder.store (r);
    looper.store (l);
    // A block takes the pointers only after its epoch turned odd: once the epoch seen here has
    // moved on (or was even), no block can hold the previous ones.
    const auto epoch = blockEpoch.load();
    if ((epoch & 1) != 0)
        while (blockEpoch.load() == epoch)
            std::this_thread::yield();
}

void QorDeviceManager::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processing.store (1);
    if (prepared.load() == 0)
    {
        processing.store (0);
        return;
    }
    blockEpoch.fetch_add (1); // odd: inside a block

    const int n = buffer.getNumSamples();
    if (n > 0)
    {
        const double durationMs = hostSampleRate > 0.0 ? n * 1000.0 / hostSampleRate : 0.0;
        const double t0 = durationMs > 0.0 ? juce::Time::getMillisecondCounterHiRes() : 0.0;

        for (int offset = 0; offset < n; offset += maxBlockSize)
        {
            const int len = juce::jmin (maxBlockSize, n - offset);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, len);
            if (buffer.getNumChannels() >= 2)
                processStereo (piece, midi);
            else
                processMono (piece, midi);
        }

        if (durationMs > 0.0)
        {
            const double elapsed = juce::Time::getMillisecondCounterHiRes() - t0;
            auto* d = audioDevice.load();
            cpuLoad.store (d == nullptr ? 0 : computeCpuLoad (elapsed, durationMs, d->runningChainHasFilters()));
        }
    }

    blockEpoch.fetch_add (1);
    processing.store (0);
}

void QorDeviceManager::processMono (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const int n = buffer.getNumSamples();
    if (n < 1)
        return;
    monoScratchBuffer.setSize (2, n, false, false, true); // sized in prepareToPlay: no allocation
    monoScratchBuffer.copyFrom (0, 0, buffer, 0, 0, n);
    monoScratchBuffer.copyFrom (1, 0, buffer, 0, 0, n);
    processStereo (monoScratchBuffer, midi, false);
    auto* out = buffer.getWritePointer (0);
    const auto* l = monoScratchBuffer.getReadPointer (0);
    const auto* r = monoScratchBuffer.getReadPointer (1);
    for (int i = 0; i < n; ++i)
        out[i] = (l[i] + r[i]) * 0.5f;
}

void QorDeviceManager::processStereo (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool servesAudition) noexcept
{
    const int n = buffer.getNumSamples();
    const int mode = inputMode.load();
    if (mode != preparedInputMode)
    {
        // The converters still hold samples of the old routing: start them from silence.
        preparedInputMode = mode;
        leftResampler.reset();
        rightResampler.reset();
        for (auto* r : { &outputGainRampLeft, &outputGainRampRight })
            fadeInFromSilence (*r, outputGain.load());
    }

    const juce::ScopedNoDenormals noDenormals;

    const int inCh = juce::jmin (getMainBusNumInputChannels(), buffer.getNumChannels());
    const int outCh = juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels());
    for (int c = inCh; c < outCh; ++c)
        buffer.clear (c, 0, n);
    for (int c = 0; c < inCh; ++c)
        replaceNonFinite (buffer.getWritePointer (c), n);

    auto* recorderFeed = recorder.load();
    if (inCh > 0 && outCh > 0)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        const int numChannels = buffer.getNumChannels();
        const auto* ch0 = channels[0];
        const auto* ch1 = numChannels > 1 ? channels[1] : channels[0];

        // Tuner feed, before the mute.
        if (tunerFilter.isRunning())
        {
            if (mode == 0)
            {
                auto& monoBuffer = tunerFilter.getMonoBuffer();
                auto* mono = monoBuffer.getWritePointer (0);
                const int count = juce::jmin (n, monoBuffer.getNumSamples());
                for (int i = 0; i < count; ++i)
                    mono[i] = ch0[i] + ch1[i];
                tunerFilter.pushSamples (mono, count);
            }
            else
            {
                tunerFilter.pushSamples (mode == 2 ? ch1 : ch0, n);
            }
        }

        // Tuner mute.
        tunerMuteRamp.setTarget (tunerFilter.isOutputMuted() ? 0.0f : 1.0f);
        tunerMuteRamp.update();
        if (! tunerMuteRamp.isRamping() && tunerMuteRamp.getTarget() == 0.0f)
            buffer.clear();
        else if (tunerMuteRamp.isRamping())
            applyRamp (tunerMuteRamp, channels, numChannels, n);

        if (servesAudition)
            audition->processBlock (buffer, mode);

        inputGainRamp.update();
        applyRamp (inputGainRamp, channels, numChannels, n);

        if (recorderFeed != nullptr && recorderFeed->isRecording())
            recorderFeed->addSourceData (buffer, QorRecorderFeed::dryInputSource);

        if (auto* dev = audioDevice.load(); dev != nullptr && rateSupported)
            processInternal (*dev, buffer, midi, n, mode);
    }

    if (recorderFeed != nullptr && recorderFeed->isRecording())
        recorderFeed->addSourceData (buffer, QorRecorderFeed::processedOutputSource);

    feedLooper (buffer, n);
}

void QorDeviceManager::feedLooper (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    auto* lp = looper.load();
    if (lp == nullptr || buffer.getNumChannels() < 1 || n < 1)
        return;
    // The processed stereo block, which the looper may scale in place.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), juce::jmin (2, buffer.getNumChannels()), n);
    lp->addRecordInput (block);
}

void QorDeviceManager::delayDry (const float* left, const float* right, int n) noexcept
{
    // Writes each sample before reading the one dryDelay behind it: the ring holds one sample
    // more than the longest delay.
    const int size = dryRing.getNumSamples();
    const float* in[2] = { left, right };
    int pos = dryRingWrite;
    for (int c = 0; c < 2; ++c)
    {
        auto* ring = dryRing.getWritePointer (c);
        auto* out = dryBuffer.getWritePointer (c);
        pos = dryRingWrite;
        for (int i = 0; i < n; ++i)
        {
            ring[pos] = in[c][i];
            const int read = pos >= dryDelay ? pos - dryDelay : pos - dryDelay + size;
            out[i] = ring[read];
            if (++pos == size)
                pos = 0;
        }
    }
    dryRingWrite = pos;
}

void QorDeviceManager::processInternal (QorDevice& dev, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                        int n, int mode) noexcept
{
    // Tempo from the host, while the device follows it.
    if (dev.getTempoMode() == 0)
    {
        int bpm = QorPresetData::defaultBpm;
        if (auto* head = playHead.load())
            if (const auto position = head->getPosition())
                if (const auto hostBpm = position->getBpm())
                {
                    bpm = (int) std::nearbyint (*hostBpm);
                    if (bpm <= 0)
                        bpm = QorPresetData::defaultBpm;
                }
        dev.setBpmValueFromHost (bpm);
    }

    // Routing and conversion to the internal rate.
    auto* hostL = buffer.getWritePointer (0);
    auto* hostR = buffer.getWritePointer (1);
    const bool converting = leftResampler.isActive();
    float* left = hostL;
    float* right = hostR;
    int m = n;
    if (converting)
    {
        left = leftResampler.getInternalBlock();
        right = rightResampler.getInternalBlock();
        if (mode == 0)
            m = juce::jmin (leftResampler.processToInternal (hostL, n), rightResampler.processToInternal (hostR, n));
        else if (mode == 1)
            m = leftResampler.processToInternal (hostL, n);
        else
            m = rightResampler.processToInternal (hostR, n);
    }
    if (mode == 1)
        std::copy (left, left + m, right);
    else if (mode == 2)
        std::copy (right, right + m, left);

    // Mono mix for the models and the meters.
    auto* mono = analysisBuffer.getWritePointer (0);
    m = juce::jmin (m, analysisBuffer.getNumSamples());
    if (mode == 0)
        for (int i = 0; i < m; ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
    else
        std::copy (mode == 1 ? left : right, (mode == 1 ? left : right) + m, mono);

    if (mode != 2)
        inputLevelWatcher->pushChannelSamples (left, m, 0);
    else
        inputLevelWatcher->clearChannel (0);
    if (mode != 1)
        inputLevelWatcher->pushChannelSamples (right, m, 1);
    else
        inputLevelWatcher->clearChannel (1);
    audition->getLevelWatcher()->pushChannelSamples (mono, m, 0);

    // The chain under the wet/dry ramp. The dry path runs through a delay as long as the chain's
    // latency, so the ramp mixes aligned signals and the output keeps one latency with the
    // effects on or off. A pending chain is taken over only while the ramp rests, so the delay
    // never changes under an audible dry path; the device's own chain-to-chain hand-over fades
    // out before it fades in, so two chains of different latency never sound together.
    wetRamp.update();
    const bool ramping = wetRamp.isRamping();
    const bool runChain = ramping || wetRamp.getTarget() >= 1.0f;
    if (runChain && ! ramping)
    {
        dryDelay = juce::jlimit (0, maxDryDelay, dev.takeHandOver());
        chainLatency.store (dryDelay);
    }
    delayDry (left, right, m);
    const auto* dryL = dryBuffer.getReadPointer (0);
    const auto* dryR = dryBuffer.getReadPointer (1);
    if (ramping)
    {
        dev.processChain (midi, left, right, mono, left, right, m, false);
        for (int i = 0; i < m; ++i)
        {
            const float g = wetRamp.getNext();
            left[i] = g * left[i] + (1.0f - g) * dryL[i];
            right[i] = g * right[i] + (1.0f - g) * dryR[i];
        }
    }
    else if (runChain)
    {
        dev.processChain (midi, left, right, mono, left, right, m, false);
    }
    else
    {
        std::copy (dryL, dryL + m, left);
        std::copy (dryR, dryR + m, right);
    }

    // Output gain and meter.
    outputGainRampLeft.update();
    outputGainRampRight.update();
    applyRamp (outputGainRampLeft, &left, 1, m);
    applyRamp (outputGainRampRight, &right, 1, m);
    outputLevelWatcher->pushChannelSamples (left, m, 0);
    outputLevelWatcher->pushChannelSamples (right, m, 1);

    if (converting)
    {
        leftResampler.processToDevice (hostL, n, m);
        rightResampler.processToDevice (hostR, n, m);
    }
}
} // namespace qor
