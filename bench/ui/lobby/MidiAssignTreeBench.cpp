// The MIDI controller assignment tree rebuilt as a change message of the mapping set rebuilds it:
// the controller manager's own 38 commands, each with three controllers, every group open; 50
// rebuilds, their median and the worst, in milliseconds.
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/lobby/QorLobbyMidiAssign.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
struct NoMidiInputs : qor::QorMidiCtrlManager::InputRegistration
{
    void add (juce::MidiInputCallback&) override {}
    void remove (juce::MidiInputCallback&) override {}
};

void rebuildTheAssignmentTree (benchmark::State& state)
{
    cmn::StandardLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        qor::QorMidiCtrlManager midi (nullptr, std::make_unique<NoMidiInputs>());
        midi.createMappingSet();
        auto& set = *midi.getMappingSet();
        int n = 0;
        for (const auto* command : midi.getCommands())
            for (int k = 0; k < 3; ++k, ++n)
                set.addCtrl (command->id, qor::QorMidiCtrl (1 + n / 128, n % 128, qor::QorMidiCtrl::knob));

        qor::QorLobbyMidiAssign tree (&midi);
        tree.setBounds (0, 0, 640, 2400);
        tree.getRootItem().changeListenerCallback (nullptr);
        std::vector<double> times;
        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            tree.getRootItem().changeListenerCallback (&set);
            times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
        std::sort (times.begin(), times.end());
        state.counters["commands"] = (double) midi.getCommands().size();
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["worst_ms"] = times.back();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (rebuildTheAssignmentTree)->Unit (benchmark::kMillisecond)->Iterations (50);
} // namespace
