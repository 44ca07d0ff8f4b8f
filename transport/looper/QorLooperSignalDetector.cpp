/*
 * Decides whether an input block is loud enough to start the looper. prepare builds the noise
 * reducer and the buffer it writes to; detect then runs the block through the reducer chunk by
 * chunk and compares the mean level of each 64-sample piece with the threshold. Without a reducer,
 * before prepare or after release, detect reports no signal.
 */
#include "transport/looper/QorLooperSignalDetector.h"

#include "effects/stomps/dynamics/QorNoiseReduction.h"

namespace qor
{
QorLooperSignalDetector::QorLooperSignalDetector() = default;
QorLooperSignalDetector::~QorLooperSignalDetector() = default;

void QorLooperSignalDetector::prepare (double sampleRate, int maxBlock)
{
    // The copy is measured in pieces; a chunk of whole pieces keeps them whole across chunks.
    const auto chunk = juce::jmax (pieceSamples, maxBlock / pieceSamples * pieceSamples);
    // The reducer is set up completely before it replaces the member, so isPrepared never reports
    // a half-configured one.
    auto fresh = std::make_unique<QorNoiseReduction> (sampleRate);
    fresh->prepare (chunk, sampleRate);
    fresh->setParameter (QorNoiseReduction::Sens, 1.0f);
    fresh->setParameter (QorNoiseReduction::Mode, 1.0f);
    copy.setSize (2, chunk);
    copy.clear();
    reducer = std::move (fresh);
}

void QorLooperSignalDetector::release()
{
    reducer.reset();
}

float QorLooperSignalDetector::getFloorGain() const noexcept
{
    return reducer != nullptr ? reducer->getFloorGain() : 0.0f;
}

bool QorLooperSignalDetector::detect (const float* const* inputs, int numInputs, int numSamples, float threshold) noexcept
{
    if (reducer == nullptr || inputs == nullptr || numInputs < 1 || inputs[0] == nullptr || numSamples < pieceSamples)
        return false;

    const int channels = (numInputs >= 2 && inputs[1] != nullptr) ? 2 : 1;
    // Rounded down to whole pieces: 200 samples give 192, and the last 8 are left out.
    const int measured = numSamples / pieceSamples * pieceSamples;
    const int chunk = copy.getNumSamples();
    for (int start = 0; start < measured; start += chunk)
    {
        // A block longer than the prepared size is taken in several chunks, so the copy is never
        // overrun.
        const int n = juce::jmin (chunk, measured - start);
        // With one channel both pointers lead to input 0; the sum below then reads only the first
        // channel of the copy.
        const float* in[3] { inputs[0] + start, inputs[channels - 1] + start, nullptr };
        reducer->process (nullptr, in, copy.getArrayOfWritePointers(), n);

        for (int piece = 0; piece < n; piece += pieceSamples)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                const auto* samples = copy.getReadPointer (c, piece);
                for (int i = 0; i < pieceSamples; ++i)
                    sum += std::abs (samples[i]);
            }
            if (sum / (float) (pieceSamples * channels) > threshold)
                return true;
        }
    }
    return false;
}
} // namespace qor
