#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/reverb/QorReverbBase.h"
#include "tests/effects/GoldenRenderFiles.h"
#include "tests/effects/time/TimeModelFactory.h"
#include "tests/support/PluckedString.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The reference renders that pin the sound of every model of the shared reverb engine: the
// reverb_golden_render program writes them from the code as it stands, reverb_golden_render_tests
// renders the same cases again and compares. Shared by both so the two can never drift apart.
namespace qor::reverbgolden
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;
constexpr int numSamples = 8192;     // per channel; the file holds left, then right
constexpr int editAt = 4096;         // where the Edit case moves every control

/** Defaults; every control at its maximum; every control at its minimum but Mix and Send at
    their maximum (all dry would pin nothing of the reverb); defaults, then every control to its
    maximum half-way through (the controls glide while the tank rings). */
enum class Setting { Defaults, AllMax, AllMin, Edit };

struct Case
{
    std::int32_t typeId;
    Setting setting;
    bool stereoIn;   // false: the right input is absent and the left feeds both sides
};

inline const char* settingName (Setting s)
{
    switch (s)
    {
        case Setting::Defaults: return "default";
        case Setting::AllMax: return "max";
        case Setting::AllMin: return "min";
        case Setting::Edit: return "edit";
    }
    return "";
}

inline std::vector<Case> cases()
{
    static const std::int32_t models[] { 0x300000, 0x310000, 0x320000, 0x330000, 0x340000, 0x350000,
                                         0x360000, 0x370000, 0x380000, 0x390000, 0x3A0000 };
    std::vector<Case> result;
    for (auto setting : { Setting::Defaults, Setting::AllMax, Setting::AllMin })
        for (auto id : models)
            result.push_back ({ id, setting, true });
    for (auto id : { 0x300000, 0x350000, 0x380000 })
        result.push_back ({ id, Setting::Edit, false });
    return result;
}

inline std::string fileName (const Case& c)
{
    return goldenfiles::fileName (c.typeId, settingName (c.setting));
}

inline void setAll (QorEffectDsp& dsp, bool toMax)
{
    for (int i = 0; i < dsp.getParamCount(); ++i)
    {
        const auto& desc = dsp.getParamTable()[i];
        dsp.setParameter (i, toMax ? desc.max : desc.min);
    }
}

inline std::shared_ptr<QorEffectDsp> create (const Case& c)
{
    test::ensureTimeModelsRegistered();
    auto dsp = QorEffectDspRegistry::create (c.typeId, sampleRate);
    if (dsp == nullptr)
        return nullptr;
    if (c.setting == Setting::AllMax || c.setting == Setting::AllMin)
        setAll (*dsp, c.setting == Setting::AllMax);
    if (c.setting == Setting::AllMin)
    {
        const auto* table = dsp->getParamTable();
        dsp->setParameter (QorReverbBase::Mix, table[QorReverbBase::Mix].max);
        dsp->setParameter (QorReverbBase::Send, table[QorReverbBase::Send].max);
    }
    return dsp;
}

inline std::vector<float> leftInput() { return test::PluckedString::generate (sampleRate, numSamples, 0.5f); }

inline std::vector<float> rightInput()
{
    return test::PluckedString::generate (sampleRate, numSamples, 0.4f, { { 98.0, 0.0 }, { 146.83, 0.03 }, { 196.0, 0.5 } }, 0x7654321u);
}

/** Renders the case: a plucked-string DI at -6 dBFS peak on the left, a different strum on the
    right, in blocks of the given size. Returns the left output, then the right one. */
inline std::vector<float> render (const Case& c, int block = blockSize)
{
    auto dsp = create (c);
    if (dsp == nullptr)
        return {};
    dsp->prepare (block, sampleRate);

    const auto left = leftInput();
    const auto right = rightInput();
    std::vector<float> out ((size_t) numSamples * 2);
    for (int start = 0, n = 0; start < numSamples; start += n)
    {
        // A block that would straddle the edit is split there, so the edit lands on its sample.
        if (c.setting == Setting::Edit && start == editAt)
            setAll (*dsp, true);
        n = std::min (block, numSamples - start);
        if (c.setting == Setting::Edit && start < editAt)
            n = std::min (n, editAt - start);
        const float* in[] { left.data() + start, c.stereoIn ? right.data() + start : nullptr };
        float* o[] { out.data() + start, out.data() + numSamples + start };
        dsp->process (nullptr, in, o, n);
    }
    return out;
}
} // namespace qor::reverbgolden
