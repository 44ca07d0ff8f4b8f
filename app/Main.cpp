// Program entry: hands the command line to a running instance when there is one, otherwise
// starts the application object, which builds the main window and the audio engine.
#include "app/QorMain.h"
#include "app/QorSingleInstance.h"
#include "common/app/Application.h"

#include <csignal>
#include <iostream>

namespace
{
bool singleInstanceHandled = false;

juce::JUCEApplicationBase* createApplication()
{
    auto* application = new cmn::Application ([]() -> cmn::AppBase* { return qor::QorMain::getInstance(); });
    application->setSingleInstanceHandled (singleInstanceHandled);
    return application;
}
} // namespace

int main (int argc, char* argv[])
{
    // Under a file-size limit (a shell's "ulimit -f"), a write beyond it would end the program
    // with SIGXFSZ. Ignored, such a write fails with EFBIG as a write to a full disk does: the
    // safe-write routine keeps the old file and the program tells the player, and goes on.
    std::signal (SIGXFSZ, SIG_IGN);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // JUCE's own single-instance hand-over does nothing on Linux; ours runs before JUCE starts.
    const auto socketPath = qor::QorSingleInstance::defaultSocketPath ("vantrel-dravo");
    qor::QorSingleInstance instance (socketPath);
    if (socketPath != juce::File() && ! instance.tryBecomeFirst())
    {
        if (qor::QorSingleInstance::sendToFirst (socketPath, arguments, juce::File::getCurrentWorkingDirectory()))
            return 0;
        std::cerr << "Vantrel Dravo is already running but did not take the files; try again.\n";
        return 1;
    }
    singleInstanceHandled = instance.isFirst();
    instance.startListening ([] (const juce::String& commandLine) {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->anotherInstanceStarted (commandLine);
    });

    // A logout or a service manager ends programs with SIGTERM: it takes the way out of Ctrl+C,
    // which the message loop turns into a quit with the normal shut-down (settings and window
    // state saved). raise() is safe inside a signal handler.
    struct sigaction onTerminate {};
    onTerminate.sa_handler = [] (int) { std::raise (SIGINT); };
    sigemptyset (&onTerminate.sa_mask);
    sigaction (SIGTERM, &onTerminate, nullptr);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
