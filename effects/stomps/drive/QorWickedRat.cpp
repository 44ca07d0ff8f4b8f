/*
 * Turns three controls into a distortion engine and an output gain. A Drive or Tone change stores
 * its value, builds a fresh engine from the stored pair and submits it to the chain. Level moves
 * just the gain ramp, while Drive moves both. The setters and prepare share one lock, and the
 * audio reaches a submitted engine through the sub-block's process.
 */
#include "effects/stomps/drive/QorWickedRat.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorWickedRat::NumParams> QorWickedRat::kParams { {
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
} };

void QorWickedRat::StompBoxDsp::process (void* context, const float* in, float* out, int numSamples) noexcept
{
    const float* inputs[] = { in };
    float* outputs[] = { out };
    engine.process (context, inputs, outputs, numSamples);
}

QorWickedRat::QorWickedRat (double rate)
    : QorEffectDspChain (rate)
{
    numInputChannels = 1;
    numOutputChannels = 1;
    // The defaults set the output-gain target; no engine is built before prepare.
    setParameterTable (kParams.data(), NumParams);
}

QorWickedRat::~QorWickedRat()
{
    // Done here because the base destructor runs only after this class's own members are gone.
    cancelPendingUpdates();
}

float QorWickedRat::outputGainFor (float drive, float level) noexcept
{
    const float nDrive = normalise (kParams[Drive], drive);
    const float nLevel = normalise (kParams[Level], level);
    // Level 0 skips the logarithm, which would be minus infinity. Drive 50 with Level 50 gives 3 -
    // 6.02 = -3.02 dB, a factor of about 0.71.
    const float levelDb = nLevel <= 0.0f ? -100.0f : std::max (-100.0f, 20.0f * std::log10 (nLevel));
    const float gainDb = (1.0f - nDrive) * driveMakeUpDb + levelDb;
    return gainDb > -100.0f ? std::pow (10.0f, 0.05f * gainDb) : 0.0f;
}

std::shared_ptr<QorWickedRat::StompBoxDsp> QorWickedRat::makeEngine (QorEffectDspChain* owner, float drive, float tone)
{
    auto dsp = std::make_shared<StompBoxDsp> (owner);
    auto& engine = dsp->getEngine();
    engine.setParameter (QorStompBox::Circuit, engineCircuit);
    engine.setParameter (QorStompBox::Shape7, engineShape7);
    engine.setParameter (QorStompBox::Oversampling, engineOversampling);
    engine.setParameter (QorStompBox::OutputGain, engineOutputGainDb);
    engine.setParameter (QorStompBox::Drive, drive);
    engine.setParameter (QorStompBox::Tone, tone);
    engine.setParameter (QorStompBox::Level, engineLevel);
    return dsp;
}

void QorWickedRat::setParameter (int index, float value)
{
    // Held from the store to the submit, so two setters cannot hand over their engines in the
    // opposite order to their values.
    const juce::ScopedLock sl (setterLock);
    switch (index)
    {
        case Drive:
            setParamState (Drive, value);
            updateOutputGain();
            rebuildDspChain (true);
            break;
        case Level:
            setParamState (Level, value);
            updateOutputGain();
            break;
        case Tone:
            setParamState (Tone, value);
            rebuildDspChain (true);
            break;
        default:
            break;
    }
}

void QorWickedRat::prepare (int newBlockSize, double newSampleRate)
{
    const juce::ScopedLock sl (setterLock);
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);
    // Runs after the base's prepare, since rebuilding does nothing until the chain is prepared.
    // Values set earlier were only stored and take effect here.
    rebuildDspChain (false);
}

void QorWickedRat::updateOutputGain()
{
    getRamp (outputGainRamp).setTarget (outputGainFor (getParamState (Drive), getParamState (Level)));
}

void QorWickedRat::rebuildDspChain (bool async)
{
    if (! isPrepared())
        return;

    // Built and set up completely here; the chain prepares it (on its worker when async) and
    // only then lets the audio thread see it.
    auto dsp = makeEngine (this, getParamState (Drive), getParamState (Tone));
    enginesBuilt.fetch_add (1);
    // Readable before the engine is prepared, because makeEngine has already chosen the
    // oversampling.
    latency.store (dsp->getEngine().getLatencySamples());
    submitDspBank ({ dsp }, async);
}
} // namespace qor
