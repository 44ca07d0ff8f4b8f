#pragma once

#include "effects/amps/AmpRegistry.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorImpulseResponse.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorUnknownEffect.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "tests/effects/GoldenRenderFiles.h"
#include "tests/support/PluckedString.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The reference renders that pin the sound of every amp model, every cabinet, the user impulse
// and the models whose inner loops were reworked for speed (drive pedals, the wah, phaser and
// chorus engines): the golden_render program writes them from the code as it stands,
// golden_render_tests renders the same cases again and compares. Shared by both so the two can
// never drift apart.
namespace qor::golden
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;

enum class Setting { Defaults, AllMax, AllMin };

struct Case
{
    std::int32_t typeId;
    Setting setting;
    int numSamples;       // rendered length
    bool stereoIn;        // amps take the signal on both inputs, as the chain feeds them
    double rate = sampleRate;
};

inline const char* settingName (Setting s)
{
    return s == Setting::Defaults ? "default" : s == Setting::AllMax ? "max" : "min";
}

/** The user impulse used for the impulse effect: 0.8 s of decaying noise from a fixed generator,
    long enough that long-impulse code paths run. */
inline juce::MemoryBlock userImpulseWav()
{
    const int length = (int) (0.8 * sampleRate);
    juce::AudioBuffer<float> audio (1, length);
    std::uint32_t state = 0x2468aceu;
    for (int i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float noise = (float) (state >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
        audio.setSample (0, i, 0.5f * noise * std::exp (-5.0f * (float) i / (float) length));
    }
    juce::MemoryBlock data;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    return data;
}

inline std::vector<Case> cases()
{
    static const std::int32_t amps[] {
        0x000D0100, 0x000D0200, 0x000D0300, 0x000D0400, 0x000D0500, 0x000D0600, 0x000D0700,
        0x000D0800, 0x000D0900, 0x000D0A00, 0x000D0B00, 0x000D0C00, 0x000D0E00, 0x000D0F00,
        0x000D1000, 0x000D1100, 0x000D1200, 0x000D1300, 0x000D1400, 0x000E0200, 0x000E0300,
        0x000E0400, 0x000E0500, 0x000E0600, 0x000E0700, 0x000E0C00, 0x000E0800 };
    static const std::int32_t cabinets[] {
        0x114, 0x116, 0x117, 0x118, 0x119, 0x11A, 0x11B, 0x11C, 0x11D, 0x11E, 0x11F, 0x120,
        0x00140000, 0x00120000, 0x00130000, 0x00120100 };
    // Long enough for the pluck's attack and part of its decay, at both common rates.
    static const std::int32_t drives[] { 0x000B0200, 0x000B0100, 0x000B0E00 };

    std::vector<Case> result;
    for (auto setting : { Setting::Defaults, Setting::AllMax, Setting::AllMin })
    {
        for (auto id : drives)
            for (double rate : { sampleRate, 48000.0 })
                result.push_back ({ id, setting, 16384, false, rate });
        for (auto id : amps)
            result.push_back ({ id, setting, 4096, true });
        for (auto id : cabinets)
            result.push_back ({ id, setting, 4096, false });
        result.push_back ({ QorImpulseResponse::kTypeId, setting, (int) sampleRate, false });
    }

    // The modulation engines: the pedal wah, the phaser and the flanger at both common rates (a
    // rate-dependent shortcut would show at the other), their engines' sibling models at 44100 Hz.
    static const std::int32_t modulation[] { 0x00080000, 0x00160000, 0x001E0000 };
    static const std::int32_t modulationSiblings[] { 0x00090000, 0x00150000, 0x00190000, 0x001A0000, 0x001D0000 };
    for (auto setting : { Setting::Defaults, Setting::AllMax, Setting::AllMin })
    {
        for (auto id : modulation)
            for (double rate : { sampleRate, 48000.0 })
                result.push_back ({ id, setting, 16384, true, rate });
        for (auto id : modulationSiblings)
            result.push_back ({ id, setting, 16384, true });
    }
    return result;
}

inline std::string fileName (const Case& c)
{
    if (c.rate != sampleRate)
        return goldenfiles::fileName (c.typeId, (std::string (settingName (c.setting)) + "_" + std::to_string ((int) c.rate)).c_str());
    return goldenfiles::fileName (c.typeId, settingName (c.setting));
}

inline std::shared_ptr<QorEffectDsp> create (const Case& c)
{
    static const bool registered = [] {
        registerAmpModels();
        registerCabinetModels();
        registerStompModels();
        registerTimeModels();
        return true;
    }();
    (void) registered;

    auto dsp = QorEffectDspRegistry::create (c.typeId, c.rate);
    if (dsp == nullptr || dynamic_cast<QorUnknownEffect*> (dsp.get()) != nullptr)
        return nullptr;

    if (c.setting != Setting::Defaults)
    {
        for (int i = 0; i < dsp->getParamCount(); ++i)
        {
            const auto& desc = dsp->getParamTable()[i];
            dsp->setParameter (i, c.setting == Setting::AllMax ? desc.max : desc.min);
        }
    }

    if (c.typeId == QorImpulseResponse::kTypeId)
    {
        dsp->setSharedObject (QorImpulseResponse::Impulse, std::make_shared<QorNamedMemBlock> ("golden", userImpulseWav()));
        if (c.setting == Setting::AllMin)
            dsp->setParameter (QorImpulseResponse::Mix, 100.0f);   // all dry would pin nothing of the impulse
    }
    return dsp;
}

/** Renders the case: a plucked-string DI at -6 dBFS peak, in blocks of the given size. A stereo
    model's render holds the left output, then the right one. */
inline std::vector<float> render (const Case& c, int block = blockSize)
{
    auto dsp = create (c);
    if (dsp == nullptr)
        return {};
    dsp->prepare (block, c.rate);

    auto signal = test::PluckedString::generate (c.rate, c.numSamples, 0.5f);
    const bool stereoOut = dsp->getNumOutputChannels() > 1;
    std::vector<float> out (signal.size() * (stereoOut ? 2 : 1));
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, signal.size() - start);
        const float* in[] { signal.data() + start, c.stereoIn ? signal.data() + start : nullptr, nullptr };
        float* o[] { out.data() + start, stereoOut ? out.data() + signal.size() + start : nullptr };
        dsp->process (nullptr, in, o, n);
    }
    return out;
}
} // namespace qor::golden
