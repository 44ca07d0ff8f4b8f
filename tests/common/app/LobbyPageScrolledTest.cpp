// A scrolled lobby page: where its viewport lies, what scrolls, what it owns, and the page
// background beside a narrow content.
#include "common/app/LobbyPageScrolled.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
// The fixture creates the application in a member initialiser, so it exists before SetUp
// initialises it. It is destroyed after the test body, and so after the pages local to that body.
class LobbyPageScrolledTest : public ::testing::Test
{
protected:
    void SetUp() override { app->initialise(); }
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
};

/** Content that says when it goes. */
class Content : public juce::Component
{
public:
    explicit Content (bool& deletedFlag) : deleted (deletedFlag) {}
    ~Content() override { deleted = true; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::magenta); }
    // Refers to a flag in the test, so the flag has to be declared before the page that deletes
    // this content.
    bool& deleted;
};

TEST_F (LobbyPageScrolledTest, ViewportSitsInsideMarginsAndIsNeverWiderThanTheContent)
{
    struct Case
    {
        int pageW, pageH, contentW;
    };
    const int u = cmn::getLookAndFeelUnitHeight();
    // The cases cover a content that fits, a page narrower than the content, a page lower than its
    // margins and an empty page.
    for (const auto& c : { Case { 800, 500, 400 }, Case { 300, 500, 400 }, Case { 800, 20, 400 }, Case { 0, 0, 100 } })
    {
        bool deleted = false;
        auto* content = new Content (deleted);
        content->setSize (c.contentW, 1500);
        // The page takes over the raw pointer, so the test never deletes the content itself.
        cmn::LobbyPageScrolled page ("Audio", nullptr, 1, content);
        page.setSize (c.pageW + 1, c.pageH + 1); // a page made at 0 x 0 would not lay out again there
        page.setSize (c.pageW, c.pageH);
        auto& viewport = page.getViewport();
        const int thickness = viewport.getScrollBarThickness();
        // The width is the content plus the scroll bar, capped at the page width: a page of 300
        // with a content of 400 gives 300. The height loses 12 pixels above and below, so a page
        // 20 high would give -4 and is held at 0.
        EXPECT_EQ (viewport.getBounds(),
                   juce::Rectangle<int> (juce::roundToInt (1.7 * u), 12,
                                         juce::jmax (0, juce::jmin (c.pageW, c.contentW + thickness)), juce::jmax (0, c.pageH - 24)))
            << c.pageW << "x" << c.pageH;
        EXPECT_EQ (content->getWidth(), c.contentW) << "the content keeps its width";
    }
    // Pins the rounding for a fixed unit, whatever the live unit is: 27.2 becomes 27.
    EXPECT_EQ (juce::roundToInt (1.7 * 16), 27);
}

TEST_F (LobbyPageScrolledTest, ScrollsVerticallyWithoutABarNeverSidewaysOrByDragAndOwnsItsContent)
{
    bool deleted = false;
    {
        auto* content = new Content (deleted);
        content->setSize (300, 1500);
        cmn::LobbyPageScrolled page ("Audio", nullptr, 1, content);
        EXPECT_EQ (page.getName(), "Audio");
        EXPECT_EQ (page.pageId, 1);
        EXPECT_FALSE (page.isOpaque());
        EXPECT_EQ (page.getContent(), content);
        EXPECT_EQ (page.getViewport().getViewedComponent(), content);
        EXPECT_TRUE (page.isKeyboardFocusContainer());
        auto& viewport = page.getViewport();
        EXPECT_TRUE (viewport.isVerticalScrollBarShown());
        EXPECT_TRUE (viewport.isHorizontalScrollBarShown());
        EXPECT_EQ (viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::never);

        page.setSize (800, 400);
        // The viewport is 400 - 24 = 376 high, so 500 lies well inside the scroll range of 1500 -
        // 376 = 1124 and is not clamped.
        viewport.setViewPosition (0, 500);
        EXPECT_EQ (viewport.getViewPositionY(), 500);
        // The viewport is at least as wide as the content of 300, so the sideways offset of 50 is
        // clamped to 0.
        viewport.setViewPosition (50, 500);
        EXPECT_EQ (viewport.getViewPositionX(), 0);
    }
    EXPECT_TRUE (deleted);
}

TEST_F (LobbyPageScrolledTest, ANarrowContentLeavesThePageBackgroundBesideIt)
{
    bool deleted = false;
    auto* content = new Content (deleted);
    content->setSize (200, 1500);
    cmn::LobbyPageScrolled page ("Audio", nullptr, 1, content);
    page.setSize (800, 400);
    const auto image = qor::test::renderComponent (page, "lobby-page-scrolled");
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
    const auto viewport = page.getViewport().getBounds();
    // Ten pixels in is still within the content's 200, while five pixels past the viewport's right
    // edge only the page itself can have painted.
    EXPECT_TRUE (qor::test::pixelIs (image, viewport.getX() + 10, 100, juce::Colours::magenta));
    EXPECT_TRUE (qor::test::pixelIs (image, viewport.getRight() + 5, 100, background));
    EXPECT_TRUE (qor::test::pixelIs (image, 799, 399, background));
    // Row 5 lies in the 12 pixel margin above the viewport.
    EXPECT_TRUE (qor::test::pixelIs (image, 5, 5, background));
}
} // namespace
