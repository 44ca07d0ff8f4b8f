#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace qor
{
/**
    The small file in which the backing-track page remembers how a track was left: play position,
    visible range and zoom, loop range and switch, the catch-playhead switch, level, pan, rate and
    the track's equaliser. It is named after the digest of the track's audio, so the same audio
    finds its state again under any name or in any folder.

    The file is JUCE's XML properties document (default options), read through the guarded XML
    reader, and written whole through the safe-write
    routine. The values come back as stored, only a number that does not parse or is not finite
    takes the key's default. Clamping to the track is the reader's business (the timeline knows
    the track). [message]
*/
class QorTrackStateFile
{
public:
    /** Keys, in the order they are written. */
    static constexpr const char* nameKey = "name";
    static constexpr const char* lengthKey = "len";
    static constexpr const char* positionKey = "pos";
    static constexpr const char* viewStartKey = "view.start";
    static constexpr const char* loopingKey = "is.looping";
    static constexpr const char* loopStartKey = "loop.start";
    static constexpr const char* loopEndKey = "loop.end";
    static constexpr const char* zoomKey = "time.zoom";
    static constexpr const char* catchPlayheadKey = "catch.playhead";
    static constexpr const char* gainKey = "gain.db";
    static constexpr const char* panKey = "pan";
    static constexpr const char* rateKey = "rate";
    static constexpr const char* equalizerKey = "eq";
    /** The tag of the element the equaliser writes itself into. */
    static constexpr const char* equalizerTag = "params";
    static constexpr const char* suffix = "cfg";
    static constexpr int defaultZoomPercent = 30;

    struct Values
    {
        juce::String name;
        double lengthSeconds = 0.0;
        double positionSeconds = 0.0;
        double viewStartSeconds = 0.0;
        bool looping = false;
        double loopStartSeconds = 0.0;
        double loopEndSeconds = 0.0;
        int zoomPercent = defaultZoomPercent;
        bool catchPlayhead = true;
        double gainDb = 0.0;
        double pan = 0.0;
        /** Written, never read back: every load starts at 100 %. */
        int ratePercent = 100;
        /** The "params" element holding the equaliser; null for none. On reading, any element
            stored under "eq" (the reader checks its tag). */
        std::unique_ptr<juce::XmlElement> equalizer;
    };

    /** The file of a track: trackHash with the suffix "cfg" in the application's own (not shared)
        data folder. An empty file for an empty hash or without a service object. */
    static juce::File fileFor (const juce::String& trackHash);

    /** The values of an existing, valid properties file; nothing for a missing file, a folder, a
        document that fails the guarded reader or whose root is not PROPERTIES. A file that fails
        the guarded reader is set aside (its bytes kept as a ".bad" sibling) and the player is
        told once. */
    static std::optional<Values> read (const juce::File& file);

    /** Writes every key into the file, keeping keys it does not know. "eq" is written when values
        hold an equaliser and removed otherwise, so a removed equaliser does not come back. A file
        that fails the guarded reader is set aside first, as read does.
        Written through the safe-write routine; saving problems are not reported. */
    static void write (const juce::File& file, const Values& values);
};
} // namespace qor
