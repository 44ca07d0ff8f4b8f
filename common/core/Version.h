#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The product's identity and version. Not stored anywhere: build one where it is needed, read
    the fields, let it go. Safe to build at any time, also while the service object is still being
    created (the build suffix is then empty). */
class Version
{
public:
    Version();
    virtual ~Version() = default;

    juce::String companyName;
    juce::String productName;
    juce::String applicationName;
    juce::String notice;
    juce::String productTitle;
    juce::String versionText;
    int major = 0;
    int minor = 0;
    int patch = 0;
    juce::String buildSuffix;

    struct Numbers
    {
        int major = 0, minor = 0, patch = 0;
        bool operator== (const Numbers&) const = default;
    };

    /** The three numbers of a version text: split at every "," and ".", each part trimmed, empty
        parts dropped; then the leading integer of the first three parts (0 where a part has no
        digits or is missing). "1..5" gives 1, 5, 0; "1.x.2" gives 1, 0, 2. */
    static Numbers parseNumbers (const juce::String& text);

    /** Where the build suffix comes from: installed by the service object while it exists,
        nullptr otherwise. [any] */
    using BuildSuffixSource = juce::String (*)();
    static void setBuildSuffixSource (BuildSuffixSource source) noexcept;
    static BuildSuffixSource getBuildSuffixSource() noexcept;
};
} // namespace cmn
