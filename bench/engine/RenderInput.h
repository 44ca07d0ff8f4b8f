#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::bench
{
/** The input audio of the offline render tool, read as far as the file really goes.

    A header may declare far more audio than the file holds (a WAV data chunk of 4 GB in a
    10 kB file, an AIFF frame count beyond 2^31); the declared length is neither allocated nor
    trusted. For WAV and AIFF the frames present are those the file's bytes cover; for other
    formats reading stops once the stream has run dry. */
class RenderInput
{
public:
    /** Reads the file into two channels (a mono file on both); the result fails with a message
        when the file cannot be read or holds more than maxFrames frames. */
    static juce::Result read (juce::AudioFormatManager& formats, const juce::File& file, juce::AudioBuffer<float>& dest,
                              double& sampleRate, juce::int64 maxFrames = std::numeric_limits<int>::max());
};
} // namespace qor::bench
