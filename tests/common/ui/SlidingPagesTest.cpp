// Sliding pages, the quick-start wizard and its pages without a window: layouts, the immediate
// page changes, the dots, the wizard's own page advance and the pages' pictures and text.
#include "common/ui/panels/QuickStartWizard.h"
#include "common/ui/panels/QuickStartWizardPage.h"
#include "common/ui/panels/SlidingPanelComponent.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using qor::test::boundsOfPixels;
using qor::test::countPixels;
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderComponent;

using Panel = cmn::SlidingPanelComponent;

// Common base of the suites below. GoogleTest builds a new fixture for each test, so no panel,
// wizard or look-and-feel reference is carried from one test to the next.
class SlidingPages : public qor::test::LookAndFeelTest
{
protected:
    // Set up by a member initialiser, so the default look and feel is in place before a test body
    // builds its first component. Expected colours and unit sizes are read from here rather than
    // written as constants.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

/** Records every page change it hears of. */
struct Recorder : Panel::Listener
{
    // Pairs of page index and page pointer in the order they were reported. The pointer is null
    // when the page has no component or its component is gone, so tests compare it and don't
    // follow it.
    std::vector<std::pair<int, juce::Component*>> heard;
    void slidingPageChanged (int pageIndex, juce::Component* page) override { heard.emplace_back (pageIndex, page); }
};

/** A panel with n plain pages. */
struct PanelWithPages
{
    // The recorder is registered last, after the pages are added and the size is set. What it has
    // heard at the start of a test therefore comes from that test's own calls, and counts such as
    // "exactly one change" hold.
    explicit PanelWithPages (int n, int width = 300, int height = 200)
    {
        for (int i = 0; i < n; ++i)
        {
            // Not freed here: the panel deletes the components it was given, as
            // ThePanelDeletesItsPages checks. The pointers kept in pages are plain observers.
            auto* page = new juce::Component ("page " + juce::String (i));
            pages.push_back (page);
            panel.addPage (page->getName(), page);
        }
        panel.setSize (width, height);
        panel.addListener (&recorder);
    }

    Panel panel;
    std::vector<juce::Component*> pages;
    Recorder recorder;
};
} // namespace

//==============================================================================
// Layout

struct LayoutCase
{
    const char* name;
    int width, height, pages;
    // Left edge of the row of dots in panel coordinates, half of what the row leaves free. Wide
    // gives (300 - 3 x 16) / 2 = 126; with 40 px the row is wider than the panel and starts at (40
    // - 48) / 2 = -4.
    int firstDotX;
    // One width for each dot, since they need not be equal. In NarrowAndOdd the row is 16 + 16 +
    // 15 = 47 px and runs from -3 to 44, which is 3 px past both edges of the 41-px panel.
    std::vector<int> dotWidths;
    // For a 200-px panel the strip starts at 168, which is also the page height, and the dots at
    // 168 + 8 = 176. A 20-px panel is lower than the strip: 8 px off both ends leave dots 4 px
    // high, and the pages get no height.
    int dotY, dotH, pageH;
};

class SlidingLayout : public SlidingPages, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (SlidingLayout, PagesSideBySideAndCentredDots)
{
    const auto& c = GetParam();
    PanelWithPages p (c.pages, c.width, c.height);
    // The numbers in the table hold for 16-px dots only, so a different size ends the test here
    // instead of failing at each rectangle.
    ASSERT_EQ (p.panel.getDotSize(), 16);

    // The holder is a single strip with room for all the pages, 900 x 200 for Wide. It keeps the
    // full panel height even though the pages in it end above the dots.
    EXPECT_EQ (p.panel.getPageHolder().getBounds(), juce::Rectangle<int> (0, 0, c.width * c.pages, c.height));
    auto x = c.firstDotX;
    for (int i = 0; i < c.pages; ++i)
    {
        const auto dotW = c.dotWidths[(size_t) i];
        EXPECT_EQ (p.panel.getPage (i)->dot->getBounds(), juce::Rectangle<int> (x, c.dotY, dotW, c.dotH))
            << "dot " << i;
        // Adding up the widths makes each dot start where the one before it ends, so a gap or an
        // overlap fails even if the single widths are right.
        x += dotW;
        // Page bounds are relative to the holder, so they stay at i times the width whichever page
        // is shown; a page change moves the holder alone.
        EXPECT_EQ (p.pages[(size_t) i]->getBounds(), juce::Rectangle<int> (i * c.width, 0, c.width, c.pageH))
            << "page " << i;
    }
}

// u 16, dots 16: a strip of 32 at the bottom with the dots 8 px in from its edges.
INSTANTIATE_TEST_SUITE_P (
    Sizes, SlidingLayout,
    ::testing::Values (LayoutCase { "Wide", 300, 200, 3, 126, { 16, 16, 16 }, 176, 16, 168 },
                       LayoutCase { "OddWidth", 299, 200, 3, 125, { 16, 16, 16 }, 176, 16, 168 },
                       LayoutCase { "NarrowerThanTheRow", 40, 100, 3, -4, { 16, 16, 16 }, 76, 16, 68 },
                       LayoutCase { "NarrowAndOdd", 41, 100, 3, -3, { 16, 16, 15 }, 76, 16, 68 },
                       LayoutCase { "LowerThanTheStrip", 100, 20, 2, 34, { 16, 16 }, 8, 4, 0 },
                       LayoutCase { "OnePage", 100, 100, 1, 42, { 16 }, 76, 16, 68 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The dots are switched off after the panel has its size, so setShowDots has to lay the pages out
// again itself. The page grows from 168 to the full 200 px.
TEST_F (SlidingPages, WithoutDotsPagesTakeTheFullHeight)
{
    PanelWithPages p (2, 300, 200);
    p.panel.setShowDots (false);
    EXPECT_EQ (p.pages[1]->getBounds(), juce::Rectangle<int> (300, 0, 300, 200));
}

// A resize has to recompute the holder's offset from the current page and the new width. Page 2 at
// 200 px puts it at -2 x 200 = -400; the old offset of -600 would leave the panel showing nothing,
// as the holder is now just 600 wide.
TEST_F (SlidingPages, LayoutFollowsTheCurrentPage)
{
    PanelWithPages p (3, 300, 200);
    p.panel.setCurrentPage (2, false);
    p.panel.setSize (200, 100);
    EXPECT_EQ (p.panel.getPageHolder().getBounds(), juce::Rectangle<int> (-400, 0, 600, 100));
    EXPECT_EQ (p.pages[2]->getBounds(), juce::Rectangle<int> (400, 0, 200, 68));
}

//==============================================================================
// Immediate page changes

TEST_F (SlidingPages, ImmediateChangeMovesTheHolderAndTellsListeners)
{
    PanelWithPages p (3);
    p.panel.setCurrentPage (2, false);
    EXPECT_EQ (p.panel.getCurrentPage(), 2);
    // Page 2 of 300-px pages gives -2 x 300. The position is read straight after the call, so it
    // would fail if the change slid there.
    EXPECT_EQ (p.panel.getPageHolder().getX(), -600);
    ASSERT_EQ (p.recorder.heard.size(), 1u);
    EXPECT_EQ (p.recorder.heard[0], std::make_pair (2, p.pages[2]));

    // The page shown lies exactly on the panel.
    const auto shown = p.pages[2]->getBounds() + p.panel.getPageHolder().getPosition();
    EXPECT_EQ (shown.getPosition(), juce::Point<int> (0, 0));
}

// Page 0 is current from the start, so neither the immediate nor the sliding call may report a
// change or start an animation. Listeners can thus take each call they get as a real change.
TEST_F (SlidingPages, TheShownIndexChangesNothing)
{
    PanelWithPages p (3);
    p.panel.setCurrentPage (0, false);
    p.panel.setCurrentPage (0, true);
    EXPECT_TRUE (p.recorder.heard.empty());
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&p.panel.getPageHolder()));

    p.panel.setCurrentPage (1, false);
    p.panel.setCurrentPage (1, false);
    // The one entry comes from the first call; asking for page 1 again adds nothing.
    EXPECT_EQ (p.recorder.heard.size(), 1u);
}

// The index is stored as given and not clamped to the pages. With 5 the holder lies at -5 x 300 =
// -1500 and, being 900 wide, ends at -600, well left of the panel.
TEST_F (SlidingPages, AnIndexPastThePagesShowsNoneAndTellsNobody)
{
    PanelWithPages p (3);
    p.panel.setCurrentPage (5, false);
    EXPECT_EQ (p.panel.getCurrentPage(), 5);
    EXPECT_EQ (p.panel.getPageHolder().getX(), -1500);
    EXPECT_TRUE (p.recorder.heard.empty());
    for (auto* page : p.pages)
    {
        // Moves the page from holder to panel coordinates, since the two rectangles can only be
        // compared in the same space.
        const auto onPanel = page->getBounds() + p.panel.getPageHolder().getPosition();
        EXPECT_FALSE (onPanel.intersects (p.panel.getLocalBounds()));
    }

    // A negative index tells nobody either.
    p.panel.setCurrentPage (-1, false);
    // With -1 the holder starts at 300, exactly at the panel's right edge, so no page is in view
    // on this side either.
    EXPECT_EQ (p.panel.getPageHolder().getX(), 300);
    EXPECT_TRUE (p.recorder.heard.empty());
}

// A null component still takes a place in the row: it counts as a page, has a visible dot and
// keeps its width free. The holder gets no child for it, which is why three pages go with two
// children.
TEST_F (SlidingPages, NullPageGetsADotAndNothingToShow)
{
    PanelWithPages p (1);
    p.panel.addPage ("empty", nullptr);
    auto* last = new juce::Component();
    p.panel.addPage ("last", last);

    EXPECT_EQ (p.panel.getNumPages(), 3);
    EXPECT_EQ (p.panel.getPageHolder().getNumChildComponents(), 2);
    ASSERT_NE (p.panel.getPage (1)->dot, nullptr);
    EXPECT_TRUE (p.panel.getPage (1)->dot->isVisible());
    EXPECT_EQ (p.panel.getPage (1)->dot->getParentComponent(), &p.panel);
    // Index 2 times 300 px; had the empty page been skipped, this one would lie at 300.
    EXPECT_EQ (last->getX(), 600) << "the page after the empty one keeps its place";

    p.panel.setCurrentPage (1, false);
    ASSERT_EQ (p.recorder.heard.size(), 1u);
    // Showing the empty page is a real change and is reported, with a null component. Listeners
    // have to expect null for a valid index.
    EXPECT_EQ (p.recorder.heard[0], std::make_pair (1, static_cast<juce::Component*> (nullptr)));
}

// Deletes a page behind the panel's back and then shows it. The panel must notice the deletion, as
// a stored raw pointer would be handed to the listeners after its object is gone.
TEST_F (SlidingPages, APageDeletedElsewhereIsReportedAsGone)
{
    PanelWithPages p (2);
    // From here p.pages[1] dangles, so the check below compares the reported pointer with nullptr
    // and not with this entry.
    delete p.pages[1];
    p.panel.setCurrentPage (1, false);
    ASSERT_EQ (p.recorder.heard.size(), 1u);
    EXPECT_EQ (p.recorder.heard[0].second, nullptr);
}

TEST_F (SlidingPages, ThePanelDeletesItsPages)
{
    // A SafePointer turns null when its component is deleted. Declared outside the block, the two
    // outlive the panel and show what its destructor did.
    juce::Component::SafePointer<juce::Component> first, second;
    {
        Panel panel;
        first = new juce::Component();
        second = new juce::Component();
        panel.addPage ("a", first);
        panel.addPage ("b", second);
    }
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (second.getComponent(), nullptr);
}

// The second listener proves that the change was sent at all; without it an empty recorder could
// also mean that nothing had been reported.
TEST_F (SlidingPages, ARemovedListenerHearsNothing)
{
    PanelWithPages p (3);
    Recorder other;
    p.panel.addListener (&other);
    p.panel.removeListener (&p.recorder);
    p.panel.setCurrentPage (1, false);
    EXPECT_TRUE (p.recorder.heard.empty());
    EXPECT_EQ (other.heard.size(), 1u);
    // other is declared after p and so destroyed before it. Taking it off the list first keeps the
    // panel from holding a pointer to a dead listener.
    p.panel.removeListener (&other);
}

// No pages are added, so no page or dot covers the background at the sampled point.
TEST_F (SlidingPages, PanelPaintsTheAltPanelShade)
{
    Panel panel;
    panel.setSize (50, 50);
    const auto image = renderComponent (panel);
    EXPECT_TRUE (pixelIs (image, 25, 10, lf.altPanelColour));
}

//==============================================================================
// Dots

struct DotCase
{
    const char* name;
    int width, height;
    bool current;
    // Box around every pixel with some alpha. An empty rectangle means that the dot draws nothing
    // at all.
    juce::Rectangle<int> inked;
};

class DotPainting : public SlidingPages, public ::testing::WithParamInterface<DotCase>
{
};

// A quarter of the width is taken off all four sides, the top and bottom included. At 100 x 100
// that leaves 50 x 50 from (25, 25); at 40 x 20 the 10 px from above and below use up the height,
// so nothing is drawn.
TEST_P (DotPainting, EllipseInsetByAQuarterOfTheWidth)
{
    const auto& c = GetParam();
    PanelWithPages p (2);
    // Page 0 is the one shown, so its dot is the filled kind and the dot of page 1 the outlined
    // kind.
    auto& dot = *p.panel.getPage (c.current ? 0 : 1)->dot;
    // Sizes the dot directly and leaves the panel alone, so the painting is tested at sizes the
    // panel's own layout would not give it.
    dot.setSize (c.width, c.height);
    const auto image = renderComponent (dot);

    EXPECT_EQ (boundsOfPixels (image, [] (juce::Colour px) { return px.getAlpha() != 0; }), c.inked);
    if (! c.inked.isEmpty())
    {
        // A default Colour is transparent black: the middle of an outlined dot has to stay
        // unpainted, not be filled with the background colour.
        const auto centre = c.current ? lf.accentColour : juce::Colour();
        EXPECT_TRUE (pixelIs (image, c.inked.getCentreX(), c.inked.getCentreY(), centre)) << "filled only when current";
    }
}

// Filled: the ellipse box exactly; outlined with a 1-px stroke: half a pixel more on each side.
INSTANTIATE_TEST_SUITE_P (Sizes, DotPainting,
                          ::testing::Values (DotCase { "Square100Current", 100, 100, true, { 25, 25, 50, 50 } },
                                             DotCase { "Square100Other", 100, 100, false, { 24, 24, 52, 52 } },
                                             DotCase { "Wide40x20Current", 40, 20, true, {} },
                                             DotCase { "Square16Current", 16, 16, true, { 4, 4, 8, 8 } }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Calls the click handler directly, without mouse events. The flag and the page change are
// separate: dot 0 sets the flag while the index stays at 0, and the wizard test below builds on
// just that case.
TEST_F (SlidingPages, ClickingADotMarksTheClickAndGoesToItsPage)
{
    PanelWithPages p (3);
    EXPECT_FALSE (p.panel.isDotClicked());
    p.panel.getPage (0)->dot->clicked();
    EXPECT_TRUE (p.panel.isDotClicked()) << "even the dot of the page shown";
    EXPECT_EQ (p.panel.getCurrentPage(), 0);

    p.panel.getPage (2)->dot->clicked();
    EXPECT_EQ (p.panel.getCurrentPage(), 2);
    // The index is already 2 while the holder is still on its way, so the index and the holder's
    // position agree only once the slide has ended.
    EXPECT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&p.panel.getPageHolder()));

    // An immediate change stops the slide so that it cannot carry the holder elsewhere later.
    p.panel.setCurrentPage (1, false);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&p.panel.getPageHolder()));
    EXPECT_EQ (p.panel.getPageHolder().getX(), -300);
}

//==============================================================================
// Wizard

namespace
{
/** A wizard with n generated pages that records what the toggle reports. */
struct TestWizard : cmn::QuickStartWizard
{
    // While the base class is being constructed, a virtual call reaches the base version and not
    // the override below, and numPages is not set yet. The pages are therefore made here, and the
    // check keeps them from being added twice if the panel already has some.
    explicit TestWizard (int n, std::function<void()> finished = {})
        : cmn::QuickStartWizard (std::move (finished)),
          numPages (n)
    {
        if (getSlidingPanel().getNumPages() == 0)
            createPages();
    }

    void createPages() override
    {
        for (int i = 0; i < numPages; ++i)
        {
            juce::Image image (juce::Image::RGB, 40, 20, true);
            // The hue steps by an eighth, so up to eight pages have different colours.
            image.clear (image.getBounds(), juce::Colour::fromHSV ((float) i / 8.0f, 1.0f, 1.0f, 1.0f));
            // The panel takes over the new page and deletes it.
            getSlidingPanel().addPage ("page " + juce::String (i), new cmn::QuickStartWizardPage (image));
        }
    }

    void dontShowAgainChanged (bool dontShow) override { reported.push_back (dontShow); }

    int numPages;
    std::vector<bool> reported;
};
} // namespace

TEST_F (SlidingPages, WizardSizeComesFromTheUnits)
{
    TestWizard wizard (2);
    EXPECT_EQ (wizard.getWidth(), juce::roundToInt (58.0 * lf.unitWidth));
    EXPECT_EQ (wizard.getHeight(), juce::roundToInt (32.0 * lf.unitHeight));
    EXPECT_TRUE (wizard.isOpaque());
    EXPECT_EQ (wizard.getCloseButton().getButtonText(), "Close");
    EXPECT_EQ (wizard.getDontShowAgainToggle().getButtonText(), "Don't show this window again");
    EXPECT_TRUE (wizard.isTimerRunning());
    // In milliseconds, so a page stays for five seconds. The timer is already running once the
    // wizard is constructed.
    EXPECT_EQ (wizard.getTimerInterval(), 5000);
}

// Close ends 10 px from the right edge: 600 - 10 - 87 = 503. The row ends 20 px above the bottom,
// so it starts at 512 - 20 - 29 = 463, and the panel stops 10 px above that at 453.
struct WizardLayoutCase
{
    const char* name;
    int width, height;
    juce::Rectangle<int> close, panel;
    // toggleMaxW is the room between the left margin and Close, 503 - 10 = 493 in Standard and 23
    // - 10 = 13 in Small. The toggle is cut to it when its text needs more.
    int toggleY, toggleH, toggleMaxW;
};

class WizardLayout : public SlidingPages, public ::testing::WithParamInterface<WizardLayoutCase>
{
};

TEST_P (WizardLayout, ButtonRowAtTheBottomAndThePanelAbove)
{
    const auto& c = GetParam();
    TestWizard wizard (2);
    // Read before the resize, because a narrow wizard cuts the toggle and its natural width could
    // not be read afterwards. The width depends on the font, so the table holds just the limit.
    const auto toggleW = wizard.getDontShowAgainToggle().getWidth();
    wizard.setSize (c.width, c.height);

    EXPECT_EQ (wizard.getCloseButton().getBounds(), c.close);
    EXPECT_EQ (wizard.getSlidingPanel().getBounds(), c.panel);
    EXPECT_EQ (wizard.getDontShowAgainToggle().getBounds(),
               juce::Rectangle<int> (10, c.toggleY, juce::jmin (c.toggleMaxW, toggleW), c.toggleH));
}

// Margin 10, Close 87 x 29 with u 16.
INSTANTIATE_TEST_SUITE_P (
    Sizes, WizardLayout,
    ::testing::Values (WizardLayoutCase { "Standard", 600, 512, { 503, 463, 87, 29 }, { 0, 0, 600, 453 }, 463, 29,
                                          493 },
                       WizardLayoutCase { "Small", 120, 80, { 23, 31, 87, 29 }, { 0, 0, 120, 21 }, 31, 29, 13 },
                       WizardLayoutCase { "Tiny", 50, 30, { 10, 10, 30, 0 }, { 0, 0, 50, 20 }, 10, 0, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// At 50 x 30 the toggle shrinks to 0 x 0 and Close to 30 x 0. A layout that started from the
// buttons' current bounds would never get them back, so their natural sizes have to be kept apart
// from the bounds.
TEST_F (SlidingPages, WizardButtonsGetTheirSizesBackWhenItGrowsAgain)
{
    TestWizard wizard (2);
    const auto close = wizard.getCloseButton().getBounds();
    const auto toggle = wizard.getDontShowAgainToggle().getBounds();
    const auto size = wizard.getBounds();
    wizard.setSize (50, 30);
    wizard.setBounds (size);
    EXPECT_EQ (wizard.getCloseButton().getBounds(), close);
    EXPECT_EQ (wizard.getDontShowAgainToggle().getBounds(), toggle);
}

// Ticks are made by calling timerCallback, so the test does not wait for the timer. Page 2 is
// followed by page 0, and four ticks from page 0 end on page 1.
TEST_F (SlidingPages, WizardAdvancesRoundThePagesUntilADotIsClicked)
{
    TestWizard wizard (3);
    auto& panel = wizard.getSlidingPanel();
    std::vector<int> shown { panel.getCurrentPage() };
    for (int i = 0; i < 4; ++i)
    {
        wizard.timerCallback();
        shown.push_back (panel.getCurrentPage());
    }
    EXPECT_EQ (shown, (std::vector<int> { 0, 1, 2, 0, 1 }));

    // The dot of the page shown: nothing moves, but the advance stops for good.
    panel.getPage (1)->dot->clicked();
    // This tick is the one that notices the clicked dot: it stops the timer and leaves the page
    // where it is.
    wizard.timerCallback();
    EXPECT_FALSE (wizard.isTimerRunning());
    EXPECT_EQ (panel.getCurrentPage(), 1);
    wizard.timerCallback();
    EXPECT_EQ (panel.getCurrentPage(), 1);
    // Setting an interval must not start the timer again once the user has taken over by clicking
    // a dot.
    wizard.setAdvanceInterval (10);
    EXPECT_FALSE (wizard.isTimerRunning()) << "a clicked dot keeps the advance off";
}

// With no pages there is no next index to wrap round to, so a tick has to leave the index at 0.
TEST_F (SlidingPages, WizardWithoutPagesStaysOnPageZero)
{
    TestWizard wizard (0);
    wizard.timerCallback();
    EXPECT_EQ (wizard.getSlidingPanel().getCurrentPage(), 0);
}

//==============================================================================
// Wizard pages

namespace
{
juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

struct PictureCase
{
    const char* name;
    int width, height;
    // The largest box of the image's 2:1 shape that fits, centred. Tall is 100 wide, so the
    // picture is 100 x 50 and starts at (300 - 50) / 2 = 125; Wide is limited by its height and
    // gets 200 x 100 from x = 100.
    juce::Rectangle<int> picture;
};

class PagePicture : public SlidingPages, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P (PagePicture, ScaledToFitAndCentredWithoutText)
{
    const auto& c = GetParam();
    cmn::QuickStartWizardPage page (solidImage (40, 20, juce::Colours::red));
    page.setSize (c.width, c.height);
    // Without text no room is reserved above the picture, so the whole page is available to it.
    EXPECT_TRUE (page.getTextArea().isEmpty());
    const auto image = renderComponent (page);

    const auto bg = page.getBackgroundColour();
    EXPECT_EQ (boundsOfPixels (image, [&] (juce::Colour p) { return p != bg; }), c.picture);
    EXPECT_TRUE (pixelIs (image, c.picture.getCentreX(), c.picture.getCentreY(), juce::Colours::red));
    // Solid red but for the resampled rim: nothing drawn besides the picture.
    EXPECT_GE (countPixels (image, [] (juce::Colour p) { return p == juce::Colours::red; }),
               (c.picture.getWidth() - 1) * (c.picture.getHeight() - 1));
}

INSTANTIATE_TEST_SUITE_P (Sizes, PagePicture,
                          ::testing::Values (PictureCase { "Square", 200, 200, { 0, 50, 200, 100 } },
                                             PictureCase { "Tall", 100, 300, { 0, 125, 100, 50 } },
                                             PictureCase { "Wide", 400, 100, { 100, 0, 200, 100 } },
                                             PictureCase { "SameShape", 80, 40, { 0, 0, 80, 40 } }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SlidingPages, PageWithAnInvalidImageIsBackgroundOnly)
{
    // The braces matter: with parentheses around juce::Image() this line would declare a function
    // and not a page.
    cmn::QuickStartWizardPage page { juce::Image() };
    page.setSize (50, 50);
    const auto image = renderComponent (page);
    EXPECT_EQ (countPixels (image, [&] (juce::Colour p) { return p != page.getBackgroundColour(); }), 0);
}

namespace
{
// Takes five eighths of each colour channel and keeps the alpha. The division drops the fraction:
// 255 x 5 / 8 gives 159.
juce::Colour pageTextColour (const cmn::BaseLookAndFeel& lf)
{
    const auto a = lf.accentColour;
    return juce::Colour ((juce::uint8) (a.getRed() * 5 / 8), (juce::uint8) (a.getGreen() * 5 / 8),
                         (juce::uint8) (a.getBlue() * 5 / 8), a.getAlpha());
}

// Counts blended glyph edges as text too. This works since the pages tested with it have an
// invalid image and draw nothing else over the background.
bool isText (juce::Colour p, juce::Colour background)
{
    return p != background;
}
} // namespace

TEST_F (SlidingPages, PageTextIsBoldAccentInTheTextArea)
{
    cmn::QuickStartWizardPage page (juce::Image {});
    page.setSize (300, 200);
    page.setText ("Play along");
    // Margin roundToInt (0.6 u) = 10; 52 high.
    EXPECT_EQ (page.getTextArea(), juce::Rectangle<int> (10, 10, 280, 52));

    const auto image = renderComponent (page);
    const auto bg = page.getBackgroundColour();
    const auto text = boundsOfPixels (image, [&] (juce::Colour p) { return isText (p, bg); });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_TRUE (page.getTextArea().contains (text)) << text.toString();
    EXPECT_LE (text.getBottom(), 10 + 17 + 1) << "one line (a descender may touch the next row)";
    EXPECT_NEAR (text.getCentreX(), 150, 2) << "centred";
    // Glyph edges are blended with the background, so the exact colour is asked of at least one
    // fully covered pixel and not of all the text.
    EXPECT_GT (countPixels (image, [&] (juce::Colour p) { return p == pageTextColour (lf); }), 0);
}

TEST_F (SlidingPages, PageTextBreaksAtSpaces)
{
    cmn::QuickStartWizardPage page (juce::Image {});
    const auto word = juce::String ("Tone");
    // Has to be the font the page draws with, as the page width below is measured from it. Its
    // height of 17 is also the line height in the checks.
    const auto font = lf.boldFont.withHeight (17.0f);
    // Room for one word and its space, not for two.
    const auto areaW = (int) std::ceil (font.getStringWidthFloat (word + " ")) + 2;
    // The 20 px are the two side margins of 10, so the text area comes out areaW wide.
    page.setSize (areaW + 20, 200);
    page.setText (word + " " + word + " " + word);

    const auto image = renderComponent (page, "wizard_page_three_lines");
    const auto bg = page.getBackgroundColour();
    const auto text = boundsOfPixels (image, [&] (juce::Colour p) { return isText (p, bg); });
    ASSERT_FALSE (text.isEmpty());
    // Three lines of 17 px from y 10, clipped to the 52-px text area.
    EXPECT_GE (text.getY(), 10);
    // Ink below y = 44 can only come from a third line. Three lines take 51 px and so fit the
    // 52-px area.
    EXPECT_GT (text.getBottom(), 10 + 2 * 17);
    EXPECT_LE (text.getBottom(), 10 + 52);
    for (int line = 0; line < 3; ++line)
    {
        // Cuts out one line at a time, from y 10, 27 and 44. The outer box alone would not show
        // that the middle line has text.
        const auto band = image.getClippedImage ({ 0, 10 + 17 * line, image.getWidth(), 17 });
        EXPECT_GT (countPixels (band, [&] (juce::Colour p) { return isText (p, bg); }), 0) << "line " << line;
    }
}

// The word is wider than the 40-px area and has no space to break at. The break is still made
// before it, so it lands on the second line at 10 + 17 = 27, and what sticks out at the sides is
// clipped.
TEST_F (SlidingPages, AWordWiderThanTheAreaStartsANewLineClipped)
{
    cmn::QuickStartWizardPage page (juce::Image {});
    page.setSize (60, 200);
    page.setText ("Wonderfully");
    ASSERT_EQ (page.getTextArea(), juce::Rectangle<int> (10, 10, 40, 52));

    const auto image = renderComponent (page);
    const auto bg = page.getBackgroundColour();
    const auto text = boundsOfPixels (image, [&] (juce::Colour p) { return isText (p, bg); });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_TRUE (page.getTextArea().contains (text)) << text.toString();
    EXPECT_GE (text.getY(), 27) << "the first line stays empty";
}
