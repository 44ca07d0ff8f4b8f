/*
 * Runs an inner fuzz on a 2x oversampled copy of a mono signal. Each block is copied to the output
 * if needed, then raised, distorted and lowered in place chunk by chunk, and finally scaled by a
 * fixed gain. The chunk length and the oversampler's prepared size must change together.
 */
#include "effects/stomps/drive/QorZulusDrive.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorZulusDrive::NumParams> QorZulusDrive::kParams { {
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },   // Drive
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 80.0f, { 1, 0, 0 } },   // Level
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 80.0f, { 1, 0, 0 } },   // Tone
} };

QorZulusDrive::QorZulusDrive (double sampleRate)
    : QorDriveBase (sampleRate, noEngine),
      fuzz (sampleRate),
      // One stage of 2x (JUCE takes the factor as a power of two), half-band polyphase IIR,
      // maximum quality, no integer latency.
      oversampler (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
    // Ready for blocks of a usual size before the first prepare.
    oversampler.initProcessing ((size_t) initialBlockSize);
    oversamplerLength = initialBlockSize;
    // The fuzz counts its delay in 2x samples, so each is worth half a chain sample: an
    // oversampler delay of 3 and a fuzz delay of 4 would give 5.
    latency = (int) std::lround (oversampler.getLatencyInSamples() + 0.5 * fuzz.getLatencySamples());
    setParameterTable (kParams.data(), NumParams);
}

void QorZulusDrive::setParameter (int index, float value)
{
    if (index < 0 || index >= getParamCount())
        return;
    setParamState (index, value);
    if (index <= Tone)
        fuzz.setParameter (index, value);
}

void QorZulusDrive::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    // A block size of zero or less keeps the previous length, as process steps by it and a zero
    // step would never end.
    if (newBlockSize > 0)
    {
        oversampler.initProcessing ((size_t) newBlockSize);
        oversamplerLength = newBlockSize;
    }
}

void QorZulusDrive::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0)
        return;
    float* block = out[0];
    if (block != in[0])
        std::copy (in[0], in[0] + numSamples, block);

    // With a prepared length of 512, a block of 1200 runs as 512, 512 and 176, and the fuzz sees
    // 1024, 1024 and 352 samples.
    for (int start = 0; start < numSamples; start += oversamplerLength)
    {
        const int n = std::min (oversamplerLength, numSamples - start);
        float* chunk[] = { block + start };
        juce::dsp::AudioBlock<float> io (chunk, 1, (size_t) n);
        auto up = oversampler.processSamplesUp (io);
        float* fine[] = { up.getChannelPointer (0) };
        fuzz.process (nullptr, fine, fine, (int) up.getNumSamples());
        oversampler.processSamplesDown (io);
    }
    juce::FloatVectorOperations::multiply (block, outputGain, numSamples);
}
} // namespace qor
