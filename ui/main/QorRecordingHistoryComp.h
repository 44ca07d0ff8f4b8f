#pragma once

#include "ui/main/BaseRecorderHistoryComp.h"

namespace qor
{
class QorRecorder;

/** The application's recording history window: reveals a recording through the desktop's
    opener, without a shell; opened in a call-out by showRecorderHistory. [message] */
class QorRecordingHistoryComp : public cmn::BaseRecorderHistoryComp
{
public:
    /** The frame of the window inside the call-out, with a free strip below it. */
    class RecordingHistoryDialog : public juce::Component
    {
    public:
        explicit RecordingHistoryDialog (std::shared_ptr<cmn::BaseRecorder> recorder);
        /** Destroys the history window, which saves a changed history. */
        ~RecordingHistoryDialog() override;
        void resized() override;
        QorRecordingHistoryComp& getHistoryComp() noexcept { return *history; }

    private:
        std::unique_ptr<QorRecordingHistoryComp> history;

        JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingHistoryDialog)
    };

    using cmn::BaseRecorderHistoryComp::BaseRecorderHistoryComp;

    /** Shows the folder of the recording (the folder itself when the file is gone); true once the
        opener has taken the request. */
    bool revealRecording (const juce::File& file) override;

    /** Opens a new window on the recorder's history in a call-out titled title ("Ideas recorder
        history" when empty); with autoPlay the newest recording starts playing once the window
        shows. Returns the dialog, owned by the call-out. */
    static RecordingHistoryDialog* showRecorderHistory (const std::shared_ptr<cmn::BaseRecorder>& recorder,
                                                        bool autoPlay, juce::String title);

    /** The dialog's size for the look's unit width and height, limited by the main client's
        size when there is one (an empty area means none). */
    static juce::Point<int> dialogSize (int unitWidth, int unitHeight, juce::Rectangle<int> mainClientArea);

    /** Makes the ideas recorder's History open this window; a non-null observer hears of each
        dialog that opened. */
    static void install (std::function<void (RecordingHistoryDialog&)> onOpened = nullptr);
    static void uninstall();
    /** Lets every open window go of its recorder and dismisses the windows: the application
        calls it before the recorder goes. */
    static void detachAll();
};
} // namespace qor
