#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor
{
/**
    What the audition asks of the program around it: where "audition.cfg" lives, the audio
    formats its files are written and read with, the job pool that writes them, and the error box.
    The device manager gives the application's services; tests give their own.
*/
class QorAuditionHost
{
public:
    virtual ~QorAuditionHost() = default;

    /** The "audition.cfg" file; none keeps and restores nothing. [message] */
    virtual juce::File getConfigFile() = 0;
    /** The formats loop files are written with (the default one) and read back by. [any] */
    virtual juce::AudioFormatManager& getAudioFormats() = 0;
    /** The background pool that writes loop files; null writes them on the message thread. [message] */
    virtual juce::ThreadPool* getJobPool() = 0;
    /** An error box with the text. [any] */
    virtual void showErrorMessage (const juce::String& text) = 0;

    /** Free bytes on the file's volume (0 when unknown). [any] */
    virtual juce::int64 getBytesFreeOnVolume (const juce::File& file) { return file.getBytesFreeOnVolume(); }
    /** The next value of the random source loop file names are drawn from. [message] */
    virtual int nextRandomInt() { return juce::Random::getSystemRandom().nextInt(); }
};
} // namespace qor
