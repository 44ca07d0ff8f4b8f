#include "common/audio/AudioFormats.h"

namespace cmn
{
void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
}

bool isAudioFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    for (auto* format : formats)
    {
        if (auto stream = file.createInputStream())
            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.release(), true) })
                return true;
    }
    return false;
}

int recordingQualityOptionFor (juce::AudioFormat& format)
{
    if (! format.isCompressed())
        return 0;
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return 5;
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
        return 6;
    return 0;
}
} // namespace cmn
