// A call-out of the real program on a display without a compositing manager (this virtual display
// has none): the window is the bubble's body alone, with no transparent margin round it, which
// such a display shows black; its edge shows the body's frame and panel.
#include "common/ui/dialogs/CallOutDialog.h"
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;

/** How many pixels of the picture's outer ring, `ring` pixels wide, are black. */
int blackInRing (const juce::Image& picture, int ring)
{
    int black = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            if (x >= ring && y >= ring && x < picture.getWidth() - ring && y < picture.getHeight() - ring)
                continue;
            const auto p = picture.getPixelAt (x, y);
            black += p.getRed() < 8 && p.getGreen() < 8 && p.getBlue() < 8 ? 1 : 0;
        }
    return black;
}

/** The audition call-out opened with its key on the editor page: the bounds of its window on the
    screen, and the picture of it there once `drawn` holds for it (or the last one taken when the
    time-out came first); nullopt when it never showed. */
struct CallOutSeen
{
    juce::Rectangle<int> bounds;
    juce::Image picture;
};

std::optional<CallOutSeen> openAuditionCallOut (qor::test::XTestKeyboard& hands, const std::function<bool (const juce::Image&)>& drawn,
                                                juce::String& log)
{
    Sandbox sandbox;
    qor::test::writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    log = app.getLines().joinIntoString ("\n");
    if (window == 0)
        return std::nullopt;

    const int mark = app.getLines().size();
    if (! hands.pressKey ("u", { "Control_L" }) || waitForLineFrom (app, "audition popup opened", mark) < 0)
        return std::nullopt;
    const int popup = waitForLineFrom (app, "popup window ", mark, true);
    log = app.getLines().joinIntoString ("\n");
    if (popup < 0)
        return std::nullopt;
    CallOutSeen seen;
    seen.bounds = qor::test::trailingRectangle (app.getLines()[popup]);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (! drawn (seen.picture = hands.grabScreen (seen.bounds)) && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);

    app.sendSignal (SIGINT);
    app.waitForExit (lineTimeoutMs);
    log = app.getLines().joinIntoString ("\n");
    return seen;
}
} // namespace

TEST (ApplicationEndToEndCallOutFrame, WithoutACompositingManagerACallOutHasNoBlackFrame)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    // The window's edge, as wide as the body's own margin round the content: nothing black there
    // once it is drawn (the body's frame and panel), where a transparent margin shows black.
    const int ring = cmn::CallOutDialog::opaqueMargin - 1;
    const auto withoutBlack = [ring] (const juce::Image& picture) { return picture.isValid() && blackInRing (picture, ring) == 0; };
    juce::String log;
    const auto plain = openAuditionCallOut (hands, withoutBlack, log);
    ASSERT_TRUE (plain.has_value()) << log;
    ASSERT_TRUE (plain->picture.isValid());
    EXPECT_EQ (blackInRing (plain->picture, ring), 0) << plain->bounds.toString() << "\n" << log;
}
