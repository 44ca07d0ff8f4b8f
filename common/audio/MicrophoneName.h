#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The code point as the microphone test folds it: a fixed table of capital-to-small moves over
    Latin, Greek, Cyrillic, Armenian, Georgian and Osage letters; every other code point stays. */
juce::juce_wchar foldCodePoint (juce::juce_wchar c) noexcept;

/** The text with every code point folded by foldCodePoint; the same number of code points. */
juce::String toLowerCaseUtf8 (const juce::String& text);

/** True when the folded name contains one of the words for "microphone" that the application
    knows, in many languages. The transport asks it at every device start, for the input device
    name and then for the active input channel names. [any] */
bool isMicrophoneName (const juce::String& name);
} // namespace cmn
