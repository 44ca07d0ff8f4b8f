/*
 * Answers through one replaceable function, held in a static that the first call creates.
 */
#include "common/ui/dialogs/TranslucentWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
std::function<bool()>& TranslucentWindows::check()
{
    static std::function<bool()> answer = [] { return juce::Desktop::canUseSemiTransparentWindows(); };
    return answer;
}

bool TranslucentWindows::areShown()
{
    const auto& answer = check();
    // An emptied function falls back to the toolkit.
    return answer ? answer() : juce::Desktop::canUseSemiTransparentWindows();
}
} // namespace cmn
