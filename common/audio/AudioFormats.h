#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace cmn
{
/** Registers the formats the application reads and writes, in this order: WAV (the default),
    AIFF, FLAC, Ogg Vorbis. */
void registerAudioFormats (juce::AudioFormatManager& formats);

/** True when one of the registered formats can read the file. Decided by the content, so a
    renamed or extension-less file is recognised and a text file called ".wav" is not. */
bool isAudioFile (juce::AudioFormatManager& formats, const juce::File& file);

/** The quality option recordings ask of a format: FLAC's "5 (Default)", Ogg Vorbis's
    "192 kbps", 0 for any other format. */
int recordingQualityOptionFor (juce::AudioFormat& format);
} // namespace cmn
