#pragma once

#include "common/core/FileURL.h"
#include "engine/QorProgressTaskRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace qor
{
/**
    One backing track held in memory: its whole audio re-encoded once (Ogg Vorbis, or WAV when the
    Ogg Vorbis copy does not read back), the name the page shows, where it came from, and the MD5
    digest of its decoded audio, whose 32 hexadecimal digits name the track's state file. The same
    audio under any file name or in any folder gives the same digest.

    A track is never played from its file: AsyncAudioLoader reads the file once behind a progress
    window and hands the finished QorAudioFile to its completion. Always held in a std::shared_ptr.
*/
class QorAudioFile
{
public:
    virtual ~QorAudioFile() = default;

    /** The complete encoded copy; empty until a load succeeds. */
    juce::MemoryBlock data;
    /** The source file's name without its extension. */
    juce::String name;
    /** Where the track was read from. */
    cmn::FileURL url;
    /** 32 lower-case hexadecimal digits; empty until a load succeeds. */
    juce::String md5;

    /** Frames read, digested and written per step of the copy. */
    static constexpr int blockFrames = 16384;
    /** The Ogg Vorbis quality option the player asks for ("128 kbps"). */
    static constexpr int defaultEncodingQuality = 4;
    /** The longest track taken, in seconds: two hours, whose copy (about 115 MB in Ogg Vorbis,
        1.3 GB in the WAV fallback at 16 bits and 44.1 kHz) the player's memory holds, and whose
        copy takes minutes rather than hours. */
    static constexpr double maxSeconds = 2.0 * 60.0 * 60.0;

    /** How a copy reports its progress and learns that it should stop; both may be empty. */
    struct CopyControl
    {
        std::function<bool()> shouldStop;
        std::function<void (double)> setProgress;
    };

    /** The loader's work once its source is open: finds a reader for the stream among formats by
        content, refuses a header claiming more audio than the stream's bytes hold (as a damaged
        file) and a track longer than maxSeconds, re-encodes every frame (Ogg Vorbis at the quality option, then WAV when that copy
        does not read back through formats), and fills target's data and md5. Nothing else of
        target changes. pathName stands for the source in the messages. Reads any bytes safely.
        [any thread; formats only used to make readers and writers] */
    static juce::Result copyFromStream (std::unique_ptr<juce::InputStream> stream, juce::AudioFormatManager& formats,
                                        int encodingQuality, const juce::String& pathName, QorAudioFile& target,
                                        const CopyControl& control = {});

    class AsyncAudioLoader;
};

/**
    Loads one track on a progress task: the window "Checking the audio file..." with a bar and a
    cancel button while the whole file is read. Only local files are read. The completion runs on
    the message thread with the new QorAudioFile and the outcome, unless the user cancelled, which
    reports nothing; the runner deletes the loader afterwards.
*/
class QorAudioFile::AsyncAudioLoader : public QorProgressTask
{
public:
    using Completion = std::function<void (const std::shared_ptr<QorAudioFile>&, const juce::Result&)>;

    AsyncAudioLoader (const cmn::FileURL& url, int encodingQuality, Completion onComplete);

    /** Starts a loader through the installed progress runner and returns at once. [message] */
    static void launch (const cmn::FileURL& url, int encodingQuality, Completion onComplete);
    /** The window the loader asks for. */
    static QorProgressTaskRunner::Options windowOptions();

    void run() override;                         // [task thread]
    void threadComplete (bool cancelled) override; // [message]

private:
    std::shared_ptr<QorAudioFile> audioFile;
    Completion onComplete;
    cmn::FileURL url;
    int encodingQuality;
    juce::Result result;
    /** The application's formats, the loader's own so that nothing is shared with other threads. */
    juce::AudioFormatManager formats;
};
} // namespace qor
