#pragma once

#include "common/app/AlertPresenter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace qor
{
class QorTransport;

/** Lifecycle lines for tests that drive the real application: with QOR_TEST_EVENTS set, each
    step a test waits on (a page shown, the device opened, the current cell changed, shut-down)
    writes one line to standard error, and so does every message box ("alert " and its lines
    joined by " | "). [message] */
class QorTestEvents
{
public:
    static bool isEnabled();
    static void report (const juce::String& line);
    /** The message boxes of the application, each reported before it shows. */
    static std::unique_ptr<cmn::AlertPresenter> createReportingAlertPresenter();
    /** Reports, from now on and whenever they change, where the player finds what tests aim at
        and look at on the editor page, in screen pixels ("control <name> x y w h", or "control
        <name> none" once it no longer shows): the master level slider and its meter ("master-meter"), the preset box with its
        menu button and name, the selected preset row and its menu button, the first impulse
        row, the BPM box, the chain editor and each chain row ("control chain-row <i> ..."), the
        side bars and the tools panel with their fold buttons, and the impulses tab; then the
        states: "window x y w h" (the window's content), "display x y w h" (the work area of its
        display), "panel <name> expanded|collapsed|hidden [floating]", "preset
        modified|unmodified" and "editing <what> x y w h" for the text field open on the preset
        box or a preset row, or else the one with the keyboard focus ("editing none" without). Each
        window that opens over it (a menu, a
        message box, a dialog) is reported once with its bounds ("popup menu|window x y w h"),
        then each of its items and buttons ("popup-item x y w h <text>"; a menu's once it takes
        clicks); "popup closed" when it goes. Nothing is reported while a panel moves. Each press
        and release of a mouse button on a control that takes it is reported at once ("mouse
        down|up x y"). */
    static void reportEditorControls (juce::Component& editorPage);
    /** The window's last bounds, then "shutdown". */
    static void reportShutdown();
    /** Reports one paint of a window: "paint x y w h", the painted area of the component in
        screen coordinates. */
    static void reportPaint (juce::Component& window, juce::Rectangle<int> area);
    /** Reports every master level the transport takes ("master level <dB>", whole dB) and the
        ideas recorder's starts and stops ("recording started", "recording stopped"), and the
        looper's state and layer count at each of its starts, stops and data changes
        ("looper state <n> layers <k>"). */
    static void followTransport (QorTransport& transport);
};
} // namespace qor
