// The chain editor's view off the desktop: the zoomed holder, the zoom slider, the bottom row and
// the scroll bars, centring, zoom to fit, scrolling to the selection, the view restorer and the
// scroll-edge shadows.
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/PostedMessages.h"

#include <vector>

namespace qor::test
{
namespace
{
// Stands for any further listener on the editor, to check that a zoom change is reported once and
// not a second time by way of the slider.
struct ZoomCounter : public cmn::ChainEditorListener
{
    void zoomScaleChanged (cmn::ChainEditor*) override { ++zooms; }
    int zooms = 0;
};

// Hears what the slider itself reports. A change that comes from the editor must not show up here,
// or slider and zoom would keep answering each other.
struct SliderCounter : public juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int changes = 0;
};

/** An initialised editor of 400 x 300 whose root branch holds plain items. */
class ChainViewTest : public ChainTreeTest
{
protected:
    void SetUp() override { build (5); }

    // May be called again within a test: initialize() replaces tree, holder and viewport, so
    // references and pointers taken from them earlier must be fetched again. The old items are
    // released before the new ones are added.
    void build (int numItems, juce::Rectangle<int> bounds = { 0, 0, 400, 300 })
    {
        editor.setBounds (bounds);
        editor.initialize();
        items.clear();
        for (int i = 0; i < numItems; ++i)
            items.push_back (branch().addNewItem (1, -1));
        deliverPosted(); // the tree lays itself out on the branch's change message
    }

    void TearDown() override
    {
        items.clear();
        ChainTreeTest::TearDown();
    }

    // These three look up the current object on each call, because build() replaces what the
    // editor owns. Keeping their result across a build() would leave a dangling reference.
    cmn::ChainBranchComp& branch() { return *editor.rootSegment->getBranches().getFirst(); }
    cmn::ChainEditor::ChainViewport& view() { return *editor.viewport; }
    cmn::ChainSegment& root() { return *editor.rootSegment; }

    /** Where the holder's origin lies in the viewport. */
    juce::Point<int> contentOrigin()
    {
        return view().getLocalArea (editor.rootHolder.get(), editor.rootHolder->getLocalBounds()).getPosition();
    }

    // The editor stores whole percentages, so expected scales are rounded the same way: 0.4567
    // becomes 45.67, then 46, then 0.46.
    static float percentOf (double scale) { return (float) juce::roundToInt (scale * 100.0) / 100.0f; }

    /** JUCE's thickness setter runs only its own layout; the row follows on the next one. */
    void useBarThickness (int t)
    {
        view().setScrollBarThickness (t);
        view().updateLayout();
    }

    std::vector<std::shared_ptr<cmn::ChainItemComp>> items;
};
} // namespace

TEST_F (ChainViewTest, TheHolderScalesTheRootOnlyWhenTheZoomIsDelivered)
{
    editor.setZoomScale (2.0f);
    EXPECT_FALSE (root().isTransformed()) << "not before the message loop runs";
    deliverPosted();
    EXPECT_EQ (root().getTransform(), juce::AffineTransform::scale (2.0f));

    const auto& m = editor.contentMargins;
    // The margins are written as numbers below, 8 and 24 for the sums, 4 and 20 for left and top.
    // These checks stop the test if the margins ever change.
    ASSERT_EQ (m.left + m.right, 8);
    ASSERT_EQ (m.top + m.bottom, 24);
    for (const auto scale : { 0.25f, 0.5f, 0.75f, 1.0f, 1.33f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // Silent towards the listeners, yet the holder still has to follow once the posted
        // messages are delivered.
        editor.setZoomScale (scale, juce::dontSendNotification);
        deliverPosted();
        const auto w = root().getWidth(), h = root().getHeight();
        // The half added before rounding keeps a fraction of a pixel from being cut off: a root
        // 101 wide at 1.33 scales to 134.33, becomes 134.83, rounds to 135 and makes the holder
        // 143 wide.
        EXPECT_EQ (editor.rootHolder->getWidth(), 8 + juce::roundToInt ((float) w * scale + 0.5f));
        EXPECT_EQ (editor.rootHolder->getHeight(), 24 + juce::roundToInt ((float) h * scale + 0.5f));
        // The transform scales the root's position along with its size, so the position is divided
        // by the scale first. At 0.75, 4 / 0.75 rounds to 5, which is drawn at 3.75; hence the
        // tolerance of one pixel below.
        EXPECT_EQ (root().getPosition(), juce::Point<int> (juce::roundToInt (4.0f / scale), juce::roundToInt (20.0f / scale)));
        const auto drawn = editor.rootHolder->getLocalArea (&root(), root().getLocalBounds()).getPosition();
        EXPECT_NEAR (drawn.x, 4, 1);
        EXPECT_NEAR (drawn.y, 20, 1);
    }

    // A root change that keeps the scaled size does not set the holder's size again.
    struct ResizeCounter : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized ? 1 : 0; }
        int resizes = 0;
    } counter;
    editor.rootHolder->addComponentListener (&counter);
    // Called directly with an unchanged zoom: the holder works out the same size and must not
    // report a resize.
    editor.rootHolder->zoomScaleChanged (&editor);
    EXPECT_EQ (counter.resizes, 0);
    branch().addNewItem (1, -1);
    deliverPosted();
    // One added item gives a single resize, even though the layout runs through posted messages.
    EXPECT_EQ (counter.resizes, 1);
    // The counter is local and the holder outlives it, so it has to be unregistered here.
    editor.rootHolder->removeComponentListener (&counter);
}

TEST_F (ChainViewTest, TheSliderAndTheZoomFollowEachOtherWithoutEchoes)
{
    ZoomCounter other;
    SliderCounter sliderChanges;
    editor.addListener (&other);
    // The reference stays good for the whole test because nothing here rebuilds the view.
    auto& slider = view().getZoomSlider();
    slider.addListener (&sliderChanges);
    EXPECT_EQ (slider.getMinimum(), 25.0);
    EXPECT_EQ (slider.getMaximum(), 200.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 100.0);
    EXPECT_EQ (slider.getTextFromValue (150.0), "150 %");
    EXPECT_EQ (slider.getTooltip(), "Chain zoom level");
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    // Moving the slider: the zoom changes at once, the others hear it once.
    slider.setValue (150.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor.zoomScale, 1.5f);
    deliverPosted();
    EXPECT_EQ (other.zooms, 1);
    EXPECT_EQ (slider.getValue(), 150.0);
    // Delivering the zoom message also reaches the view. If that set the slider with a
    // notification, this count would be 2.
    EXPECT_EQ (sliderChanges.changes, 1);

    // From elsewhere: the slider moves and no change comes back.
    editor.setZoomScale (0.75f);
    deliverPosted();
    EXPECT_EQ (slider.getValue(), 75.0);
    EXPECT_EQ (sliderChanges.changes, 1);
    // Two changes so far, one from each side, and two messages; an echo would raise the count.
    EXPECT_EQ (other.zooms, 2);
    EXPECT_FLOAT_EQ (editor.zoomScale, 0.75f);

    slider.removeListener (&sliderChanges);
    editor.removeListener (&other);
}

TEST_F (ChainViewTest, TheBottomRowHoldsTheZoomControlsLeftOfTheBar)
{
    // The chain fits: no bar, the row is taken all the same.
    build (2);
    // A fixed thickness makes the pixel values below independent of the look's default. The row is
    // one and a half times as high, 24 for 16. A rebuilt viewport starts without this setting, so
    // it follows each build().
    useBarThickness (16);
    ASSERT_NE (view().getZoomToFitButton(), nullptr);
    EXPECT_EQ (view().getBottomRowHeight(), 24);
    auto* hbar = &view().getHorizontalScrollBar();
    auto* clip = editor.rootHolder->getParentComponent();
    const auto y0 = 300 - 24;
    // Across the row: the slider runs from 6 to 78, the button from 84 to 108, and the area ends
    // at 116.
    EXPECT_EQ (view().getZoomArea(), juce::Rectangle<int> (0, y0, 116, 24));
    EXPECT_EQ (view().getZoomSlider().getBounds(), juce::Rectangle<int> (6, y0 + 1, 72, 22));
    EXPECT_EQ (view().getZoomToFitButton()->getBounds(), juce::Rectangle<int> (84, y0, 24, 24));
    EXPECT_FALSE (hbar->isVisible());
    // The content stops above the row although no bar is showing, so the chain does not jump when
    // a bar appears.
    EXPECT_EQ (clip->getBottom(), y0);

    // A long chain: the bar runs right of the controls, centred in the row.
    build (20);
    useBarThickness (16);
    // Both pointers belonged to the viewport that build() has just replaced.
    hbar = &view().getHorizontalScrollBar();
    clip = editor.rootHolder->getParentComponent();
    EXPECT_TRUE (hbar->isVisible());
    // Centred in the row: (24 - 16) / 2 puts the bar 4 below the row's top. It takes the rest of
    // the width from 114 on.
    EXPECT_EQ (hbar->getBounds(), juce::Rectangle<int> (114, y0 + 4, 400 - 114, 16));
    EXPECT_EQ (view().getVisibleContentArea().getWidth(), 400);
    EXPECT_EQ (clip->getBottom(), y0);

    // The separator between the controls and the bar, drawn by the viewport itself.
    const auto image = renderDrawing (400, 300, [this] (juce::Graphics& g) { view().paint (g); }, "chain-zoom-row");
    EXPECT_TRUE (pixelIs (image, 114, y0, lf.frameColour));
    EXPECT_TRUE (pixelIs (image, 114, y0 + 23, lf.frameColour));
    // Nothing but that one column may be painted. In the second image below, the empty rectangle
    // means that no pixel at all may be.
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, { 114, y0, 1, 24 }));
    build (2);
    useBarThickness (16);
    const auto withoutBar = renderDrawing (400, 300, [this] (juce::Graphics& g) { view().paint (g); });
    EXPECT_TRUE (everyNonBackgroundPixelInside (withoutBar, {})) << "no separator without a bar";
}

TEST_F (ChainTreeTest, WithoutZoomControlsTheBarIsJucesOwn)
{
    struct PlainViewEditor : TestChainEditor
    {
        bool hasZoomControls() override { return false; }
    } plain;
    juce::Viewport reference;
    juce::Component referenceContent;
    // Two items fit the view, twenty do not, so both states of the bar are compared with JUCE's.
    for (const auto numItems : { 2, 20 })
    {
        SCOPED_TRACE (numItems);
        plain.setSize (400, 300);
        plain.initialize();
        for (int i = 0; i < numItems; ++i)
            plain.rootSegment->getBranches().getFirst()->addNewItem (1, -1);
        deliverPosted();
        ASSERT_NE (plain.viewport, nullptr);
        auto& v = *plain.viewport;
        EXPECT_EQ (v.getZoomToFitButton(), nullptr);
        EXPECT_TRUE (v.getZoomArea().isEmpty());
        // The slider exists even without zoom controls but gets no space, while the button is not
        // created at all.
        EXPECT_TRUE (v.getZoomSlider().getBounds().isEmpty());

        // Equal content, bar settings and bounds leave the viewport's own layout as the only thing
        // that could differ.
        referenceContent.setSize (plain.rootHolder->getWidth(), plain.rootHolder->getHeight());
        reference.setScrollBarsShown (true, true, false, false);
        reference.setViewedComponent (&referenceContent, false);
        reference.setBounds (v.getBounds());
        EXPECT_EQ (v.getHorizontalScrollBar().isVisible(), reference.getHorizontalScrollBar().isVisible());
        EXPECT_EQ (v.getHorizontalScrollBar().getBounds(), reference.getHorizontalScrollBar().getBounds());
        EXPECT_EQ (v.getVisibleContentArea().getWidth(), reference.getViewWidth());
        EXPECT_EQ (v.getVisibleContentArea().getHeight(), reference.getViewHeight());
        EXPECT_EQ (v.getViewPosition(), juce::Point<int> (0, 0));
    }
    // The content is declared after the viewport and so is destroyed first; it is detached before
    // that happens.
    reference.setViewedComponent (nullptr, false);
}

TEST_F (ChainViewTest, ASmallChainIsCentredAsItsOrientationAsks)
{
    struct CentringEditor : TestChainEditor
    {
        bool centreAlongChainAxis() override { return along; }
        bool along = false;
    };
    struct CentringCase
    {
        bool vertical, along;
        bool centredAcross, centredAlong; // x and y centred for a horizontal chain; y and x for a vertical one
    };
    const CentringCase cases[] = {
        { false, false, true, false },
        { false, true, true, true },
        { true, false, true, false },
        { true, true, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.vertical ? "vertical" : "horizontal") + (c.along ? ", along too" : ""));
        // A new editor for each row, because the orientation and the centring answer are set
        // before initialize() builds the view.
        CentringEditor centring;
        centring.along = c.along;
        centring.setSize (600, 500);
        centring.setVertical (c.vertical);
        centring.initialize();
        centring.rootSegment->getBranches().getFirst()->addNewItem (1, -1);
        deliverPosted();

        auto& v = *centring.viewport;
        const auto t = v.getScrollBarThickness();
        const auto h = v.getBottomRowHeight();
        // The expected height below needs the row's height, and this ties it to the bar's
        // thickness: a thickness of 8 gives a row of 12.
        ASSERT_EQ (h, juce::roundToInt (1.5 * t));
        const auto* holder = centring.rootHolder.get();
        const auto origin = v.getLocalArea (holder, holder->getLocalBounds()).getPosition();
        const auto centredX = (600 - holder->getWidth()) / 2;
        // The zoom row is not available to the chain, so it is centred in the height above it.
        const auto centredY = (500 - h - holder->getHeight()) / 2;
        // The table speaks of across and along the chain. For a vertical chain, along means y, so
        // the two columns change places.
        const auto xCentred = c.vertical ? c.centredAcross : c.centredAlong;
        const auto yCentred = c.vertical ? c.centredAlong : c.centredAcross;
        EXPECT_EQ (origin.x, xCentred ? centredX : 0);
        EXPECT_EQ (origin.y, yCentred ? centredY : 0);
        // Centring moves the holder inside the viewport, not the scroll position, which stays at
        // the origin.
        EXPECT_EQ (v.getViewPosition(), juce::Point<int> (0, 0));
    }
}

TEST_F (ChainViewTest, TheButtonFitsTheWholeChainAndTheHostTheHeight)
{
    const auto t = view().getScrollBarThickness();
    // Taken before any zoom. A component's width and height do not include its transform, so they
    // serve as unscaled sizes for all the fits below.
    const auto rw = root().getWidth(), rh = root().getHeight();
    // The space to fit into: 4 pixels less each way, and the zoom row off the height. The margins,
    // 8 across and 24 down, are not scaled and so come off before dividing.
    const auto aw = 400 - 4, ah = 300 - 4 - juce::roundToInt (1.5 * t);

    view().getZoomToFitButton()->triggerClick();
    deliverPosted();
    // The tighter direction decides, otherwise the chain would stick out in the other one.
    const auto both = percentOf (std::min ((double) (aw - 8) / rw, (double) (ah - 24) / rh));
    EXPECT_FLOAT_EQ (editor.zoomScale, juce::jlimit (0.25f, 2.0f, both));

    editor.zoomToFit (true, true, juce::sendNotificationAsync, nullptr);
    const auto height = percentOf ((double) (ah - 24) / rh);
    // Here the height alone decides, even if the chain then runs past the sides. It is checked
    // without delivering messages: the zoom value changes within the call, just the notification
    // is posted.
    EXPECT_FLOAT_EQ (editor.zoomScale, juce::jlimit (0.25f, 2.0f, height));
    EXPECT_NE (both, height) << "the case tells the two fits apart";

    // Without zoom controls the host's fit leaves one bar thickness.
    struct PlainViewEditor : TestChainEditor
    {
        bool hasZoomControls() override { return false; }
        // One item in 300 pixels could ask for more than the usual 200 %. The higher limit keeps
        // clamping from hiding the computed value.
        int getMaxZoomPercent() override { return 1000; }
    } plain;
    plain.setSize (400, 300);
    plain.initialize();
    plain.rootSegment->getBranches().getFirst()->addNewItem (1, -1);
    deliverPosted();
    plain.zoomToFit (false, true);
    EXPECT_FLOAT_EQ (plain.zoomScale, percentOf ((double) (300 - 4 - t - 24) / plain.rootSegment->getHeight()));

    // Too small a view changes nothing.
    for (const auto& size : { juce::Point<int> (4, 300), juce::Point<int> (400, 4), juce::Point<int> (0, 0) })
    {
        editor.setZoomScale (1.0f);
        deliverPosted();
        // Sizes the viewport itself. After the 4 pixel allowance a side of 4 leaves nothing to fit
        // into, and both ways of fitting must then keep the zoom at 1.0 instead of clamping it to
        // the minimum.
        editor.viewport->setSize (size.x, size.y);
        editor.zoomToFit (true, true);
        view().getZoomToFitButton()->triggerClick();
        deliverPosted();
        EXPECT_FLOAT_EQ (editor.zoomScale, 1.0f) << size.toString();
    }
    deliverPosted();
}

TEST_F (ChainViewTest, ScrollingToTheSelectionMovesOnlySideways)
{
    build (20, { 0, 0, 400, 140 });
    // Four rows are taller than the 140 pixel view, so the vertical bar shows and a vertical move
    // would be possible at all.
    branch().addNewItem (cmn::ChainItemComp::fourWaySplitter, 0);
    deliverPosted();
    ASSERT_TRUE (view().getVerticalScrollBar().isVisible());
    // A position other than 0, so that an unwanted jump to the top would be noticed.
    view().setViewPosition (0, 30);
    const auto visibleWidth = view().getVisibleContentArea().getWidth();
    const auto holderWidth = editor.rootHolder->getWidth();
    // The item's place in the holder's coordinates, with the root's zoom included, which is what
    // view positions are measured in.
    const auto placeOf = [this] (const std::shared_ptr<cmn::ChainItemComp>& item) {
        return editor.rootHolder->getLocalArea (item.get(), item->getLocalBounds());
    };

    // No selection: nothing moves.
    editor.scrollToSelectedItem();
    EXPECT_EQ (view().getViewPosition(), juce::Point<int> (0, 30));

    // One item from the middle and the two ends, where centring would go past the content and is
    // limited to 0 or to the last possible position.
    for (const auto index : { 10, 0, 19 })
    {
        SCOPED_TRACE (index);
        // By id, since the splitter at the front shifts the selection indices away from the
        // positions in items.
        editor.setSelectedItemId (items[(size_t) index]->getId(), juce::dontSendNotification);
        editor.scrollToSelectedItem();
        const auto place = placeOf (items[(size_t) index]);
        // An item 100 wide at x 1000 in a view of 400 needs the view at 1000 - 150 = 850.
        const auto centred = place.getX() - (visibleWidth - place.getWidth()) / 2;
        EXPECT_EQ (view().getViewPositionX(), juce::jlimit (0, holderWidth - visibleWidth, centred));
        EXPECT_EQ (view().getViewPositionY(), 30);
    }

    // An item wider than the view: its left edge at the view's left edge.
    editor.setZoomScale (2.0f);
    deliverPosted();
    editor.setSize (120, 140);
    editor.setSelectedItemId (items[5]->getId(), juce::dontSendNotification);
    const auto y = view().getViewPositionY();
    editor.scrollToSelectedItem();
    // Centring such an item would give a position right of its left edge and cut off its start, so
    // the left edge is aligned instead.
    ASSERT_GT (placeOf (items[5]).getWidth(), view().getVisibleContentArea().getWidth());
    EXPECT_EQ (view().getViewPositionX(), placeOf (items[5]).getX());
    EXPECT_EQ (view().getViewPositionY(), y);
}

TEST_F (ChainViewTest, TheRestorerGivesTheViewBackAfterARebuild)
{
    build (20);
    view().setViewPosition (300, 0);
    ASSERT_EQ (view().getViewPositionX(), 300);
    {
        // The position is noted on construction and put back at the end of the scope. The viewport
        // is replaced in between, so the restorer has to ask the editor for the current one then.
        cmn::ChainEditor::ScopedViewRestorer restorer (editor, false);
        build (20);
        EXPECT_EQ (view().getViewPositionX(), 0) << "the rebuilt view starts at the origin";
    }
    EXPECT_EQ (view().getViewPositionX(), 300);

    // Clamped to a smaller content.
    {
        // Starts from the 300 that the block above has restored.
        cmn::ChainEditor::ScopedViewRestorer restorer (editor, false);
        build (6);
    }
    const auto limit = editor.rootHolder->getWidth() - view().getVisibleContentArea().getWidth();
    ASSERT_GT (limit, 0);
    // The limit has to lie between 0 and 300, or the result could not be told apart from an
    // unclamped restore or from none.
    ASSERT_LT (limit, 300);
    EXPECT_EQ (view().getViewPositionX(), limit);

    // Centring on the selection instead.
    {
        cmn::ChainEditor::ScopedViewRestorer restorer (editor, true);
        build (20);
        // Selected inside the scope and after the rebuild, as the new items have new ids and the
        // restorer looks at the selection when it ends.
        editor.setSelectedItemId (items[12]->getId(), juce::dontSendNotification);
    }
    const auto place = editor.rootHolder->getLocalArea (items[12].get(), items[12]->getLocalBounds());
    EXPECT_EQ (view().getViewPositionX(), place.getX() - (view().getVisibleContentArea().getWidth() - place.getWidth()) / 2);

    // Nothing to restore without a viewport.
    TestChainEditor bare;
    {
        cmn::ChainEditor::ScopedViewRestorer restorer (bare, false);
    }
    EXPECT_EQ (bare.viewport, nullptr);
}

TEST_F (ChainViewTest, ShadowsMarkTheEdgesBehindWhichTheChainGoesOn)
{
    build (20);
    const auto bottom = 300 - view().getZoomArea().getHeight();
    ASSERT_GT (view().getZoomArea().getHeight(), 0);
    // Counts as shaded whatever differs from the canvas colour, so the shadow's own shade is not
    // fixed here. This works only at points that the chain does not cover.
    const auto shaded = [this] (const juce::Image& image, int x, int y) {
        return ! pixelIs (image, x, y, lf.altPanelColour);
    };
    // Rows below the chain show the editor's canvas unless a shadow lies over them.
    const auto probeY = bottom - 3;
    ASSERT_GT (probeY, editor.rootHolder->getBottom());

    auto image = renderComponent (editor, "chain-shadows-start");
    // At the start nothing lies to the left, so just the right edge is marked.
    EXPECT_FALSE (shaded (image, 1, probeY));
    EXPECT_TRUE (shaded (image, 398, probeY));

    view().setViewPosition (300, 0);
    image = renderComponent (editor, "chain-shadows-middle");
    EXPECT_TRUE (shaded (image, 1, probeY));
    EXPECT_TRUE (shaded (image, 398, probeY));
    EXPECT_FALSE (shaded (image, 1, bottom + 2)) << "not over the zoom row";

    // Far beyond the content; the viewport limits it to the last position, where nothing is left
    // on the right.
    view().setViewPosition (100000, 0);
    image = renderComponent (editor, "chain-shadows-end");
    EXPECT_TRUE (shaded (image, 1, probeY));
    EXPECT_FALSE (shaded (image, 398, probeY));
}

TEST_F (ChainTreeTest, AVerticalChainShowsShadowsOnlyWithItsBar)
{
    editor.setVertical (true);
    editor.setSize (400, 300);
    editor.initialize();
    auto& rootBranch = *editor.rootSegment->getBranches().getFirst();
    rootBranch.addNewItem (1, -1);
    deliverPosted();
    const auto shaded = [this] (const juce::Image& image, int x, int y) {
        return ! pixelIs (image, x, y, lf.altPanelColour);
    };
    ASSERT_FALSE (editor.viewport->getVerticalScrollBar().isVisible());
    auto image = renderComponent (editor);
    // Near the lower edge of the content area, just above the zoom row, where a shadow would lie
    // if there were one.
    EXPECT_FALSE (shaded (image, 2, 298 - editor.viewport->getZoomArea().getHeight()));

    for (int i = 0; i < 12; ++i)
        rootBranch.addNewItem (1, -1);
    deliverPosted();
    ASSERT_TRUE (editor.viewport->getVerticalScrollBar().isVisible());
    // Away from both ends of the thirteen items, so the chain goes on above and below and both
    // edges must be shaded.
    editor.viewport->setViewPosition (0, 200);
    image = renderComponent (editor, "chain-shadows-vertical");
    const auto bottom = 300 - editor.viewport->getZoomArea().getHeight();
    EXPECT_TRUE (shaded (image, 2, 1));
    EXPECT_TRUE (shaded (image, 2, bottom - 2));
}
} // namespace qor::test
