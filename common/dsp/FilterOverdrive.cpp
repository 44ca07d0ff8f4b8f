#include "common/dsp/FilterOverdrive.h"

#include "common/core/MathUtil.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cmn
{
namespace
{
constexpr int numProgramParams = 11;

// Parameters 0..10 of each program, applied in index order.
constexpr int programs[FilterOverdrive::numPrograms][numProgramParams] = {
    { 84, 64, 35, 56, 40, 0, 0, 6703, 21, 0, 0 },
    { 85, 64, 35, 29, 45, 1, 0, 25040, 21, 0, 0 },
    { 0, 64, 0, 87, 14, 6, 0, 3134, 157, 0, 1 },
    { 0, 64, 127, 87, 14, 0, 1, 3134, 102, 0, 0 },
    { 0, 64, 127, 127, 12, 13, 0, 5078, 56, 0, 1 },
    { 84, 64, 35, 63, 50, 2, 0, 824, 21, 0, 0 },
};

constexpr float octaveThreshold = 0.01f;

// Output make-up per shaper curve, in dB. At the default drive a played guitar, at the level an
// interface gives it (about -20 dBFS RMS) and at full scale, comes out of every curve within a few
// dB of its own level and below full scale: the hard-clipping and folding curves (19 to 22, whose
// gain grows with the drive) are brought down far, those that remove much of the signal (9 and
// 10), turn it largely into DC (16, which the output high-pass takes away) or into pulses too
// narrow to keep much once averaged against aliasing (2) come up, and the soft curves, which
// lift a quiet input most, come down by the lift a guitar's level meets.
constexpr std::array<float, 30> curveTrimDb {
    -7.5f,  -2.5f,  2.5f,   -4.0f, 0.0f, -6.5f, -7.5f, -0.5f, -2.0f, 7.5f,   // curves 0 to 9
    4.5f,   -1.0f,  -4.0f,  -7.0f, -6.0f, -5.0f, 8.0f, -7.0f, -4.0f, -13.5f, // 10 to 19
    -25.0f, -19.5f, -13.5f, -8.0f, 0.0f, -5.0f, -6.0f, -6.5f, -7.5f, -7.5f,  // 20 to 29
};
constexpr float initialDrive = 90.0f / 127.0f;

int positiveAsOne (int value) noexcept
{
    return value > 0 ? 1 : value;
}
} // namespace

FilterOverdrive::FilterOverdrive (int newBlockSize, float newSampleRate)
    : FilterBase (newBlockSize, newSampleRate),
      shaperL (WaveShaper::x2, newSampleRate),
      shaperR (WaveShaper::x2, newSampleRate)
{
    lowPassL.init (CascadeFilter::lowPass, 0, newSampleRate, 22000.0f, 1.0f);
    lowPassR.init (CascadeFilter::lowPass, 0, newSampleRate, 22000.0f, 1.0f);
    highPassL.init (CascadeFilter::highPass, 0, newSampleRate, 20.0f, 1.0f);
    highPassR.init (CascadeFilter::highPass, 0, newSampleRate, 20.0f, 1.0f);
    // The tone corners reach down to 0.1 Hz (a corner of 0 is raised to it), where only double
    // precision keeps the poles inside the unit circle and the recursion settles on silence.
    for (auto* f : { &lowPassL, &lowPassR, &highPassL, &highPassR })
        f->setDoublePrecision (true);
    for (auto* f : { &octaveLowPassL, &octaveLowPassR })
    {
        f->init (CascadeFilter::lowPass, 0, newSampleRate, 440.0f, 1.0f);
        f->setFrequency (75.0f);
    }
    for (auto* f : { &dcBlockL, &dcBlockR })
    {
        f->init (CascadeFilter::highPass, 0, newSampleRate, 440.0f, 1.0f);
        f->setFrequency (30.0f);
    }

    // The overdrive's folding curves alias far above their own harmonics at two-times oversampling
    // alone; they run through their antiderivatives.
    for (auto* s : { &shaperL, &shaperR })
        s->setAntiderivativeCurves (true);

    driveRampL.setCurrentAndTargetValue (initialDrive);
    driveRampR.setCurrentAndTargetValue (initialDrive);

    reserveBuffers (newBlockSize);
    setSampleRate (newSampleRate);
    setProgram (2);
    reset();
}

std::array<CascadeFilter*, 8> FilterOverdrive::allFilters() noexcept
{
    return { &lowPassL, &lowPassR, &highPassL, &highPassR, &octaveLowPassL, &octaveLowPassR, &dcBlockL, &dcBlockR };
}

void FilterOverdrive::reserveBuffers (int numSamples)
{
    numSamples = std::max (1, numSamples);
    if (workL.getNumSamples() < numSamples)
    {
        workL.setSize (1, numSamples);
        workR.setSize (1, numSamples);
    }
    for (auto* f : allFilters())
        f->reserve (numSamples);
    shaperL.prepare (numSamples);
    shaperR.prepare (numSamples);
}

void FilterOverdrive::setSampleRate (float sr)
{
    FilterBase::setSampleRate (sr);
    const int steps = static_cast<int> (std::floor (0.05 * sr));
    for (auto* ramp : { &driveRampL, &driveRampR })
        ramp->reset (steps); // also jumps to the target
}

void FilterOverdrive::setBlockSize (int numSamples)
{
    FilterBase::setBlockSize (numSamples);
    reserveBuffers (numSamples);
}

void FilterOverdrive::reset()
{
    for (auto* f : allFilters())
        f->clear();
}

void FilterOverdrive::setParameter (int index, int value)
{
    switch (index)
    {
        case resetGateParam:
            resetGate = value;
            if (value == 0)
                reset();
            break;
        case balanceParam:
            balanceRaw = value;
            balance = (static_cast<float> (value) + 0.5f) / 127.0f;
            break;
        case crossParam:
            crossRaw = value;
            cross = static_cast<float> (value) / 127.0f;
            break;
        case driveParam:
        {
            drive = value;
            const float target = std::clamp (static_cast<float> (value) / 127.0f, 0.0f, 1.0f);
            driveRampL.setTargetValue (target);
            driveRampR.setTargetValue (target);
            break;
        }
        case levelParam: level = value; break;
        case curveParam: curve = value; break;
        case invertParam: invert = positiveAsOne (value); break;
        case lowPassParam:
            lowPassHz = value;
            lowPassL.setFrequency (static_cast<float> (value));
            lowPassR.setFrequency (static_cast<float> (value));
            break;
        case highPassParam:
            highPassHz = value;
            highPassL.setFrequency (static_cast<float> (value));
            highPassR.setFrequency (static_cast<float> (value));
            break;
        case stereoParam: stereo = positiveAsOne (value); break;
        case filtersFirstParam: filtersFirst = value; break;
        case octaveParam:
            octaveRaw = value;
            octave = static_cast<float> (value) / 127.0f;
            break;
        default: break;
    }
}

int FilterOverdrive::getParameter (int index) const
{
    switch (index)
    {
        case resetGateParam: return resetGate;
        case balanceParam: return balanceRaw;
        case crossParam: return crossRaw;
        case driveParam: return drive;
        case levelParam: return level;
        case curveParam: return curve;
        case invertParam: return invert;
        case lowPassParam: return lowPassHz;
        case highPassParam: return highPassHz;
        case stereoParam: return stereo;
        case filtersFirstParam: return filtersFirst;
        case octaveParam: return octaveRaw;
        default: return 0;
    }
}

void FilterOverdrive::setProgram (int index)
{
    if (index < 0 || index >= numPrograms || index == program)
        return;

    for (int p = 0; p < numProgramParams; ++p)
        setParameter (p, programs[index][p]);
    program = index;
}

void FilterOverdrive::runToneFilters (float* outL, float* outR, int n, bool stereoPath) noexcept
{
    lowPassL.processBlock (outL, n);
    highPassL.processBlock (outL, n);
    if (stereoPath)
    {
        lowPassR.processBlock (outR, n);
        highPassR.processBlock (outR, n);
    }
}

void FilterOverdrive::runSubOctave (const float* outL, const float* outR, int numSamples) noexcept
{
    auto* subL = workL.getWritePointer (0);
    auto* subR = workR.getWritePointer (0);

    // Flipping the sign at every upward zero crossing halves the fundamental.
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = outL[i];
        const float r = outR != nullptr ? outR[i] : l;
        if (previousL < 0.0f && l > 0.0f)
            signL = -signL;
        if (previousR < 0.0f && r > 0.0f)
            signR = -signR;
        previousL = l;
        previousR = r;
        subL[i] = l * signL;
        subR[i] = r * signR;
    }

    octaveLowPassR.processBlock (subR, numSamples);
    octaveLowPassL.processBlock (subL, numSamples);
}

void FilterOverdrive::process (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    if (inL == nullptr || outL == nullptr || n <= 0)
        return;

    if (workL.getNumSamples() < n)
        reserveBuffers (n); // only for blocks longer than the prepared size

    const bool stereoPath = stereo != 0 && outR != nullptr;
    float g = std::pow (5.0f, static_cast<float> (drive - 32) / 127.0f);
    if (invert != 0)
        g = -g;

    // Input stage: both inputs are read before either output is written, as they may alias.
    if (stereoPath)
    {
        const float* right = inR != nullptr ? inR : inL;
        for (int i = 0; i < n; ++i)
        {
            const float l = inL[i], r = right[i];
            outL[i] = 2.0f * g * l;
            outR[i] = 2.0f * g * r;
        }
    }
    else if (inR != nullptr)
    {
        for (int i = 0; i < n; ++i)
            outL[i] = g * (inL[i] + inR[i]);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            outL[i] = 2.0f * g * inL[i];
    }

    if (filtersFirst != 0)
        runToneFilters (outL, outR, n, stereoPath);

    shaperL.process (outL, n, curve, driveRampL, true);
    if (stereoPath)
        shaperR.process (outR, n, curve, driveRampR, true);

    if (filtersFirst == 0)
        runToneFilters (outL, outR, n, stereoPath);

    if (outR != nullptr && ! stereoPath)
        std::copy (outL, outL + n, outR);

    const bool withOctave = octave > octaveThreshold;
    if (withOctave)
        runSubOctave (outL, outR, n);

    const float trimDb = curve >= 0 && curve < (int) curveTrimDb.size() ? curveTrimDb[(size_t) curve] : 0.0f;
    const float levelGain = decibelsToGain (static_cast<float> (level) * 60.0f / 127.0f - 40.0f + trimDb);
    const auto* subL = workL.getReadPointer (0);
    const auto* subR = workR.getReadPointer (0);

    for (int i = 0; i < n; ++i)
    {
        const float l = outL[i];
        const float r = outR != nullptr ? outR[i] : l;
        float a = (1.0f - cross) * l + cross * r;
        float b = (1.0f - cross) * r + cross * l;
        if (withOctave)
        {
            a = (1.0f - octave) * a + octave * subL[i];
            b = (1.0f - octave) * b + octave * subR[i];
        }
        outL[i] = 2.0f * a * levelGain * balance;
        if (outR != nullptr)
            outR[i] = 2.0f * b * levelGain * (1.0f - balance);
    }

    if (outR != nullptr)
        dcBlockR.processBlock (outR, n);
    dcBlockL.processBlock (outL, n);
}
} // namespace cmn
