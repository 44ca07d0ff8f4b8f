/*
 * Supplies the product's names, notice and version, the numbers coming from the build's version
 * text by way of parseNumbers. Instances share one thing, a pointer to the function that gives the
 * build suffix. It is atomic, so one thread may set or clear it while another builds a Version.
 */
#include "common/core/Version.h"

#include <atomic>

#ifndef QOR_VERSION_TEXT
 #error "QOR_VERSION_TEXT is set by the build from the project version"
#endif

namespace cmn
{
namespace
{
std::atomic<Version::BuildSuffixSource> buildSuffixSource { nullptr };

// The leading decimal integer, with an optional sign; 0 without digits.
int leadingInteger (const juce::String& token)
{
    // getIntValue reads a minus sign itself, but a plus has to be cut off first.
    return token.startsWithChar ('+') ? token.substring (1).getIntValue() : token.getIntValue();
}
} // namespace

Version::Version()
    : companyName ("Morvik"),
      productName ("Vantrel Dravo"),
      applicationName ("Vantrel Dravo"),
      notice (juce::CharPointer_UTF8 ("Vantrel Dravo \xc2\xa9 2012\xe2\x80\x93" "2026 Morvik. All rights reserved.")),
      productTitle ("Vantrel Dravo"),
      versionText (QOR_VERSION_TEXT)
{
    // Loaded once, so the pointer tested is the one called even if another thread clears it in
    // between.
    if (auto source = buildSuffixSource.load())
        buildSuffix = source();

    const auto numbers = parseNumbers (versionText);
    major = numbers.major;
    minor = numbers.minor;
    patch = numbers.patch;
}

Version::Numbers Version::parseNumbers (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",.", "");
    tokens.trim();
    // Backwards, so a removal does not shift the parts still to be checked.
    for (int i = tokens.size(); --i >= 0;)
        if (tokens[i].isEmpty())
            tokens.remove (i);

    Numbers n;
    if (tokens.size() >= 3)
        n.patch = leadingInteger (tokens[2]);
    if (tokens.size() >= 2)
        n.minor = leadingInteger (tokens[1]);
    if (tokens.size() >= 1)
        n.major = leadingInteger (tokens[0]);
    return n;
}

void Version::setBuildSuffixSource (BuildSuffixSource source) noexcept
{
    buildSuffixSource.store (source);
}

Version::BuildSuffixSource Version::getBuildSuffixSource() noexcept
{
    return buildSuffixSource.load();
}
} // namespace cmn
