/*
 * Passes file sources from the message thread to the audio callback and learns from the callback
 * when they are in use. play prepares a source, publish makes it current under a new sequence
 * number, and each block the callback reports its position and the number it saw. That number
 * decides when a replaced source may be destroyed and whether the reported position belongs to the
 * loaded source.
 */
#include "ui/main/QorRecordingPreview.h"

#include "common/audio/DeviceCallbackChain.h"

#include <algorithm>

namespace qor
{
namespace
{
constexpr int retiredCheckMs = 50;
}

QorRecordingPreview::QorRecordingPreview (cmn::DeviceCallbackChain* chainToJoin) : chain (chainToJoin)
{
    if (auto* c = chain.get())
        c->addCallback (this); // calls audioDeviceAboutToStart first when a device runs
}

QorRecordingPreview::~QorRecordingPreview()
{
    stopTimer();
    // Once the chain has let go of this callback, the audio thread no longer reads any source.
    if (auto* c = chain.get())
        c->removeCallback (this);
    running = false;
    published = nullptr;
    retired.clear();
    current.reset();
}

bool QorRecordingPreview::play (juce::AudioFormatManager& formats, const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stop();
    auto source = std::make_unique<QorLoopingFileSource> (formats, file, "recording preview", readAheadSamples);
    if (! source->isValid() || source->getFileLengthInSamples() < 1)
        return false;
    // Prepared before publishing, because the callback skips a source that is not prepared. While
    // no device rate is known the file's own rate stands in.
    source->prepare (playbackRate() > 0.0 ? playbackRate() : source->getFileSampleRate(), 0, false);
    publish (std::move (source));
    return true;
}

void QorRecordingPreview::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (current != nullptr)
        publish (nullptr);
}

void QorRecordingPreview::publish (std::unique_ptr<QorLoopingFileSource> source)
{
    // A seek meant for the former source must not move the new one.
    seekRequest = -1;
    // The source is tagged with the number that replaces it: if 3 is current, it is tagged 4 and
    // kept until the callback acknowledges 4 or more.
    if (current != nullptr)
        retired.push_back ({ std::move (current), currentSequence + 1 });
    current = std::move (source);
    ++currentSequence;
    // The pointer first: an audio thread that sees the new number also sees this pointer (or a
    // later one), so the number it acknowledges never runs ahead of the source it holds.
    published.store (current.get(), std::memory_order_release);
    publishedSequence.store (currentSequence, std::memory_order_release);
    releaseRetired();
}

// Runs on each publish and then on the timer until nothing is left to free. With no device running
// no block can hold a source, so everything goes at once.
void QorRecordingPreview::releaseRetired()
{
    const auto acknowledged = acknowledgedSequence.load (std::memory_order_acquire);
    const bool audioIdle = ! running.load();
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [&] (const Retired& r) { return audioIdle || r.replacedAt <= acknowledged; }),
                   retired.end());
    if (retired.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (retiredCheckMs);
}

void QorRecordingPreview::timerCallback()
{
    releaseRetired();
}

double QorRecordingPreview::playbackRate() const noexcept
{
    return deviceRate.load();
}

double QorRecordingPreview::getLengthInSeconds() const noexcept
{
    if (current == nullptr || current->getFileSampleRate() <= 0.0)
        return 0.0;
    return (double) current->getFileLengthInSamples() / current->getFileSampleRate();
}

double QorRecordingPreview::getPositionInSeconds() const noexcept
{
    // Until the numbers match, playedPosition may still count samples of the former source. The
    // position advances by whole blocks and can pass the end, hence the cap at the length.
    const auto rate = playbackRate();
    if (current == nullptr || rate <= 0.0 || acknowledgedSequence.load (std::memory_order_acquire) != currentSequence)
        return 0.0;
    return juce::jmin (getLengthInSeconds(), (double) playedPosition.load() / rate);
}

bool QorRecordingPreview::hasFinished() const noexcept
{
    return current != nullptr && running.load()
           && acknowledgedSequence.load (std::memory_order_acquire) == currentSequence
           && playedPosition.load() >= current->getLoopLength();
}

void QorRecordingPreview::setPositionInSeconds (double seconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (current == nullptr)
        return;
    // At 48000 Hz, 2.5 seconds becomes sample 120000. A time past the end becomes the loop length,
    // at which the callback reads nothing more.
    const auto rate = playbackRate() > 0.0 ? playbackRate() : current->getFileSampleRate();
    const auto target = (std::int64_t) juce::jlimit (0.0, (double) current->getLoopLength(), seconds * rate);
    seekRequest = target;
}

void QorRecordingPreview::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                            int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Number first, pointer second, the reverse of publish: the pointer can be newer than the
    // number but not older.
    const auto sequence = publishedSequence.load (std::memory_order_acquire);
    auto* source = published.load (std::memory_order_acquire);
    if (sequence != seenSequence)
    {
        seenSequence = sequence;
        position = 0;
    }
    // Comes after the reset to 0, so a seek made right after play is kept. The exchange consumes
    // the request, so it applies once.
    if (const auto seek = seekRequest.exchange (-1); seek >= 0)
        position = seek;

    // Silence first, so the outputs are defined without a source, past the end and on channels
    // beyond the second.
    for (int ch = 0; ch < numOutputs; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);

    if (source != nullptr && source->isPrepared() && position < source->getLoopLength())
    {
        source->read (outputs, juce::jmin (numOutputs, 2), numSamples, position);
        position += numSamples;
    }
    // Position before number: a reader that sees the new number also sees a position counted for
    // that source.
    playedPosition.store (position);
    acknowledgedSequence.store (sequence, std::memory_order_release);
}

void QorRecordingPreview::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    deviceRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    running = true;
}

void QorRecordingPreview::audioDeviceStopped()
{
    running = false;
}
} // namespace qor
