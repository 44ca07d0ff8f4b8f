#pragma once

#include <functional>

namespace cmn
{
/** Whether the desktop shows windows through their transparent pixels. Where it cannot (on X11
    without a compositing manager, or where the toolkit makes no windows with an alpha channel)
    a window's transparent pixels show black, so a window with a transparent margin round its
    body sits in a black frame there. [message] */
struct TranslucentWindows
{
    /** The check in use (check()'s answer). */
    static bool areShown();

    /** The check: by default the toolkit's answer (juce::Desktop::canUseSemiTransparentWindows,
        which on X11 also asks whether a compositing manager holds the display's selection),
        asked anew at each call since a compositing manager may start or stop while the program
        runs. Replaceable: tests put their own answer in. */
    static std::function<bool()>& check();
};
} // namespace cmn
