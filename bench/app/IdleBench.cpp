// What the real program costs while nobody touches it: started with the null audio device and a
// returning player's settings, the editor page of the first cell shown, it is measured for a fixed
// time in four phases: silent input with the window shown, silent input minimised, a plucked-string
// DI looping with the window shown (the meters move), the same minimised; then the four again
// without test events, as a player runs it (no paints counted). Each phase reports the
// process's CPU time (user + system of every thread, from /proc), as seconds and as a share of one
// core, the threads that spent it, the window's paints per second (the program reports each
// paint under QOR_TEST_EVENTS), the wake-ups per second (voluntary and non-voluntary context
// switches, of all its threads and of each one: steadier than CPU time on a loaded machine) and
// the resident memory at the phase's end. Run it under xvfb-run (it opens the main window):
//
//     xvfb-run -a build/bench/app_idle_bench [--seconds 20] [--app <program>] [--software-rendering] [--areas] [--untested-only] [--drag-knob]
//
// --app measures another build of the program (one that does not report its paints shows 0
// paints); --untested-only runs only the two starts without test events; --software-rendering
// sets QOR_SOFTWARE_RENDERING=1, as the tests do; --areas lists
// the painted areas of each phase with their counts. --drag-knob measures instead what dragging a
// knob costs: the amp of the first cell shown in the centre, its Gain knob held with the real
// pointer (XTEST) and moved up and down without a pause, silent input; once with test events
// (which find the knob and show the drag reached it) and once without, as a player runs it, at
// the places the first start reported.
#include "tests/app/ChildProgram.h"
#include "tests/app/EndToEndSandbox.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/support/PluckedString.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

namespace
{
using qor::test::ChildProgram;

constexpr int startTimeoutMs = 60000;
constexpr int settleMs = 3000;
constexpr int untestedStartMs = 5000;   // from the first window to the editor page, with room to spare

/** User + system CPU ticks of a /proc stat file (fields 14 and 15); -1 when it cannot be read. */
long long cpuTicksOf (const juce::File& statFile)
{
    const auto text = statFile.loadFileAsString();
    const int close = text.lastIndexOfChar (')');
    if (close < 0)
        return -1;
    juce::StringArray fields;
    fields.addTokens (text.substring (close + 2), " ", "");
    // After the name: field 3 (state) is index 0, so utime (14) is 11 and stime (15) is 12.
    if (fields.size() < 13)
        return -1;
    return fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
}

/** Ticks per thread of the process, keyed by thread id. */
std::map<int, long long> threadTicks (int pid)
{
    std::map<int, long long> result;
    for (const auto& entry : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        if (const auto ticks = cpuTicksOf (entry.getChildFile ("stat")); ticks >= 0)
            result[entry.getFileName().getIntValue()] = ticks;
    return result;
}

/** Context switches per thread of the process (voluntary: the thread went to sleep and was woken
    again; non-voluntary: it was preempted and rescheduled), about one wake-up each, keyed by
    thread id. */
std::map<int, long long> threadSleeps (int pid)
{
    std::map<int, long long> result;
    for (const auto& entry : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
    {
        juce::StringArray status;
        status.addLines (entry.getChildFile ("status").loadFileAsString());
        for (const auto& line : status)
            if (line.startsWith ("voluntary_ctxt_switches:") || line.startsWith ("nonvoluntary_ctxt_switches:"))
                result[entry.getFileName().getIntValue()] += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }
    return result;
}

/** The label a thread is reported under: the message thread, the renderer's worker pool as one
    entry, every other thread by its name and id. */
juce::String threadLabel (int pid, int tid)
{
    if (tid == pid)
        return "message thread";
    const auto name = juce::File ("/proc/" + juce::String (pid) + "/task/" + juce::String (tid) + "/comm").loadFileAsString().trim();
    if (name.startsWith ("llvmpipe-"))
        return "llvmpipe (software OpenGL)";
    return name + " [" + juce::String (tid) + "]";
}

struct PhaseResult
{
    juce::String name;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double paintsPerSecond = 0.0;
    double wakeUpsPerSecond = 0.0;               // context switches of every thread
    std::vector<std::pair<juce::String, double>> threadWakeUps; // label, wake-ups per second
    juce::String residentMemory;                // VmRSS at the phase's end
    std::map<juce::String, int> paintedAreas; // "x y w h" on the screen, and how often
    std::vector<std::pair<juce::String, double>> threads; // label, CPU seconds
};

/** Reads the program's lines for the whole time (they carry the paints). */
void readFor (ChildProgram& app, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    for (auto now = juce::Time::getMillisecondCounter(); now < end; now = juce::Time::getMillisecondCounter())
        app.readFor ((int) (end - now));
}

PhaseResult measure (ChildProgram& app, const juce::String& name, int seconds)
{
    const auto ticksPerSecond = (double) ::sysconf (_SC_CLK_TCK);
    const auto pid = app.getProcessId();
    const auto statFile = juce::File ("/proc/" + juce::String (pid) + "/stat");
    PhaseResult result;
    const auto threadsBefore = threadTicks (pid);
    const auto sleepsBefore = threadSleeps (pid);
    const auto before = cpuTicksOf (statFile);
    const int linesBefore = app.getLines().size();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    readFor (app, seconds * 1000);
    const auto after = cpuTicksOf (statFile);
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto threadsAfter = threadTicks (pid);
    long long sleeps = 0;
    std::map<juce::String, long long> sleepsByLabel;
    for (const auto& [tid, count] : threadSleeps (pid))
        if (const auto it = sleepsBefore.find (tid); it != sleepsBefore.end())
        {
            sleeps += count - it->second;
            sleepsByLabel[threadLabel (pid, tid)] += count - it->second;
        }
    juce::StringArray status;
    status.addLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString());
    for (const auto& line : status)
        if (line.startsWith ("VmRSS:"))
            result.residentMemory = line.fromFirstOccurrenceOf (":", false, false).trim();

    result.name = name;
    result.seconds = elapsed;
    result.cpuSeconds = (double) (after - before) / ticksPerSecond;
    int paints = 0;
    for (int i = linesBefore; i < app.getLines().size(); ++i)
        if (const auto& line = app.getLines()[i]; line.startsWith ("paint "))
        {
            ++paints;
            ++result.paintedAreas[line.fromFirstOccurrenceOf ("paint ", false, false)];
        }
    result.paintsPerSecond = paints / elapsed;
    result.wakeUpsPerSecond = (double) sleeps / elapsed;
    for (const auto& [label, count] : sleepsByLabel)
        if (count > 0)
            result.threadWakeUps.emplace_back (label, (double) count / elapsed);
    std::sort (result.threadWakeUps.begin(), result.threadWakeUps.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });

    std::map<juce::String, double> byLabel;
    for (const auto& [tid, ticks] : threadsAfter)
    {
        const auto it = threadsBefore.find (tid);
        const auto spent = ticks - (it != threadsBefore.end() ? it->second : 0);
        if (spent > 0)
            byLabel[threadLabel (pid, tid)] += (double) spent / ticksPerSecond;
    }
    result.threads.assign (byLabel.begin(), byLabel.end());
    std::sort (result.threads.begin(), result.threads.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    return result;
}

juce::String loadAverage()
{
    juce::StringArray parts;
    parts.addTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    return parts.size() >= 3 ? parts[0] + " " + parts[1] + " " + parts[2] : juce::String ("?");
}

bool writeInput (const juce::File& file)
{
    constexpr double rate = 44100.0;
    const auto samples = qor::test::PluckedString::generate (rate, (int) (rate * 4.0), 0.5f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

/** The first window the program maps, polled; 0 if none shows within the time. */
unsigned long waitForMainWindow (const qor::test::XTestKeyboard& display, ChildProgram& app, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        if (const auto window = display.findMainWindow (app.getProcessId()); window != 0)
            return window;
        readFor (app, 100);
    }
    return 0;
}

/** One start of the program: the window shown, then minimised, each phase measured. Without
    test events the program runs as a player's does (no reporting of pages and paints): the
    start is its first window plus the time the editor page takes with test events. */
bool runProgram (const juce::String& program, bool withInput, bool softwareRendering, int seconds,
                 std::vector<PhaseResult>& results, bool testEvents = true)
{
    const auto root = juce::File::createTempFile ("qor-idle");
    const auto config = root.getChildFile ("config");
    const auto runtime = root.getChildFile ("runtime");
    const auto input = root.getChildFile ("di.wav");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    {
        // A returning player: no quick start, the device chosen earlier.
        const auto settingsFile = config.getChildFile ("Morvik").getChildFile ("Vantrel Dravo").getChildFile ("_app.cfg");
        settingsFile.getParentDirectory().createDirectory();
        juce::PropertiesFile stored (settingsFile, {});
        stored.setValue ("qor.dont.show.quick-start", true);
        stored.setValue ("qor.audio.device.selected", true);
        stored.save();
    }

    juce::StringPairArray env;
    env.set ("QOR_NULL_AUDIO", "1");
    if (testEvents)
        env.set ("QOR_TEST_EVENTS", "1");
    env.set ("QOR_VENDOR_SITES", "http://127.0.0.1:1");
    env.set ("QOR_PUBLIC_SITES", "http://127.0.0.1:1");
    env.set ("XDG_CONFIG_HOME", config.getFullPathName());
    env.set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    if (softwareRendering)
        env.set ("QOR_SOFTWARE_RENDERING", "1");
    if (withInput)
    {
        if (! writeInput (input))
        {
            std::fprintf (stderr, "cannot write the DI file\n");
            return false;
        }
        env.set ("QOR_NULL_AUDIO_INPUT", input.getFullPathName());
    }

    bool ok = false;
    {
        qor::test::XTestKeyboard display;
        ChildProgram app (program, {}, env, root);
        const bool started = testEvents ? app.waitForLine ("page editor", startTimeoutMs)
                                        : waitForMainWindow (display, app, startTimeoutMs) != 0;
        if (! started)
        {
            std::fprintf (stderr, "the editor page did not show:\n%s\n", app.getLines().joinIntoString ("\n").toRawUTF8());
        }
        else
        {
            const juce::String signal = juce::String (withInput ? "DI playing" : "silent input") + (testEvents ? "" : ", untested");
            readFor (app, testEvents ? settleMs : settleMs + untestedStartMs);
            results.push_back (measure (app, signal + ", editor page", seconds));

            const auto window = display.findMainWindow (app.getProcessId());
            if (window == 0 || ! display.minimiseWindow (window))
            {
                std::fprintf (stderr, "cannot minimise the main window\n");
            }
            else
            {
                readFor (app, settleMs);
                results.push_back (measure (app, signal + ", minimised", seconds));
                ok = true;
            }
        }
        app.sendSignal (SIGINT);
        app.waitForExit (30000);
    }
    root.deleteRecursively();
    return ok;
}

/** Holds the left button on a point and moves the pointer up and down from it, 150 pixels each
    way, a step of 3 pixels every 8 ms (about what a hand's mouse reports), until told to stop;
    then lets go where it started. Its own display connection: it runs beside the measurement. */
class KnobDragger
{
public:
    explicit KnobDragger (juce::Point<int> start) : origin (start) {}
    ~KnobDragger() { stop(); }

    bool begin()
    {
        if (! hands.isUsable() || ! hands.press (origin.x, origin.y))
            return false;
        worker = std::thread ([this] {
            int offset = 0, step = -3;
            while (! stopping.load())
            {
                offset += step;
                if (offset <= -150 || offset >= 0)
                    step = -step;
                hands.move (origin.x, origin.y + offset);
                ++moves;
                std::this_thread::sleep_for (std::chrono::milliseconds (8));
            }
            hands.move (origin.x, origin.y);
            hands.release();
        });
        return true;
    }

    void stop()
    {
        stopping.store (true);
        if (worker.joinable())
            worker.join();
    }

    int getMoves() const noexcept { return moves.load(); }

private:
    qor::test::XTestKeyboard hands;
    const juce::Point<int> origin;
    std::thread worker;
    std::atomic<bool> stopping { false };
    std::atomic<int> moves { 0 };
};

/** Where the first start found the amp in the chain and its Gain knob (screen coordinates). */
struct KnobPlaces
{
    juce::Rectangle<int> ampItem, gainKnob;
};

/** The program's environment for a drag: silent input, the test events only when asked for. */
juce::StringPairArray dragEnvironment (const qor::test::Sandbox& sandbox, bool testEvents, bool softwareRendering)
{
    auto env = sandbox.environment();
    env.remove ("QOR_NULL_AUDIO_INPUT");
    env.remove ("QOR_NULL_AUDIO_CAPTURE");
    if (! softwareRendering)
        env.remove ("QOR_SOFTWARE_RENDERING");
    if (! testEvents)
        env.remove ("QOR_TEST_EVENTS");
    return env;
}

/** A start with test events: shows the amp, drags its Gain knob while measuring, and keeps where
    both were. False when the knob never showed or the drag reached no parameter. */
bool dragWithTestEvents (const juce::String& program, bool softwareRendering, int seconds,
                         std::vector<PhaseResult>& results, KnobPlaces& places)
{
    using namespace qor::test;
    Sandbox sandbox;
    storeCurrentCell (sandbox, 0);
    XTestKeyboard hands;
    ChildProgram app (program, {}, dragEnvironment (sandbox, true, softwareRendering), sandbox.root);
    bool ok = false;
    if (waitForEditorOnCellZero (app, hands) == 0 || waitForLineFrom (app, "rebuild 0", 0) < 0
        || waitForLineFrom (app, "control chain-row 1 ", 0, true) < 0)
    {
        std::fprintf (stderr, "the editor page with the chain never showed:\n%s\n", app.getLines().joinIntoString ("\n").toRawUTF8());
    }
    else
    {
        places.ampItem = latestRectangle (app, "control chain-row 1 ");
        const int mark = app.getLines().size();
        if (! hands.click (places.ampItem.getCentreX(), places.ampItem.getCentreY()) || ! waitForSelectionOfItem (app, 1, mark)
            || waitForLineFrom (app, "param bounds 0 ", mark, true) < 0)
        {
            std::fprintf (stderr, "the amp's knobs never showed:\n%s\n", app.getLines().joinIntoString ("\n").toRawUTF8());
        }
        else
        {
            places.gainKnob = latestRectangle (app, "param bounds 0 ");
            readFor (app, settleMs);
            const int dragFrom = app.getLines().size();
            KnobDragger dragger (places.gainKnob.getCentre());
            if (dragger.begin())
            {
                results.push_back (measure (app, "knob dragged, tested", seconds));
                dragger.stop();
                readFor (app, 500);
                int changes = 0;
                for (int i = dragFrom; i < app.getLines().size(); ++i)
                    changes += app.getLines()[i].startsWith ("param 1 0 ") ? 1 : 0;
                std::printf ("with test events: %d pointer moves, %d changes of the Gain parameter reported\n",
                             dragger.getMoves(), changes);
                ok = changes > 0;
            }
        }
    }
    app.sendSignal (SIGINT);
    app.waitForExit (30000);
    return ok;
}

/** A start without test events, as a player runs it: the amp clicked and its knob dragged where
    the tested start found them, the window's first showing plus the start-up time allowed for
    the page. The knob's picture is compared before and after, as a sign the drag reached it. */
bool dragUntested (const juce::String& program, bool softwareRendering, int seconds, std::vector<PhaseResult>& results,
                   const KnobPlaces& places)
{
    using namespace qor::test;
    Sandbox sandbox;
    storeCurrentCell (sandbox, 0);
    XTestKeyboard hands;
    ChildProgram app (program, {}, dragEnvironment (sandbox, false, softwareRendering), sandbox.root);
    bool ok = false;
    if (waitForMainWindow (hands, app, startTimeoutMs) == 0)
    {
        std::fprintf (stderr, "the window never showed\n");
    }
    else
    {
        readFor (app, settleMs + untestedStartMs);
        hands.click (places.ampItem.getCentreX(), places.ampItem.getCentreY());
        readFor (app, settleMs);
        results.push_back (measure (app, "amp shown, untested", seconds));
        const auto before = hands.grabScreen (places.gainKnob);
        KnobDragger dragger (places.gainKnob.getCentre());
        if (dragger.begin())
        {
            results.push_back (measure (app, "knob dragged, untested", seconds));
            dragger.stop();
            readFor (app, 500);
            const auto after = hands.grabScreen (places.gainKnob);
            bool changed = ! before.isValid() || ! after.isValid() || before.getBounds() != after.getBounds();
            for (int y = 0; y < before.getHeight() && ! changed; ++y)
                for (int x = 0; x < before.getWidth() && ! changed; ++x)
                    changed = before.getPixelAt (x, y) != after.getPixelAt (x, y);
            std::printf ("without test events: %d pointer moves, the knob's picture %s\n", dragger.getMoves(),
                         changed ? "changed" : "DID NOT CHANGE (the drag missed the knob)");
            ok = changed;
        }
    }
    app.sendSignal (SIGINT);
    app.waitForExit (30000);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String program = QOR_APP_BINARY;
    int seconds = 20;
    bool softwareRendering = false;
    bool listAreas = false;
    bool onlyUntested = false;
    bool dragKnob = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--app" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--software-rendering")
            softwareRendering = true;
        else if (arg == "--areas")
            listAreas = true;
        else if (arg == "--untested-only")
            onlyUntested = true;
        else if (arg == "--drag-knob")
            dragKnob = true;
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds 20] [--app <program>] [--software-rendering] [--areas] [--untested-only] [--drag-knob]\n", argv[0]);
            return 2;
        }
    }
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "no display: run it under xvfb-run -a\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("%s, %d s per phase, load average at start %s\n", program.toRawUTF8(), seconds, loadAverage().toRawUTF8());
    std::vector<PhaseResult> results;
    KnobPlaces places;
    const bool ok = dragKnob ? dragWithTestEvents (program, softwareRendering, seconds, results, places)
                                   && dragUntested (program, softwareRendering, seconds, results, places)
                             : (onlyUntested || (runProgram (program, false, softwareRendering, seconds, results)
                                                 && runProgram (program, true, softwareRendering, seconds, results)))
                                   && runProgram (program, false, softwareRendering, seconds, results, false)
                                   && runProgram (program, true, softwareRendering, seconds, results, false);

    std::printf ("%-26s %8s %9s %9s %10s %10s   %s\n", "phase", "CPU s", "% core", "paints/s", "wake-ups/s", "resident",
                 "threads (CPU s)");
    for (const auto& r : results)
    {
        juce::StringArray threads;
        for (size_t i = 0; i < r.threads.size() && i < 4; ++i)
            threads.add (r.threads[i].first + " " + juce::String (r.threads[i].second, 2));
        std::printf ("%-26s %8.2f %9.2f %9.1f %10.0f %10s   %s\n", r.name.toRawUTF8(), r.cpuSeconds, 100.0 * r.cpuSeconds / r.seconds,
                     r.paintsPerSecond, r.wakeUpsPerSecond, r.residentMemory.toRawUTF8(), threads.joinIntoString (", ").toRawUTF8());
        juce::StringArray wakeUps;
        for (const auto& [label, perSecond] : r.threadWakeUps)
            wakeUps.add (label + " " + juce::String (juce::roundToInt (perSecond)));
        std::printf ("    wake-ups/s by thread: %s\n", wakeUps.joinIntoString (", ").toRawUTF8());
        if (listAreas)
            for (const auto& [area, count] : r.paintedAreas)
                std::printf ("    painted %5d x  %s\n", count, area.toRawUTF8());
    }
    std::printf ("load average at end %s\n", loadAverage().toRawUTF8());
    return ok ? 0 : 1;
}
