#pragma once

#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/QorTubePreamp.h"
#include "tests/common/dsp/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// The fixture and the checks the schematic families' tests share: owners readied with a set of
// controls, rendering a schematic or the whole effect in blocks, and the checks every family of
// four members (one per small-signal tube) must pass.
namespace qor::test
{
/** The controls of one run; the owner is prepared with them, so its ramps sit at their targets. */
struct SchematicSettings
{
    float stageGain = 20.0f, drive = 50.0f, volume = 20.0f, mix = 50.0f;
};

inline void readySchematicOwner (QorTubePreamp& preamp, const SchematicSettings& s)
{
    preamp.setParameter (QorTubePreamp::StageGain, s.stageGain);
    preamp.setParameter (QorTubePreamp::Drive, s.drive);
    preamp.setParameter (QorTubePreamp::Volume, s.volume);
    preamp.setParameter (QorTubePreamp::Mix, s.mix);
    preamp.prepare (512, 44100.0);
}

/** Runs a schematic over input in blocks of blockSize. */
inline std::vector<float> renderSchematic (QorTubePreamp::Dsp& dsp, const std::vector<float>& input, int blockSize)
{
    std::vector<float> output (input.size(), std::numeric_limits<float>::quiet_NaN());
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        dsp.process (nullptr, input.data() + start, output.data() + start, n);
    }
    return output;
}

/** Runs a schematic over buffer in blocks of blockSize, writing over its input. */
inline void renderSchematicInPlace (QorTubePreamp::Dsp& dsp, std::vector<float>& buffer, int blockSize)
{
    for (size_t start = 0; start < buffer.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, buffer.size() - start);
        dsp.process (nullptr, buffer.data() + start, buffer.data() + start, n);
    }
}

/** Runs the whole effect (schematic alone, no tone stack) over input. */
inline std::vector<float> renderPreamp (QorTubePreamp& preamp, const std::vector<float>& input, int blockSize)
{
    std::vector<float> output (input.size(), std::numeric_limits<float>::quiet_NaN());
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        const float* in[] = { input.data() + start, input.data() + start, nullptr };
        float* out[] = { output.data() + start, nullptr };
        preamp.process (nullptr, in, out, n);
    }
    return output;
}

inline bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** The small-signal holders of a family's member (0 12AX7, 1 12AU7, 2 12AT7, 3 6DJ8), as the
    builder gives them. */
struct SmallSignalHolders
{
    std::unique_ptr<QorVacuumTube> t68, t250;
    explicit SmallSignalHolders (int member)
    {
        switch (member)
        {
            case 0: t68 = std::make_unique<QorTube_12AX7_68k>(); t250 = std::make_unique<QorTube_12AX7_250k>(); break;
            case 1: t68 = std::make_unique<QorTube_12AU7_68k>(); t250 = std::make_unique<QorTube_12AU7_250k>(); break;
            case 2: t68 = std::make_unique<QorTube_12AT7_68k>(); t250 = std::make_unique<QorTube_12AT7_250k>(); break;
            default: t68 = std::make_unique<QorTube_6DJ8_68k>(); t250 = std::make_unique<QorTube_6DJ8_250k>(); break;
        }
    }
};

/** The four members of a family (selector values firstValue..firstValue + 3), built and played at
    both rates, block sizes 1 to 4096 and the control extremes, match bit for bit the flow that
    runReference (owner, value, rate, input, blockSize) writes out, and are not silent. */
template <typename Reference>
void expectMembersMatchTheirReference (int firstValue, size_t inputLength, Reference runReference)
{
    struct Case { double rate; int blockSize; SchematicSettings settings; };
    const Case cases[] = {
        { 44100.0, 64, {} },
        { 48000.0, 1, { 40.0f, 0.0f, 0.0f, 0.0f } },
        { 44100.0, 4096, { 0.0f, 100.0f, 40.0f, 100.0f } },
        { 48000.0, 300, { 30.0f, 70.0f, 10.0f, 30.0f } },
    };
    const auto input = noise (inputLength, 3, 0.8f);
    for (const auto& c : cases)
        for (int value = firstValue; value < firstValue + 4; ++value)
        {
            QorTubePreamp owner (c.rate), referenceOwner (c.rate);
            readySchematicOwner (owner, c.settings);
            readySchematicOwner (referenceOwner, c.settings);
            auto dsp = QorTubePreamp::makeSchematic (owner, value);
            ASSERT_NE (dsp, nullptr);
            dsp->prepare (c.blockSize, c.rate);
            const auto out = renderSchematic (*dsp, input, c.blockSize);
            const std::vector<float> expected = runReference (referenceOwner, value, c.rate, input, c.blockSize);
            ASSERT_EQ (out.size(), expected.size());
            EXPECT_EQ (std::memcmp (out.data(), expected.data(), out.size() * sizeof (float)), 0)
                << c.rate << " " << c.blockSize << " " << value;
            double energy = 0.0;
            for (float y : out)
                energy += (double) y * y;
            EXPECT_GT (energy, 0.0) << value;
        }
}

/** A family's members give the same output in place as out of place, and after playing, a reset
    and readying their owner again as when new. */
inline void expectInPlaceAndAfterResetGiveTheSameOutput (int firstValue, size_t inputLength)
{
    const SchematicSettings settings { 35.0f, 80.0f, 30.0f, 60.0f };
    const auto input = noise (inputLength, 21, 1.0f);
    for (double rate : { 44100.0, 48000.0 })
        for (int value = firstValue; value < firstValue + 4; ++value)
        {
            auto run = [&] (bool inPlace, bool runFirst) {
                QorTubePreamp owner (rate);
                readySchematicOwner (owner, settings);
                auto dsp = QorTubePreamp::makeSchematic (owner, value);
                dsp->prepare (128, rate);
                if (runFirst)
                {
                    renderSchematic (*dsp, noise (3000, 77, 1.0f), 128);
                    dsp->reset();
                    readySchematicOwner (owner, settings);
                }
                if (! inPlace)
                    return renderSchematic (*dsp, input, 128);
                auto buffer = input;
                renderSchematicInPlace (*dsp, buffer, 128);
                return buffer;
            };
            const auto reference = run (false, false);
            EXPECT_EQ (run (true, false), reference) << rate << " " << value;
            EXPECT_EQ (run (false, true), reference) << rate << " " << value;
        }
}

/** A quarter second of full-scale noise, then two seconds of silence. */
inline std::vector<float> burstThenSilence (double rate)
{
    std::vector<float> input ((size_t) (rate * 2.25), 0.0f);
    const auto burst = noise ((size_t) rate / 4, 31, 1.0f);
    std::copy (burst.begin(), burst.end(), input.begin());
    return input;
}

/** The peak of the effect's last 4096 output samples after a quarter second of full-scale noise
    (or none) and two seconds of silence, with the schematic alone. */
inline float silencePeak (int value, double rate, float stageGain, float drive, float mix, bool kick)
{
    QorTubePreamp preamp (rate);
    preamp.setParameter (QorTubePreamp::Schematic, (float) value);
    preamp.setParameter (QorTubePreamp::StageGain, stageGain);
    preamp.setParameter (QorTubePreamp::Drive, drive);
    preamp.setParameter (QorTubePreamp::Mix, mix);
    preamp.setParameter (QorTubePreamp::Volume, 40.0f);
    preamp.prepare (4096, rate);
    const auto out = renderPreamp (preamp, kick ? burstThenSilence (rate) : std::vector<float> ((size_t) (rate * 2.25), 0.0f), 4096);
    float peak = 0.0f;
    for (size_t i = out.size() - 4096; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i]));
    return peak;
}

/** From rest and after a full-scale burst, at the control extremes: no member of a family with
    regenerative loops sings on silence. */
inline void expectMembersSettleOnSilence (int firstValue)
{
    struct Case { float stageGain, drive, mix; };
    const Case cases[] = { { 0.0f, 0.0f, 0.0f }, { 40.0f, 100.0f, 100.0f }, { 40.0f, 100.0f, 0.0f } };
    for (double rate : { 44100.0, 48000.0 })
        for (int value = firstValue; value < firstValue + 4; ++value)
            for (const auto& c : cases)
                for (bool kick : { false, true })
                    EXPECT_LT (silencePeak (value, rate, c.stageGain, c.drive, c.mix, kick), 1.0e-7f)
                        << rate << " " << value << " " << c.stageGain << " " << c.mix << " " << kick;
}
} // namespace qor::test
