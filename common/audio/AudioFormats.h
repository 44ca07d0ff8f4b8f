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

/** The message (to be translated) for a file whose header claims more audio than it holds. */
inline constexpr const char* damagedAudioFileText =
    "Audio file import failed: the file is damaged, its header claims more audio than it holds!";

/** Whether the source's bytes can hold the audio the reader's header declares. An uncompressed
    file (WAV, RF64, AIFF) needs every frame's bytes. A FLAC file needs, for each block of its
    largest block size, its smallest frame in bytes (never under 10, the least a frame takes),
    counted from the 36-bit sample total of its stream information (the reader keeps only 32 bits
    of it); any other compressed file one byte for every 8192 frames. A header claiming more is
    damaged: what the file lacks would read as silence, for hours when the claim is large.
    sourceBytes is the size of the whole source; an unknown size (negative) passes. The FLAC
    stream information is read from the start of the reader's stream, which is put back where
    it was. [the reader's thread] */
bool holdsDeclaredAudio (juce::AudioFormatReader& reader, juce::int64 sourceBytes);

/** The quality option recordings ask of a format: FLAC's "5 (Default)", Ogg Vorbis's
    "192 kbps", 0 for any other format. */
int recordingQualityOptionFor (juce::AudioFormat& format);
} // namespace cmn
