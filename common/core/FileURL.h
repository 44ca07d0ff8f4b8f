#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
/** Names a file the application opens, saves or remembers: either a local file (scheme "file")
    or, when the text carries another scheme, a web address. Text without a scheme is a local
    path; escaped and already-decoded "file:" texts are both accepted, so the decoded texts kept
    in recent lists come back as the same file. A value type: copy it freely across threads. */
class FileURL : public juce::URL
{
public:
    static constexpr size_t maxWebReadBytes = 128 * 1024 * 1024;
    static constexpr int webReadTimeoutMs = 30000;

    FileURL() = default;
    explicit FileURL (const juce::String& text);
    explicit FileURL (const juce::File& file);

    /** Rebuilds a URL from the text toDecodedString() gave, without decoding it a second time:
        a file named "100%41.wav" comes back as itself. Recent lists keep such texts. */
    static FileURL fromDecodedText (const juce::String& text);

    /** Local: an existing file that is not a folder. Web: an input stream to it opens (this
        blocks for a network request). */
    bool exists() const;

    juce::String getFullPathName() const;
    juce::String getFileNameWithoutExtension() const;
    juce::File getParentDirectory() const;

    /** The extension with its dot, or empty. */
    juce::String getFileExtension() const;

    /** A sibling with the extension replaced ("txt" and ".txt" alike); empty removes it. */
    FileURL withFileExtension (const juce::String& newExtension) const;

    /** Deletes a local file that exists and is not a folder; does nothing for web addresses. */
    void deleteFile() const;

    /** Opens the file, or reads the web address's whole answer (at most maxWebReadBytes, within
        webReadTimeoutMs, only a 2xx answer; this blocks for the request, which the calling
        thread's or pool job's exit request cancels). The holder is always replaced: on failure it
        is left empty and the result says why. */
    juce::Result openForReading (std::unique_ptr<juce::InputStream>& stream) const;

    /** The address text without parameters and anchor. */
    juce::String getAddressText() const;

    /** The text kept in recent lists: the full URL text with escapes decoded. */
    juce::String toDecodedString() const;
};
} // namespace cmn
