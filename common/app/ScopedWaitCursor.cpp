/*
 * Counts the open scopes and switches the cursor only when the count leaves or returns to zero,
 * through a replaceable function or else JUCE's wait cursor.
 */
#include "common/app/ScopedWaitCursor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
namespace
{
// Not atomic: scopes must open and close on the message thread.
int waitCursorNestingCount = 0;

ScopedWaitCursor::CursorSwitch& waitCursorSwitch()
{
    static ScopedWaitCursor::CursorSwitch cursorSwitch;
    return cursorSwitch;
}

void switchWaitCursor (bool show)
{
    if (auto& custom = waitCursorSwitch())
        custom (show);
    else if (show)
        juce::MouseCursor::showWaitCursor();
    else
        juce::MouseCursor::hideWaitCursor();
}
} // namespace

ScopedWaitCursor::ScopedWaitCursor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (++waitCursorNestingCount == 1)
        switchWaitCursor (true);
}

ScopedWaitCursor::~ScopedWaitCursor()
{
    if (--waitCursorNestingCount == 0)
        switchWaitCursor (false);
}

int ScopedWaitCursor::getNestingCount() noexcept
{
    return waitCursorNestingCount;
}

void ScopedWaitCursor::setCursorSwitch (CursorSwitch cursorSwitch)
{
    // Takes effect from the next switch, so a scope already open closes through the new function.
    waitCursorSwitch() = std::move (cursorSwitch);
}
} // namespace cmn
