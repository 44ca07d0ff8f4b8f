#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** True for a modal component that pauseAppAnimations dismisses (a call-out). */
bool isDismissedOnPause (const juce::Component* component);

/** Posts the call-out dismiss command (which ends it with 0) to every open modal call-out, from the oldest modal
    component to the most recent. Used when a page covers the window (the preferences lobby)
    and when the application goes to the background. [message] */
void pauseAppAnimations();

/** Brings every modal component to the front, from the most recent to the oldest; the last
    one takes the keyboard focus. [message] */
void resumeAppAnimations();

/** A token held by a covering page: creating it pauses the application's animations,
    destroying it resumes them. [message] */
class AppAnimationsPause
{
public:
    AppAnimationsPause() { pauseAppAnimations(); }
    virtual ~AppAnimationsPause() { resumeAppAnimations(); }

    JUCE_DECLARE_NON_COPYABLE (AppAnimationsPause)
};
} // namespace cmn
