/*
 * Models a bass amp head as three blocks: a preamp with two tube stages, an equaliser set by the
 * tone controls, and an equaliser with fixed bands. Gain, bright and level act through ramps while
 * audio runs. The two switches and the bass, middle and treble knobs instead replace the whole
 * bank, because an equaliser block picks its bands once, at its first prepare. Ramp targets must
 * therefore be set before a rebuild, and nothing is built until the chain has been prepared.
 */
#include "effects/amps/QorBassSvt.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
// Describes a control that counts from 0 in whole steps, so valueCount has to be maxValue + 1: 0
// to 20 is 21 values.
ParamDesc row (float valueCount, float maxValue, float defaultValue)
{
    ParamDesc desc;
    desc.kind = ParamKind::Plain;
    desc.valueCount = valueCount;
    desc.step = 1.0f;
    desc.min = 0.0f;
    desc.max = maxValue;
    desc.defaultValue = defaultValue;
    desc.flags = { 1, 0, 0 };
    return desc;
}

// The input low pass of each triode stage: a third-order Butterworth at 21000 Hz for 44100 Hz,
// a first-order and a second-order section. Fixed: it does not follow the rate.
constexpr double kFirstOrderGain = 0.9302847925323914;
constexpr double kFirstOrderPole = 0.8605695850647829;
constexpr double kSecondOrderA1 = 1.8405051250752198;
constexpr double kSecondOrderA2 = 0.8612942439318627;
constexpr double kSecondOrderGain = 0.9254498422517706;

// How much of the previous plate deviation shifts the bias.
constexpr double kBiasShiftAmount = 0.015;

// Between the stages: the network is fed ten times the first stage, and the gain knob (0..10)
// scales what reaches the second stage by a tenth of itself.
constexpr double kNetworkDrive = 10.0;
constexpr double kVolumeScale = 0.1;

constexpr float kBandQ = 0.7f;
constexpr float kMidQ = 4.0f;
constexpr float kBassShelfHz = 120.0f, kTrebleShelfHz = 4000.0f;
constexpr float kMidHz[3] = { 200.0f, 800.0f, 3000.0f };
} // namespace

// The rows stand in parameter index order, since setParameter reads the row at its index. The tone
// knobs default to mid-range, which is 0 dB.
const std::array<ParamDesc, QorBassSvt::kNumParams> QorBassSvt::kParams { {
    row (3.0f, 2.0f, 1.0f),      // voicing switch
    row (3.0f, 2.0f, 0.0f),      // mid frequency
    row (2.0f, 1.0f, 0.0f),      // bright
    row (21.0f, 20.0f, 10.0f),   // bass
    row (21.0f, 20.0f, 10.0f),   // middle
    row (21.0f, 20.0f, 10.0f),   // treble
    row (101.0f, 100.0f, 50.0f), // gain
    row (41.0f, 40.0f, 20.0f),   // level
} };

//==============================================================================
void QorBassSvt::ToneNetwork::design (double fs) noexcept
{
    // Bilinear transform of a third-order analogue network: s becomes c(1 - z^-1)/(1 + z^-1),
    // multiplied out by (1 + z^-1)^3. The numerator has no constant term, so B0 to B3 add up to 0
    // and the network blocks DC. A0 is kept, not divided out here.
    const double c = 2.0 * fs, c2 = c * c, c3 = c2 * c;
    A0 = 1.0 + a1 * c + a2 * c2 + a3 * c3;
    A1 = 3.0 + a1 * c - a2 * c2 - 3.0 * a3 * c3;
    A2 = 3.0 - a1 * c - a2 * c2 + 3.0 * a3 * c3;
    A3 = 1.0 - a1 * c + a2 * c2 - a3 * c3;
    B0 = b1 * c + b2 * c2 + b3 * c3;
    B1 = b1 * c - b2 * c2 - 3.0 * b3 * c3;
    B2 = -b1 * c - b2 * c2 + 3.0 * b3 * c3;
    B3 = -b1 * c + b2 * c2 - b3 * c3;
}

//==============================================================================
QorBassSvt::Dsp_PreAmp::Dsp_PreAmp (QorBassSvt& owner)
    : Dsp (&owner), head (owner), firstTube (kFirstTubeResource), secondTube (kSecondTubeResource)
{
}

void QorBassSvt::Dsp_PreAmp::prepare (int, double sampleRate)
{
    // A rate that is not finite falls back to 44100, and the rest is held to 1..192000, so the
    // divisions and tangents below get a usable fs.
    const double fs = std::clamp (std::isfinite (sampleRate) ? sampleRate : 44100.0, 1.0, 192000.0);
    tone.design (fs);

    // One-pole low pass with a DC gain of 1; its gain applies to the sum of the current and
    // previous input.
    const double k1 = 1.0 / std::tan (kBiasShiftCorner / fs);
    biasShiftGain = 1.0 / (k1 + 1.0);
    biasShiftPole = (k1 - 1.0) / (k1 + 1.0);

    // One-pole high pass on the difference of successive plate values. It removes DC and
    // approaches kCouplingGain at the top of the band.
    const double k2 = 1.0 / std::tan (kCouplingCorner / fs);
    couplingPole = (k2 - 1.0) / (k2 + 1.0);
    couplingGain = kCouplingGain / (k2 + 1.0) * k2;

    // Left as a ratio because the corner also depends on the gain knob, which process reads for
    // each sample.
    brightCorner = kBrightConstant / fs;
    reset();
}

void QorBassSvt::Dsp_PreAmp::reset()
{
    stages[0] = {};
    stages[1] = {};
    tone.reset();
    brightPrevious = bright = 0.0;
    lastSecondStageInput = 0.0;
}

double QorBassSvt::Dsp_PreAmp::runStage (Stage& s, double u, const QorVacuumTube& tube, int index) const noexcept
{
    const double lowPass1 = kFirstOrderGain * (u + s.previousInput + kOffset) - kFirstOrderPole * s.lowPass1;
    s.previousInput = u + kOffset;
    s.lowPass1 = lowPass1;

    // One state pair serves both poles and zeros, so the output is formed from the old pair before
    // it is shifted.
    const double v = lowPass1 - kSecondOrderA1 * s.lowPass2[0] - kSecondOrderA2 * s.lowPass2[1];
    const double grid = kSecondOrderGain * (v + 2.0 * s.lowPass2[0] + s.lowPass2[1]);
    s.lowPass2[1] = s.lowPass2[0];
    s.lowPass2[0] = v;

    // Uses the plate value of the previous sample, which breaks the feedback loop without solving
    // an equation. A deviation of 10 feeds 0.15 into the bias low pass.
    const double shiftInput = kBiasShiftAmount * s.plate;
    s.biasShift = biasShiftPole * s.biasShift + biasShiftGain * (shiftInput + (s.previousShiftInput + kOffset) + kOffset);
    s.previousShiftInput = shiftInput;

    // The idle level is subtracted, so the stage works on deviations from rest, matching the
    // zeroed state after reset.
    const double plate = tube.lookup (grid + s.biasShift - kBias[index]) - kIdlePlate[index];
    // Needs the old s.plate for the difference, so it must run before the next line overwrites it.
    s.coupled = couplingPole * s.coupled + couplingGain * (plate - s.plate);
    s.plate = plate;
    return s.coupled;
}

void QorBassSvt::Dsp_PreAmp::process (void*, const float* in, float* out, int numSamples) noexcept
{
    auto& gainRamp = head.getRamp (kGainRamp);
    auto& brightRamp = head.getRamp (kBrightRamp);

    for (int i = 0; i < numSamples; ++i)
    {
        const double gain = gainRamp.getNext();      // 0..10
        const double brightAmount = brightRamp.getNext();
        // Turning the gain up lowers the bright corner: the ratio is divided by 1 at gain 0 and by
        // 11 at gain 10. Adding 1 also keeps the divisor from reaching 0.
        const double kb = 1.0 / std::tan (brightCorner / (gain + 1.0));

        const double first = runStage (stages[0], (double) in[i], firstTube, 0);
        const double y = tone.process (kNetworkDrive * first);

        const double brightIn = brightAmount * y;
        // The bright path is a high pass on the network output. Its amount is applied before the
        // filter, so switching it off lets the filter state decay.
        bright = ((kb - 1.0) / (kb + 1.0)) * bright + (kb / (kb + 1.0)) * (brightIn - brightPrevious);
        brightPrevious = brightIn;

        // Gain 5 passes half of the network output. At gain 0 the bright path alone feeds the
        // second stage.
        const double second = kVolumeScale * gain * y + bright;
        lastSecondStageInput = second;
        out[i] = (float) runStage (stages[1], second, secondTube, 1);
    }
}

//==============================================================================
QorBassSvt::Dsp_ToneStack::Dsp_ToneStack (QorBassSvt& owner, int voicingSwitch, int midSelector) noexcept
    : DspEq (&owner), head (owner), voicing (voicingSwitch), midSelect (midSelector)
{
}

void QorBassSvt::Dsp_ToneStack::prepare (int blockSize, double sampleRate)
{
    // Adds the bands once, so a repeated prepare does not stack them. The knobs are read here and
    // not again, which is why a turned knob needs a new block.
    if (! bandsAdded)
    {
        bandsAdded = true;
        auto& eq = getProcessor();
        const float bass = head.getRamp (kBassRamp).getRequestedTarget();
        const float middle = head.getRamp (kMiddleRamp).getRequestedTarget();
        const float treble = head.getRamp (kTrebleRamp).getRequestedTarget();

        // Position 0.75 gives +6 dB; voicing 2 makes that +12 and voicing 0 makes it -14. Other
        // voicing values leave it alone.
        float bassDb = 24.0f * bass - 12.0f;
        if (voicing == 2)
            bassDb += 6.0f;
        else if (voicing == 0)
            bassDb -= 20.0f;
        // A flat band is left out. This tests the sum, so position 0.25 with voicing 2, -6 + 6,
        // adds no shelf.
        if (bassDb != 0.0f)
            eq.addFilter (kLowShelfBand, kBassShelfHz, kBandQ, bassDb);

        const float middleDb = 24.0f * middle - 12.0f;
        // The selector comes from an unclamped setting, so the range test also protects the kMidHz
        // index.
        if (middleDb != 0.0f && midSelect >= 0 && midSelect <= 2)
            eq.addFilter (kPeakBand, kMidHz[midSelect], kMidQ, middleDb);

        // Treble has a wider range than bass and middle: -20 to +20 dB, with position 0.25 giving
        // -10.
        const float trebleDb = 40.0f * treble - 20.0f;
        if (trebleDb != 0.0f)
            eq.addFilter (kHighShelfBand, kTrebleShelfHz, kBandQ, trebleDb);
    }
    DspEq::prepare (blockSize, sampleRate);
}

//==============================================================================
QorBassSvt::Dsp_BassSound::Dsp_BassSound (QorBassSvt& owner) noexcept : DspEq (&owner) {}

void QorBassSvt::Dsp_BassSound::prepare (int blockSize, double sampleRate)
{
    // These bands depend on no control; the flag just keeps a second prepare from adding them
    // again.
    if (! bandsAdded)
    {
        bandsAdded = true;
        auto& eq = getProcessor();
        eq.addFilter (kLowPassBand, 6000.0f, kBandQ, 6.0f);   // the gain is not used by a low pass
        eq.addFilter (kPeakBand, 120.0f, kBandQ, 3.0f);
        eq.addFilter (kPeakBand, 700.0f, kBandQ, 3.0f);
    }
    DspEq::prepare (blockSize, sampleRate);
}

//==============================================================================
QorBassSvt::QorBassSvt (double rate) : QorEffectDspChain (rate)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}

QorBassSvt::~QorBassSvt()
{
    // The tone stack reads this head's ramps while the pool prepares it.
    cancelPendingUpdates();
}

void QorBassSvt::setParameter (int index, float value)
{
    if (index < 0 || index >= kNumParams)
        return;

    // The switches have no ramp. Their stored value is the one source the rebuild reads.
    if (index == Voicing || index == MidFrequency)
    {
        setParamState (index, value);   // unclamped; rounded by the rebuild
        rebuildDspChain (true);
        return;
    }

    const float position = normalise (kParams[(size_t) index], value);
    switch (index)
    {
        case Bright:
            setParamState (index, position);
            getRamp (kBrightRamp).setTarget (position);
            break;
        case BassKnob:
        case MiddleKnob:
        case TrebleKnob:
            setParamState (index, position);
            // Relies on the bass, middle and treble ramps being consecutive and in knob order. The
            // target is set before the rebuild because the new tone stack reads it while
            // preparing.
            getRamp (kBassRamp + (index - BassKnob)).setTarget (position);
            rebuildDspChain (true);
            break;
        case GainKnob:
        {
            // A knob value of 50 out of 100 is position 0.5 and gain 5, the 0..10 scale that the
            // preamp expects.
            const float gain = 10.0f * position;
            setParamState (index, gain);
            getRamp (kGainRamp).setTarget (gain);
            break;
        }
        case Level:
        {
            const float gain = cmn::decibelsToGain (40.0f * position - 20.0f);
            setParamState (index, gain);
            getRamp (outputGainRamp).setTarget (gain);
            break;
        }
        default:
            break;
    }
}

void QorBassSvt::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDspChain::prepare (newBlockSize, newSampleRate);
    // Runs after the base prepare, since the rebuild returns early on an unprepared chain. Each
    // call makes a new bank, even at an unchanged rate.
    rebuildDspChain (false);
}

void QorBassSvt::rebuildDspChain (bool async)
{
    if (! isPrepared())
        return;

    ++rebuildCount;
    // New blocks are made instead of altering the ones in use, so the preamp also starts from
    // cleared filter state when just a tone knob moved.
    preAmp = std::make_shared<Dsp_PreAmp> (*this);
    // Ties round to even, so 0.5 becomes 0 and 1.5 becomes 2. An out-of-range number is passed on:
    // as voicing it adds no bass offset, as mid frequency it adds no peak band.
    toneStack = std::make_shared<Dsp_ToneStack> (*this, kit::roundHalfEven ((double) getParamState (Voicing)),
                                                 kit::roundHalfEven ((double) getParamState (MidFrequency)));
    bassSound = std::make_shared<Dsp_BassSound> (*this);
    submitDspBank ({ preAmp, toneStack, bassSound }, async);
}
} // namespace qor
