/*
 * Configures the shared echo engine for a shallow sweep of adjustable speed and turns control
 * values into its targets. Values are stored before the matching engine setter runs, because that
 * setter reads them back. Speed ends up as an LFO step that process glides to.
 */
#include "effects/time/delay/QorModDelay.h"

#include "effects/model/kit/LfoPhase.h"
#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"

#include <algorithm>
#include <bit>

namespace qor
{
const std::array<ParamDesc, QorModDelay::NumParams> QorModDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 1998.0f, 1.0f, 0.0f, 1997.0f, 454.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 39.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 70.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 16.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 70.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
} };

// The first voicing word is 1 - 267 / 2^23, so the triangle spans 267 samples in all.
QorModDelay::QorModDelay (double sampleRate) : QorEchoBase (sampleRate, EchoVoicing { std::bit_cast<float> (0x3F7FFDEAu), 1.0f, 0.0f })
{
    setParameterTable (kParams.data(), NumParams);
    // The glide smooths the set time and the LFO together, so it also narrows the swing once the
    // speed rises past about 1.7 Hz.
    setDelayGlideHz (1.7);
    setLowCutHz (10.0f);
}

void QorModDelay::setParameter (int index, float value)
{
    switch (index)
    {
        // The shortest time, 3 ms, is 132 samples; a full downward swing would pass 0, where
        // process clamps the delay.
        case Time: setParamState (index, value + 3.0f); setDelayTime (index); break;
        case Feedback: storeNormalised (index, value); setFeedback (index); break;
        case Tone: storeNormalised (index, value); setTone (index); break;
        case Speed: setSpeed (value); break;
        case Mix:
            // 0..99 covers the whole wet range: 99 and 100 both give full wet level.
            storeNormalised (index, std::clamp (value, 0.0f, 99.0f) * (100.0f / 99.0f));
            setMix (index);
            break;
        case Spare: setParamState (index, value); break;
        case Level: storeNormalised (index, value); setLevel (index); break;
        default: break;
    }
}

void QorModDelay::setSpeed (float value) noexcept
{
    setParamState (Speed, value);
    const double rate = kit::modulationSpeedTable[(size_t) kit::directSpeedIndex (value)];
    // 512 * 8388608 is 2^32, so the steps of one LFO cycle add up to about 2^32: 1 Hz gives 97392
    // per sample.
    setLfoIncrement (kit::roundHalfEven (rate * 512.0 * 8388608.0 / (double) blockRate));
}
} // namespace qor
