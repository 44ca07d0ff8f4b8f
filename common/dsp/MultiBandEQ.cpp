/*
 * Runs up to two channels through a chain of band filters in series, then through an output gain
 * kept per channel. Layouts are built from tables of slot edges, and the same slots serve again on
 * loading, where a stored frequency picks the band that receives its values. Band edits redesign
 * the filter at once but reach the listeners through a restarted one-shot timer, while a reload
 * tells them directly. The sample rate is shared by the whole chain, so changing it redesigns
 * every band.
 */
#include "common/dsp/MultiBandEQ.h"

#include "common/core/MathUtil.h"

#include <array>
#include <cmath>

namespace cmn
{
namespace
{
// Slot edges of the two layouts, in Hz; each band sits at the middle of its slot.
constexpr std::array<double, 11> octaveEdges { 20, 40, 80, 160, 320, 640, 1250, 2500, 5000, 10000, 20000 };
constexpr std::array<double, 7> sixBandEdges { 20, 60, 240, 2160, 3840, 6160, 17840 };

constexpr double layoutQ = 0.7071;
constexpr float addedBandQ = 0.71f;

// value rounded half away from zero to the given number of decimals, as plain text with at least
// one digit before the point and a "-" only for a negative result.
juce::String toFixed (double value, int decimals)
{
    double scale = 1.0;

    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;

    // Works in whole units of the last decimal: -1.05 with 2 decimals becomes -105, split into 1
    // and 5, and the 5 is padded to "05" to give "-1.05". A value such as -0.004 rounds to zero
    // and so gets no sign.
    const double scaled = std::round (value * scale);

    // Below this bound a double still holds every whole number exactly and the cast to long long
    // cannot overflow; larger or non-finite values are left to JUCE's own formatting.
    if (! std::isfinite (scaled) || std::abs (scaled) >= 9.0e15)
        return juce::String (value, decimals);

    auto units = static_cast<long long> (std::abs (scaled));
    const auto divisor = static_cast<long long> (scale);
    auto text = juce::String (units / divisor);

    if (decimals > 0)
        text << "." << juce::String (units % divisor).paddedLeft ('0', decimals);

    return scaled < 0.0 ? "-" + text : text;
}

struct StoredBand
{
    int type;
    double frequency, q, gain;
};
} // namespace

MultiBandEQ::MultiBandEQ (int numBands)
{
    if (numBands >= 1)
        setNumBands (1, numBands, false);
}

MultiBandEQ::~MultiBandEQ()
{
    // The timer stops first so that no callback can run on a half-destroyed object, and weak
    // references are cleared while the members still exist.
    stopTimer();
    listeners.clear();
    masterReference.clear();

    for (int i = bands.size(); --i >= 0;)
        bands.remove (i);
}

void MultiBandEQ::appendBand (int type, double frequency, double low, double high, double q)
{
    auto band = std::make_unique<EQBand>();
    band->setType (type);
    band->setFrequency (frequency);
    band->setRange (low, high);
    band->setQ (q);
    band->setGain (1.0);
    // The rate and the other parameters go in before updateCoefficients, so the band is already
    // designed when it joins the list.
    band->setSampleRate (sampleRate);
    band->updateCoefficients();
    bands.add (band.release());
}

void MultiBandEQ::setNumBands (int layoutVersion, int numBands, bool notify)
{
    {
        const juce::ScopedLock sl (lock);
        outputGains[0].setCurrentAndTarget (1.0f);
        outputGains[1].setCurrentAndTarget (1.0f);

        const int previousCount = bands.size();

        for (int i = bands.size(); --i >= 0;)
            bands.remove (i);

        bands.minimiseStorageOverheads();

        // The old count has to be read before the bands are removed. With layoutVersion 1, a
        // numBands of 0 on a list of 10 rebuilds the octave layout, while on an empty list it
        // gives the six-band one.
        const int count = numBands < 1 ? previousCount : numBands;
        const bool octave = layoutVersion == 1 && count == octaveLayoutBands;
        const double* edges = octave ? octaveEdges.data() : sixBandEdges.data();
        const int slots = octave ? static_cast<int> (octaveEdges.size()) - 1 : static_cast<int> (sixBandEdges.size()) - 1;

        lowestFrequency = static_cast<float> (edges[0]);
        highestFrequency = static_cast<float> (edges[slots]);

        for (int i = 0; i < slots; ++i)
        {
            const double low = edges[i];
            const double high = edges[i + 1];
            // The centre is the arithmetic middle, not the geometric one: the slot from 60 to 240
            // Hz gets 60 + 180 * 0.5 = 150 Hz.
            appendBand (8, low + (high - low) * 0.5, low, high, layoutQ);
        }
    }

    // Called after the lock's scope has closed, so slow listeners do not keep the audio thread
    // from taking it.
    if (notify)
        listeners.call ([this] (Listener& l) { l.eqBandsChanged (this); });
}

void MultiBandEQ::addBand (int type, float frequency)
{
    const juce::ScopedLock sl (lock);
    // Both slot edges equal the frequency, which leaves the slot empty; the lock is needed because
    // appending may move the array that processChannel iterates over.
    appendBand (type, frequency, frequency, frequency, addedBandQ);
    lowestFrequency = std::min (lowestFrequency, frequency);
    highestFrequency = std::max (highestFrequency, frequency);
}

void MultiBandEQ::setBandGainDb (int index, double gainDb)
{
    auto* band = bands[index];

    if (band == nullptr)
        return;

    const double gain = decibelsToGain (gainDb);

    // An unchanged gain leaves the timer alone, so repeating the same value neither delays a
    // pending notification nor causes a new one.
    if (gain == band->getGain())
        return;

    scheduleParamsChanged();
    band->setGain (gain);
    band->updateCoefficients();
}

void MultiBandEQ::setOutputGainDb (float gainDb)
{
    const float gain = juce::jlimit (0.0f, 100.0f, decibelsToGain (gainDb));
    const juce::ScopedLock sl (lock);

    for (auto& ramp : outputGains)
    {
        // Without running audio there is nothing to smooth, and a ramp started then would only be
        // heard later, when processing begins.
        if (prepared && isActive())
            ramp.setTarget (gain);
        else
            ramp.setCurrentAndTarget (gain);
    }
}

float MultiBandEQ::getOutputGain() const noexcept
{
    return outputGains[0].getTarget();
}

void MultiBandEQ::setSampleRate (double rate)
{
    const juce::ScopedLock sl (lock);

    // Written so that a NaN on either side counts as a change.
    if (! (rate == sampleRate))
    {
        sampleRate = rate;

        for (auto* band : bands)
        {
            band->setSampleRate (rate);
            band->updateCoefficients();
        }
    }

    // Set even when the rate is unchanged. At 44100 Hz the ramp lasts 2205 samples; an unusable
    // rate gives length 0.
    for (auto& ramp : outputGains)
        ramp.setRampLength (std::isfinite (sampleRate) && sampleRate > 0.0 ? static_cast<int> (std::floor (sampleRate * 0.05)) : 0);

    prepared = true;
}

void MultiBandEQ::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (2, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // The flag is read again for each channel, so switching off between the two takes effect
        // on the second.
        if (! isActive())
            return;

        processChannel (channel, buffer.getWritePointer (channel), numSamples);
    }
}

void MultiBandEQ::processChannel (int channel, float* samples, int numSamples) noexcept
{
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
        return; // the layout is being replaced: this block passes unequalised

    for (auto* band : bands)
        band->getFilter (channel).processSamples (samples, numSamples);

    // The gain follows the filters. A running ramp must advance sample by sample; a settled one
    // allows a single vector multiply by its target.
    auto& gain = outputGains[channel];

    if (gain.isRamping())
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= gain.getNext();
    }
    else
    {
        juce::FloatVectorOperations::multiply (samples, gain.getTarget(), numSamples);
    }
}

void MultiBandEQ::scheduleParamsChanged()
{
    startTimer (notifyDelayMs);
}

void MultiBandEQ::timerCallback()
{
    // JUCE timers repeat until stopped, so stopping here gives one notification for each series of
    // edits.
    stopTimer();
    listeners.call ([this] (Listener& l) { l.eqParamsChanged (this); });
}

double MultiBandEQ::getBandPhase (int index, double hz) const noexcept
{
    const auto* band = bands[index];

    if (band == nullptr)
        return 0.0;

    const auto response = band->getResponse (hz);
    const double phase = std::atan2 (response.imag(), response.real());
    // atan2 answers in -pi to pi, so negative angles move up one turn: -pi/2 becomes 3pi/2.
    return phase < 0.0 ? phase + 2.0 * juce::MathConstants<double>::pi : phase;
}

void MultiBandEQ::writeToXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement (xmlTag);
    const float target = getOutputGain();
    // The floor of -100 dB also covers a target of zero, whose logarithm would be minus infinity.
    const float gainDb = target > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (target)) : -100.0f;

    element->setAttribute ("ver", "1");
    element->setAttribute ("bands", bands.size());
    element->setAttribute ("active", isActive() ? "1" : "0");
    element->setAttribute ("gain", toFixed (gainDb, 2));

    for (const auto* band : bands)
    {
        auto* child = element->createNewChildElement ("band");
        child->setAttribute ("type", band->getType());
        // Frequencies are stored in whole hertz, still written with one decimal: 150.4 becomes
        // "150.0".
        child->setAttribute ("freq", toFixed (std::round (band->getFrequency()), 1));
        child->setAttribute ("q", toFixed (band->getQ(), 4));
        // Band gains are stored as linear factors, unlike the output gain above, which is in
        // decibels; readFromXml relies on the same split.
        child->setAttribute ("gain", toFixed (band->getGain(), 4));
    }
}

void MultiBandEQ::readFromXml (const juce::XmlElement& parent)
{
    const juce::XmlElement* element = nullptr;

    for (const auto* child : parent.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (xmlTag))
        {
            element = child;
            break;
        }
    }

    if (element == nullptr)
    {
        setNumBands (1, 0, true);
        return;
    }

    const int version = element->getIntAttribute ("ver", 1);
    const int numBands = element->getIntAttribute ("bands", bands.size());
    setActive (element->getBoolAttribute ("active", true));

    // Must come before the output gain is restored, because rebuilding resets that gain to 1.0.
    // Notification waits until the stored bands are in place.
    setNumBands (version, numBands, false);

    // A missing gain reads as +1 dB, as stored presets have always been read.
    setOutputGainDb (static_cast<float> (element->getDoubleAttribute ("gain", 1.0)));

    juce::Array<StoredBand> stored;

    for (const auto* child : element->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("band"))
            stored.add ({ child->getIntAttribute ("type", 8),
                          child->getDoubleAttribute ("freq", 0.0),
                          child->getDoubleAttribute ("q", layoutQ),
                          child->getDoubleAttribute ("gain", 1.0) });
    }

    // With the default 24 dB limit the linear range is about 0.063 to 15.85.
    const double lowGain = std::pow (10.0f, -maxGainDb * 0.05f);
    const double highGain = std::pow (10.0f, maxGainDb * 0.05f);

    for (const auto& entry : stored)
    {
        // A Q of zero or below would make the design divide by zero and the filter run NaN.
        if (! (std::isfinite (entry.q) && entry.q > 0.0 && std::isfinite (entry.gain)))
            continue;

        for (auto* band : bands)
        {
            // The low edge belongs to the slot and the high edge does not, so in the octave layout
            // 40 Hz goes to the 40 to 80 band. An entry outside every slot, including one without
            // a frequency, is dropped; of several in one slot the last wins.
            if (band->getRangeLow() <= entry.frequency && entry.frequency < band->getRangeHigh())
            {
                band->setType (entry.type);
                band->setFrequency (entry.frequency);
                band->setQ (entry.q);
                band->setSampleRate (sampleRate);
                band->setGain (juce::jlimit (lowGain, highGain, entry.gain));
                band->updateCoefficients();
                break;
            }
        }
    }

    listeners.call ([this] (Listener& l) { l.eqBandsChanged (this); });
}
} // namespace cmn
