#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace qor::test
{
/**
    A sound-card-free audio driver: prepares a processor with a chosen rate and block size and
    calls its processBlock directly, the way a device callback would. The block buffer is
    allocated up front (with room for blocks longer than the prepared size), so the calls it
    makes allocate nothing themselves.

        TestAudioDriver driver (manager, 48000.0, 512);
        driver.start();
        driver.run (input, output, { 512, 100, 1024 });
*/
class TestAudioDriver
{
public:
    TestAudioDriver (juce::AudioProcessor& p, double rate, int blockSize, int channels = 2, int maxBlock = 0)
        : processor (p), sampleRate (rate), preparedBlock (blockSize),
          buffer (channels, std::max ({ 1, blockSize, maxBlock }) * 4)
    {
    }

    ~TestAudioDriver() { stop(); }

    void start()
    {
        processor.prepareToPlay (sampleRate, preparedBlock);
        running = true;
    }

    void stop()
    {
        if (running)
            processor.releaseResources();
        running = false;
    }

    /** One block of n samples: fill writes the input (channel pointers, channels, n), the processor
        runs in place, read (when given) receives the output. */
    void block (int n, const std::function<void (float* const*, int, int)>& fill,
                const std::function<void (const float* const*, int, int)>& read = {})
    {
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        fill (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        processor.processBlock (buffer, midi);
        if (read)
            read (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n);
    }

    /** Plays a whole signal (one vector per channel) in blocks of the given sizes, cycling through
        them, and returns the output. */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, const std::vector<int>& sizes)
    {
        const int channels = buffer.getNumChannels();
        const int total = input.empty() ? 0 : (int) input[0].size();
        std::vector<std::vector<float>> output ((size_t) channels, std::vector<float> ((size_t) total));
        int pos = 0;
        for (size_t k = 0; pos < total; ++k)
        {
            const int n = std::min (sizes[k % sizes.size()], total - pos);
            block (n,
                   [&] (float* const* ch, int numCh, int len)
                   {
                       for (int c = 0; c < numCh; ++c)
                           std::copy_n (input[(size_t) std::min (c, (int) input.size() - 1)].begin() + pos, len, ch[c]);
                   },
                   [&] (const float* const* ch, int numCh, int len)
                   {
                       for (int c = 0; c < numCh; ++c)
                           std::copy_n (ch[c], len, output[(size_t) c].begin() + pos);
                   });
            pos += n;
        }
        return output;
    }

    juce::AudioBuffer<float>& getBuffer() noexcept { return buffer; }
    juce::MidiBuffer& getMidi() noexcept { return midi; }

private:
    juce::AudioProcessor& processor;
    double sampleRate;
    int preparedBlock;
    bool running = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace qor::test
