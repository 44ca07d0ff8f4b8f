#include "effects/stomps/drive/QorEdgeDrive.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor
{
namespace
{
/** The delay of a resampler round trip set up like the model's, measured once at prepare as the
    centre of gravity of a smooth pulse sent through a spare pair (the converters are
    linear-phase, so that centre is their delay at every frequency they pass). */
int measureRoundTrip (double circuitRate, int taps, int blockSize, double deviceRate)
{
    cmn::ChannelResampler probe (circuitRate, taps);
    if (! probe.prepare (blockSize, deviceRate) || ! probe.isActive())
        return 0;

    constexpr int length = 8192, centre = 2048, halfWidth = 20;
    std::vector<float> x ((size_t) length, 0.0f), y ((size_t) length, 0.0f);
    for (int i = -halfWidth; i <= halfWidth; ++i)
        x[(size_t) (centre + i)] = 0.5f * (1.0f + (float) std::cos (juce::MathConstants<double>::pi * i / halfWidth));

    for (int pos = 0; pos + blockSize <= length; pos += blockSize)
    {
        const int m = probe.processToInternal (x.data() + pos, blockSize);
        probe.processToDevice (y.data() + pos, blockSize, m);
    }
    double moment = 0.0, mass = 0.0;
    for (int i = 0; i < length; ++i)
    {
        moment += i * (double) y[(size_t) i];
        mass += y[(size_t) i];
    }
    return mass > 0.0 ? juce::jmax (0, (int) std::lround (moment / mass) - centre) : 0;
}
} // namespace

const std::array<ParamDesc, QorEdgeDrive::NumParams> QorEdgeDrive::kParams { {
    { ParamKind::Plain, "Drive", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
} };

QorEdgeDrive::QorEdgeDrive (double sampleRate) : QorDriveBase (sampleRate, noEngine)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorEdgeDrive::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);
    setParamState (index, n);
    switch (index)
    {
        case Drive: driveBlend.store (n); break;
        case Level: levelGain.store (0.5011872f * n); break;  // -6 dB at full level
        case Tone:
        {
            const float b = (1.0f - n) * 0.79999995f + 0.1f;
            lowGain.setTone (b);
            highGain.setTone (b);
            break;
        }
        default: break;
    }
}

void QorEdgeDrive::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    // The converters are primed for one fixed piece length whatever the host's block size, and
    // every block runs in pieces of at most that length: the round trip then holds the same
    // samples in hand for every host, so the output does not depend on its block size.
    resamplerReady = resampler.prepare (resamplerBlock, newSampleRate);
    latency = resamplerReady && resampler.isActive()
                  ? measureRoundTrip (circuitRate, resamplerTaps, resamplerBlock, newSampleRate)
                  : 0;
    const int longest = std::max ({ newBlockSize, resampler.getInternalBufferSize(), 1 });
    scratch.setSize (1, longest, false, true, false);
    // The circuits always run at their own rate, converted or not.
    glideCoefficient = kit::controlGlideCoefficient (circuitRate);
    glidesStarted = false;
}

void QorEdgeDrive::runCircuits (float* block, int m) noexcept
{
    auto* side = scratch.getWritePointer (0);
    std::copy (block, block + m, side);
    lowGain.process (side, m, nullptr, 1.0f);
    highGain.process (block, m, nullptr, 1.0f);

    const float levelTarget = levelGain.load(), blendTarget = driveBlend.load();
    if (! glidesStarted)
    {
        levelNow = levelTarget;
        blendNow = blendTarget;
        glidesStarted = true;
    }

    if (levelNow == levelTarget && blendNow == blendTarget)
    {
        const float high = levelNow * blendNow, low = levelNow * (1.0f - blendNow);
        for (int i = 0; i < m; ++i)
            block[i] = block[i] * high + side[i] * low;
        return;
    }

    for (int i = 0; i < m; ++i)
    {
        levelNow = kit::glideTo (levelNow, levelTarget, glideCoefficient);
        blendNow = kit::glideTo (blendNow, blendTarget, glideCoefficient);
        block[i] = block[i] * (levelNow * blendNow) + side[i] * (levelNow * (1.0f - blendNow));
    }
}

void QorEdgeDrive::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const int room = scratch.getNumSamples();
    if (numSamples <= 0)
        return;
    if (room == 0 || ! resamplerReady)
    {
        // Not prepared, or a rate pair the converter cannot take: silence rather than stale data.
        std::fill (out[0], out[0] + numSamples, 0.0f);
        return;
    }

    if (resampler.isActive())
    {
        // Blocks are taken in pieces of the converters' fixed length.
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (numSamples - done, resampler.getBlockSize());
            const int m = std::min (resampler.processToInternal (in[0] + done, n), room);
            runCircuits (resampler.getInternalBlock(), m);
            resampler.processToDevice (out[0] + done, n, m);
            lastCircuitSamples = m;
            done += n;
        }
        return;
    }

    if (out[0] != in[0])
        std::copy (in[0], in[0] + numSamples, out[0]);
    for (int done = 0; done < numSamples;)
    {
        const int m = std::min (numSamples - done, room);
        runCircuits (out[0] + done, m);
        lastCircuitSamples = m;
        done += m;
    }
}
} // namespace qor
