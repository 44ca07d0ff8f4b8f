// The toolkit's own idle cost, for comparison with the program's: a JUCE application that shows
// one empty window with the display's title bar, as the program's main window does, and nothing
// else (no audio device, no timers of its own, no settings). Whatever it spends while nobody
// touches it is what any window of the toolkit spends on this display, so it is the floor under
// the program's idle figures. Measure it with the idle benchmark, as the program is measured:
//
//     xvfb-run -a -s "-screen 0 1366x800x24" sh -c 'openbox & sleep 1; build/bench/app_idle_bench --untested-only --seconds 10 --app "$PWD/build/bench/app_window_floor"'
//
// (the benchmark's "DI playing" phases are the same as its silent ones here: the program plays
// nothing).
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class EmptyWindow : public juce::DocumentWindow
{
public:
    EmptyWindow()
        : DocumentWindow ("window floor", juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        centreWithSize (1280, 720);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class WindowFloorApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "window floor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<EmptyWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<EmptyWindow> window;
};
} // namespace

START_JUCE_APPLICATION (WindowFloorApplication)
