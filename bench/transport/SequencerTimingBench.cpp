// The MIDI sequencer's timing on the real clock and its real updater thread: a click track at
// 120 bpm (one 4/4 bar looped) played for a while into a receiver that records when each click
// arrives, by two sequencers side by side, one started at real-time priority and one forced onto
// the ordinary-thread fallback. Prints, for each, the median and worst deviation of the click
// intervals from 500 ms and the drift of the last click from its ideal time.
//
//   sequencer_timing_bench [seconds]   (60 by default)

#include "transport/rhythm/MidiEvent.h"
#include "transport/rhythm/MidiReceiver.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/MidiTransmitter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double clickIntervalMs = 500.0;

// Only the updater thread writes, into room reserved beforehand; read after the updater ended.
class ClickTimes : public qor::MidiReceiver
{
public:
    explicit ClickTimes (size_t capacity) { times.reserve (capacity); }

    void noteOn (int, int, int, int, bool) override
    {
        if (times.size() < times.capacity())
            times.push_back (juce::Time::getMillisecondCounterHiRes());
    }
    void allNotesOff() override {}
    void noteOff (int, int, int, int, bool) override {}
    void programChange (int, int) override {}
    void controlChange (int, int, int) override {}
    void pitchWheel (int, int, int, bool) override {}
    void setChannelProperty (int, const juce::String&, const juce::String&) override {}
    void resetPitchWheels() override {}

    std::vector<double> times;
};

struct Run
{
    Run (const char* n, bool fallback) : name (n), forceFallback (fallback) {}

    const char* name;
    bool forceFallback;
    std::shared_ptr<qor::MidiSequencer> sequencer = std::make_shared<qor::MidiSequencer>();
    std::shared_ptr<ClickTimes> clicks;
};

void load (Run& run, size_t expectedClicks)
{
    auto& s = *run.sequencer;
    run.clicks = std::make_shared<ClickTimes> (expectedClicks + 16);
    s.getTransmitter()->addReceiver (run.clicks);
    if (run.forceFallback)
        s.setRealtimeStarter ([] (juce::Thread&) { return false; });
    for (int beat = 0; beat < 4; ++beat)
        s.addEvent (std::make_shared<qor::MidiEvent> (qor::MidiEvent::note (960 + beat * 960, 9, true, 36, 100)));
    s.addEvent (std::make_shared<qor::MidiEvent> (qor::MidiEvent::endOfTrack (960 + 4 * 960, 9)));
}

void start (Run& run)
{
    auto& s = *run.sequencer;
    const juce::ScopedLock sl (s.getLock());
    s.setLoopStartTick (960);
    s.setPlaying (true);
    s.requestReset();
    s.getTickPlayer().setPosition (960);
    if (! s.startUpdater())
        std::fprintf (stderr, "%s: the updater did not start\n", run.name);
}

void report (const Run& run)
{
    const auto& t = run.clicks->times;
    if (t.size() < 2)
    {
        std::printf ("%-9s  too few clicks (%zu)\n", run.name, t.size());
        return;
    }
    std::vector<double> deviations;
    for (size_t i = 1; i < t.size(); ++i)
        deviations.push_back (std::abs (t[i] - t[i - 1] - clickIntervalMs));
    std::sort (deviations.begin(), deviations.end());
    const double drift = t.back() - t.front() - (double) (t.size() - 1) * clickIntervalMs;
    std::printf ("%-9s  %-9s  %6zu  %10.3f  %9.3f  %+9.3f\n", run.name,
                 run.sequencer->isUpdaterRealtime() ? "yes" : "no", t.size(),
                 deviations[deviations.size() / 2], deviations.back(), drift);
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 60.0;
    const auto expectedClicks = (size_t) (seconds * 1000.0 / clickIntervalMs) + 1;

    std::vector<Run> runs;
    runs.emplace_back ("realtime", false);
    runs.emplace_back ("fallback", true);
    for (auto& run : runs)
        load (run, expectedClicks);
    for (auto& run : runs)
        start (run);

    // Stop once the click of the last whole second has arrived at both.
    const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0 + clickIntervalMs / 2;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (100);
    for (auto& run : runs)
        run.sequencer->stop();
    for (auto& run : runs)
        run.sequencer->waitForUpdaterToEnd (2000);

    double load1 = 0.0;
    if (auto* f = std::fopen ("/proc/loadavg", "r"))
    {
        if (std::fscanf (f, "%lf", &load1) != 1)
            load1 = 0.0;
        std::fclose (f);
    }
    std::printf ("%.0f s of clicks every %.0f ms, load average %.2f\n", seconds, clickIntervalMs, load1);
    std::printf ("start      real-time  clicks  median dev  worst dev  drift (ms)\n");
    for (const auto& run : runs)
        report (run);
    return 0;
}
