#pragma once

#include "common/app/AlertPresenter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
class LobbyViewBase;
}

namespace qor
{
class QorTransport;
class QorAudition;
class QorAuditionPopup;
class RecentFileSelector;

/** Lifecycle lines for tests that drive the real application: with QOR_TEST_EVENTS set, each
    step a test waits on (a page shown, the device opened, the current cell changed, shut-down)
    writes one line to standard error, and so does every message box ("alert " and its lines
    joined by " | "). The editor screen writes its own lines through report: "chain <count>
    selected <index>" after each rebuild and selection change of the centre's chain; after each
    layout of it "chain item <index> <type id> x y w h" per effect, "bypass <index> <row> 1|0 x y w h" per
    bypass switch that shows (1 while its row processes, 0 bypassed) and "chain view x y w h" (the
    area the items show in); and "palette <index> <type id> x y w h star x y w h" per visible
    entry of the effects page; "effect switch on|off|none" whenever the centre's on/off switch
    is set to the selected effect's state (none without a selected effect). Type ids are written as "0x" and eight hexadecimal digits, bounds in
    screen pixels.

    isEnabled and report live here, below the editor screen; the reporters of the editor page,
    the transport and the alerts are the application's (app/QorTestEventsReporting.cpp). [message] */
class QorTestEvents
{
public:
    static bool isEnabled();
    static void report (const juce::String& line);
    /** Reports where the null device's capture stands ("capture at <samples>", the position its
        next block takes in the capture file), when it captures: written right after a change the
        audio thread takes from its next block on, it tells a test where the change is heard
        (at the latest one block later), which the capture file's length, written behind, cannot. */
    static void reportCapturePosition();
    /** Reports where each named control that shows inside the root (the root included) lies on
        the screen: "bounds <name> x y w h", names registered with cmn::TestControlNames. The
        editor screen reports so the properties bubble of an effect once it shows, followed by
        "properties <type id> <rows>" (the type id in decimal, the number of cells listed). */
    static void reportNamedControls (juce::Component& root);
    /** The message boxes of the application, each reported before it shows. */
    static std::unique_ptr<cmn::AlertPresenter> createReportingAlertPresenter();
    /** Reports, from now on and whenever they change, where the player finds what tests aim at
        and look at on the editor page, in screen pixels ("control <name> x y w h", or "control
        <name> none" once it no longer shows): the master level slider and its meter ("master-meter"), the preset box with its
        menu button and name, the selected preset row and its menu button, the first impulse
        row, the BPM box, the centre editor and each item of its chain that shows ("control chain-row <i> ...",
        the part its view shows), the selected effect's on/off switch ("effect-switch"), the
        side bars and the tools panel with their fold buttons, the impulses tab and each named
        control that shows ("bounds <name> x y w h", names registered with cmn::TestControlNames,
        such as "tools tab 2" and the tool pages' controls); then the
        states: "window x y w h" (the window's content), "display x y w h" (the work area of its
        display), "panel <name> expanded|collapsed|hidden [floating]", "preset
        modified|unmodified" and "editing <what> x y w h" for the text field open on the preset
        box or a preset row, or else the one with the keyboard focus ("editing none" without). Each
        window that opens over it (a menu, a
        message box, a dialog) is reported once with its bounds ("popup menu|window x y w h"),
        then each of its items and buttons ("popup-item x y w h <text>"; a menu's once it takes
        clicks) and its named controls ("bounds <name> x y w h"); "popup closed" when it goes.
        Of two named controls of one name the later in child order, drawn on top, is reported. Nothing is reported while a panel moves. Each press
        and release of a mouse button on a control that takes it is reported at once ("mouse
        down|up x y"). */
    static void reportEditorControls (juce::Component& editorPage);
    /** Reports the lobby's shown page ("lobby page <name>"), then where each row of its page list
        lies on the screen ("bounds lobby-row <page name> x y w h", rows scrolled out of the list
        left out) and each named control that shows on the page ("bounds <name> x y w h", names
        registered with cmn::TestControlNames). */
    static void reportLobbyPage (cmn::LobbyViewBase& lobby);
    /** Says that the main window's own start-up steps have run: the first showing of the
        editor page was handled and the output unmuted after the quick start, or the quick
        start shows and waits on the player. The editor screen's reporter then writes "start-up
        settled" once, at its first look that finds the editor page showing the device's current
        preset (none pending) and no panel moving, after that look's lines: what the screen has
        reported by then stays where it is until something acts on the program. [message] */
    static void startUpStepsDone();
    /** The window's last bounds, then "shutdown". */
    static void reportShutdown();
    /** Reports one paint of a window: "paint x y w h", the painted area of the component in
        screen coordinates. */
    static void reportPaint (juce::Component& window, juce::Rectangle<int> area);
    /** Reports the ideas recorder's history window that has just opened: the bounds of its named
        controls ("bounds history play x y w h" and so on), then "history window opened"; and
        "history window closed" when it goes. */
    static void followHistoryWindow (juce::Component& window);
    /** Reports the Quick Start window that has just opened, once it is placed: "quick start
        opened x y w h" (its bubble on the screen) and "bounds quick-start dismiss x y w h" (the
        bubble's close button); then "quick start closed" once, when the bubble hides or goes. */
    static void followQuickStart (juce::Component& bubble, juce::Component& dismissButton);
    /** Reports every master level the transport takes ("master level <dB>", whole dB), the
        ideas recorder's starts and stops ("recording started", "recording stopped"), the
        rhythm player's ("rhythm started <pattern id> <bpm>", "rhythm stopped", and "rhythm
        pattern <pattern id> <bpm>" at each change of its pattern) and the looper's
        state and layer count at each of its starts, stops and data changes ("looper state <n>
        layers <k>"). */
    static void followTransport (QorTransport& transport);
    /** Reports the audition's state at each of its change messages ("audition state
        idle|playing|recording"). */
    static void followAudition (QorAudition& audition);
    /** Reports an audition popup that opened ("audition popup opened"), then where its Record and
        Play buttons and its call-out's dismiss button lie ("bounds audition record|play|dismiss x
        y w h"), and "audition popup closed" when it goes. */
    static void reportAuditionPopup (QorAuditionPopup& popup);
    /** The rows of an open recent-files picker ("bounds recent row <i>"), once it is placed. */
    static void reportRecentPicker (RecentFileSelector& picker);
};
} // namespace qor
