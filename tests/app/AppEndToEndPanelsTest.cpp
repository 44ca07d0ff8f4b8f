// An effect's own picture panel in the real program: a player on "Glass Bright" clicks the amp in
// the chain and sees the amp's face in the parameters panel (read back from the X screen where the
// program reports the panel, and compared with the face's picture outside its controls), then
// presses on its "Gain" knob and sees the value bubble appear beside the knob.
#include "common/core/ResourceStore.h"
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::latestRectangle;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

/** The amplifier's face: the JcClean panel's background picture; and another amplifier's, which
    shares its layout and differs in its details. */
constexpr int jcCleanFace = 1104, bogdanFace = 1110;

juce::Image loadFace (int resource)
{
    juce::MemoryBlock bytes;
    if (! cmn::loadResource (resource, bytes))
        return {};
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

/** The mean absolute difference per colour channel between two pictures of one size, over the
    pixels outside the given rectangles; -1 when the sizes differ or no pixel is left. */
double meanFaceDifferenceOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& skip)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return -1.0;
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (skip.containsPoint ({ x, y }))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
            count += 3;
        }
    return count > 0 ? sum / (double) count : -1.0;
}

/** How many pixels of two pictures of one size differ by more than a little in any channel. */
int countChangedPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return 0;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            n += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 24
                     ? 1
                     : 0;
        }
    return n;
}

/** Lets the pointer's button go when a check gives up while it is held, so that the tests after
    this one on the same display do not find it down. */
struct ButtonHeld
{
    qor::test::XTestKeyboard& hands;
    bool down = true;
    bool release()
    {
        down = false;
        return hands.release();
    }
    ~ButtonHeld()
    {
        if (down)
            hands.release();
    }
};

/** Reads the program's lines until the condition holds or the time-out passes; the last answer. */
template <typename Condition>
bool waitForPanelCondition (ChildProgram& app, Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        app.readFor (50);
    }
    return true;
}
} // namespace

TEST (ApplicationEndToEndPanels, TheAmpsFaceShowsInTheParametersPanelAndItsKnobShowsItsBubble)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";
    const auto face = loadFace (jcCleanFace);
    ASSERT_TRUE (face.isValid());

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 Glass Bright", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // The amp, chain item 1, clicked with the real pointer: its panel shows and is laid out.
    ASSERT_GE (waitForLineFrom (app, "chain item 1 0x000d0100 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    const auto amp = latestRectangle (app, "chain item 1 ");
    ASSERT_FALSE (amp.isEmpty());
    int mark = app.getLines().size();
    ASSERT_TRUE (hands.press (amp.getCentreX(), amp.getCentreY()));
    {
        ButtonHeld held { hands };
        ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
        ASSERT_TRUE (held.release());
    }
    ASSERT_GE (waitForLineFrom (app, "panel 0x000d0100 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "bounds footswitch ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "param bounds 0 ", mark, true), 0) << app.getLines().joinIntoString ("\n");

    // The face on the screen: the reported rectangle, less a pixel at each edge where the face
    // blends into what lies around it, against the face's picture scaled to the panel, outside
    // the controls drawn over it (its knobs and picture buttons, from their own lines).
    const auto panelArea = [&] { return latestRectangle (app, "panel 0x000d0100 ", mark).reduced (1); };
    const auto controlsIn = [&] (juce::Rectangle<int> area) {
        juce::RectangleList<int> controls;
        for (int i = 0; i < 8; ++i)
            controls.add (latestRectangle (app, "param bounds " + juce::String (i) + " ", mark).expanded (3) - area.getPosition());
        for (const char* button : { "footswitch", "panel led", "controller assign", "effect menu" })
            controls.add (latestRectangle (app, "bounds " + juce::String (button) + " ", mark).expanded (3) - area.getPosition());
        return controls;
    };
    const auto faceDifference = [&] (const juce::Image& expected) {
        const auto area = panelArea();
        if (area.isEmpty())
            return -1.0;
        const auto panel = latestRectangle (app, "panel 0x000d0100 ", mark);
        const auto scaled = expected.rescaled (panel.getWidth(), panel.getHeight(), juce::Graphics::highResamplingQuality)
                                .getClippedImage (area - panel.getPosition());
        return meanFaceDifferenceOutside (hands.grabScreen (area), scaled, controlsIn (area));
    };
    // The face is drawn scaled as the picture is scaled here, so that the two agree to a small
    // fraction of a level; the other amplifier's face lies several levels away.
    constexpr double faceThreshold = 0.4;
    EXPECT_TRUE (waitForPanelCondition (app, [&] {
        const auto d = faceDifference (face);
        return d >= 0.0 && d < faceThreshold;
    })) << "difference " << faceDifference (face) << "\n" << app.getLines().joinIntoString ("\n");
    // Not another amplifier's face, which has the same layout.
    const auto otherFace = loadFace (bogdanFace);
    ASSERT_TRUE (otherFace.isValid());
    EXPECT_GT (faceDifference (otherFace), faceThreshold);
    const auto area = panelArea();
    ASSERT_FALSE (area.isEmpty());
    EXPECT_GT (area.getWidth() * face.getHeight(), 0);
    // At the face's proportions, give or take the edge pixels.
    EXPECT_NEAR ((double) (area.getWidth() + 2) / (area.getHeight() + 2), (double) face.getWidth() / face.getHeight(), 0.02);
    // A plain fill would not do either: the face differs from its own middle pixel's colour spread over it.
    const auto grabbed = hands.grabScreen (area);
    juce::Image flat (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    flat.clear (flat.getBounds(), grabbed.getPixelAt (area.getWidth() / 2, area.getHeight() / 2));
    EXPECT_GT (meanFaceDifferenceOutside (grabbed, flat, controlsIn (area)), 8.0);

    // The "Gain" knob pressed and held with the real pointer: its value bubble shows right above
    // or below it (above and beside the knob is the panel's still face).
    const auto gain = latestRectangle (app, "param bounds 0 ", mark);
    ASSERT_FALSE (gain.isEmpty());
    const juce::Rectangle<int> above (gain.getX(), gain.getY() - 24, gain.getWidth(), 24);
    const juce::Rectangle<int> below (gain.getX(), gain.getBottom(), gain.getWidth(), 24);
    const auto aboveBefore = hands.grabScreen (above), belowBefore = hands.grabScreen (below);
    ASSERT_TRUE (aboveBefore.isValid() && belowBefore.isValid());
    mark = app.getLines().size();
    ASSERT_TRUE (hands.press (gain.getCentreX(), gain.getCentreY()));
    ButtonHeld held { hands };
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const int enough = gain.getWidth() * 24 / 8;
    int changed = 0;
    EXPECT_TRUE (waitForPanelCondition (app, [&] {
        changed = juce::jmax (countChangedPixels (aboveBefore, hands.grabScreen (above)), countChangedPixels (belowBefore, hands.grabScreen (below)));
        return changed > enough;
    })) << changed << " pixels changed beside the knob; " << enough << " wanted";
    ASSERT_TRUE (held.release());
    ASSERT_GE (waitForLineFrom (app, "mouse up ", mark, true), 0) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}
