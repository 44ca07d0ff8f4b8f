/*
 * Stores an impulse, brings it to the processing rate, cuts it into spectra and convolves audio
 * with them. setImpulse only fills the stored copy; prepare converts it through prepareImpulse and
 * hands one channel to init, which builds the partitions. process splits a block at partition
 * borders and processPiece does the work, carrying the input ring, the fill count and the overlap
 * from call to call. numSegments links the two sides: it is 0 after reset and set only at the end
 * of a successful build, and process writes silence while it is 0.
 */
#include "common/dsp/FftConvolver.h"

#include "common/core/MathUtil.h"

#include <cmath>
#include <cstring>
#include <new>

namespace cmn
{
namespace
{
bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return false;
    }

    return true;
}
} // namespace

FftConvolver::FftConvolver() = default;

FftConvolver::~FftConvolver()
{
    reset();
}

bool FftConvolver::setImpulse (const juce::AudioBuffer<float>& source, int numChannels, double sampleRate)
{
    // The order matters: the channel count is checked against source before allFinite reads those
    // channels, and the scan of the samples comes last.
    const bool valid = numChannels >= 1 && numChannels <= maxImpulseChannels
                    && numChannels <= source.getNumChannels()
                    && std::isfinite (sampleRate) && sampleRate >= minImpulseRate && sampleRate <= maxImpulseRate
                    && source.getNumSamples() <= maxImpulseFrames
                    && allFinite (source, numChannels);

    if (! valid)
    {
        impulse.setSize (maxImpulseChannels, 0);
        impulseChannels = 0;
        impulseRate = 0.0;
        return false;
    }

    try
    {
        impulse.setSize (maxImpulseChannels, source.getNumSamples());
        // setSize need not zero the samples, and with a mono source channel 1 is not written
        // below.
        impulse.clear();

        for (int ch = 0; ch < numChannels; ++ch)
            impulse.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());
    }
    catch (const std::bad_alloc&)
    {
        impulse.setSize (maxImpulseChannels, 0);
        impulseChannels = 0;
        impulseRate = 0.0;
        return false;
    }

    impulseChannels = numChannels;
    impulseRate = sampleRate;
    return true;
}

bool FftConvolver::prepare (int blockLength, double sampleRate)
{
    if (blockLength == hostBlockLength && sampleRate == preparedSampleRate)
        return isActive();

    hostBlockLength = blockLength;
    preparedSampleRate = sampleRate;

    gain.setRampLength (std::isfinite (sampleRate) && sampleRate > 0.0 ? static_cast<int> (std::floor (sampleRate * 0.05)) : 0);

    // Drops the old partitions first, so that a failure in the steps below leaves process silent
    // instead of running the former impulse.
    reset();

    try
    {
        if (! prepareImpulse (sampleRate))
        {
            preparedImpulse.setSize (maxImpulseChannels, 0);
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        preparedImpulse.setSize (maxImpulseChannels, 0);
        return false;
    }

    return init (blockLength, preparedImpulse.getReadPointer (partitionChannel),
                 static_cast<size_t> (preparedImpulse.getNumSamples()));
}

bool FftConvolver::prepareImpulse (double sampleRate)
{
    const int length = impulse.getNumSamples();

    if (length == 0 || impulseChannels < 1 || impulseChannels > maxImpulseChannels)
        return false;

    if (! (std::isfinite (sampleRate) && sampleRate >= minImpulseRate && sampleRate <= maxImpulseRate))
        return false;

    if (impulseRate == sampleRate)
    {
        preparedImpulse.setSize (maxImpulseChannels, length);
        preparedImpulse.clear();

        for (int ch = 0; ch < impulseChannels; ++ch)
            preparedImpulse.copyFrom (ch, 0, impulse, ch, 0, length);
    }
    else
    {
        // Keeps the duration: 44100 frames at 44.1 kHz become 48000 at 48 kHz. A very short
        // impulse can round to 0 frames, for instance 100 frames going from 768 kHz to 1 kHz, and
        // is refused below.
        const auto target = std::round (static_cast<double> (length) * sampleRate / impulseRate);

        if (target > maxImpulseFrames)
            return false;

        const auto resampledLength = static_cast<int> (target);
        preparedImpulse.setSize (maxImpulseChannels, resampledLength);
        preparedImpulse.clear();

        if (resampledLength == 0)
            return false;

        juce::MemoryAudioSource source (impulse, false, false);
        juce::ResamplingAudioSource resampler (&source, false, impulseChannels);
        // The ratio is input samples per output sample, here 44100 / 48000 = 0.91875.
        resampler.setResamplingRatio (impulseRate / sampleRate);
        resampler.prepareToPlay (resampledLength, sampleRate);
        juce::AudioSourceChannelInfo info (&preparedImpulse, 0, resampledLength);
        resampler.getNextAudioBlock (info);
        resampler.releaseResources();
    }

    if (impulseChannels == 1)
        preparedImpulse.copyFrom (1, 0, preparedImpulse, 0, 0, preparedImpulse.getNumSamples());

    return true;
}

bool FftConvolver::init (int blockLength, const float* h, size_t length)
{
    reset();

    try
    {
        if (buildPartitions (blockLength, h, length))
            return true;
    }
    catch (const std::bad_alloc&)
    {
    }

    // A failed build may have filled part of the vectors and buffers; this releases them.
    reset();
    return false;
}

bool FftConvolver::buildPartitions (int blockLength, const float* h, size_t length)
{
    if (blockLength <= 0 || h == nullptr)
        return false;

    while (length > 0 && std::abs (h[length - 1]) < tailThreshold)
        --length;

    if (length == 0)
        return false;

    const auto b = std::max (minPartitionLength, static_cast<size_t> (nextPowerOfTwo (static_cast<std::uint32_t> (std::min (blockLength, 1 << 30)))));
    // Rounds up: a block length of 480 gives b = 512, and 48000 samples make 94 partitions, the
    // last holding 384 samples and zeros.
    const auto count = (length + b - 1) / b;

    // Two blocks of b samples convolve to 2b - 1 samples, so a transform of 2b keeps the result
    // from wrapping round onto itself.
    fft.setSize (2 * b);

    if (! fftBuffer.resize (2 * b))
        return false;

    inputSpectra.reserve (count);
    impulseSpectra.reserve (count);

    for (size_t k = 0; k < count; ++k)
    {
        auto spectrum = std::make_unique<SpectrumBuffer>();

        if (! spectrum->resize (b + 1))
            return false;

        inputSpectra.push_back (std::move (spectrum));
    }

    for (size_t k = 0; k < count; ++k)
    {
        const auto start = k * b;
        const auto taken = std::min (b, length - start);
        fftBuffer.zero();
        std::memcpy (fftBuffer.getData(), h + start, taken * sizeof (float));

        auto spectrum = std::make_unique<SpectrumBuffer>();

        if (! spectrum->resize (b + 1))
            return false;

        fft.getCalc().forward (fftBuffer.getData(), spectrum->real(), spectrum->imag());
        impulseSpectra.push_back (std::move (spectrum));
    }

    if (! premultiplied.resize (b + 1) || ! convolution.resize (b + 1)
        || ! overlap.resize (b) || ! inputBuffer.resize (b))
        return false;

    partitionLength = b;
    segmentLength = 2 * b;
    numBins = b + 1;
    numSegments = count;
    currentSegment = 0;
    inputFill = 0;
    return true;
}

void FftConvolver::reset() noexcept
{
    inputSpectra.clear();
    impulseSpectra.clear();
    numSegments = 0;
    numBins = 0;
    partitionLength = 0;
    segmentLength = 0;
    fftBuffer.clear();
    fft.setSize (0);
    premultiplied.clear();
    convolution.clear();
    overlap.clear();
    inputBuffer.clear();
    currentSegment = 0;
    inputFill = 0;
}

void FftConvolver::process (const float* input, float* output, int n) noexcept
{
    if (n <= 0)
        return;

    if (numSegments == 0)
    {
        std::fill (output, output + n, 0.0f);
        return;
    }

    size_t done = 0;
    const auto total = static_cast<size_t> (n);

    while (done < total)
    {
        // A piece ends at the partition border at the latest: with b = 512, 400 samples filled and
        // n = 480, the pieces are 112 and 368.
        const auto count = std::min (partitionLength - inputFill, total - done);
        processPiece (input + done, output + done, count);
        done += count;
    }
}

void FftConvolver::processPiece (const float* input, float* output, size_t count) noexcept
{
    const auto fill = inputFill;
    const auto b = partitionLength;
    auto& calc = fft.getCalc();
    auto& newest = *inputSpectra[currentSegment];

    // The input is taken in before any output of the same positions is written, so input and
    // output may be one array.
    std::memcpy (inputBuffer.getData() + fill, input, count * sizeof (float));
    // The partition is transformed again from its start for every piece. Positions not yet filled
    // are 0 and could only affect later output, so the samples up to fill + count are already
    // final.
    std::memcpy (fftBuffer.getData(), inputBuffer.getData(), b * sizeof (float));
    std::fill (fftBuffer.getData() + b, fftBuffer.getData() + 2 * b, 0.0f);
    calc.forward (fftBuffer.getData(), newest.real(), newest.imag());

    if (fill == 0)
    {
        // The older partitions do not change while the current one fills, so their sum is made at
        // its first piece and reused. Slot currentSegment + k holds the input from k partitions
        // ago, since currentSegment counts downwards.
        premultiplied.zero();

        for (size_t k = 1; k < numSegments; ++k)
            multiplyAccumulate (premultiplied, *impulseSpectra[k],
                                *inputSpectra[(currentSegment + k) % numSegments], numBins);
    }

    std::memcpy (convolution.real(), premultiplied.real(), numBins * sizeof (float));
    std::memcpy (convolution.imag(), premultiplied.imag(), numBins * sizeof (float));
    multiplyAccumulate (convolution, *impulseSpectra[0], newest, numBins);

    calc.inverse (convolution.real(), convolution.imag(), fftBuffer.getData(), true);

    // Positions before fill went out with earlier pieces. The overlap adds what the previous
    // partition's result carries on into this one.
    const float* result = fftBuffer.getData() + fill;
    const float* tail = overlap.getData() + fill;

    if (gain.isRamping())
    {
        for (size_t j = 0; j < count; ++j)
            output[j] = (result[j] + tail[j]) * gain.getNext();
    }
    else
    {
        const auto g = gain.getTarget();

        for (size_t j = 0; j < count; ++j)
            output[j] = (result[j] + tail[j]) * g;
    }

    inputFill += count;

    if (inputFill == b)
    {
        // Old samples left here would enter the next partition's spectrum as input that has not
        // arrived yet.
        inputBuffer.zero();
        inputFill = 0;
        // The second half depends on all b inputs, so it is complete only now.
        std::memcpy (overlap.getData(), fftBuffer.getData() + b, b * sizeof (float));
        // With 4 segments the index runs 0, 3, 2, 1, 0, so the slot overwritten next holds the
        // oldest spectrum.
        currentSegment = currentSegment == 0 ? numSegments - 1 : currentSegment - 1;
    }
}
} // namespace cmn
