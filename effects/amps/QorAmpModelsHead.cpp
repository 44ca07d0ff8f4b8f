/*
 * Hosts one amp model inside an effect chain, swaps it when the model number changes and scales
 * the result by two gains. Six knobs take two paths: each position is remembered in a ramp target
 * and also sent straight to the current model, so a later model can be given the same settings. A
 * rebuild creates the model, publishes its block, replays the knobs, prepares the model and only
 * then submits the block. It does nothing until the chain is prepared, so a model number set
 * earlier waits in the parameter state for prepare.
 */
#include "effects/amps/QorAmpModelsHead.h"

#include "effects/amps/AmpParamTables.h"
#include "effects/amps/QorAmpBgEcstasy.h"
#include "effects/amps/QorAmpCstClean.h"
#include "effects/amps/QorAmpCstOverd.h"
#include "effects/amps/QorAmpDzHerbert.h"
#include "effects/amps/QorAmpFdBassman.h"
#include "effects/amps/QorAmpFdDeluxe.h"
#include "effects/amps/QorAmpFdTwin.h"
#include "effects/amps/QorAmpMbRectifier.h"
#include "effects/amps/QorAmpMsJCM2000.h"
#include "effects/amps/QorAmpMsJCM800.h"
#include "effects/amps/QorAmpMsJCM900.h"
#include "effects/amps/QorAmpMsJTM45.h"
#include "effects/amps/QorAmpMsJVM410.h"
#include "effects/amps/QorAmpMsPlexi.h"
#include "effects/amps/QorAmpSlo100.h"
#include "effects/amps/QorAmpVxAC15.h"
#include "effects/amps/QorAmpVxAC15Tb.h"
#include "effects/amps/QorAmpVxAc30.h"
#include "effects/amps/QorAmpVxAc30Tb.h"
#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorAmpModelsHead::kNumParams> QorAmpModelsHead::kParams = AmpParamTables::makeModelsHead();

namespace
{
// Hosted engine parameters: 0 Gain, 1 Master, 2 Treble, 3 Middle, 4 Bass, 6 Presence.
constexpr int kHostedGain = 0, kHostedMaster = 1, kHostedTreble = 2, kHostedMiddle = 3, kHostedBass = 4,
              kHostedPresence = 6;

// The order in which a freshly built model receives the remembered knobs.
constexpr QorAmpModelsHead::Param kKnobOrder[] = { QorAmpModelsHead::Gain,   QorAmpModelsHead::Bass,
                                                   QorAmpModelsHead::Middle, QorAmpModelsHead::Treble,
                                                   QorAmpModelsHead::Presence, QorAmpModelsHead::Master };

// Subtracts the first knob's index, so Treble, parameter 4, uses ramp 3. This holds while Gain to
// Master stay consecutive in Param.
int knobRamp (QorAmpModelsHead::Param knob) noexcept
{
    return (int) knob - (int) QorAmpModelsHead::Gain;   // ramps 0..5 remember the knobs
}

template <typename Model>
std::unique_ptr<QorAmpModelBase> make (double sampleRate)
{
    return std::make_unique<Model> (sampleRate);
}
} // namespace

//==============================================================================
QorAmpModelsHead::Dsp_AmpModel::Dsp_AmpModel (QorEffectDspChain* ownerChain, std::unique_ptr<QorAmpModelBase> hosted) noexcept
    : Dsp (ownerChain), model (std::move (hosted))
{
}

void QorAmpModelsHead::Dsp_AmpModel::prepare (int blockSize, double sampleRate)
{
    // Prepared ahead for the same size and rate: the model is ready, and the thread that built
    // it may be forwarding knobs to it right now.
    const int aheadSize = aheadBlockSize.exchange (0);
    // The exchange has already spent the mark, so it covers a single prepare call. A second call
    // reaches the model even with the same size and rate.
    if (model == nullptr || (aheadSize == blockSize && aheadSampleRate.load() == sampleRate))
        return;
    model->prepare (blockSize, sampleRate);
}

void QorAmpModelsHead::Dsp_AmpModel::prepareAhead (int blockSize, double sampleRate)
{
    if (model == nullptr)
        return;
    model->prepare (blockSize, sampleRate);
    aheadSampleRate.store (sampleRate);
    // The size is stored last because it is the mark that prepare takes. Whoever sees it also sees
    // the matching rate and a model that has finished preparing.
    aheadBlockSize.store (blockSize);
}

void QorAmpModelsHead::Dsp_AmpModel::process (void* context, const float* in, float* out, int numSamples) noexcept
{
    if (model == nullptr)
    {
        // With no model the block is a plain wire. Processing in place needs no copy, as the
        // samples are already there.
        if (in != out && numSamples > 0)
            std::copy (in, in + numSamples, out);
        return;
    }
    // The block is mono: the same input feeds both input slots, and just the first output slot has
    // a buffer.
    const float* ins[] { in, in, nullptr };
    float* outs[] { out, nullptr };
    model->process (context, ins, outs, numSamples);
}

//==============================================================================
QorAmpModelsHead::QorAmpModelsHead (double rate)
    : QorEffectDspChain (rate), outputGain (0.0f)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}

QorAmpModelsHead::~QorAmpModelsHead()
{
    ampBlock.reset();
}

std::int32_t QorAmpModelsHead::modelTypeId (int number) noexcept
{
    // Indexed by model number and kept in step with the cases in createModel. An id cannot be
    // computed from its number: 0x000D0D00 is absent, so 12 gives 0x000D0E00, and 17 and 18 give
    // 0x000D1400 and 0x000D1300.
    static constexpr std::int32_t ids[kNumModels] = {
        0x000D0100, 0x000D0200, 0x000D0300, 0x000D0400, 0x000D0500, 0x000D0600, 0x000D0700,
        0x000D0800, 0x000D0900, 0x000D0A00, 0x000D0B00, 0x000D0C00, 0x000D0E00, 0x000D0F00,
        0x000D1000, 0x000D1100, 0x000D1200, 0x000D1400, 0x000D1300,
    };
    return number >= 0 && number < kNumModels ? ids[number] : 0;
}

std::unique_ptr<QorAmpModelBase> QorAmpModelsHead::createModel (int number, double rate)
{
    // These numbers are the values of parameter 0, so reordering the cases changes which amp a
    // stored setting selects.
    switch (number)
    {
        case 0: return make<QorAmpCstClean> (rate);
        case 1: return make<QorAmpCstOverd> (rate);
        case 2: return make<QorAmpFdDeluxe> (rate);
        case 3: return make<QorAmpFdTwin> (rate);
        case 4: return make<QorAmpFdBassman> (rate);
        case 5: return make<QorAmpVxAC15> (rate);
        case 6: return make<QorAmpVxAC15Tb> (rate);
        case 7: return make<QorAmpVxAc30> (rate);
        case 8: return make<QorAmpVxAc30Tb> (rate);
        case 9: return make<QorAmpMsJTM45> (rate);
        case 10: return make<QorAmpMsPlexi> (rate);
        case 11: return make<QorAmpMsJCM800> (rate);
        case 12: return make<QorAmpMsJCM900> (rate);
        case 13: return make<QorAmpMsJCM2000> (rate);
        case 14: return make<QorAmpMsJVM410> (rate);
        case 15: return make<QorAmpMbRectifier> (rate);
        case 16: return make<QorAmpSlo100> (rate);
        case 17: return make<QorAmpDzHerbert> (rate);
        case 18: return make<QorAmpBgEcstasy> (rate);
        default: return nullptr;
    }
}

int QorAmpModelsHead::hostedParameter (Param knob) noexcept
{
    // The two layouts differ: Bass is parameter 2 here but 4 on the model. ModelNumber and Level
    // act on the head itself, and their -1 makes forwardKnob return.
    switch (knob)
    {
        case Gain: return kHostedGain;
        case Bass: return kHostedBass;
        case Middle: return kHostedMiddle;
        case Treble: return kHostedTreble;
        case Presence: return kHostedPresence;
        case Master: return kHostedMaster;
        case ModelNumber:
        case Level:
        case kNumParams:
        default: return -1;
    }
}

void QorAmpModelsHead::setParameter (int index, float value)
{
    if (index < 0 || index >= kNumParams)
        return;

    if (index == ModelNumber)
    {
        setParamState (ModelNumber, value);   // unclamped; rounded by the rebuild
        rebuildDspChain (true);
        return;
    }

    const float position = normalise (kParams[(size_t) index], value);
    if (index == Level)
    {
        // Position 0.5 gives 0 dB, a gain of 1, and position 1 gives +20 dB, a gain of 10. The
        // state keeps this gain, not the incoming value.
        const float gain = cmn::decibelsToGain (40.0f * position - 20.0f);
        setParamState (Level, gain);
        getRamp (outputGainRamp).setTarget (gain);   // taken over by the audio thread at block start
        return;
    }

    const auto knob = static_cast<Param> (index);
    auto& ramp = getRamp (knobRamp (knob));
    // The target doubles as the knob's memory: rebuildDspChain reads it back for the next model,
    // so it is set even when no model is there to receive it.
    ramp.setTarget (position);
    forwardKnob (knob, ramp.getRequestedTarget());
}

void QorAmpModelsHead::forwardKnob (Param knob, float position)
{
    auto* model = getHostedModel();
    const int k = hostedParameter (knob);
    if (model == nullptr || k < 0 || k >= model->getParamCount())
        return;

    // The position is spread over the model's own range: with min 0 and max 10, 0.25 becomes 2.5.
    // The count check above keeps k inside the table.
    const auto& row = model->getParamTable()[k];
    model->applyHostValue (k, row.min + (row.max - row.min) * position);
}

void QorAmpModelsHead::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);
    outputGain.setRampLength (static_cast<int> (std::floor (fadeSeconds * newSampleRate)));
    // Jumps to the target instead of fading. This is repeated after the rebuild, which may set a
    // new target; without the second jump the first build would fade in from 0.
    outputGain.setCurrentAndTarget (outputGain.getRequestedTarget());
    rebuildDspChain (false);
    outputGain.setCurrentAndTarget (outputGain.getRequestedTarget());
}

void QorAmpModelsHead::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    QorEffectDspChain::process (context, in, out, numSamples);
    // Picks up a target set on another thread before the gain is applied in place to the chain's
    // output.
    outputGain.update();
    outputGain.applyGain (out[0], numSamples);
}

void QorAmpModelsHead::rebuildDspChain (bool async)
{
    if (! isPrepared())
        return;

    // The stored number is unclamped (a damaged preset may hold anything), so the rounding
    // limits it to the int range first.
    const int number = kit::roundHalfEven ((double) (getParamCount() > 0 ? getParamState (ModelNumber) : 0.0f));
    // -1 is a number a damaged preset can hold too: the first build happens whatever it is, or
    // the head would stay silent with its output gain at 0.
    if (built && number == modelNumber)
        return;
    // Reached on the first build or when the rounded number differs. Ties go to even, so a change
    // from 2 to 2.5 builds nothing, while 3.5 selects 4.
    built = true;
    modelNumber = number;

    auto block = std::make_shared<Dsp_AmpModel> (this, createModel (number, (double) sampleRate));
    // Must come before the knobs are replayed, since forwardKnob finds its model through ampBlock
    // and would otherwise set the old one.
    ampBlock = block;

    if (block->getModel() != nullptr)
        for (const auto knob : kKnobOrder)
            forwardKnob (knob, getRamp (knobRamp (knob)).getRequestedTarget());

    block->prepareAhead (blockSize, (double) sampleRate);
    submitDspBank ({ block }, async);

    // An empty block gets unity gain, so the signal it passes through stays audible.
    const float gain = block->getModel() != nullptr ? block->getModel()->getOutputLevel() : 1.0f;
    outputGain.setTarget (gain);
}
} // namespace qor
