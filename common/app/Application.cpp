/*
 * Turns JUCE's application callbacks into calls on the service object and adds three steps that
 * run on timers. service() is asked afresh in each callback and may give null, so every use checks
 * it first. The foreground state travels from computeForeground() through pollForeground(), which
 * starts a damper, to confirmForeground(), which compares it with the last notified value before
 * telling anyone. A quit request that meets modal components comes back through AsyncQuitRetrier
 * until none is left.
 */
#include "common/app/Application.h"

#include "common/app/AppAnimationsPause.h"
#include "common/app/WindowEventPump.h"

namespace cmn
{
/** The one-shot confirmation of a foreground change; replacing it cancels it. */
class Application::UpdateAppForegroundStateDamper : public juce::Timer
{
public:
    explicit UpdateAppForegroundStateDamper (Application& a) : application (a) { startTimer (confirmDelayMs); }
    ~UpdateAppForegroundStateDamper() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        application.confirmForeground();
    }

private:
    Application& application;
};

namespace
{
/** Asks the running application to quit again after a delay; deletes itself when it fires. */
class AsyncQuitRetrier : public juce::Timer
{
public:
    AsyncQuitRetrier() { startTimer (Application::quitRetryMs); }

    void timerCallback() override
    {
        stopTimer();
        // Nothing after this line touches a member. The quit call may meet another modal component
        // and start a fresh retrier, which is independent of this one.
        delete this;
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};
} // namespace

Application::Application (ServiceSource source, std::function<void()> deleter)
    : serviceSource (std::move (source)),
      deleteService (std::move (deleter)),
      activeSource ([] { return juce::Process::isForegroundProcess(); }),
      messagePresenter ([] (const juce::String& title, const juce::String& text) {
          juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text, "OK");
      })
{
}

Application::~Application()
{
    // Polling ends first, so that no tick asks for the service object during or after its
    // deletion.
    stopTimer();
    if (deleteService)
        deleteService();
    damper.reset();
}

AppBase* Application::service() const
{
    return serviceSource ? serviceSource() : nullptr;
}

const juce::String Application::getApplicationName()
{
    auto* s = service();
    return s != nullptr ? s->getApplicationName() : juce::String();
}

const juce::String Application::getApplicationVersion()
{
    auto* s = service();
    return s != nullptr ? s->getVersionText() : juce::String();
}

bool Application::moreThanOneInstanceAllowed()
{
    // Answered before service() is called, so this path does not create the service object.
    if (singleInstanceHandled)
        return true;
    auto* s = service();
    return s != nullptr && s->moreThanOneInstanceAllowed();
}

void Application::initialise (const juce::String& commandLine)
{
    if (auto* s = service())
    {
        s->initialise();
        s->start (commandLine);
    }
    // Polling starts once the service is set up. Both foreground flags begin as false, so an
    // active process is announced after about 50 + 150 = 200 ms at the earliest.
    startTimer (pollIntervalMs);
}

void Application::shutdown()
{
    stopTimer();
    if (auto* s = service())
    {
        s->closeAllWindows();
        s->shutdown();
    }
}

void Application::anotherInstanceStarted (const juce::String& commandLine)
{
    auto* s = service();
    if (s == nullptr)
        return;
    s->anotherInstanceStarted (commandLine);
    if (auto* window = s->getMainWindow())
        if (auto* top = window->getTopLevelComponent(); top != nullptr && top->isOnDesktop())
            top->toFront (true);
}

void Application::systemRequestedQuit()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    if (modal->getNumModalComponents() > 0)
    {
        // Cancelled components finish through callbacks that the message loop delivers later, so
        // the quit is not passed on now but asked for again by the retrier.
        modal->cancelAllModalComponents();
        new AsyncQuitRetrier();
        return;
    }
    if (auto* s = service())
        s->systemRequestedQuit();
    else
        quitMessageLoop();
}

void Application::suspended()
{
    if (auto* s = service())
        s->suspended();
}

void Application::resumed()
{
    if (auto* s = service())
        s->resumed();
}

juce::String Application::exceptionText (const std::exception* e)
{
    return e != nullptr ? juce::String::fromUTF8 (e->what()) : juce::String();
}

void Application::unhandledException (const std::exception* e, const juce::String&, int)
{
    const auto text = exceptionText (e);
    if (text.isNotEmpty() && messagePresenter)
        messagePresenter ("Error", text);
}

juce::Timer* Application::getPendingConfirmation() const noexcept
{
    return damper.get();
}

bool Application::isForeground (bool processActive, juce::Component* mainWindow)
{
    return processActive && (mainWindow == nullptr || mainWindow->isShowing());
}

bool Application::computeForeground() const
{
    auto* s = service();
    return isForeground (activeSource ? activeSource() : false, s != nullptr ? s->getMainWindow() : nullptr);
}

void Application::pollForeground()
{
    const bool now = computeForeground();
    if (now == lastPolledForeground)
        return;
    lastPolledForeground = now;
    // Assigning a new damper destroys the old one and restarts the wait. If true was notified and
    // the state drops to false for a single 50 ms poll, the second damper finds true again and the
    // service hears nothing.
    damper = std::make_unique<UpdateAppForegroundStateDamper> (*this);
}

void Application::confirmForeground()
{
    // Measured again rather than taken from the poll, because the state may have changed during
    // the wait.
    const bool now = computeForeground();
    if (damper != nullptr)
        damper->stopTimer();
    if (now == lastNotifiedForeground)
        return;
    lastNotifiedForeground = now;
    if (lastPolledForeground)
        resumeAppAnimations();
    else
        pauseAppAnimations();
    if (auto* s = service())
        s->foregroundStateChanged (lastNotifiedForeground);
}
} // namespace cmn
