// How long the preferences lobby takes to show: the real program, started with the null audio
// device and a returning player's settings, opens the lobby with F2 (a real key through XTEST)
// twenty times; each time counts from the key press to the first paint of the main window that
// follows it (the program reports its paints under QOR_TEST_EVENTS), and Escape closes the lobby
// before the next. Prints the median and the worst in milliseconds. Run it under xvfb-run:
//
//     xvfb-run -a build/bench/app_lobby_bench [--runs 20]
#include "tests/app/EndToEndSandbox.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace
{
using qor::test::ChildProgram;
constexpr int timeoutMs = 60000;

int waitFor (ChildProgram& app, const std::function<bool (const juce::String&)>& matches, int from)
{
    return app.waitForLineMatching (matches, timeoutMs, from);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--runs")
            runs = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());

    qor::test::XTestKeyboard keyboard;
    if (! keyboard.isUsable())
    {
        std::fprintf (stderr, "no X display with the XTEST extension\n");
        return 1;
    }
    qor::test::Sandbox sandbox;
    qor::test::writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    int at = waitFor (app, [] (const juce::String& line) { return line == "page editor"; }, 0);
    const auto window = qor::test::waitForMainWindow (app, keyboard);
    if (at < 0 || window == 0 || ! keyboard.focusWindow (window))
    {
        std::fprintf (stderr, "the program's editor page never showed\n");
        return 1;
    }

    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const int before = app.getLines().size();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        keyboard.pressKey ("F2");
        const int painted = waitFor (app, [] (const juce::String& line) { return line.startsWith ("paint "); }, before);
        const auto end = juce::Time::getMillisecondCounterHiRes();
        at = waitFor (app, [] (const juce::String& line) { return line.startsWith ("lobby page "); }, before);
        if (painted < 0 || at < 0)
        {
            std::fprintf (stderr, "the lobby did not open on run %d\n", run + 1);
            return 1;
        }
        times.push_back (end - start);
        keyboard.pressKey ("Escape");
        if (waitFor (app, [] (const juce::String& line) { return line == "page editor"; }, at) < 0)
        {
            std::fprintf (stderr, "the lobby did not close on run %d\n", run + 1);
            return 1;
        }
    }
    app.sendSignal (SIGINT);
    app.waitForExit (timeoutMs);

    std::sort (times.begin(), times.end());
    std::printf ("lobby command to first paint over %d runs: median %.1f ms, worst %.1f ms\n", runs,
                 times[times.size() / 2], times.back());
    return 0;
}
