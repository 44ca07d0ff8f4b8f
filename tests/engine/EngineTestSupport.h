#pragma once

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace qor::test
{
/** A model that halves its input and counts its blocks; takes any parameter number below 64. */
class HalfGainModel : public QorEffectDsp
{
public:
    static inline std::atomic<long long> blocks { 0 };

    explicit HalfGainModel (double rate) : QorEffectDsp (rate)
    {
        numInputChannels = numOutputChannels = 2;
        setParameterTable (table().data(), (int) table().size());
    }

    std::int32_t getTypeId() const noexcept override { return 0x7e57; }

    void setParameter (int index, float value) override
    {
        if (index >= 0 && index < getParamCount())
            setParamState (index, normalise (getParamTable()[index], value));
    }

    void process (void*, const float* const* in, float* const* out, int n) noexcept override
    {
        blocks.fetch_add (1, std::memory_order_relaxed);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] = in[c][i] * 0.5f;
    }

private:
    static const std::array<ParamDesc, 64>& table()
    {
        static const auto t = []
        {
            std::array<ParamDesc, 64> d {};
            for (auto& p : d)
            {
                p.step = 1.0f;
                p.min = 0.0f;
                p.max = 100000.0f;
                p.valueCount = 100001.0f;
            }
            return d;
        }();
        return t;
    }
};

/** Picks catalogue types that have a model slot and plain numeric parameters only, registers the
    half-gain model for them while it lives, and makes effect records of them. */
class TestEffects
{
public:
    explicit TestEffects (const QorEffectFactory& catalogue, int wanted = 3)
    {
        for (const auto& entry : QorEffectDspRegistry::entries())
        {
            const auto& fx = catalogue.getEffect (entry.typeId);
            if (fx == nullptr || fx->getNumBranches() > 0 || fx->parameters.empty())
                continue;
            bool plain = true;
            for (const auto& p : fx->parameters)
                plain = plain && p != nullptr && p->type != QorParamInfo::typeMemoryBlock && p->number >= 0
                        && p->number < 64 && p->maximum >= 2 && p->tempoCount == 0;
            if (! plain)
                continue;
            ids.push_back (entry.typeId);
            previous.push_back (QorEffectDspRegistry::find (entry.typeId));
            QorEffectDspRegistry::add<HalfGainModel> (entry.typeId);
            if ((int) ids.size() == wanted)
                break;
        }
    }

    ~TestEffects()
    {
        for (size_t i = 0; i < ids.size(); ++i)
            QorEffectDspRegistry::add (ids[i], previous[i]);
    }

    std::shared_ptr<QorEffectInfo> make (const QorEffectFactory& catalogue, int which, bool on = true) const
    {
        auto fx = QorEffectInfo::clone (*catalogue.getEffect (ids[(size_t) which]));
        fx->resetToDefaults();
        fx->on = on ? 1.0f : 0.0f;
        return fx;
    }

    std::vector<std::int32_t> ids;

private:
    std::vector<QorEffectDspRegistry::Creator> previous;
};

/** A settings file in a fresh temporary folder, deleted afterwards. */
class TempSettings
{
public:
    TempSettings()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_engine", ""))
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "engine_test";
        options.filenameSuffix = ".cfg";
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), options);
    }
    ~TempSettings()
    {
        file.reset();
        folder.deleteRecursively();
    }
    juce::PropertiesFile& get() { return *file; }

private:
    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> file;
};

/** Records what a device manager tells its listeners. */
class RecordingListener : public QorDeviceManagerListener
{
public:
    void deviceOpened() override { ++opened; }
    void deviceClosed() override { ++closed; }
    void inputGainChanged (QorDeviceManager*, float g) override { inputGains.push_back (g); }
    void outputGainChanged (QorDeviceManager*, float g) override { outputGains.push_back (g); }
    void deviceChanged (QorDeviceManager*, QorChangeFlags f) override { changes.push_back (f.get()); }

    int opened = 0, closed = 0;
    std::vector<float> inputGains, outputGains;
    std::vector<std::uint16_t> changes;
};

/** Delivers everything posted so far (a marker message posted last arrives after them). */
inline void flushMessages()
{
    std::atomic<bool> done { false };
    juce::MessageManager::callAsync ([&done] { done = true; });
    pumpMessagesUntil ([&done] { return done.load(); });
}

/** Two channels of uniform noise in -0.5..0.5 from a fixed seed. */
inline std::vector<std::vector<float>> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) n));
    for (auto& ch : s)
        for (auto& x : ch)
            x = random.nextFloat() - 0.5f;
    return s;
}

/** Runs count blocks of random length 1..3 x maxBlock filled with noise through the processor
    (io must hold 4 x maxBlock samples), calling beforeBlock (when given) ahead of each; returns the
    heap allocations that the processBlock calls made. */
inline long long processRandomBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& io,
                                      juce::Random& random, int maxBlock, int count,
                                      const std::function<void()>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    long long allocations = 0;
    for (int b = 0; b < count; ++b)
    {
        const int n = 1 + random.nextInt (3 * maxBlock);
        io.setSize (io.getNumChannels(), n, false, false, true);
        for (int c = 0; c < io.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                io.setSample (c, i, random.nextFloat() - 0.5f);
        if (beforeBlock)
            beforeBlock();
        AllocationCounter counter;
        processor.processBlock (io, midi);
        allocations += counter.count();
    }
    return allocations;
}
} // namespace qor::test
