/*
 * Runs one of twelve speaker-cabinet models as the single block of an effect chain, with the level
 * as a ramped output gain. A new selector builds a model, wraps it in a Dsp_CabModel, prepares it
 * and submits it as a bank for the chain to crossfade to. A selector without a model yields a
 * block that passes its input through. Until the chain is prepared, a selector is only stored;
 * prepare then builds from it without a crossfade.
 */
#include "effects/amps/QorCabSim.h"

#include "common/core/MathUtil.h"
#include "effects/amps/QorCabAd120Vtx.h"
#include "effects/amps/QorCabBlack2X10.h"
#include "effects/amps/QorCabBlack2X12.h"
#include "effects/amps/QorCabTweed1X12.h"
#include "effects/amps/QorCabTweed1X8.h"
#include "effects/amps/QorCabTweed4X10.h"
#include "effects/amps/QorCabUkH304X12.h"
#include "effects/amps/QorCabUkT754X12.h"
#include "effects/amps/QorCabUsV304X12.h"
#include "effects/amps/QorCabVoxAc15.h"
#include "effects/amps/QorCabVoxAc30.h"
#include "effects/amps/QorCabVoxAd412.h"

#include <cmath>

namespace qor
{
const std::array<ParamDesc, 2> QorCabSim::kParams { {
    { ParamKind::Plain, {}, {}, 19.0f, 1.0f, 0.0f, 18.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Plain, {}, {}, 41.0f, 1.0f, 0.0f, 40.0f, 0.0f, { 1, 0, 0 } },
} };

QorCabSim::Dsp_CabModel::Dsp_CabModel (QorEffectDspChain* ownerChain, std::unique_ptr<QorEffectDsp> cabinet) noexcept
    : Dsp (ownerChain), model (std::move (cabinet))
{
}

void QorCabSim::Dsp_CabModel::prepare (int blockSize, double sampleRate)
{
    if (model != nullptr)
        model->prepare (blockSize, sampleRate);
}

void QorCabSim::Dsp_CabModel::process (void* context, const float* in, float* out, int numSamples) noexcept
{
    if (model == nullptr)
    {
        // In place the samples are already where they belong, so only separate buffers need the
        // copy.
        if (in != out && numSamples > 0)
            std::copy (in, in + numSamples, out);
        return;
    }
    // The cabinets are mono: QorCabModelBase uses entry 0 of each array, so the rest stay null.
    const float* ins[] { in, nullptr, nullptr };
    float* outs[] { out, nullptr };
    model->process (context, ins, outs, numSamples);
}

QorCabSim::QorCabSim (double rate)
    : QorEffectDspChain (rate)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}

QorCabSim::~QorCabSim()
{
    currentCabinet.reset();
}

// The caller owns the result. Selectors outside 0 to 11 give null, which Dsp_CabModel plays as a
// pass-through.
std::unique_ptr<QorEffectDsp> QorCabSim::createCabinet (int selector, double rate)
{
    switch (selector)
    {
        case 0: return std::make_unique<QorCabTweed1X8> (rate);
        case 1: return std::make_unique<QorCabTweed1X12> (rate);
        case 2: return std::make_unique<QorCabTweed4X10> (rate);
        case 3: return std::make_unique<QorCabBlack2X10> (rate);
        case 4: return std::make_unique<QorCabBlack2X12> (rate);
        case 5: return std::make_unique<QorCabVoxAc15> (rate);
        case 6: return std::make_unique<QorCabVoxAc30> (rate);
        case 7: return std::make_unique<QorCabAd120Vtx> (rate);
        case 8: return std::make_unique<QorCabVoxAd412> (rate);
        case 9: return std::make_unique<QorCabUkH304X12> (rate);
        case 10: return std::make_unique<QorCabUkT754X12> (rate);
        case 11: return std::make_unique<QorCabUsV304X12> (rate);
        default: return nullptr;
    }
}

void QorCabSim::setParameter (int index, float value)
{
    if (index == Selector)
    {
        setParamState (Selector, value);
        rebuildDspChain (true);
    }
    else if (index == Level)
    {
        const auto& row = getParamTable()[Level];
        // Maps the row's range linearly onto -20 to +20 dB: its midpoint gives 40 * 0.5 - 20 = 0
        // dB, a gain of 1.
        const float db = 40.0f * (juce::jlimit (row.min, row.max, value) - row.min) / (row.max - row.min) - 20.0f;
        const float gain = cmn::decibelsToGain (db);
        // The stored state is the linear gain, not the knob value, unlike the selector's.
        setParamState (Level, gain);
        if (isPrepared())
            getRamp (outputGainRamp).setTarget (gain);   // taken over by the audio thread, then ramped
        else
            getRamp (outputGainRamp).setCurrentAndTarget (gain);
    }
}

void QorCabSim::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);
    // Jumps to the requested level, so playback does not open with a ramp from an older gain.
    getRamp (outputGainRamp).setCurrentAndTarget (getRamp (outputGainRamp).getRequestedTarget());
    rebuildDspChain (false);
}

void QorCabSim::rebuildDspChain (bool crossfade)
{
    if (! isPrepared())
        return;

    const float value = getParamState (Selector);
    // Limiting first keeps the integer conversion in range. Ties go to even, so 2.5 picks 2 and
    // 3.5 picks 4; NaN and infinities become -1, which has no model.
    const int selector = std::isfinite (value) ? cmn::roundHalfEvenToInt (juce::jlimit (-1.0f, 1000.0f, value)) : -1;
    // Values that round to the selector already built keep the running block and its signal state.
    if (selector == lastBuiltSelector)
        return;
    lastBuiltSelector = selector;

    auto cabinet = createCabinet (selector, (double) sampleRate);
    latency.store (cabinet != nullptr ? cabinet->getLatencySamples() : 0);
    auto block = std::make_shared<Dsp_CabModel> (this, std::move (cabinet));
    currentCabinet = block;
    // Must precede the submit, so that the chain receives a block ready to process.
    block->prepare (blockSize, (double) sampleRate);
    submitDspBank ({ block }, crossfade);
}
} // namespace qor
