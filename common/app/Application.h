#pragma once

#include "common/app/AppBase.h"
#include "common/core/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
/** The JUCE application object: a thin shell that forwards every lifecycle call to the service
    object, which it reaches through the factory at each call (the first call creates it). On its
    own it watches the foreground state (a 50 ms poll on the shared clock of the program's polls,
    confirmed 150 ms later before the service is told), lets a quit request wait until open modal
    components are gone (retrying every 500 ms) and shows the text of an unhandled exception.
    Everything runs on the message thread. */
class Application : public juce::JUCEApplication,
                    private SharedTimer
{
public:
    static constexpr int pollIntervalMs = 50;
    static constexpr int confirmDelayMs = 150;
    static constexpr int quitRetryMs = 500;

    /** Returns the service object, creating it on first use; null to a re-entrant call. */
    using ServiceSource = std::function<AppBase*()>;
    /** Tells whether the process is the active application. */
    using ActiveSource = std::function<bool()>;
    /** Shows a message box: (title, text). */
    using MessagePresenter = std::function<void (const juce::String&, const juce::String&)>;

    /** deleteService ends the service object's life in the destructor (by default the published
        instance is deleted). */
    explicit Application (ServiceSource serviceSource, std::function<void()> deleteService = &AppBase::deleteInstance);
    /** Deletes the service object when there is one, then the pending confirmation. */
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;
    void unhandledException (const std::exception* e, const juce::String& sourceFile, int lineNumber) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    /** Foreground test: the process is active and there is no main window yet, or the main window
        is showing (visible up its parents, on a desktop peer that is not minimised). */
    static bool isForeground (bool processActive, juce::Component* mainWindow);

    /** One 50 ms poll: a change from the last polled state replaces the pending confirmation. */
    void pollForeground();
    /** The confirmation, 150 ms after the last change the poll saw. */
    void confirmForeground();

    /** The pending (or last) confirmation timer, null before the first change. */
    juce::Timer* getPendingConfirmation() const noexcept;
    bool getLastPolledForeground() const noexcept { return lastPolledForeground; }
    bool getLastNotifiedForeground() const noexcept { return lastNotifiedForeground; }

    /** Tells that the program kept to one instance before JUCE started (the Linux hand-over of
        QorSingleInstance). JUCE's own check then stays off: it takes a machine-wide lock file and
        its hand-over does nothing on Linux, so a second start would end silently and lose its
        files. */
    void setSingleInstanceHandled (bool handled) noexcept { singleInstanceHandled = handled; }

    /** Replaces the active-application test (tests inject one). */
    void setActiveSource (ActiveSource source) { activeSource = std::move (source); }
    /** Replaces how message boxes are shown (tests record them). */
    void setMessagePresenter (MessagePresenter presenter) { messagePresenter = std::move (presenter); }

    /** The text an unhandled exception shows: its what() text, empty without an object. */
    static juce::String exceptionText (const std::exception* e);

    class UpdateAppForegroundStateDamper;

private:
    void timerCallback() override { pollForeground(); }
    AppBase* service() const;
    bool computeForeground() const;

    ServiceSource serviceSource;
    std::function<void()> deleteService;
    ActiveSource activeSource;
    MessagePresenter messagePresenter;
    bool singleInstanceHandled = false;
    bool lastPolledForeground = false;
    bool lastNotifiedForeground = false;
    std::unique_ptr<UpdateAppForegroundStateDamper> damper;
};
} // namespace cmn
