/*
 * Answers questions about region and fonts through one replaceable provider, with JUCE's answers
 * as the default.
 */
#include "common/ui/lookandfeel/FontProvider.h"

namespace cmn
{
namespace
{
// Not owned; null selects the default in get().
const FontProvider* installed = nullptr;
} // namespace

juce::String FontProvider::getCountryCode() const
{
    return juce::SystemStats::getUserRegion();
}

juce::StringArray FontProvider::getFamilyNames() const
{
    return juce::Font::findAllTypefaceNames();
}

juce::StringArray FontProvider::getStyles (const juce::String& family) const
{
    return juce::Font::findAllTypefaceStyles (family);
}

const FontProvider& FontProvider::get()
{
    // Created on first use, and kept even while another provider is installed.
    static const FontProvider system;
    return installed != nullptr ? *installed : system;
}

void FontProvider::install (const FontProvider* provider)
{
    installed = provider;
}
} // namespace cmn
