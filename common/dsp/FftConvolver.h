#pragma once

#include "common/core/Ramp.h"
#include "common/dsp/ConvolverBuffer.h"
#include "common/dsp/FftImpl.h"
#include "common/dsp/SpectrumBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** Zero-latency, uniformly partitioned FFT convolution of a mono signal with an impulse response.

    The impulse is partitioned into S blocks of B samples (B a power of two, at least the host
    block and at least 16) whose spectra (FFT size 2B) are kept, together with a ring of the
    spectra of the last S input partitions. Each call recomputes the spectrum of the partly
    filled current input partition, so output sample t depends on inputs up to and including t:
    no added delay. The products of the older partitions are summed once per partition.

    Life: the owner stores the impulse as loaded (setImpulse), then prepare() converts it to the
    processing rate and builds the partitions; process() runs on the audio thread. prepare() and
    process() never run at the same time; the owner calls them in turn. */
class FftConvolver
{
public:
    /** Impulses are refused outside these limits (they come from user files and presets). */
    static constexpr int maxImpulseChannels = 2;
    static constexpr int maxImpulseFrames = 960000;
    static constexpr double minImpulseRate = 1000.0;
    static constexpr double maxImpulseRate = 768000.0;

    /** Partitions are never shorter than this, so the FFT is never shorter than 32 samples. */
    static constexpr size_t minPartitionLength = 16;

    /** Trailing impulse samples below this magnitude are dropped before partitioning. */
    static constexpr float tailThreshold = 1.0e-6f;

    FftConvolver();
    virtual ~FftConvolver();

    FftConvolver (const FftConvolver&) = delete;
    FftConvolver& operator= (const FftConvolver&) = delete;

    /** Stores an impulse as loaded: the first numChannels channels of source at its own rate.
        Refuses (stores an empty impulse and returns false) a channel count outside 1..2, a rate
        outside 1 kHz..768 kHz, more than maxImpulseFrames frames, or non-finite samples.
        Takes effect at the next prepare with another block length or rate. Allocates. */
    bool setImpulse (const juce::AudioBuffer<float>& source, int numChannels, double sampleRate);

    const juce::AudioBuffer<float>& getImpulse() const noexcept { return impulse; }
    int getImpulseChannels() const noexcept { return impulseChannels; }
    double getImpulseRate() const noexcept { return impulseRate; }

    /** The impulse at the processing rate, two channels (a mono impulse is duplicated). */
    const juce::AudioBuffer<float>& getPreparedImpulse() const noexcept { return preparedImpulse; }

    /** Converts the impulse to sampleRate and builds the partitions of its channel 0 for the host
        block length. The same pair as last time keeps all state (ring, fill and overlap); another
        pair rebuilds from the stored impulse and returns the gain to its target with a 50 ms ramp
        length. Returns true when there is something to convolve; an empty or refused impulse, a
        block length of 0 or a failed allocation leave the convolver silent. Allocates. */
    bool prepare (int hostBlockLength, double sampleRate);

    /** Builds the partitions of length samples of h for the host block length (the partition
        step of prepare). Returns false, leaving the convolver silent, for a block length of 0, an
        impulse that is silent after trimming, or a failed allocation. Allocates. */
    bool init (int hostBlockLength, const float* h, size_t length);

    /** Returns the engine to its empty state (no partitions, FFT size 0, ring and buffers
        released); the impulse, rates, block length and gain stay. Releases memory. */
    void reset() noexcept;

    /** [audio] Convolves n samples of input into output (they may be the same array) and
        multiplies by the gain. Silent output while there is nothing to convolve. Never allocates. */
    void process (const float* input, float* output, int n) noexcept;

    /** The factor on every convolved sample: jumps at once (current and target). */
    void setGain (float newGain) noexcept { gain.setCurrentAndTarget (newGain); }
    float getGain() const noexcept { return gain.getTarget(); }

    bool isActive() const noexcept { return numSegments > 0; }
    size_t getPartitionLength() const noexcept { return partitionLength; }
    size_t getSegmentLength() const noexcept { return segmentLength; }
    size_t getNumSegments() const noexcept { return numSegments; }
    size_t getNumBins() const noexcept { return numBins; }
    size_t getFftSize() const noexcept { return fft.getSize(); }
    int getPreparedBlockLength() const noexcept { return hostBlockLength; }
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }

private:
    bool prepareImpulse (double sampleRate);
    bool buildPartitions (int blockLength, const float* h, size_t length);
    void processPiece (const float* input, float* output, size_t count) noexcept;

    juce::AudioBuffer<float> impulse;
    juce::AudioBuffer<float> preparedImpulse;
    int impulseChannels = 0;
    double impulseRate = 0.0;
    int partitionChannel = 0;
    double preparedSampleRate = 0.0;
    int hostBlockLength = 0;
    LinearRamp gain { 1.0f };

    size_t partitionLength = 0;
    size_t segmentLength = 0;
    size_t numSegments = 0;
    size_t numBins = 0;
    std::vector<std::unique_ptr<SpectrumBuffer>> inputSpectra;
    std::vector<std::unique_ptr<SpectrumBuffer>> impulseSpectra;
    ConvolverBuffer<float> fftBuffer;
    FftImpl fft;
    SpectrumBuffer premultiplied;
    SpectrumBuffer convolution;
    ConvolverBuffer<float> overlap;
    size_t currentSegment = 0;
    ConvolverBuffer<float> inputBuffer;
    size_t inputFill = 0;
};
} // namespace cmn
