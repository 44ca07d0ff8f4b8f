#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cmn
{
/** Where the look-and-feel learns the user's country and the installed font families. The
    system's answers come from JUCE; tests install their own. [message] */
class FontProvider
{
public:
    virtual ~FontProvider() = default;

    /** The user's region code as the system gives it (for example "JP"). */
    virtual juce::String getCountryCode() const;
    virtual juce::StringArray getFamilyNames() const;
    virtual juce::StringArray getStyles (const juce::String& family) const;

    /** The installed provider, or the system's when none is installed. */
    static const FontProvider& get();

    /** Installs a provider the caller keeps alive (null goes back to the system's). */
    static void install (const FontProvider* provider);
};
} // namespace cmn
