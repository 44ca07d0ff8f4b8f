#include "common/tuner/PitchCalculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cmn
{
namespace
{
// Constants of the note search, in natural-log units and as stored floats.
constexpr float semitoneFactor = 1.059463f;
constexpr float semitoneLog = 0.057762f;
constexpr float halfSemitoneLog = 0.028881f;
constexpr float octaveLog = 0.693147f;
constexpr float quarterToneRatio = 1.029302f;
// The cut-off relative to the highest key maximum: 0.9 for a clear peak, up to 1.0 below it.
constexpr float cutoff = 0.9f;
constexpr float cutoffSpan = 0.100000024f;
} // namespace

PitchCalculator::PitchCalculator (float sampleRateHz)
    : sampleRate (sampleRateHz)
{
    fft.setSize ((size_t) paddedSize);
    window.resize ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (6.2831855f * (float) i / (float) (frameSize - 1)));
    centred.assign ((size_t) frameSize, 0.0f);
    energyPrefix.assign ((size_t) frameSize + 1, 0.0);
    padded.assign ((size_t) paddedSize, 0.0f);
    re.assign ((size_t) paddedSize / 2 + 1, 0.0f);
    im.assign ((size_t) paddedSize / 2 + 1, 0.0f);
    zeroImag.assign ((size_t) paddedSize / 2 + 1, 0.0f);
    autocorrelation.assign ((size_t) paddedSize, 0.0f);
    nsdf.assign ((size_t) lagCount + 1, 0.0f);
    keyMaxima.assign ((size_t) lagCount, 0);
}

PitchCalculator::~PitchCalculator() = default;

PitchCalculator::Analysis PitchCalculator::analyse (const float* frame, const NoteTables& tables, int previousNote) noexcept
{
    Analysis result;

    // Remove the mean: a constant offset would otherwise give a flat NSDF whose rounding noise
    // makes false maxima.
    double sum = 0.0;
    for (int i = 0; i < frameSize; ++i)
        sum += frame[i];
    const double mean = sum / frameSize;
    double energy = 0.0, windowedEnergy = 0.0;
    energyPrefix[0] = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        const float x = (float) (frame[i] - mean);
        centred[(size_t) i] = x;
        energy += (double) x * x;
        energyPrefix[(size_t) i + 1] = energy;
        const float y = x * 100.0f * window[(size_t) i];
        windowedEnergy += (double) y * y;
    }

    const auto meanPower = (float) (windowedEnergy / frameSize);
    result.level = meanPower > 0.0f ? std::clamp (20.0f * std::log10 (meanPower), -120.0f, 0.0f) : -120.0f;

    // A note that starts early in the frame shares it with what sounded before (another string,
    // the same one out of tune), and the mixture reads a few cents off. The part from the onset
    // on is read instead, as if the frame had begun with it.
    onset = 0;
    float lag = estimateLag (0);
    if (lag > 0.0f)
    {
        onset = findOnset (lag);
        if (onset > 0)
        {
            const float fromOnset = estimateLag (onset);
            if (fromOnset > 0.0f)
                lag = fromOnset;
            else
                onset = 0;
        }
    }
    if (! (lag > 0.0f))
        return result;

    const float frequency = sampleRate / lag;
    result.frequency = frequency;

    if (! (frequency > minFrequency && frequency < maxFrequency && result.level > gateLevel))
        return result;

    const auto note = findNote (frequency, tables, previousNote);
    result.hasResult = true;
    result.note = note.note;
    result.cents = note.cents;
    return result;
}

float PitchCalculator::estimateLag (int start) noexcept
{
    // The part of the frame from start on, centred, then zeros up to paddedSize. The whole frame
    // is centred already; a later part has its own mean.
    const int length = frameSize - start;
    float partMean = 0.0f;
    if (start > 0)
    {
        double partSum = 0.0;
        for (int i = start; i < frameSize; ++i)
            partSum += centred[(size_t) i];
        partMean = (float) (partSum / length);
    }
    double energy = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const float x = centred[(size_t) (start + i)] - partMean;
        padded[(size_t) i] = x;
        energy += (double) x * x;
    }
    std::fill (padded.begin() + length, padded.end(), 0.0f);

    // Linear autocorrelation through a zero-padded transform; the unnormalised inverse gives it
    // times paddedSize.
    auto& calc = fft.getCalc();
    calc.forward (padded.data(), re.data(), im.data());
    for (size_t k = 0; k < re.size(); ++k)
        re[k] = re[k] * re[k] + im[k] * im[k];
    calc.inverse (re.data(), zeroImag.data(), autocorrelation.data(), false);

    // NSDF: twice the autocorrelation over the energy of the two overlapping parts.
    constexpr float scale = 1.0f / (float) paddedSize;
    double m = 2.0 * energy;
    nsdf[0] = 0.0f;
    for (int tau = 1; tau <= lagCount; ++tau)
    {
        const double a = centred[(size_t) (start + tau - 1)] - partMean, b = centred[(size_t) (frameSize - tau)] - partMean;
        m -= a * a + b * b;
        nsdf[(size_t) tau] = m > 0.0 ? (float) (2.0 * autocorrelation[(size_t) tau] * scale / m) : 0.0f;
    }

    // Key maxima: the highest local maximum of every positive region, in order of lag.
    const float* n = nsdf.data();
    numKeyMaxima = 0;
    int current = -1, best = -1;
    auto closeRegion = [&]
    {
        if (current < 0)
            return;
        keyMaxima[(size_t) numKeyMaxima++] = current;
        if (best < 0 || n[current] > n[best])
            best = current;
        current = -1;
    };

    int tau = 1;
    while (tau < lagCount && n[tau] <= 0.0f)
        ++tau;
    if (tau == 1)
        tau = 2;
    while (tau < lagCount)
    {
        if (n[tau] > n[tau - 1] && n[tau] >= n[tau + 1] && (current < 0 || n[tau] > n[current]))
            current = tau;
        ++tau;
        if (tau < lagCount && n[tau] <= 0.0f)
        {
            closeRegion();
            while (tau < lagCount && n[tau] <= 0.0f)
                ++tau;
        }
    }
    closeRegion();

    if (best < 0)
        return 0.0f;

    const float highest = n[best];
    const float threshold = highest * (cutoff + cutoffSpan * (1.0f - highest));
    int period = best;
    for (int k = 0; k < numKeyMaxima; ++k)
    {
        if (n[keyMaxima[(size_t) k]] >= threshold)
        {
            period = keyMaxima[(size_t) k];
            break;
        }
    }

    const float before = n[period - 1], peak = n[period], after = n[period + 1];
    const float curvature = before + after - 2.0f * peak;
    return curvature != 0.0f ? (float) period + (before - after) / (2.0f * curvature) : (float) period;
}

int PitchCalculator::findOnset (float lag) const noexcept
{
    // At each place, the mean power over whole periods just after it against the mean power of
    // everything before it (a period or more): about equal for a steady tone wherever the place
    // stands, whatever its waveform (within 3 for two strings beating); a pluck after a quieter
    // sound makes the one after far louder (8 and more for the strings of a second ago). The
    // highest rise wins, and it must be onsetRise or more.
    const int periods = (int) std::ceil ((float) onsetWindow / lag);
    const int width = (int) std::lround ((float) periods * lag);
    const double* e = energyPrefix.data();
    int best = 0;
    double bestBefore = 1.0, bestAfter = 0.0;
    for (int p = width; p + width <= frameSize; ++p)
    {
        // Both mean powers times p * width, which leaves their ratio as it is.
        const double before = e[p] * width, after = (e[p + width] - e[p]) * p;
        // Equal rises (silence before, at the latest) take the later place.
        if (after * bestBefore >= bestAfter * before)
        {
            best = p;
            bestBefore = before;
            bestAfter = after;
        }
    }
    // A note that starts later leaves too short a part to be read alone.
    return best <= maxOnset && bestAfter > onsetRise * bestBefore ? best : 0;
}

PitchCalculator::NoteTables PitchCalculator::makeNoteTables (float referenceHz) noexcept
{
    NoteTables tables;
    tables.frequency[0] = referenceHz;
    tables.logarithm[0] = std::log (referenceHz);
    for (int i = 1; i < numNotes; ++i)
    {
        tables.frequency[(size_t) i] = tables.frequency[(size_t) i - 1] * semitoneFactor;
        tables.logarithm[(size_t) i] = tables.logarithm[(size_t) i - 1] + semitoneLog;
    }
    return tables;
}

PitchCalculator::NoteAndCents PitchCalculator::findNote (float frequencyHz, const NoteTables& tables, int previousNote) noexcept
{
    NoteAndCents result { previousNote, std::numeric_limits<float>::quiet_NaN() };
    if (! (frequencyHz > 0.0f) || ! std::isfinite (frequencyHz))
        return result;

    // Fold into the octave that starts half a semitone below the reference.
    const float low = tables.logarithm[0] - halfSemitoneLog;
    const float high = tables.logarithm[0] + octaveLog - halfSemitoneLog;
    float g = std::log (frequencyHz);
    while (g < low)
        g += octaveLog;
    while (g >= high)
        g -= octaveLog;

    float nearest = semitoneLog;
    for (int i = 0; i < numNotes; ++i)
    {
        const float distance = std::abs (g - tables.logarithm[(size_t) i]);
        if (distance < nearest)
        {
            nearest = distance;
            result.note = i;
        }
    }
    if (result.note < 0 || result.note >= numNotes)
        return result;

    // The note's pitch in the frequency's own octave.
    float q = tables.frequency[(size_t) result.note];
    while (q / frequencyHz > quarterToneRatio)
        q *= 0.5f;
    while (frequencyHz / q > quarterToneRatio)
        q *= 2.0f;
    result.cents = std::log (frequencyHz / q) / octaveLog * 1200.0f;
    return result;
}

int PitchCalculator::smoothCents (History& history, int note, float cents) noexcept
{
    if (std::isnan (cents))
    {
        history.runLength = 0;
        return 0;
    }

    auto runMean = [&history]
    {
        float sum = 0.0f;
        for (int k = 1; k <= history.runLength; ++k)
            sum += history.cents[(size_t) ((history.writeIndex + historySize - k) % historySize)];
        return sum / (float) history.runLength;
    };

    // A new note, or a pitch outside the run's window, starts a new run: the frame a pluck begins
    // in is only partly filled by it and reads off, and it must not stay in the next note's mean.
    if (history.runLength > 0 && (note != history.note || std::abs (runMean() - cents) > smoothingWindow))
        history.runLength = 0;
    history.note = note;
    history.cents[(size_t) history.writeIndex] = cents;
    history.writeIndex = (history.writeIndex + 1) % historySize;
    history.runLength = std::min (history.runLength + 1, historySize); // only the last 16 count
    return (int) std::nearbyint (runMean());
}

bool PitchCalculator::takeFrame (Reading& reading, History& history, const Analysis& analysis) noexcept
{
    if (analysis.hasResult)
    {
        const int cents = smoothCents (history, analysis.note, analysis.cents);
        reading.level = analysis.level;
        if (analysis.note == reading.note && cents == reading.cents)
            return false;
        reading.note = analysis.note;
        reading.cents = cents;
        return true;
    }

    if (reading.level <= gateLevel)
        return false;
    reading = Reading {};
    return true;
}
} // namespace cmn
