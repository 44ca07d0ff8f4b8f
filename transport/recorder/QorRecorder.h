#pragma once

#include "engine/device/QorAudioSeams.h"
#include "transport/QorBasePlayer.h"
#include "transport/recorder/BaseRecorder.h"
#include "transport/recorder/QorRecorderSettings.h"
#include "transport/recorder/QorRecordingHistory.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>

namespace qor
{
/**
    The ideas recorder as the transport's player: starting it opens a new file and its writer in
    the chosen format and hands them to the engine; stopping it finishes the file. It owns the
    recorder's properties file ("recording.cfg" in the user's data folder), the settings, the
    history and the engine, and turns the engine's notifications into player reports. It is
    also the device manager's port to the recorder (QorRecorderFeed). [message] unless marked.
*/
class QorRecorder : public QorBasePlayer, public QorRecorderFeed, public cmn::BaseRecorder::Listener
{
public:
    class RecorderImpl;

    /** Opens the recording history window for a recorder (installed by the user interface). */
    using HistoryOpener = std::function<void (QorRecorder&)>;

    explicit QorRecorder (QorTransport* owner);
    ~QorRecorder() override;

    /** Starts a recording (finishing a running one first); nothing without a running device. */
    void start() override;
    bool isStarted() override { return recording.load(); }
    /** Finishes a running recording, then reports the player stopped. */
    void stop() override;

    // ---- QorRecorderFeed [audio] ----
    bool isRecording() const noexcept override { return recording.load(); }
    void addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlag) noexcept override;

    /** The engine, first callback of the device. */
    juce::AudioIODeviceCallback& getDeviceCallback() noexcept;
    cmn::BaseRecorder& getEngine() noexcept;
    std::shared_ptr<cmn::BaseRecorder> getSharedEngine() const noexcept;
    const std::shared_ptr<QorRecorderSettings>& getSettings() const noexcept { return settings; }
    const std::shared_ptr<QorRecordingHistory>& getHistory() const noexcept { return history; }

    /** Posts the opening of the history window (nothing without an opener, or once the
        recorder is gone). */
    void showRecordingHistory();
    static void setHistoryOpener (HistoryOpener opener);

    // ---- cmn::BaseRecorder::Listener ----
    void recorderStarted (cmn::BaseRecorder*) override {}
    void recorderStopped (cmn::BaseRecorder*) override {}
    void recorderTimeChanged (cmn::BaseRecorder* engine) override;
    void recorderHistoryChanged (cmn::BaseRecorder*) override {}

private:
    /** A start that fails after it finished a running recording ends as a stop does. */
    void startFailed (bool finishedRunning);

    juce::AudioFormatManager ownFormats; // used when no services are installed
    std::unique_ptr<juce::PropertiesFile> properties;
    std::shared_ptr<QorRecorderSettings> settings;
    std::shared_ptr<QorRecordingHistory> history;
    std::shared_ptr<RecorderImpl> recorder;
    std::atomic<bool> recording { false }; // [any]

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorRecorder)
    JUCE_DECLARE_NON_COPYABLE (QorRecorder)
};

/** The engine's hooks: the transport's other players, the desktop, and the input's channel
    choice. */
class QorRecorder::RecorderImpl : public cmn::BaseRecorder
{
public:
    RecorderImpl (QorRecorder& owner, std::shared_ptr<QorRecorderSettings> settings,
                  std::shared_ptr<QorRecordingHistory> history);

protected:
    void startRhythmPlayback (int postFlags) override;
    void startBackingTrackPlayback (int postFlags) override;
    void stopAnyPlayback (int postFlags) override;
    void showHistory() override;
    void revealFile (const juce::File& file) override;
    void openFile (const juce::File& file) override;
    int mapSourceChannel (int channel, unsigned sourceFlag, unsigned recordingSources) const noexcept override;

private:
    friend class QorRecorder;
    QorRecorder& owner;
};
} // namespace qor
