/*
 * Plays one effect's model on a stereo block and blends between it and the latency-matched dry
 * input when the effect is switched. The requested state, isOn, is set from outside, while isOff
 * holds the state being played; process compares the two after a steady block and starts a
 * crossfade when they differ. A running dryLeft ramp is what marks a crossfade in progress.
 * prepare must run before process, since it sizes the buffers, the ramps and the dry delay.
 */
#include "effects/model/QorFilter.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/kit/ModelKit.h"

#include <cmath>

namespace qor
{
using kit::copyIfDifferent;

QorFilter::QorFilter (std::int32_t type, double rate, int size)
    : typeId (type), sampleRate (rate), blockSize (size)
{
}

QorFilter::~QorFilter()
{
    model.reset();  // the model goes first, then the buffers
}

std::shared_ptr<QorEffectDsp> QorFilter::createEffectDsp (std::int32_t id) const
{
    return QorEffectDspRegistry::create (id, sampleRate);
}

// Both states agree afterwards, so the check at the end of process finds no difference and starts
// no fade.
void QorFilter::setInitialState (bool shouldBeOn) noexcept
{
    isOn.store (shouldBeOn, std::memory_order_relaxed);
    isOff = ! shouldBeOn;
}

void QorFilter::prepare (int newBlockSize, double newSampleRate)
{
    blockSize = newBlockSize;
    sampleRate = newSampleRate;
    dryBlock.setSize (2, newBlockSize, false, true, false);

    // At 44100 Hz this gives 2205 steps; the four ramps share the length so that the dry and wet
    // gains stay complementary.
    const auto steps = static_cast<int> (std::floor (newSampleRate * fadeSeconds));
    for (auto* ramp : { &dryLeft, &dryRight, &wetLeft, &wetRight })
        ramp->setRampLength (steps);

    if (monoBuffer.getNumChannels() != 1 || monoBuffer.getNumSamples() != newBlockSize)
        monoBuffer.setSize (1, newBlockSize);

    if (model != nullptr)
        model->prepare (newBlockSize, newSampleRate);
    // Read only after the model has been prepared for the new rate and block size, because the dry
    // delay is sized from it.
    latency = model != nullptr ? juce::jmax (0, model->getLatencySamples()) : 0;
    dryDelay.prepare (2, latency);
}

void QorFilter::process (void* context, const float* inL, const float* inR, const float* key,
                         float* outL, float* outR, int n) noexcept
{
    jassert (n <= blockSize);

    if (! dryLeft.isRamping())
    {
        if (isOff)
        {
            dryDelay.process (0, inL, outL, n);
            dryDelay.process (1, inR, outR, n);
        }
        else
        {
            if (latency > 0)
            {
                // The dry history stays current while the model plays, ready for a crossfade.
                dryDelay.process (0, inL, dryBlock.getWritePointer (0), n);
                dryDelay.process (1, inR, dryBlock.getWritePointer (1), n);
            }
            runModel (context, inL, inR, key, outL, outR, n);
        }

        // isOff has the inverse sense, so equality here means the played state already matches the
        // request. Otherwise the ramps are set now and the mix begins with the next block.
        if (isOff == ! isOn.load (std::memory_order_relaxed))
            return;
        startCrossfade();
        return;
    }

    // Crossfade: keep the dry input (the outputs may be the inputs), run the model, then mix.
    float* dryL = dryBlock.getWritePointer (0);
    float* dryR = dryBlock.getWritePointer (1);
    dryDelay.process (0, inL, dryL, n);
    dryDelay.process (1, inR, dryR, n);
    dryLeft.applyGain (dryL, n);
    dryRight.applyGain (dryR, n);

    runModel (context, inL, inR, key, outL, outR, n);

    for (int i = 0; i < n; ++i)
        outL[i] = outL[i] * wetLeft.getNext() + dryL[i];
    for (int i = 0; i < n; ++i)
        outR[i] = outR[i] * wetRight.getNext() + dryR[i];
}

void QorFilter::startCrossfade() noexcept
{
    const bool on = isOn.load (std::memory_order_relaxed);
    // Flipped at the start of the fade, so that the block after the last faded one plays the new
    // state; isBypassed reports it already during the fade.
    isOff = ! on;
    const float onGain = on ? 1.0f : 0.0f;
    const float offGain = 1.0f - onGain;

    // Switching on ramps the dry path 1 -> 0 and the wet path 0 -> 1; switching off the reverse.
    for (auto* dry : { &dryLeft, &dryRight })
    {
        dry->setCurrentAndTarget (onGain);
        dry->setTarget (offGain);
    }
    for (auto* wet : { &wetLeft, &wetRight })
    {
        wet->setCurrentAndTarget (offGain);
        wet->setTarget (onGain);
    }
}

void QorFilter::runModel (void* context, const float* inL, const float* inR, const float* key,
                          float* outL, float* outR, int n) noexcept
{
    if (model == nullptr)
    {
        copyIfDifferent (inL, outL, n);
        copyIfDifferent (inR, outR, n);
        return;
    }

    float* const outputs[] = { outL, outR };
    if (model->getNumInputChannels() == 1)
    {
        // Mixed into a separate buffer because the outputs may be the inputs; left 0.4 and right
        // 0.2 give 0.3.
        float* mono = monoBuffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            mono[i] = 0.5f * inL[i] + 0.5f * inR[i];
        const float* inputs[] = { mono, mono, key };
        model->process (context, inputs, outputs, n);
    }
    else
    {
        const float* inputs[] = { inL, inR, key };
        model->process (context, inputs, outputs, n);
    }

    if (model->getNumOutputChannels() == 1)
        copyIfDifferent (outL, outR, n);
}
} // namespace qor
