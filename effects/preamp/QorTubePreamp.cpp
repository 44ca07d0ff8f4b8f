#include "effects/preamp/QorTubePreamp.h"

#include "effects/preamp/FeedbackSchematic.h"
#include "effects/preamp/MasterVolumeSchematic.h"
#include "effects/preamp/PushPullSchematic.h"
#include "effects/preamp/SingleTubeSchematic.h"
#include "effects/preamp/ThreeKnobToneStack.h"
#include "effects/preamp/ToneDefault.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr std::array<std::uint8_t, 3> preampParamFlags { 1, 0, 0 };

ParamDesc preampParam (float max, float defaultValue)
{
    return { ParamKind::Plain, {}, {}, max + 1.0f, 1.0f, 0.0f, max, defaultValue, preampParamFlags };
}

/** Stage gain and volume: -12..+12 dB over the position, scaled by 0.001 for the schematics'
    integrators. */
float preampStageLevelTarget (float position) noexcept
{
    const float gainDb = 24.0f * position - 12.0f;
    return gainDb <= -100.0f ? 0.0f : 0.001f * std::pow (10.0f, gainDb / 20.0f);
}

/** Output gain: -20..+20 dB over the position. */
float preampOutputGain (float position) noexcept
{
    const float gainDb = 40.0f * position - 20.0f;
    return gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
}
} // namespace

const std::array<ParamDesc, QorTubePreamp::NumParams> QorTubePreamp::kParams { {
    preampParam (18.0f, 0.0f),   // schematic selector
    preampParam (11.0f, 0.0f),   // tone-stack selector
    preampParam (40.0f, 20.0f),  // stage gain
    preampParam (100.0f, 50.0f), // drive
    preampParam (40.0f, 20.0f),  // volume
    preampParam (100.0f, 50.0f), // bass
    preampParam (100.0f, 50.0f), // middle
    preampParam (100.0f, 50.0f), // treble
    preampParam (100.0f, 50.0f), // mix
    preampParam (40.0f, 20.0f),  // output gain
} };

//==============================================================================
QorTubePreamp::PreampSchematic::PreampSchematic (QorTubePreamp& owningPreamp) noexcept
    : Dsp (&owningPreamp), preamp (&owningPreamp)
{
    gain = 1.0;
}

QorTubePreamp::PreampToneStack::PreampToneStack (QorTubePreamp& owningPreamp, double outputConstant) noexcept
    : Dsp (&owningPreamp)
{
    gain = outputConstant;
}

double QorTubePreamp::PreampToneStack::bassLaw (double bass) noexcept
{
    return std::exp ((bass - 1.0) * 3.4);
}

//==============================================================================
QorTubePreamp::QorTubePreamp (double rate)
    : QorEffectDspChain (rate)
{
    numInputChannels = 1;
    numOutputChannels = 1;
    // Not prepared yet: every default moves its ramp straight to the target and builds nothing.
    setParameterTable (kParams.data(), NumParams);
}

QorTubePreamp::~QorTubePreamp()
{
    cancelPendingUpdates();
}

void QorTubePreamp::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams || index >= getParamCount())
        return;

    const juce::ScopedLock sl (setterLock);
    const float position = normalise (kParams[(size_t) index], value);
    bool rebuild = false;

    switch (index)
    {
        case Schematic:
        case ToneStack:
            modelValues[(size_t) index].store (value);
            rebuild = true;
            break;
        case StageGain: stageGainRamp.setTarget (preampStageLevelTarget (position)); break;
        case Drive:     driveRamp.setTarget (position); break;
        case Volume:    volumeRamp().setTarget (preampStageLevelTarget (position)); break;
        case Bass:      bassRamp().setTarget (position); rebuild = true; break;
        case Middle:    middleRamp().setTarget (position); rebuild = true; break;
        case Treble:    trebleRamp().setTarget (position); rebuild = true; break;
        // The schematics read the mix ramp per sample: a rebuild would only cross-fade to
        // blocks started from rest, which zips on every step of a moving knob.
        case Mix:       mixRamp.setTarget (position * 100.0f * 0.00001f); break;
        case OutputGain:
        {
            const float g = preampOutputGain (position);
            outputGain().setTarget (g);
            modelValues[OutputGain].store (g);
            break;
        }
        default: break;
    }

    if (rebuild)
        rebuildDspChain (true);
}

void QorTubePreamp::prepare (int newBlockSize, double newSampleRate)
{
    const juce::ScopedLock sl (setterLock);
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);

    const int steps = static_cast<int> (std::floor (newSampleRate * fadeSeconds));
    for (auto* ramp : { &stageGainRamp, &driveRamp, &mixRamp })
        ramp->setRampLength (steps);

    rebuildDspChain (false);
}

void QorTubePreamp::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    stageGainRamp.update();
    driveRamp.update();
    mixRamp.update();
    QorEffectDspChain::process (context, in, out, numSamples);
}

float QorTubePreamp::getModelValue (int index) const noexcept
{
    return index >= 0 && index < NumParams ? modelValues[(size_t) index].load() : 0.0f;
}

int QorTubePreamp::selectorValue (float value, int highest) noexcept
{
    // Checked before the conversion: a huge or non-finite value must not reach the int cast.
    if (! (value > -1.0f && value < (float) highest + 1.0f))
        return -1;
    const int rounded = (int) std::nearbyint (value);  // ties to even in the default mode
    return rounded >= 0 && rounded <= highest ? rounded : -1;
}

double QorTubePreamp::toneStackGain (int value) noexcept
{
    // Single-precision constants, widened.
    static constexpr float gains[] = { 0.0f,    1.53401f, 5.88509f, 7.67493f, 4.45043f, 4.39437f,
                                       2.83006f, 5.56904f, 1.94356f, 2.37127f, 4.68316f, 2.14943f };
    return value >= 1 && value <= numToneStacks ? (double) gains[value] : 0.0;
}

std::shared_ptr<QorEffectDspChain::Dsp> QorTubePreamp::makeToneStack (QorTubePreamp& preamp, int value)
{
    switch (value)
    {
        case 1: return std::make_shared<Tone_Default> (preamp);
        case 2: return std::make_shared<Tone_Fender> (preamp);
        case 3: return std::make_shared<Tone_Ampeg> (preamp);
        case 4: return std::make_shared<Tone_Roland> (preamp);
        case 5: return std::make_shared<Tone_AC30> (preamp);
        case 6: return std::make_shared<Tone_Bogner> (preamp);
        case 7: return std::make_shared<Tone_Ibanez> (preamp);
        case 8: return std::make_shared<Tone_Jcm800> (preamp);
        case 9: return std::make_shared<Tone_Jcm2000> (preamp);
        case 10: return std::make_shared<Tone_Mesa> (preamp);
        case 11: return std::make_shared<Tone_Soldano> (preamp);
        default: return {};
    }
}

double QorTubePreamp::schematicOutputTrim (int value) noexcept
{
    // In dB, per schematic value 1..18: each brings the schematic at the effect's defaults to an
    // RMS of -24 dBFS on a strummed DI of -29 dBFS RMS and -6 dBFS peak, which keeps the peak of
    // the one with the largest crest factor (15, 19 dB) below -4 dBFS. Without them the schematics
    // played 13 to 38 dB over the input, with peaks up to +20 dBFS. Schematics 12 and 16 compress
    // a guitar played at -20 dBFS RMS far more than the others (4.5 dB under their median there):
    // they sit 2 dB over the others on the quieter DI, so that both levels stay near the rest.
    static constexpr double trimsDb[] = { -16.3, -31.4, -17.2, -28.0, -17.2, -21.9, -8.6,  -33.0, -9.0,
                                          -16.7, -23.1, -29.9, -23.5, -26.1, -12.2, -27.0, -12.5, -19.0 };
    return value >= 1 && value <= numSchematics ? std::pow (10.0, trimsDb[value - 1] / 20.0) : 1.0;
}

std::shared_ptr<QorEffectDspChain::Dsp> QorTubePreamp::makeSchematic (QorTubePreamp& preamp, int value)
{
    std::shared_ptr<PreampSchematic> schematic;
    switch (value)
    {
        // Single-tube schematics.
        case 1: schematic = std::make_shared<Pre_12ax7> (preamp); break;
        case 2: schematic = std::make_shared<Pre_12AU7> (preamp); break;
        case 3: schematic = std::make_shared<Pre_12AT7> (preamp); break;
        case 4: schematic = std::make_shared<Pre_6DJ8> (preamp); break;
        case 5: schematic = std::make_shared<Pre_6C16> (preamp); break;
        case 6: schematic = std::make_shared<Pre_6V6> (preamp); break;
        // Two stages with a 6V6 master stage.
        case 11: schematic = std::make_shared<Pre_pre_12ax7_master_6V6> (preamp); break;
        case 12: schematic = std::make_shared<Pre_pre_12AU7_master_6V6> (preamp); break;
        case 13: schematic = std::make_shared<Pre_pre_12AT7_master_6V6> (preamp); break;
        case 14: schematic = std::make_shared<Pre_pre_6DJ8_master_6V6> (preamp); break;
        // Feedback schematics.
        case 7: schematic = std::make_shared<Pre_12ax7_feedback> (preamp); break;
        case 8: schematic = std::make_shared<Pre_12AU7_feedback> (preamp); break;
        case 9: schematic = std::make_shared<Pre_12AT7_feedback> (preamp); break;
        case 10: schematic = std::make_shared<Pre_6DJ8_feedback> (preamp); break;
        // Five stages with a push-pull 6V6 stage.
        case 15: schematic = std::make_shared<Pre_pre_12ax7_push_pull_6V6> (preamp); break;
        case 16: schematic = std::make_shared<Pre_pre_12AU7_push_pull_6V6> (preamp); break;
        case 17: schematic = std::make_shared<Pre_pre_12AT7_push_pull_6V6> (preamp); break;
        case 18: schematic = std::make_shared<Pre_pre_6DJ8_push_pull_6V6> (preamp); break;
        default:
            break;
    }

    if (schematic != nullptr)
        schematic->setOutputTrim (schematicOutputTrim (value));

    if (schematic != nullptr && ! schematic->tubesLoaded())
    {
        // A built-in table that does not load is a packaging fault; never let the audio thread
        // read a missing table.
        jassertfalse;
        return {};
    }
    return schematic;
}

void QorTubePreamp::rebuildDspChain (bool async)
{
    const juce::ScopedLock sl (setterLock);
    if (! isPrepared())
        return;

    DspList list;
    const int count = getParamCount();
    const int s = count > 0 ? selectorValue (modelValues[Schematic].load(), numSchematics) : 0;
    if (auto schematic = makeSchematic (*this, s))
        list.push_back (std::move (schematic));

    const int t = count > 1 ? selectorValue (modelValues[ToneStack].load(), numToneStacks) : 0;
    if (auto toneStack = makeToneStack (*this, t))
        list.push_back (std::move (toneStack));

    listsSubmitted.fetch_add (1);
    submitDspBank (list, async);
}
} // namespace qor
