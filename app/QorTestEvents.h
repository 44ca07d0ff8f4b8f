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
    /** Reports where the player finds the editor page's controls that tests drive with the
        pointer: "control master-level x y w h", the toolbar's master level slider on the screen,
        and where its level meter lies ("control master-meter x y w h"). Posted, so that the page
        has been laid out. */
    static void reportEditorControls (juce::Component& editorPage);
    /** Reports one paint of a window: "paint x y w h", the painted area of the component in
        screen coordinates. */
    static void reportPaint (juce::Component& window, juce::Rectangle<int> area);
    /** Reports every master level the transport takes ("master level <dB>", whole dB) and the
        ideas recorder's starts and stops ("recording started", "recording stopped"). */
    static void followTransport (QorTransport& transport);
};
} // namespace qor
