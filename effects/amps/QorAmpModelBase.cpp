/*
 * Turns knob and voicing values into filter coefficients, gains and targets, most of them words at
 * fixed byte offsets in one memory image. buildModel loads that image and the parameter table;
 * after that, setParameter stores a value and redesigns what depends on it, and applyToneMapping
 * follows for treble, middle, bass and presence. process runs the core, the post-EQ items, the
 * output stage and the output coupling in that order, on channel 0. Non-finite samples at either
 * end silence the block and clear the running state.
 */
#include "effects/amps/QorAmpModelBase.h"

#include "common/core/ResourceStore.h"
#include "effects/amps/SampleGuard.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace qor
{
namespace
{
namespace D = AmpCoefficientDesign;
using namespace AmpSlot;

// Entry i of both arrays makes post-EQ item i, and parameters 41 to 53 address the items in this
// order.
constexpr int kPostEqTypes[5] = { 7, 6, 6, 6, 8 };
constexpr float kPostEqFrequencies[5] = { 10.0f, 320.0f, 3200.0f, 7500.0f, 20000.0f };

// Designs are computed in double and narrowed to float here. base is a byte offset into the image,
// and the slot constants are added to it.
void writeSection (const AmpImage& img, int base, const D::FirstOrder& s) noexcept
{
    img.setF32 (base + kB0, (float) s.b0);
    img.setF32 (base + kB1, (float) s.b1);
    img.setF32 (base + kA1, (float) s.a1);
}

void writeSection (const AmpImage& img, int base, const D::SecondOrder& s) noexcept
{
    img.setF32 (base + kB0, (float) s.b0);
    img.setF32 (base + kB1, (float) s.b1);
    img.setF32 (base + kB2, (float) s.b2);
    img.setF32 (base + kA1, (float) s.a1);
    img.setF32 (base + kA2, (float) s.a2);
}
} // namespace

QorAmpModelBase::QorAmpModelBase (double rate) : QorEffectDsp (rate)
{
    std::uint32_t seed = 0;
    // Subtracting from zero wraps around: a draw of 1 gives 4294967295 and is accepted, while a
    // draw of 0 gives 0, which is below 16386, and is drawn again.
    do
        seed = (std::uint32_t) 0 - (std::uint32_t) std::rand();
    while (seed < 16386);
    outputStage.setNoiseState (seed);

    // All power sets are designed ahead, so that selectPowerSet only has to compare and copy
    // words.
    powerSets = D::powerSets ((double) sampleRate);
    updateGlideCoefficient();
    feedbackPoles = D::feedbackPoles ((double) sampleRate);

    for (size_t i = 0; i < postEq.size(); ++i)
    {
        postEq[i] = std::make_unique<IirFilterItem> (kPostEqTypes[i], kPostEqFrequencies[i], 0.7f, 0.0f);
        postEq[i]->setGlideTime (0.02);   // as the engine's own words glide
        updatePostEqActive ((int) i);
    }
}

QorAmpModelBase::~QorAmpModelBase() = default;

// Meant for the body of a derived constructor: by then the virtual setParameter below reaches the
// derived override, so the tone mapping runs too. Only a pointer to modelVoice is kept, so the
// voice must outlive the model.
void QorAmpModelBase::buildModel (const AmpVoicing::ModelVoice& modelVoice, const ParamDesc* table)
{
    voice = &modelVoice;

    juce::MemoryBlock image;
    cmn::loadResource (modelVoice.imageResource, image);
    // The bytes taken from the resource are capped at kResourceBytes, however long the resource
    // is.
    initMemoryBlock (kBlockBytes, image.getData(), (int) juce::jmin (image.getSize(), (size_t) kResourceBytes));

    toneComponents = modelVoice.components;
    setParameterTable (table, kNumParams);

    if (modelVoice.circuitType > 2)
    {
        // The circuit has to exist before the knobs are sent, because setParameter moves its pots
        // only when toneStack is set.
        circuitType = modelVoice.circuitType;
        updateToneStack();
        for (int i : { 2, 3, 4 })
        {
            // Clearing the flag forces the knob through even if its bits match the value applied
            // last.
            applied[(size_t) i] = false;
            setParameter (i, getValue (i));
        }
    }
}

//==============================================================================
void QorAmpModelBase::designToneStack()
{
    const auto img = getImage();
    if (! img.isValid())
        return;

    // The knob positions come from the stored parameter state, so applyToneMapping stores the new
    // one before it calls this.
    const auto s = AmpVoicing::designToneSections (toneComponents, dspValue (2), dspValue (3), dspValue (4),
                                                   (double) sampleRate);
    // Section A is second order and takes five coefficients; B and C are first order and take
    // three. The offsets follow the order of the designed arrays.
    const int offsetsA[5] = { kB0, kB1, kB2, kA1, kA2 };
    for (int i = 0; i < 5; ++i)
        img.setF32 (toneSectionA + offsetsA[i], s.a[(size_t) i]);
    const int offsetsBC[3] = { kB0, kB1, kA1 };
    for (int i = 0; i < 3; ++i)
    {
        img.setF32 (toneSectionB + offsetsBC[i], s.b[(size_t) i]);
        img.setF32 (toneSectionC + offsetsBC[i], s.c[(size_t) i]);
    }
    // The sections' memory stays: clearing it at every knob movement is heard as a click.
    updateToneStack();
}

void QorAmpModelBase::updateToneStack()
{
    // The circuit is created at construction and only retyped afterwards; deleting it is for a
    // model that changes to an image tone stack, which happens before any block runs. The audio
    // thread reads the pointer at every sample, so a tone knob (which comes here on image tone
    // stacks too) must not write it, not even with the null it already holds.
    if (circuitType <= 2)
    {
        if (toneStack != nullptr)
            toneStack.reset();
        return;
    }

    // Circuit types start at 3, so type 3 gives index 0, type 28 gives 25, and anything higher
    // stays at 25.
    const int index = juce::jmin (circuitType - 3, 25);
    if (toneStack != nullptr)
    {
        // Another circuit starts afresh; the same one keeps its memory and glides to the new
        // knob positions below.
        if (toneStack->circuitIndex != index)
        {
            toneStack->circuitIndex = index;
            toneStack->compute();
        }
    }
    else
    {
        // The circuit is computed and cleared while still local, so toneStack never holds one that
        // is not ready to run.
        auto circuit = std::make_unique<ToneStackCircuit> (index, 0, (double) sampleRate);
        circuit->setSampleRate ((double) sampleRate);
        circuit->compute();
        circuit->clearState();
        toneStack = std::move (circuit);
    }

    // The pots go in as bass, middle, treble, the reverse of the parameter order.
    toneStack->setPots (dspValue (4), dspValue (3), dspValue (2));
    toneStack->recompute();
}

//==============================================================================
void QorAmpModelBase::setParameter (int index, float value)
{
    // The unsigned comparison also rejects negative indices, as -1 becomes 4294967295. The second
    // test covers tables shorter than kNumParams.
    if ((unsigned) index >= (unsigned) kNumParams || index >= getParamCount())
        return;

    const auto& row = getParamTable()[index];
    // The voicing parameters hold to the range of their rows: beyond it the designs leave their
    // stable region and the clipper's drive grows without bound.
    // The tone-stage position also takes 2 (no tone stage), one beyond its row.
    if (index >= 8)
        value = std::isnan (value) ? row.defaultValue
                                   : juce::jlimit (row.min, index == 8 ? juce::jmax (row.max, 2.0f) : row.max, value);

    // Comparing bits rather than values lets a repeated NaN count as a repeat and makes 0.0 and
    // -0.0 differ. applyToneMapping reads the flag afterwards, so a repeated value skips both
    // halves of the update.
    lastSetRepeated = applied[(size_t) index]
                      && std::bit_cast<std::uint32_t> (appliedValues[(size_t) index]) == std::bit_cast<std::uint32_t> (value);
    if (lastSetRepeated)
        return;
    applied[(size_t) index] = true;
    appliedValues[(size_t) index] = value;
    const float norm = normalise (row, value);
    // Many rows hold tenths of a unit: a raw 25 means 2.5.
    const float tenth = value * 0.1f;
    const auto img = getImage();
    auto setWord = [&img] (int offset, float v) {
        if (img.isValid())
            img.setF32 (offset, v);
    };

    switch (index)
    {
        // The taper takes its shape from parameters 54 and 55, the latter spread from 0..1 to
        // -1..1. The result is then bent once more: a taper of 0.5 gives (0.25 + 0.5) / 2 = 0.375,
        // while 0 and 1 stay put.
        case 0:
        {
            setParamState (0, norm);
            const float t = D::gainTaper (norm, 2.0f * dspValue (55) - 1.0f, dspValue (54));
            setWord (gainTarget, (t * t + t) * 0.5f);
            break;
        }
        case 1:
            setParamState (1, norm);
            setWord (masterTarget, norm * norm);
            break;
        // Only a live circuit is moved here. The normalised value is stored by applyToneMapping,
        // which also serves the image tone stacks.
        case 2: case 3: case 4:
            if (toneStack != nullptr)
            {
                const double pot = juce::jlimit (0.0f, 1.0f, norm);
                if (index == 2) toneStack->treble = pot;
                if (index == 3) toneStack->middle = pot;
                if (index == 4) toneStack->bass = pot;
                toneStack->recompute();
            }
            break;
        case 5:
            setParamState (5, norm);
            setWord (outputGain, norm * norm);
            break;
        // Presence is left to applyToneMapping, since its curve depends on the voice's mapping.
        case 6:
            break;
        // The range is centred on 0 dB and as wide as the row maximum. With a maximum of 24, a
        // position of 0.75 gives 24 * 0.75 - 12 = 6 dB, a gain of about 2. The stored state is
        // this linear gain, not the knob position, and -100 dB or less becomes exact silence.
        case 7:
        {
            const float maxDb = row.max;
            const float dB = (maxDb / 2.0f - (-maxDb / 2.0f)) * norm + (-maxDb / 2.0f);
            const float gain = dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
            setParamState (7, gain);
            levelSmoother.setTarget (gain);
            break;
        }
        // The state keeps the value as given, while the image gets an integer. In the default
        // rounding mode halves go to the even neighbour, so both 1.5 and 2.5 would round to 2.
        case 8:
            setParamState (8, value);
            if (img.isValid())
                img.setI32 (toneStackPosition, (std::int32_t) std::nearbyint (value));
            break;
        // The value is stored first because the designer reads it back through dspValue.
        case 9:
            setParamState (9, value);
            designCouplingHighPass();
            break;
        case 10:
            setParamState (10, value);
            setWord (gainExponent, value);
            break;
        case 11:
            setParamState (11, norm);
            setWord (brightCapCoefficient, norm);
            break;
        case 12: case 15: case 19: case 22: case 25: case 28: case 31: case 33: case 39:
        case 34: case 35: case 36:
            setParamState (index, value);
            break;
        case 13: case 14: case 16: case 17: case 20: case 21: case 23: case 24: case 26: case 27:
        case 29: case 30: case 32:
            setParamState (index, tenth);
            break;
        // Tenths of a decibel become a linear factor: a raw -60 is -6 dB, about 0.501.
        case 18:
            setParamState (18, tenth);
            setWord (powerInputTrim, (float) std::pow (10.0, (double) tenth / 20.0));
            break;
        case 37: case 38:
            setParamState (index, value * 0.01f);
            break;
        case 40:
            setParamState (40, (float) ((double) value * 0.1));
            break;
        // Maps a frequency parameter to its item: 41 gives 0, 43, 46 and 49 give 1, 2 and 3, and
        // 52 gives 4.
        case 41: case 43: case 46: case 49: case 52:
        {
            setParamState (index, value);
            const int item = index == 41 ? 0 : index == 52 ? 4 : (index - 43) / 3 + 1;
            setPostEqField (item, postEq[(size_t) item]->frequency, value);
            break;
        }
        // The state keeps the raw value, whereas the filter item receives tenths.
        case 42: case 53:
            setParamState (index, value);
            setPostEqField (index == 42 ? 0 : 4, postEq[index == 42 ? 0u : 4u]->gainDb, tenth);
            break;
        // The middle items repeat every three parameters, so 47 leads to (47 - 44) / 3 + 1 = item
        // 2.
        case 44: case 47: case 50:
            setParamState (index, value);
            setPostEqField ((index - 44) / 3 + 1, postEq[(size_t) (index - 44) / 3 + 1]->gainDb, tenth);
            break;
        case 45: case 48: case 51:
            setParamState (index, value);
            setPostEqField ((index - 45) / 3 + 1, postEq[(size_t) (index - 45) / 3 + 1]->q, tenth);
            break;
        // A new taper has to reshape the current Gain, so its raw value is rebuilt from the stored
        // position: on a row from 0 to 100, a position of 0.5 gives 50. Without clearing the
        // applied flag, that unchanged value would be dropped as a repeat.
        case 54: case 55:
        {
            setParamState (index, norm);
            const auto& gainRow = getParamTable()[0];
            applied[0] = false;   // the same Gain, through the new taper
            setParameter (0, gainRow.min + (gainRow.max - gainRow.min) * dspValue (0));
            break;
        }
        case 56:
            setParamState (56, norm);
            outputStage.setDrive (juce::jlimit (0.0f, 1.0f, norm));
            break;
        case 57:
            setParamState (57, norm);
            outputStage.setHardness (juce::jlimit (0.0f, 1.0f, norm));
            break;
        default:
            break;
    }

    // The designers that read the parameter just stored.
    switch (index)
    {
        // A change to any of a band's three parameters redesigns the whole band from its first
        // index: 13 leads to a design that reads 12, 13 and 14.
        case 12: case 13: case 14: designPreEqBand (12, preEqBand1); break;
        case 15: case 16: case 17: designPreEqBand (15, preEqBand2); break;
        case 19: case 20: case 21: designPreEqBand (19, powerEqBand1); break;
        case 22: case 23: case 24: designPreEqBand (22, powerEqBand2); break;
        case 25: case 26: case 27: designPreEqBand (25, powerEqBand3); break;
        case 28: case 29: case 30: designPreEqBand (28, powerEqBand4); break;
        case 31: case 32: designPresenceShelf(); break;
        case 33: designInterstageHighPass(); break;
        case 34: case 35: selectPowerSet(); break;
        // Parameter 36 changes no coefficient here; it only restarts the feedback low-pass from
        // zero memory.
        case 36: if (img.isValid()) img.clear (feedbackLowPassState, 12); break;
        case 39: case 40: designPowerShelf(); break;
        default: break;
    }
}

// field must be a member of the same item, because redesign works on the item after the new value
// is written. A value that is nearly equal costs no redesign.
void QorAmpModelBase::setPostEqField (int item, float& field, float value)
{
    if (juce::approximatelyEqual (field, value))
        return;
    field = value;
    postEq[(size_t) item]->redesign();
    updatePostEqActive (item);
}

// Tells process which items can be left out. A peak or shelf at 0 dB changes nothing, so type 7 at
// 0 dB is inactive and at 3 dB active; other types stay active whatever their gain.
void QorAmpModelBase::updatePostEqActive (int item) noexcept
{
    const auto& filter = *postEq[(size_t) item];
    const bool peakOrShelf = filter.type >= 6 && filter.type <= 8;
    postEqActive[(size_t) item].store (! (peakOrShelf && juce::approximatelyEqual (filter.gainDb, 0.0f)),
                                       std::memory_order_relaxed);
}

void QorAmpModelBase::designCouplingHighPass()
{
    if (const auto img = getImage(); img.isValid())
        writeSection (img, couplingHighPass, D::onePoleHighPass (dspValue (9), sampleRate));
}

void QorAmpModelBase::designInterstageHighPass()
{
    if (const auto img = getImage(); img.isValid())
        writeSection (img, interstageHighPass, D::onePoleHighPass (dspValue (33), sampleRate));
}

// Reads three consecutive parameters from firstParam on. The four power EQ bands are designed here
// as well as the two pre-EQ bands.
void QorAmpModelBase::designPreEqBand (int firstParam, int section)
{
    if (const auto img = getImage(); img.isValid())
        writeSection (img, section,
                      D::peakingBand (dspValue (firstParam), dspValue (firstParam + 1), dspValue (firstParam + 2), sampleRate));
}

void QorAmpModelBase::designPresenceShelf()
{
    if (const auto img = getImage(); img.isValid())
        writeSection (img, presenceShelf, D::presenceShelf (dspValue (31), dspValue (32), sampleRate));
}

void QorAmpModelBase::designPowerShelf()
{
    if (const auto img = getImage(); img.isValid())
        writeSection (img, powerShelf, D::powerShelf (dspValue (39), dspValue (40), sampleRate));
}

void QorAmpModelBase::selectPowerSet()
{
    const auto img = getImage();
    if (! img.isValid())
        return;

    const float a = dspValue (34), b = dspValue (35);
    // Parameter 34 at zero picks set 0 whatever 35 holds; otherwise 35 chooses between set 1
    // (zero) and set 2 (non-zero).
    const auto& set = powerSets[a == 0.0f ? 0u : (b == 0.0f ? 1u : 2u)];
    // The same set again (the other switch moved without changing the choice) keeps the state.
    if (img.f32 (powerSection1) == (float) set[0][0] && img.f32 (powerSection1 + 4) == (float) set[0][1]
        && img.f32 (powerSection2) == (float) set[1][0] && img.f32 (powerSection2 + 12) == (float) set[1][3])
        return;
    for (int i = 0; i < 4; ++i)
    {
        img.setF32 (powerSection1 + 4 * i, (float) set[0][(size_t) i]);
        img.setF32 (powerSection2 + 4 * i, (float) set[1][(size_t) i]);
    }
    // The old memory was built up under the replaced coefficients, so both the power section and
    // the feedback low-pass start the new set from zero. The feedback poles are the same for all
    // sets.
    img.clear (powerSection1State, 16);
    img.setF32 (feedbackLowPassPole, (float) feedbackPoles[0]);
    img.setF32 (feedbackHighPassCoefficient, (float) feedbackPoles[1]);
    img.clear (feedbackLowPassState, 12);
}

//==============================================================================
void QorAmpModelBase::applyToneMapping (int index, float value)
{
    using MK = AmpVoicing::MappingKind;
    // Must be called straight after the base setParameter with the same arguments, as
    // lastSetRepeated describes that call. Without a voice there is no mapping to apply, and
    // indices other than 2, 3, 4 and 6 have none.
    if (voice == nullptr || lastSetRepeated || index >= getParamCount() || (index != 2 && index != 3 && index != 4 && index != 6))
        return;

    const auto& row = getParamTable()[index];
    const float n = normalise (row, value);
    setParamState (index, n);

    const auto img = getImage();
    const auto kind = voice->mapping;
    const bool reversedPresence = kind == MK::FineReversedPresence || kind == MK::FineReversedPresenceLinearMiddle;

    if (index == 6)
    {
        // A position of 0.25 writes 0.0625, or 0.5625 when the voice reverses the knob.
        const float amount = reversedPresence ? (1.0f - n) * (1.0f - n) : n * n;
        img.setF32 (presenceAmount, amount);
        return;
    }

    // An analytic stack has no separate word for each knob: all three positions shape the
    // sections, so any of them redesigns the lot.
    if (kind == MK::Analytic)
    {
        designToneStack();
        return;
    }

    const bool coarse = kind == MK::Coarse || kind == MK::CoarseTop100;
    // Squared weights put 0.25 in the image at half travel. The coarse kinds and FineClamped stay
    // linear, and one kind keeps just its middle linear.
    const bool squared = ! coarse && kind != MK::FineClamped;

    if (index == 2)
        img.setF32 (trebleWeight, squared ? n * n : n);
    else if (index == 3)
        img.setF32 (middleWeight, (squared && kind != MK::FineReversedPresenceLinearMiddle) ? n * n : n);
    else
    {
        // Bass is looked up by the raw knob value rounded to a whole step, not by the normalised
        // position, because the table's breakpoints are in knob units.
        const auto& table = AmpVoicing::getBassTable (voice->bassTable);
        int k = (int) std::nearbyint (value);
        const int kMax = (int) std::nearbyint (row.max);
        const int kMin = (int) std::nearbyint (row.min);
        const int limit = kind == MK::CoarseTop100 ? 100 : kMax;
        if (kind == MK::FineClamped)
            k = juce::jlimit (kMin, kMax, k);

        // A step above the limit leaves these at zero, which is what the image then receives.
        // FineClamped voices avoid that on bass by pulling the step into the row's range first.
        float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        if (k <= limit)
        {
            // The segment starts at the last breakpoint not above k (the first one below it),
            // never at the final breakpoint.
            int r = 0;
            // With breakpoints 0, 10, 50 and 100, a step of 60 stops at r = 2, so a = 50, w = 50
            // and t = 0.2: a fifth of the way from the third row to the fourth. Step 100 uses the
            // same segment with t = 1 and lands on the last row.
            while (r + 2 < table.numRows && table.breakpoints[r + 1] <= k)
                ++r;
            const int a = table.breakpoints[r], w = table.breakpoints[r + 1] - a;
            const double t = (double) (k - a) / (double) w;
            const auto& lo = table.rows[(size_t) r];
            const auto& hi = table.rows[(size_t) r + 1];
            b0 = (float) (lo[0] + t * (hi[0] - lo[0]));
            a1 = (float) (lo[1] + t * (hi[1] - lo[1]));
            a2 = (float) (lo[2] + t * (hi[2] - lo[2]));
        }
        img.setF32 (toneSectionA + kB0, b0);
        // b2 mirrors b0, so the tables need only three columns. b1 is not touched and keeps its
        // value in the image.
        img.setF32 (toneSectionA + kB2, -b0);
        img.setF32 (toneSectionA + kA1, a1);
        img.setF32 (toneSectionA + kA2, a2);
    }
}

//==============================================================================
void QorAmpModelBase::prepare (int newBlockSize, double newSampleRate)
{
    // The base call comes first because updateGlideCoefficient below works from the sampleRate
    // member, not from the argument.
    QorEffectDsp::prepare (newBlockSize, newSampleRate);

    if (toneStack != nullptr)
    {
        toneStack->blockSize = newBlockSize;
        // The new rate has to be in place before compute, and the memory gathered at the old rate
        // is dropped last.
        toneStack->setSampleRate (newSampleRate);
        toneStack->compute();
        toneStack->clearState();
    }

    for (auto& item : postEq)
        item->prepare (newSampleRate, newBlockSize);

    outputStage.setRate (newSampleRate);
    outputCoupling.prepare (newSampleRate);
    updateGlideCoefficient();
    glides.primed = false;
}

// The constant comes from exp(-4.6), which is about 0.01. At 48 kHz, 20 ms are 960 samples, giving
// a coefficient near 0.9952; the 15 ms glide covers 720 samples and gives about 0.9936.
void QorAmpModelBase::updateGlideCoefficient() noexcept
{
    // A one-pole glide within 1 % of its target after 20 ms.
    glideCoefficient = std::exp (-4.6 / (0.02 * (double) sampleRate));
    // The voicing words' within 1 % after 15 ms: in the driven models a slower glide of a
    // pre-EQ band lingers in settings between the two that sound unlike either, a faster one
    // zips (both measured over the zipper table's steps).
    voicingGlideCoefficient = std::exp (-4.6 / (0.015 * (double) sampleRate));
}

void QorAmpModelBase::setSampleRate (float newSampleRate)
{
    QorEffectDsp::setSampleRate (newSampleRate);
    outputCoupling.prepare ((double) newSampleRate);
    updateGlideCoefficient();
    glides.primed = false;

    if (toneStack != nullptr)
    {
        toneStack->setSampleRate ((double) newSampleRate);
        toneStack->compute();
        toneStack->clearState();
    }

    // After a rate change the level fades in from silence over 50 ms.
    const float target = levelSmoother.getRequestedTarget();
    // At 48 kHz the ramp is 2400 samples. The requested target is read before this point, because
    // setting current and target to zero would lose it; a target of zero simply stays silent.
    levelSmoother.setRampLength ((int) std::floor (0.05 * (double) newSampleRate));
    levelSmoother.setCurrentAndTarget (0.0f);
    if (! juce::approximatelyEqual (target, 0.0f))
        levelSmoother.setTarget (target);
}

// Returns the filters to rest without touching the knob settings, so the next block plays with the
// same sound from empty memory. Anything added to the core that remembers past samples needs a
// range here, or a bad value could survive the reset.
void QorAmpModelBase::clearSignalState() noexcept
{
    if (const auto img = getImage(); img.isValid())
    {
        // The state words of the core, as [first byte, byte count) ranges of the image.
        constexpr int ranges[][2] = {
            { clipperHistory, 64 },        { brightCapOut, 12 },           { toneAIn1, 8 },
            { toneBIn1, 4 },               { toneCIn1, 4 },                { powerEq1In1, 8 },
            { powerEq2Out1, 24 },          { interstageIn1, 8 },           { presenceIn1, 8 },
            { brightCapState, 96 },        { powerEq1Out1, 16 },           { powerLastOut, 4 },
            { powerSection1State, 16 },    { feedbackLowPassState, 12 },   { powerHistory, 48 },
            { powerDecimatedOut1, 8 },
        };
        for (const auto& r : ranges)
            img.clear (r[0], r[1]);
    }
    // The history buffer and its index live outside the image, so they are reset on their own.
    history.fill (0.0);
    historyIndex = 0;
    for (auto& item : postEq)
        item->clearState();
    if (toneStack != nullptr)
        toneStack->clearState();
    outputStage.clearState();
    outputCoupling.reset();
}

void QorAmpModelBase::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // A NaN or an infinity would stay in the recursions for good: the block it reaches (from the
    // input or grown in the state) goes silent and the model starts again from rest.
    if (! SampleGuard::allFinite (in[0], numSamples))
    {
        // The core has not run yet at this point, so the bad input never enters its memory.
        clearSignalState();
        SampleGuard::silence (out[0], numSamples);
        return;
    }

    // The core moves the signal from in to out; the stages after it work in place on out[0].
    processCore (in, out, numSamples);

    // An item turned flat runs on until its glide to flat has ended.
    for (size_t i = 0; i < postEq.size(); ++i)
        if (postEqActive[i].load (std::memory_order_relaxed) || postEq[i]->isGliding())
            postEq[i]->process (out[0], numSamples);

    outputStage.process (out[0], numSamples);
    outputCoupling.process (out[0], numSamples);

    // Testing after the last stage catches a value that grew in any of them, even when the input
    // was finite.
    if (! SampleGuard::allFinite (out[0], numSamples))
    {
        clearSignalState();
        SampleGuard::silence (out[0], numSamples);
    }
}
} // namespace qor
