#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/QorImpulseManager.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorImpulseResponseEditor.h"
#include "ui/params/QorParamIrControl.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

// The impulse panel's previous and next buttons, and one refresh of its screen, over a store of
// 100 filled slots holding 1-second stereo impulses of one size under a hundred names: each builds
// the list afresh, reading from its file only the slot whose stored name and size match the held
// impulse. Argument 0: one press of next followed by one of previous (each press builds the list
// twice: to step, then to grey the buttons); argument 1: one updateDisplay.
static void BM_ImpulseListStep (benchmark::State& state)
{
    struct TemporaryFolder
    {
        juce::File folder = juce::File::createTempFile ("qor-bench-impulses");
        TemporaryFolder() { folder.createDirectory(); }
        ~TemporaryFolder() { folder.deleteRecursively(); }
    } temporary;
    const auto& folder = temporary.folder;
    {
        qor::QorImpulseManager store (folder);
        // One second of a decaying stereo impulse at 48 kHz as a 32-bit float WAV file, stored
        // under a hundred names (so a hundred different impulses).
        juce::MemoryBlock wavData;
        {
            juce::AudioBuffer<float> samples (2, 48000);
            juce::Random random (1);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < samples.getNumSamples(); ++i)
                    samples.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.0f * (float) i / 48000.0f));
            juce::WavAudioFormat wav;
            auto* stream = new juce::MemoryOutputStream (wavData, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 48000.0, 2, 32, {}, 0));
            if (writer == nullptr)
                delete stream;
            else
                writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
        }
        int stored = 0;
        for (int slot = 0; slot < qor::QorImpulseManager::numSlots; ++slot)
            stored += store.setImpulse (slot, std::make_shared<qor::QorNamedMemBlock> ("Impulse " + juce::String (slot + 1), wavData)) ? 1 : 0;
        if (stored != qor::QorImpulseManager::numSlots)
        {
            state.SkipWithError ("the store refused the impulses");
            return;
        }
        qor::QorParamIrControl::setImpulseSlots (&store);

        const qor::QorEffectFactory catalogue (nullptr);
        auto effect = qor::QorEffectInfo::clone (*catalogue.getEffect (0x3E0000));
        effect->on = 1.0f;
        const auto held = store.getImpulse (50);
        effect->parameters[0]->memoryBlock = held;
        effect->parameters[0]->value = held != nullptr ? held->getHash() : 0;

        qor::test::TestPanelOwner owner;
        owner.paramsPanel.setBounds (0, 0, 900, 260);
        auto panel = qor::QorEffectEditorRegistry::getInstance().make (owner, effect);
        panel->init();
        owner.paramsPanel.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 900, 260);
        auto& impulse = dynamic_cast<qor::QorImpulseResponseEditor&> (*panel);

        const bool stepping = state.range (0) == 0;
        for (auto _ : state)
        {
            if (stepping)
            {
                // The selections arrive later on the message loop, which the benchmark does not
                // run: every press starts from the same impulse.
                impulse.getNextButton()->onClick();
                impulse.getPreviousButton()->onClick();
            }
            else
            {
                impulse.updateDisplay();
            }
        }
        state.counters["slotsListed"] = (double) impulse.buildImpulseList().count;

        owner.paramsPanel.removeChildComponent (panel.get());
        panel.reset();
        owner.paramEditors.clear();
        qor::QorParamIrControl::setImpulseSlots (nullptr);
    }
}
BENCHMARK (BM_ImpulseListStep)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Repetitions (5)
    ->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); });
