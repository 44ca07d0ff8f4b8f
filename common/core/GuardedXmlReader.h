#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace cmn
{
/** Reads XML that comes from outside the program (every settings file: the application's, the
    looper's, the audition's, the recorder's, the rhythm's and the per-track state files; the
    impulse index, the favourite and recent lists, XML values stored in the settings) without
    handing hostile text to JUCE's parser.

    JUCE's parser descends one stack frame per nesting level and expands entities from a document
    type declaration, so a file of a few hundred kilobytes of unclosed tags overflows the stack
    and crashes the program at every start. The text is therefore checked first, without
    recursion: at most maxBytes bytes, valid UTF-8 without NUL, one well-formed root element with
    matching end tags, no document type declaration, only the predefined and numeric entity
    references, no '<' inside attribute values, and at most maxDepth nested elements. Only text
    that passes is parsed. The rules are stricter than the XML standard where the standard allows
    what none of our files hold; everything JUCE writes passes.

    JUCE's parser also slows down quadratically on some text well below the size cap (each entity
    reference in an attribute copies the value read so far; the settings file looks every entry up
    in a flat list), so the check counts as well: at most maxElements elements, maxEntities entity
    references and maxValueBytes bytes in one attribute value, text run or CDATA section. The size
    cap is set by the settings files, which the toolkit's properties file parses more than once
    and writes back whole (character by character) at every save: a settings file of the worst
    shape these limits let through loads and saves in well under a second (bench/common/core);
    the program's own files are a few kilobytes. */
class GuardedXmlReader
{
public:
    static constexpr int maxDepth = 256;
    static constexpr juce::int64 maxBytes = 4 * 1024 * 1024;
    static constexpr int maxElements = 2048;
    static constexpr int maxEntities = 8192;
    static constexpr size_t maxValueBytes = 64 * 1024;

    /** Checks raw bytes (UTF-8, an optional byte-order mark); a failure says why, in English. */
    static juce::Result check (const void* data, size_t numBytes);
    static juce::Result check (const juce::String& text);

    /** Parses text that passes the check and whose root has the required tag (any tag when it is
        empty); nullptr otherwise, with the reason in error. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const juce::String& requiredTag,
                                                    juce::Result& error);

    /** True for a regular file (after symbolic links): not a folder, pipe, socket or device,
        which would block an open or a read, or never end. */
    static bool isRegularFile (const juce::File& file);

    /** A file named in a settings file is opened only when this holds: an absolute path to a
        regular file that lies, once every symbolic link and ".." is resolved, below the folder
        the program keeps such files in. */
    static bool isRegularFileInside (const juce::String& path, const juce::File& folder);

    /** Reads and parses a whole file as above; a missing, unreadable or larger file fails too,
        and so does anything but a regular file.
        With endsAtZeroByte the text ends at the first zero byte, for files written with their
        terminating zero (what follows it is not part of the document). */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const juce::String& requiredTag,
                                                        juce::Result& error, bool endsAtZeroByte = false);

    /** Checks the values of a settings document in the toolkit's XML properties form (root
        PROPERTIES, one VALUE per key): the toolkit parses every value again that begins with '<'
        (on reading, and on every save), and escaped markup in one attribute can nest deeper or
        hold more than the document itself. Each such value passes the same check. */
    static juce::Result checkStoredValues (const juce::XmlElement& properties);

    /** Reads a settings file of the toolkit's XML properties form: parseFile with the root
        PROPERTIES, then checkStoredValues. */
    static std::unique_ptr<juce::XmlElement> parsePropertiesFile (const juce::File& file, juce::Result& error);

    /** The file to hand the toolkit's properties file, which reads it with the toolkit's own
        parser and writes it back whole at its next save. A missing file, or one that reads as
        above, comes back as it is. One that fails is moved aside and `message` gets the one
        message that says so: the same path comes back, so that a fresh file is written in its
        place; when the move failed, an empty file does, so that the settings live in memory only
        and the user's file is never overwritten. */
    static juce::File admitPropertiesFile (const juce::File& file, juce::String& message);

    /** The toolkit's properties file on a settings file admitted as above: every settings file
        the program keeps is opened here. `message` is empty unless the file was refused. */
    static std::unique_ptr<juce::PropertiesFile> openPropertiesFile (const juce::File& file,
                                                                     const juce::PropertiesFile::Options& options,
                                                                     juce::String& message);

    /** Moves a file that could not be read to a ".bad" sibling (its full name + ".bad", or a
        numbered variant when that exists), so the user's bytes are kept while defaults replace
        them. Returns the new file, or an empty file when the move failed. */
    static juce::File moveAside (const juce::File& file);

    /** The one message that tells the user a file was set aside (translated, names both files). */
    static juce::String setAsideMessage (const juce::File& file, const juce::File& movedTo, const juce::Result& reason);
};
} // namespace cmn
