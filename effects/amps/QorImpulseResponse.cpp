/*
 * Plays a user impulse through the wet path of the chain. prepare does the costly part once,
 * decoding the attached block and keeping the samples; rebuildDspChain then makes a convolver from
 * that copy and submits it with the current cuts. Changing the impulse parameter or a cut
 * therefore rebuilds without decoding again, while mix and volume go to the base class and need no
 * rebuild here.
 */
#include "effects/amps/QorImpulseResponse.h"

#include "effects/amps/QorImpulseBlock.h"
#include "effects/model/QorNamedMemBlock.h"

#include <cmath>

namespace qor
{
namespace
{
ParamDesc row (const char* name, float valueCount, float step, float min, float max, float defaultValue, std::uint8_t flag)
{
    return { ParamKind::Plain, name, {}, valueCount, step, min, max, defaultValue, { flag, 0, 0 } };
}
} // namespace

// The value count includes both ends: loCut runs from 0 to 250, hence 251. The order of the rows
// must follow enum Param, whose values index this table.
const std::array<ParamDesc, QorImpulseResponse::NumParams> QorImpulseResponse::kParams {
    row ("", 4294967296.0f, 0.0f, 0.0f, 4294967296.0f, 0.0f, 0),
    row ("loCut", 251, 1, 0, 250, 0, 1),
    row ("hiCut", 40, 1, 0, 39, 39, 1),
    row ("Mix", 101, 1, 0, 100, 100, 1),
    row ("Volume", 41, 1, -20, 20, 0, 1),
};

QorImpulseResponse::QorImpulseResponse (double rate)
    : QorIrChainBase (rate)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}

void QorImpulseResponse::setParameter (int index, float value)
{
    switch (index)
    {
        // The state is stored before the rebuild. The rebuild uses the impulse of the last
        // prepare, so a newly attached block is heard only after the next prepare.
        case Impulse:
            setParamState (Impulse, value);
            rebuildDspChain (true);
            break;
        case LowCut:
        case HiCut:
            // applyCut decides whether the new value calls for another wet path.
            if (applyCut (index, value))
                rebuildDspChain (true);
            break;
        case Mix: applyMix (index, value); break;
        case Volume: applyLevel (index, value); break;
        default: break;
    }
}

std::int32_t QorImpulseResponse::getParameterSteps (int index) const
{
    // The index is checked first, because it goes straight into the table; a step of 0 is answered
    // here and other rows go to the base class.
    if (index >= 0 && index < getParamCount() && getParamTable()[index].step <= 0.0f)
        return 0;
    return QorIrChainBase::getParameterSteps (index);
}

void QorImpulseResponse::prepare (int newBlockSize, double newSampleRate)
{
    prepareMix (newBlockSize, newSampleRate);

    const auto object = getSharedObject (Impulse);
    hasImpulseObject = object != nullptr && object->getData().getSize() > 0;
    // Cleared before decoding, so a removed or unreadable block cannot leave the former impulse
    // playing.
    impulseReadable = false;
    decodedImpulse.setSize (0, 0);
    if (hasImpulseObject)
    {
        const auto& data = object->getData();
        const auto decoded = QorImpulseBlock::decode (data.getData(), data.getSize());
        if (decoded.head.valid && decoded.head.hasGain)
            headGain = decoded.head.gain;

        // One that cannot be decoded gives silent blocks.
        if (decoded.readable)
        {
            decodedImpulse = decoded.samples;
            decodedChannels = decoded.numChannels;
            decodedRate = decoded.sampleRate;
            impulseReadable = true;
            // The length is converted to the session rate and rounded up: 44100 frames recorded at
            // 44.1 kHz become 48000 at 48 kHz.
            noteWetMemory ((int) std::ceil (decoded.samples.getNumSamples() * newSampleRate / decoded.sampleRate));
        }
    }
    // Must come after the decoding, whose results it reads; preparing starts the new path without
    // a crossfade.
    rebuildDspChain (false);
}

void QorImpulseResponse::rebuildDspChain (bool crossfade)
{
    if (! isPrepared())
        return;
    std::shared_ptr<DspConvolver> block;
    // With no impulse attached, block stays null and the wet path is submitted without a
    // convolver.
    if (hasImpulseObject)
    {
        block = std::make_shared<DspConvolver> (this);
        if (impulseReadable)
            block->setImpulse (decodedImpulse, decodedChannels, decodedRate);
        block->setOutputGain (headGain);
        convolver = block;
    }
    submitWetPath (block, getParamState (LowCut), getParamState (HiCut), crossfade);
}
} // namespace qor
