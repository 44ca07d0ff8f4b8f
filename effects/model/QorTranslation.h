#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
/** The program's translation, as the effect model sees it: the application installs a function
    once at start-up, before the catalogue is built; until then texts pass through unchanged. */
struct QorTranslation
{
    using Function = juce::String (*) (const juce::String& text);

    /** Installs the translation; nullptr restores the pass-through. [message] */
    static void install (Function fn) noexcept;

    /** The translated text, or the text itself when there is no translation for it. [any] */
    static juce::String translate (const juce::String& text);
};
} // namespace qor
