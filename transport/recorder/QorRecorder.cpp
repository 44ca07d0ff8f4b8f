/*
 * Connects the recording engine to the transport, the application services and the stored
 * settings. The constructor opens one properties file, shares it between settings and history, and
 * gives both to a RecorderImpl, whose hooks reach back to the transport's players. start() asks
 * the settings for a file, wraps it in an encoder and hands that to the engine, while
 * addSourceData forwards audio blocks to it. start() and stop() belong on the message thread, and
 * the recording flag remembers whether a stop still has to finish something.
 */
#include "transport/recorder/QorRecorder.h"

#include "common/audio/AudioFormats.h"
#include "common/core/GuardedXmlReader.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "transport/QorTransport.h"
#include "transport/recorder/QorRecordSource.h"

namespace qor
{
namespace
{
QorRecorder::HistoryOpener& historyOpener()
{
    // One opener shared by all recorders, created on first use and empty until setHistoryOpener
    // sets it.
    static QorRecorder::HistoryOpener opener;
    return opener;
}

constexpr const char* recorderFileName = "recording";
constexpr const char* recorderFolderName = "QOR Recordings";
constexpr int recorderBitsPerSample = 16;
constexpr int recorderStreamBuffer = 32768;

juce::PropertiesFile::Options recorderFileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    return options;
}

} // namespace

//==============================================================================
QorRecorder::RecorderImpl::RecorderImpl (QorRecorder& o, std::shared_ptr<QorRecorderSettings> s,
                                         std::shared_ptr<QorRecordingHistory> h)
    : cmn::BaseRecorder (std::move (s), std::move (h)), owner (o)
{
}

void QorRecorder::RecorderImpl::startRhythmPlayback (int)
{
    auto* transport = owner.getOwner();
    if (transport == nullptr)
        return;
    // A rhythm that is already playing is left alone, so starting a recording does not restart it.
    if (auto rhythm = transport->getRhythmPlayer(); rhythm != nullptr && ! transport->isRhythmPlaybackStarted())
        rhythm->start();
}

void QorRecorder::RecorderImpl::startBackingTrackPlayback (int)
{
    auto* transport = owner.getOwner();
    if (transport == nullptr)
        return;
    // A track without samples is not started, since there would be nothing to play.
    if (auto track = transport->getAudioPlayer();
        track != nullptr && track->getAudioLengthInSamples() >= 1 && ! transport->isAudioPlaybackStarted())
        track->start();
}

void QorRecorder::RecorderImpl::stopAnyPlayback (int)
{
    auto* transport = owner.getOwner();
    if (transport == nullptr)
        return;
    if (auto track = transport->getAudioPlayer(); track != nullptr && transport->isAudioPlaybackStarted())
        track->stop();
    if (auto rhythm = transport->getRhythmPlayer(); rhythm != nullptr && transport->isRhythmPlaybackStarted())
        rhythm->stop();
}

void QorRecorder::RecorderImpl::showHistory()
{
    owner.showRecordingHistory();
}

void QorRecorder::RecorderImpl::revealFile (const juce::File& file)
{
    if (auto* services = QorEngineServices::getInstalled())
        services->revealFile (file);
}

void QorRecorder::RecorderImpl::openFile (const juce::File& file)
{
    // Does nothing without installed services or when the file is gone, for example after a
    // recording was deleted.
    if (auto* services = QorEngineServices::getInstalled(); services != nullptr && file.existsAsFile())
        services->openFile (file);
}

int QorRecorder::RecorderImpl::mapSourceChannel (int channel, unsigned sourceFlag, unsigned recordingSources) const noexcept
{
    // With inputLeftOnly set, recorded channel 1 of an input block reads source channel 0; a
    // rhythm block in the same recording still reads channel 1.
    return QorRecordSource::mapSourceChannel (channel, sourceFlag, recordingSources);
}

//==============================================================================
QorRecorder::QorRecorder (QorTransport* transportOwner) : QorBasePlayer (transportOwner)
{
    auto* services = QorEngineServices::getInstalled();
    const auto file = services != nullptr ? services->getAppDataFile (recorderFileName, "cfg", false) : juce::File();
    // Through the guarded reader: a file that fails it is kept as a ".bad" sibling (it is never
    // written over) and the player is told once.
    juce::String message;
    properties = cmn::GuardedXmlReader::openPropertiesFile (file, recorderFileOptions(), message);
    if (message.isNotEmpty() && services != nullptr)
        services->showErrorMessage (juce::Result::fail (message));

    // Without services the recorder brings its own formats. They must be registered before the
    // settings are built, because the settings pick their formats in their constructor.
    if (services == nullptr)
        cmn::registerAudioFormats (ownFormats);
    auto& formats = services != nullptr ? services->getAudioFormats() : ownFormats;
    // The empty template selects the standard one. Settings and history both receive a raw pointer
    // to the properties, which therefore have to outlive them.
    settings = std::make_shared<QorRecorderSettings> (properties.get(), formats, recorderFolderName, juce::String(),
                                                      (int) QorRecordSource::defaultSources, true, 1);
    history = std::make_shared<QorRecordingHistory> (properties.get());
    recorder = std::make_shared<RecorderImpl> (*this, settings, history);
    recorder->addListener (this);
}

QorRecorder::~QorRecorder()
{
    // A running recording is finished while the engine, the settings and the history still exist.
    if (recording.load())
        stop();
    properties->saveIfNeeded();
    // Clears the weak references, so a history request still waiting in the message queue finds no
    // recorder and does nothing.
    masterReference.clear();
    recorder->removeListener (this);
    recorder.reset(); // saves the settings and the history
    history.reset();
    settings.reset();
    // Released last, because the settings and the history work through a raw pointer to it.
    properties.reset();
}

juce::AudioIODeviceCallback& QorRecorder::getDeviceCallback() noexcept
{
    return *recorder;
}

std::shared_ptr<cmn::BaseRecorder> QorRecorder::getSharedEngine() const noexcept
{
    return recorder;
}

cmn::BaseRecorder& QorRecorder::getEngine() noexcept
{
    return *recorder;
}

void QorRecorder::addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlag) noexcept
{
    recorder->addSourceData (block, sourceFlag);
}

// Covers a start() that finished a running recording and then could not begin the next. start()
// has not announced that stop itself, so the flag is cleared and the listeners are told here. When
// nothing was running they have nothing to learn.
void QorRecorder::startFailed (bool finishedRunning)
{
    if (! finishedRunning)
        return;
    recording = false;
    notifyAboutStopped();
}

void QorRecorder::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool finishedRunning = recorder->isWriting();
    // Starting during a recording closes it first and goes on to a new file.
    if (finishedRunning)
        recorder->finishRecording();

    // No encoder can be made without a positive sample rate, so this is checked before a file is
    // chosen or created.
    const double rate = recorder->getSampleRate();
    if (rate <= 0.0)
        return startFailed (finishedRunning);

    // Automatic names are new files, and the temporary file of an asked name was just made
    // empty and for this recording alone: nothing already recorded can be behind the path.
    const auto file = settings->makeOutputFile (! settings->getCurrent().naming);
    if (file == juce::File())
        return startFailed (finishedRunning);

    auto stream = std::make_unique<juce::FileOutputStream> (file, recorderStreamBuffer);
    if (stream->failedToOpen())
    {
        cmn::BaseRecorder::showRecordingError (QorTranslation::translate ("Unable to create the file '_FNAME_'.")
                                                   .replace ("_FNAME_", file.getFullPathName()));
        return startFailed (finishedRunning);
    }

    auto* format = settings->getCurrentFormat();
    std::unique_ptr<juce::AudioFormatWriter> writer;
    // createWriterFor takes over the stream only when it succeeds. The stream is therefore passed
    // as a plain pointer and stays owned here, so that a failure still closes it.
    if (format != nullptr)
        writer.reset (format->createWriterFor (stream.get(), rate, (unsigned) cmn::BaseRecorder::numChannels,
                                               recorderBitsPerSample, {}, cmn::recordingQualityOptionFor (*format)));
    // Also reached when no format is offered at all.
    if (writer == nullptr)
    {
        cmn::BaseRecorder::showRecordingError (
            QorTranslation::translate ("Unable to create '_ENC_' encoder: Sample rate - '_SR_', Channels - '_CNL_', Bits - '_BTS_'")
                .replace ("_ENC_", settings->getCurrent().format)
                .replace ("_SR_", juce::String (juce::roundToInt (rate)))
                .replace ("_CNL_", juce::String (cmn::BaseRecorder::numChannels))
                .replace ("_BTS_", juce::String (recorderBitsPerSample)));
        return startFailed (finishedRunning);
    }
    // Must come after the null check: releasing earlier would leak the stream on failure, and not
    // releasing would delete it twice.
    stream.release(); // the writer owns it now

    // Each action has its own bit, so one recording can start the rhythm, the backing track, both
    // or neither.
    const int post = settings->getPostFlags();
    if ((post & cmn::BaseRecorder::postStartRhythm) != 0)
        recorder->startRhythmPlayback (post);
    if ((post & cmn::BaseRecorder::postStartBackingTrack) != 0)
        recorder->startBackingTrackPlayback (post);

    recorder->startWriting (std::move (writer), file, (unsigned) settings->getSourceFlags());
    if (recorder->isWriting())
    {
        recording = true;
        notifyAboutStarted();
    }
}

void QorRecorder::stop()
{
    // The exchange below reads and clears the flag in one step, so a second stop() does not finish
    // the recording again. The listeners are notified on every call, even when nothing was being
    // recorded.
    JUCE_ASSERT_MESSAGE_THREAD
    if (recording.exchange (false))
        recorder->finishRecording();
    notifyAboutStopped();
}

void QorRecorder::recorderTimeChanged (cmn::BaseRecorder* engine)
{
    notifyAboutTimePosChanged (engine->getLastPostedSecond(), false);
}

void QorRecorder::showRecordingHistory()
{
    // The call runs later from the message queue, when this recorder may already be destroyed, so
    // it holds a weak reference. The opener is also looked up only then, so one set in the
    // meantime is used.
    juce::WeakReference<QorRecorder> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        if (auto* self = weak.get(); self != nullptr && historyOpener())
            historyOpener() (*self);
    });
}

void QorRecorder::setHistoryOpener (HistoryOpener opener)
{
    historyOpener() = std::move (opener);
}
} // namespace qor
