/*
 * Sets up an echo on the QorEchoBase engine and maps its controls to that engine's setters. The
 * constructor fixes the voicing, the LFO step, the glide and the low cut; afterwards setParameter
 * stores a value and has the matching setter apply it.
 */
#include "effects/time/delay/QorAnalogDelay.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
// The rows stand in the order of Param, because the enum value is the index into this table.
const std::array<ParamDesc, QorAnalogDelay::NumParams> QorAnalogDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 2000.0f, 1.0f, 0.0f, 1999.0f, 377.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 34.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 65.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 65.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
} };

QorAnalogDelay::QorAnalogDelay (double sampleRate) : QorEchoBase (sampleRate, EchoVoicing { 1.0f, 0.875f, 0.0f })
{
    // The slow fixed LFO: 0.046 Hz.
    setLfoIncrement (kit::roundHalfEven (197568500.0 / (double) blockRate));
    // The table is a static member, so the pointer handed over stays valid for the whole life of
    // the model.
    setParameterTable (kParams.data(), NumParams);
    setDelayGlideHz (1.0);
    setLowCutHz (10.0f);
}

// The setters receive only the index, so the value has to be stored before they are called. An
// unknown index changes nothing.
void QorAnalogDelay::setParameter (int index, float value)
{
    switch (index)
    {
        // Time arrives as 0 to 1999 and is stored one higher, so 0 means 1 ms, 377 means 378 ms
        // and 1999 means 2000 ms.
        case Time: setParamState (index, value + 1.0f); setDelayTime (index); break;
        case Feedback: storeNormalised (index, value); setFeedback (index); break;
        case Tone: storeNormalised (index, value); setTone (index); break;
        case Mix: storeNormalised (index, value); setMix (index); break;
        // Spare is kept but drives no setter, so it has no effect on the sound from here.
        case Spare: setParamState (index, value); break;
        case Level: storeNormalised (index, value); setLevel (index); break;
        default: break;
    }
}
} // namespace qor
