#include "common/core/FileURL.h"

#include "common/core/NetworkProbes.h"
#include "common/core/WebRequest.h"

namespace cmn
{
namespace
{
bool hasScheme (const juce::String& text)
{
    const auto colon = text.indexOf ("://");
    if (colon <= 0)
        return false;

    for (int i = 0; i < colon; ++i)
    {
        const auto c = text[i];
        if (! (juce::CharacterFunctions::isLetterOrDigit (c) || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// The path of a "file:" text: an optional host is dropped; escapes decoded once when asked.
juce::String localPathOf (const juce::String& text, bool decode)
{
    auto rest = text.substring (7);
    if (! rest.startsWithChar ('/'))
        rest = rest.fromFirstOccurrenceOf ("/", true, false);
    return decode ? juce::URL::removeEscapeChars (rest.replace ("+", "%2B")) : rest;
}

juce::String lastPathComponent (const juce::String& address)
{
    return address.fromLastOccurrenceOf ("/", false, false);
}

// The part between "://" and the next "/" or ":".
juce::String domainOf (const juce::String& address)
{
    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    auto end = rest.indexOfAnyOf ("/:");
    return end < 0 ? rest : rest.substring (0, end);
}
} // namespace

// A "file:" text becomes the URL of the file it names, with its escapes decoded exactly once
// and "+" kept as it is (a file may be called "Solo+Rhythm.wav"); building the URL from the
// file re-escapes the path, so getLocalFile() decodes back to the same name.
FileURL::FileURL (const juce::String& text)
{
    if (text.startsWithIgnoreCase ("file://"))
    {
        juce::URL::operator= (juce::URL (juce::File (localPathOf (text, true))));
        return;
    }

    const auto decoded = juce::URL::removeEscapeChars (text);
    if (hasScheme (decoded))
        juce::URL::operator= (juce::URL (decoded));
    else if (text.isNotEmpty())
        juce::URL::operator= (juce::URL (juce::File (text)));
}

FileURL FileURL::fromDecodedText (const juce::String& text)
{
    if (text.startsWithIgnoreCase ("file://"))
        return FileURL (juce::File (localPathOf (text, false)));

    if (hasScheme (text))
    {
        FileURL url;
        static_cast<juce::URL&> (url) = juce::URL (text);
        return url;
    }
    return text.isEmpty() ? FileURL() : FileURL (juce::File (text));
}

FileURL::FileURL (const juce::File& file)
    : juce::URL (file)
{
}

juce::String FileURL::getAddressText() const
{
    return toString (false);
}

juce::String FileURL::toDecodedString() const
{
    return juce::URL::removeEscapeChars (toString (true));
}

bool FileURL::exists() const
{
    if (isLocalFile())
        return getLocalFile().existsAsFile();

    if (getAddressText().isEmpty())
        return false;

    std::unique_ptr<juce::InputStream> stream;
    return openForReading (stream).wasOk() && stream != nullptr;
}

juce::String FileURL::getFullPathName() const
{
    if (isLocalFile())
        return getLocalFile().getFullPathName();

    // Web addresses show as "domain/path".
    const auto address = getAddressText();
    const auto domain = domainOf (address);
    const auto path = address.fromFirstOccurrenceOf ("://", false, false).fromFirstOccurrenceOf ("/", false, false);
    return path.isEmpty() ? domain : domain + "/" + path;
}

juce::String FileURL::getFileNameWithoutExtension() const
{
    if (isLocalFile())
        return getLocalFile().getFileNameWithoutExtension();

    const auto name = lastPathComponent (getAddressText());
    const auto dot = name.lastIndexOfChar ('.');
    return dot <= 0 ? name : name.substring (0, dot);
}

juce::File FileURL::getParentDirectory() const
{
    if (isLocalFile())
        return getLocalFile().getParentDirectory();

    // A web address has no local folder; its parent is named by the address's folder path so
    // that callers can show it, and it never exists on disk.
    return juce::File ("/" + getFullPathName()).getParentDirectory();
}

juce::String FileURL::getFileExtension() const
{
    if (isLocalFile())
        return getLocalFile().getFileExtension();

    const auto address = getAddressText();
    const auto dot = address.lastIndexOfChar ('.');
    return dot > address.lastIndexOfChar ('/') ? address.substring (dot) : juce::String();
}

FileURL FileURL::withFileExtension (const juce::String& newExtension) const
{
    auto text = getAddressText();
    if (text.isEmpty())
        return {};

    const auto dot = text.lastIndexOfChar ('.');
    if (dot > text.lastIndexOfChar ('/'))
        text = text.substring (0, dot);

    if (newExtension.isNotEmpty() && ! newExtension.startsWithChar ('.'))
        text << ".";
    text << newExtension;
    return FileURL (text);
}

void FileURL::deleteFile() const
{
    if (isLocalFile())
    {
        const auto file = getLocalFile();
        if (file.existsAsFile())
            file.deleteFile();
    }
}

juce::Result FileURL::openForReading (std::unique_ptr<juce::InputStream>& stream) const
{
    stream.reset();
    const auto unopened = juce::Result::fail (TRANS ("Unable to open file for reading"));

    if (isLocalFile())
    {
        auto fileStream = getLocalFile().createInputStream();
        if (fileStream == nullptr)
            return unopened;
        const auto status = fileStream->getStatus();
        if (status.failed())
            return status;
        stream = std::move (fileStream);
        return juce::Result::ok();
    }

    // A web address is read whole through the one request mechanism: the network guard sees the
    // address and every redirect, the reply is capped, and the exchange ends within its time
    // limit, or as soon as the calling thread or pool job is asked to exit or the application
    // shuts down. Only a successful answer is a file.
    constexpr int maxRedirects = 5;
    WebRequest::Options options;
    options.post = false;
    options.plainHttpAllowed = true; // a plain download: nothing of the player's is sent
    options.redirects = WebRequest::Redirects::SecureOrLoopback;
    options.maxRedirects = maxRedirects;
    options.overallTimeoutMs = webReadTimeoutMs;
    options.maxBodyBytes = maxWebReadBytes;
    options.shouldAbort = []
    {
        if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob(); job != nullptr && job->shouldExit())
            return true;
        return juce::Thread::currentThreadShouldExit() || NetworkProbes::areProbesStopped();
    };
    auto reply = WebRequest::fetch (*this, options);
    if (reply.status != WebRequest::Status::Answered || reply.statusCode < 200 || reply.statusCode >= 300)
        return unopened;

    stream = std::make_unique<juce::MemoryInputStream> (std::move (reply.body));
    return juce::Result::ok();
}
} // namespace cmn
