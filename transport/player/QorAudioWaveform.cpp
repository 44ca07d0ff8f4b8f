#include "transport/player/QorAudioWaveform.h"

#include "common/dsp/FlushToZero.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr int pointsPerSlice = 1000;
constexpr juce::uint32 readerKeptMs = 3000;
constexpr int idlePollMs = 200;

/** The player's encoded track, read in place: never copied, never owned. */
class MemoryInputSource : public juce::InputSource
{
public:
    MemoryInputSource (const void* d, size_t n) : data (d), size (n) {}

    juce::InputStream* createInputStream() override { return new juce::MemoryInputStream (data, size, false); }
    juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
    juce::int64 hashCode() const override { return (juce::int64) size; }

private:
    const void* data;
    size_t size;
};
} // namespace

//==============================================================================
QorAudioWaveform::QorAudioWaveform (juce::AudioFormatManager& f, MillisecondCounter counter)
    : formats (f),
      millisecondCounter (counter ? std::move (counter) : MillisecondCounter (&juce::Time::getMillisecondCounter)),
      self (this)
{
}

QorAudioWaveform::~QorAudioWaveform()
{
    levelSource.reset();
    {
        const juce::ScopedLock sl (lock);
    }
    masterReference.clear();
}

void QorAudioWaveform::setSource (const void* data, juce::int64 size)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto input = std::make_unique<MemoryInputSource> (data, (size_t) juce::jmax ((juce::int64) 0, size));

    levelSource.reset();
    {
        const juce::ScopedLock sl (lock);
        lengthInSamples = 0;
        numChannels = 0;
        sampleRate = 0.0;
    }
    // Reset before the new worker can set it, so that a short track's completion is not undone.
    calculationDone = false;

    auto newSource = std::make_unique<LevelDataSource> (*this, std::move (input), millisecondCounter);
    const juce::ScopedLock sl (lock);
    if (data != nullptr && size > 0 && newSource->start())
    {
        lengthInSamples = newSource->getLengthInSamples();
        numChannels = newSource->getNumChannels();
        sampleRate = newSource->getSampleRate();
    }
    levelSource = std::move (newSource);
}

void QorAudioWaveform::addListener (Listener* listener) { listeners.add (listener); }
void QorAudioWaveform::removeListener (Listener* listener) { listeners.remove (listener); }

juce::int64 QorAudioWaveform::getLengthInSamples() const
{
    const juce::ScopedLock sl (lock);
    return lengthInSamples;
}

int QorAudioWaveform::getNumChannels() const
{
    const juce::ScopedLock sl (lock);
    return numChannels;
}

double QorAudioWaveform::getSampleRate() const
{
    const juce::ScopedLock sl (lock);
    return sampleRate;
}

void QorAudioWaveform::notifyListenersAboutCalculationProgress (int percent)
{
    juce::MessageManager::callAsync ([weak = self, percent]
    {
        if (auto* w = weak.get())
            w->listeners.call ([w, percent] (Listener& l) { l.calculationProgress (w, percent); });
    });
}

void QorAudioWaveform::notifyListenersAboutCalculationComplete()
{
    juce::MessageManager::callAsync ([weak = self]
    {
        if (auto* w = weak.get())
            w->listeners.call ([w] (Listener& l) { l.calculationComplete (w); });
    });
}

//==============================================================================
QorAudioWaveform::LevelDataSource::LevelDataSource (QorAudioWaveform& o, std::unique_ptr<juce::InputSource> s,
                                                    MillisecondCounter counter)
    : owner (o), source (std::move (s)), millisecondCounter (std::move (counter))
{
    // The thread starts in start(), once there is something to read: a source without data
    // (a player clearing its track) never has one to stop.
}

QorAudioWaveform::LevelDataSource::~LevelDataSource()
{
    // Off the thread first: leaving it waits for a running slice, which holds the lock.
    thread.signalThreadShouldExit();
    thread.removeTimeSliceClient (this);
    {
        const juce::ScopedLock sl (lock);
        reader.reset();
    }
    // Off its list, the thread only has to wake (stopThread notifies it) and see the exit flag,
    // so it ends as soon as it is scheduled. It is waited for however long that takes: a forced
    // kill never ends well (the cancelled thread's unwind is swallowed by the framework's
    // catch-all and aborts the process), and a loaded machine can keep a thread waiting for
    // the CPU longer than any short limit.
    thread.stopThread (-1);
    points.clear();
    points.shrink_to_fit();
}

juce::int64 QorAudioWaveform::LevelDataSource::samplesPerPointFor (double rate) noexcept
{
    const auto samplesPer2Seconds = (juce::int64) (rate * msPerPoint);
    return samplesPer2Seconds / 1000 + (samplesPer2Seconds % 1000 != 0 ? 1 : 0);
}

bool QorAudioWaveform::LevelDataSource::start()
{
    const juce::ScopedLock sl (lock);
    if (reader == nullptr && ! openReader())
        return false;

    lengthInSamples = reader->lengthInSamples;
    numChannels = (int) reader->numChannels;
    sampleRate = reader->sampleRate;
    if (lengthInSamples < 1 || numChannels < 1 || ! (sampleRate > 0.0))
    {
        reader.reset();
        lengthInSamples = 0;
        numChannels = 0;
        sampleRate = 0.0;
        return false;
    }

    lengthSeconds = (double) lengthInSamples / sampleRate;
    samplesPerPoint = samplesPerPointFor (sampleRate);
    pointCapacity = (lengthInSamples + samplesPerPoint - 1) / samplesPerPoint;
    samplesDone = 0;
    lastPercent = 0;
    points.assign ((size_t) pointCapacity, LevelPair {});
    numPoints = 0;
    readBuffer.setSize (numChannels, (int) (samplesPerPoint * pointsPerSlice));
    thread.addTimeSliceClient (this);
    thread.startThread();
    return true;
}

bool QorAudioWaveform::LevelDataSource::openReader()
{
    std::unique_ptr<juce::InputStream> stream (source->createInputStream());
    if (stream == nullptr)
        return false;

    // Found by content: a format that refuses may have read some of the stream, so it is put back.
    const auto initialPosition = stream->getPosition();
    for (int i = 0; i < owner.formats.getNumKnownFormats(); ++i)
    {
        if (auto* r = owner.formats.getKnownFormat (i)->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            reader.reset (r);
            return true;
        }
        stream->setPosition (initialPosition);
    }
    return false;
}

bool QorAudioWaveform::LevelDataSource::hasReader() const
{
    const juce::ScopedLock sl (lock);
    return reader != nullptr;
}

int QorAudioWaveform::LevelDataSource::useTimeSlice()
{
    cmn::FlushToZero::enableForCurrentThread();

    if (samplesDone.load() < lengthInSamples)
    {
        {
            const juce::ScopedLock sl (lock);
            if (reader == nullptr && ! openReader())
                return 0;
            readNextPoints();
        }
        // Only this thread reads the time, so it needs no lock (and a replaced counter may wait).
        lastReadTime = millisecondCounter();
        return 0;
    }

    if (! owner.calculationDone.exchange (true))
        owner.notifyListenersAboutCalculationComplete();

    if (reader == nullptr || source == nullptr)
        return -1;
    if (millisecondCounter() <= lastReadTime + readerKeptMs)
        return idlePollMs;

    const juce::ScopedLock sl (lock);
    reader.reset();
    thread.removeTimeSliceClient (this);
    return -1;
}

void QorAudioWaveform::LevelDataSource::readNextPoints()
{
    const auto done = samplesDone.load();
    const auto n = (int) juce::jmin (lengthInSamples - done, samplesPerPoint * pointsPerSlice);
    reader->read (&readBuffer, 0, n, done, true, true);

    auto* mono = readBuffer.getWritePointer (0);
    if (numChannels > 1)
    {
        const auto scale = 1.0f / (float) numChannels;
        for (int ch = 1; ch < numChannels; ++ch)
            juce::FloatVectorOperations::add (mono, readBuffer.getReadPointer (ch), n);
        juce::FloatVectorOperations::multiply (mono, scale, n);
    }

    for (int start = 0; start < n; start += (int) samplesPerPoint)
    {
        const auto length = juce::jmin ((int) samplesPerPoint, n - start);
        const auto range = juce::FloatVectorOperations::findMinAndMax (mono + start, length);
        auto& point = points[(size_t) numPoints.load()];
        point.low = range.getStart();
        point.high = juce::jmax (range.getStart(), range.getEnd());
        ++numPoints;
    }

    samplesDone = done + n;

    const auto percent = (int) std::round ((double) samplesDone.load() * 100.0 / (double) lengthInSamples);
    if (percent > lastPercent)
    {
        lastPercent = percent;
        owner.notifyListenersAboutCalculationProgress (percent);
    }
}
} // namespace qor
