// The chain editor's view: the zoomed holder of the root, the viewport with its zoom row, the
// zoom and scroll operations and the scroll-edge shadows.
#include "common/ui/chain/ChainEditor.h"

#include "common/ui/chain/ChainSegment.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
namespace
{
constexpr int zoomToFitResource = 181;

/** The scale of a uniformly scaled component: the square root of its transform's determinant. */
float scaleOf (const juce::Component& component)
{
    // An untransformed component skips the square root and answers exactly 1.
    if (! component.isTransformed())
        return 1.0f;
    const auto t = component.getTransform();
    // A uniform scale s has the determinant s * s: 0.5 on both axes gives 0.25, whose root is 0.5.
    // The absolute value keeps a mirrored transform from giving a negative number.
    return std::sqrt (std::abs (t.mat00 * t.mat11 - t.mat01 * t.mat10));
}

BaseLookAndFeel* baseLookAndFeelOf (juce::Component& component)
{
    if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&component.getLookAndFeel()))
        return lf;
    // Can be null too, so callers have to check, as paintEdgeShadows does.
    return getAppLookAndFeel();
}
} // namespace

//==============================================================================
ChainEditor::ZoomedRootSegmentHolder::ZoomedRootSegmentHolder (ChainEditor& owner) : editor (owner)
{
    // The root is read from the editor only here. The holder goes on watching this one, so a
    // replaced root needs a new holder.
    if (auto* root = editor.rootSegment.get())
    {
        addAndMakeVisible (root);
        root->addComponentListener (this);
        watchedRoot = root;
    }
    // Called directly so that the holder has its scale and size at once, without waiting for a
    // posted zoom change.
    zoomScaleChanged (&editor);
    editor.addListener (this);
}

ChainEditor::ZoomedRootSegmentHolder::~ZoomedRootSegmentHolder()
{
    editor.removeListener (this);
    // The root may have been deleted before the holder; the safe pointer then skips the removal.
    if (auto* root = watchedRoot.getComponent())
        root->removeComponentListener (this);
}

void ChainEditor::ZoomedRootSegmentHolder::paint (juce::Graphics& g)
{
    g.fillAll (getChainPalette().canvasColour);
}

void ChainEditor::ZoomedRootSegmentHolder::zoomScaleChanged (ChainEditor*)
{
    if (auto* root = watchedRoot.getComponent())
    {
        root->setTransform (juce::AffineTransform::scale (editor.zoomScale));
        // A transform leaves the root's own width and height alone, so no resize would be
        // reported. It is passed on by hand to make the holder take the new scaled size.
        componentMovedOrResized (*root, false, true);
    }
}

void ChainEditor::ZoomedRootSegmentHolder::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    auto* root = watchedRoot.getComponent();
    // Pure moves are ignored, which also ends the callback that the root's repositioning at the
    // end of this method causes.
    if (! wasResized || &component != root)
        return;

    const auto c = scaleOf (*root);
    const auto& m = editor.contentMargins;
    // The extra 0.5 makes a fraction round up rather than cut off the root's edge: 301 wide at
    // 0.25 is 75.25, becomes 76, and with margins of 4 and 4 the holder is 84 wide.
    const auto width = m.left + m.right + juce::roundToInt ((float) root->getWidth() * c + 0.5f);
    const auto height = m.top + m.bottom + juce::roundToInt ((float) root->getHeight() * c + 0.5f);
    if (width == getWidth() && height == getHeight())
        return;
    // The root's position goes through its transform as well, so the margins are divided by the
    // scale below: at 0.5 a top margin of 20 is set as 40 and drawn at 20.
    setSize (width, height);
    // In the root's own, unscaled coordinates: drawn at (left, top) of the holder.
    root->setTopLeftPosition (juce::roundToInt ((float) m.left / c), juce::roundToInt ((float) m.top / c));
}

//==============================================================================
ChainEditor::ChainViewport::ChainViewport (ChainEditor& owner) : editor (owner)
{
    setScrollBarsShown (true, true, false, false);

    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider counts in whole percent while the editor's zoomScale is a factor, hence the 100
    // here, in zoomScaleChanged and in sliderValueChanged.
    zoomSlider.setRange (25.0, 200.0, 1.0);
    zoomSlider.setValue (editor.zoomScale * 100.0f, juce::dontSendNotification);
    zoomSlider.setNumDecimalPlacesToDisplay (0);
    zoomSlider.setTextValueSuffix (" %");
    zoomSlider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    zoomSlider.setTooltip (TRANS ("Chain zoom level"));
    addAndMakeVisible (zoomSlider);
    zoomSlider.addListener (this);

    // Asked once, at construction. Without zoom controls the button stays null, which updateLayout
    // allows for, while the slider exists either way and gets empty bounds.
    if (editor.hasZoomControls())
    {
        auto button = std::make_unique<SvgDrawableButton> (zoomToFitResource, 0, false, 0.15f, 0.75f);
        button->setTooltip (TRANS ("Zoom to fit"));
        button->onClick = [this] { zoomToFitWhole(); };
        addAndMakeVisible (*button);
        zoomToFitButton = std::move (button);
    }

    editor.addListener (this);
}

ChainEditor::ChainViewport::~ChainViewport()
{
    editor.removeListener (this);
    zoomSlider.removeListener (this);
}

bool ChainEditor::ChainViewport::hasZoomRow() const
{
    // Without a viewed component there is nothing to zoom, so the row disappears even if the
    // editor wants zoom controls.
    return getViewedComponent() != nullptr && editor.hasZoomControls();
}

int ChainEditor::ChainViewport::getBottomRowHeight() const
{
    const auto t = getScrollBarThickness();
    // A bar 12 thick gives a row of 18 with zoom controls and 12 without.
    return hasZoomRow() ? juce::roundToInt (1.5 * t) : t;
}

void ChainEditor::ChainViewport::paint (juce::Graphics& g)
{
    if (zoomArea.isEmpty() || ! getHorizontalScrollBar().isVisible())
        return;
    // A separator between the zoom controls and the scroll bar.
    g.setColour (getChainPalette().frameColour);
    // The zoom area is made 2 wider than its controls need, so this pixel column lies where the
    // scroll bar begins.
    g.fillRect (zoomArea.getRight() - std::min (zoomArea.getWidth(), 2), zoomArea.getY(), 1, zoomArea.getHeight());
}

void ChainEditor::ChainViewport::resized()
{
    // The base class must go first: updateLayout corrects the positions that JUCE's layout has
    // just set.
    juce::Viewport::resized();
    updateLayout();
}

void ChainEditor::ChainViewport::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    juce::Viewport::componentMovedOrResized (component, wasMoved, wasResized);
    updateLayout();
}

void ChainEditor::ChainViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    updateLayout();
}

void ChainEditor::ChainViewport::updateLayout()
{
    // JUCE's own layout has run: it decides the bars for a row of one bar thickness and never
    // centres. Here the row takes the zoom controls, and a small content is centred by moving
    // the clipping holder rather than the content, which JUCE would put back at the origin.
    auto* content = getViewedComponent();
    auto* clip = content != nullptr ? content->getParentComponent() : nullptr;
    if (layingOut || clip == nullptr)
    {
        zoomArea = {};
        return;
    }
    // Moving the clip and the bars can call back into this method. The flag turns such a nested
    // call away and is reset on every way out.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    const auto width = getWidth(), height = getHeight();
    const auto t = getScrollBarThickness();
    const auto zoomRow = hasZoomRow();
    const auto h = getBottomRowHeight();
    // A view no larger than a bar in either direction shows no bars at all.
    const auto canShowAnyBars = t < width && h < height;
    const auto canShowHBar = isHorizontalScrollBarShown() && canShowAnyBars;
    const auto canShowVBar = isVerticalScrollBarShown() && canShowAnyBars;
    auto& hbar = getHorizontalScrollBar();
    auto& vbar = getVerticalScrollBar();

    // The content in viewport coordinates as scrolled, before any centring.
    const auto view = getViewPosition();
    // Content 900 wide that is scrolled by 100 spans -100 to 800, so a negative left or top edge
    // means it is scrolled.
    const juce::Rectangle<int> contentBounds (-view.x, -view.y, content->getWidth(), content->getHeight());

    // Bars that do not hide themselves start out visible; the others must be called for by the
    // content below.
    auto hBarVisible = canShowHBar && ! hbar.autoHides();
    auto vBarVisible = canShowVBar && ! vbar.autoHides();
    juce::Rectangle<int> area (0, 0, width, zoomRow ? height - h : height);
    if (! area.contains (contentBounds))
    {
        hBarVisible = canShowHBar && (hBarVisible || contentBounds.getX() < 0 || contentBounds.getRight() > area.getWidth());
        vBarVisible = canShowVBar && (vBarVisible || contentBounds.getY() < 0 || contentBounds.getBottom() > area.getHeight());
        if (vBarVisible)
            area.setWidth (width - t);
        if (hBarVisible)
            area.setHeight (height - h);
        // A bar takes room that the other direction may have needed, so both are checked again.
        // With no zoom row, a view of 300 x 200, bars 12 thick and unscrolled content of 295 x
        // 250, the first pass shows only the vertical bar; that leaves 288 for 295, and the second
        // pass adds the horizontal one.
        if (! area.contains (contentBounds))
        {
            hBarVisible = canShowHBar && (hBarVisible || contentBounds.getRight() > area.getWidth());
            vBarVisible = canShowVBar && (vBarVisible || contentBounds.getBottom() > area.getHeight());
        }
    }
    // Repeated because the second pass may have switched on a bar whose room is not yet taken off.
    if (vBarVisible)
        area.setWidth (width - t);
    // The zoom controls keep their row even while the horizontal bar is hidden.
    const auto rowTaken = hBarVisible || zoomRow;
    if (rowTaken)
        area.setHeight (height - h);
    if (! isVerticalScrollbarOnTheRight() && vBarVisible)
        area.setX (t);
    if (! isHorizontalScrollbarAtBottom() && rowTaken)
        area.setY (h);

    // The bottom row.
    const auto x0 = area.getX();
    // With the row at the bottom the area still starts at 0, so its height is also the row's top.
    const auto y0 = isHorizontalScrollbarAtBottom() ? area.getHeight() : 0;
    if (zoomRow)
    {
        // Bars 12 thick give h = 18, q = 4 and z = 84: the slider runs from 4 to 58, the button
        // from 62 to 80, and the scroll bar starts at 84, centred in the row's height.
        const auto q = h / 4;
        const auto z = 4 * h + 3 * q;
        zoomArea = { x0, y0, z + 2, h };
        zoomSlider.setBounds (x0 + q, y0 + 1, 3 * h, std::max (h - 2, 0));
        if (zoomToFitButton != nullptr)
            zoomToFitButton->setBounds (x0 + 2 * q + 3 * h, y0, h, h);
        hbar.setBounds (x0 + z, y0 + (h - t) / 2, area.getWidth() - z, t);
    }
    else
    {
        zoomArea = {};
        zoomSlider.setBounds ({});
        if (zoomToFitButton != nullptr)
            zoomToFitButton->setBounds ({});
        hbar.setBounds (x0, isHorizontalScrollbarAtBottom() ? area.getHeight() : 0, area.getWidth(), t);
    }
    vbar.setBounds (isVerticalScrollbarOnTheRight() ? area.getWidth() : 0, area.getY(), t, area.getHeight());

    // Centring a content smaller than the view, by orientation.
    const auto availableWidth = width - (vBarVisible ? t : 0);
    // The row's height is taken off whether or not a row is showing, unlike the vertical bar's
    // width above, which counts only while visible.
    const auto availableHeight = height - std::min (height, h);
    const auto alongToo = editor.centreAlongChainAxis();
    int dx = 0, dy = 0;
    // A vertical chain is centred sideways and a horizontal one up and down; centreAlongChainAxis
    // asks for both. Content 300 wide in 400 gives dx = 50.
    if (content->getWidth() < availableWidth && (editor.vertical || alongToo))
        dx = std::max (0, (availableWidth - content->getWidth()) / 2 - area.getX());
    if (content->getHeight() < availableHeight && (! editor.vertical || alongToo))
        dy = std::max (0, (availableHeight - content->getHeight()) / 2 - area.getY());
    // The clip shrinks by the same offset it moves by, so its right and bottom edges stay on the
    // area's.
    clip->setBounds (area.getX() + dx, area.getY() + dy, area.getWidth() - dx, area.getHeight() - dy);

    // Reads the clip's bounds, so it has to follow the setBounds above.
    const auto visible = getVisibleContentArea();
    // The bars are only brought in line with the present scroll position. A notification would
    // make the viewport treat this as the user scrolling and move the content.
    hbar.setRangeLimits (0.0, content->getWidth(), juce::dontSendNotification);
    hbar.setCurrentRange (visible.getX(), clip->getWidth(), juce::dontSendNotification);
    vbar.setRangeLimits (0.0, content->getHeight(), juce::dontSendNotification);
    vbar.setCurrentRange (visible.getY(), clip->getHeight(), juce::dontSendNotification);
    hbar.setVisible (hBarVisible);
    vbar.setVisible (vBarVisible);

    // Covers the full width of the row, as the separator drawn in paint() may have moved or gone.
    repaint (0, y0, width, h);
    // The editor's edge shadows follow the scroll position.
    editor.repaint();
}

juce::Rectangle<int> ChainEditor::ChainViewport::getVisibleContentArea() const
{
    auto* content = getViewedComponent();
    auto* clip = content != nullptr ? content->getParentComponent() : nullptr;
    if (clip == nullptr)
        return {};
    // JUCE scrolls by giving the content a negative position inside its clip, so the negated
    // position is the first visible point.
    const juce::Point<int> origin (-content->getX(), -content->getY());
    // Content smaller than the clip limits the size: 300 wide in a clip of 350 answers 300.
    return { origin.x, origin.y, std::min (content->getWidth() - origin.x, clip->getWidth()),
             std::min (content->getHeight() - origin.y, clip->getHeight()) };
}

void ChainEditor::ChainViewport::sliderValueChanged (juce::Slider* slider)
{
    // Passes itself as the listener to skip, since the slider already stands at the value it has
    // just sent.
    if (slider == &zoomSlider)
        editor.setZoomScale ((float) (zoomSlider.getValue() / 100.0), juce::sendNotificationAsync, this);
}

void ChainEditor::ChainViewport::zoomScaleChanged (ChainEditor*)
{
    // Silent, or the slider would report the value back to setZoomScale.
    zoomSlider.setValue (editor.zoomScale * 100.0f, juce::dontSendNotification);
}

void ChainEditor::ChainViewport::zoomToFitWhole()
{
    auto* root = editor.rootSegment.get();
    if (root == nullptr)
        return;
    auto availableWidth = std::max (0, getWidth() - 4);
    auto availableHeight = std::max (0, getHeight() - 4);
    if (editor.hasZoomControls())
        availableHeight -= std::min (availableHeight, juce::roundToInt (1.5 * getScrollBarThickness()));
    if (availableWidth <= 0 || availableHeight <= 0 || root->getWidth() <= 0 || root->getHeight() <= 0)
        return;
    const auto& m = editor.contentMargins;
    // The tighter direction decides. In a view of 604 x 322 with a zoom row of 18 and the default
    // margins, 592 x 276 remain; a root of 1184 x 368 gives 0.5 and 0.75, so 0.5 is used.
    const auto scale = std::min ((float) (availableWidth - m.left - m.right) / (float) root->getWidth(),
                                 (float) (availableHeight - m.top - m.bottom) / (float) root->getHeight());
    // No listener is skipped: the slider did not start this change and has to follow it. The
    // editor's limits still apply, so a very large root may not fit entirely.
    editor.setZoomScale (scale, juce::sendNotificationAsync, nullptr);
}

//==============================================================================
ChainEditor::ScopedViewRestorer::ScopedViewRestorer (ChainEditor& e, bool centre)
    : editor (&e), centreOnSelection (centre)
{
    // Without a viewport the position stays at (-1, -1), which tells the destructor to do nothing.
    if (e.viewport != nullptr)
    {
        const auto position = e.viewport->getViewPosition();
        savedPosition = { std::max (0, position.x), std::max (0, position.y) };
    }
}

ChainEditor::ScopedViewRestorer::~ScopedViewRestorer()
{
    // The editor may be deleted and its viewport replaced during this object's life, so both are
    // looked up again here.
    auto* e = editor.getComponent();
    if (e == nullptr || e->viewport == nullptr || savedPosition.x < 0 || savedPosition.y < 0)
        return;
    auto& view = *e->viewport;
    auto* content = view.getViewedComponent();
    if (content == nullptr)
        return;

    if (centreOnSelection)
    {
        // With no selected item this leaves the view where it is; the saved position is not used.
        e->scrollToSelectedItem();
        return;
    }
    // The content may have shrunk meanwhile: a saved x of 350 with content 500 wide and 300
    // visible becomes 200.
    const auto visible = view.getVisibleContentArea();
    view.setViewPosition (std::max (0, std::min (savedPosition.x, content->getWidth() - visible.getWidth())),
                          std::max (0, std::min (savedPosition.y, content->getHeight() - visible.getHeight())));
}

//==============================================================================
void ChainEditor::setZoomScale (float scale, juce::NotificationType, ChainEditorListener* skip)
{
    const auto percent = juce::jlimit (getMinZoomPercent(), getMaxZoomPercent(), juce::roundToInt (scale * 100.0f));
    // Compared as whole percentages, so 0.754 at a zoom of 0.75 counts as no change and no one is
    // told.
    if (percent == juce::roundToInt (100.0f * zoomScale))
        return;
    zoomScale = (float) percent / 100.0f;
    // Runs at once, before any listener has heard of the new zoom; the holder still has its old
    // size at this point.
    if (onZoomChanged)
        onZoomChanged (zoomScale);
    // Always posted: the holder and the viewport's slider follow the zoom only through it.
    notifyListenersAsync (&ChainEditorListener::zoomScaleChanged, skip);
}

void ChainEditor::zoomToFit (bool, bool, juce::NotificationType notification, ChainEditorListener* skip)
{
    if (viewport == nullptr || rootSegment == nullptr || rootSegment->getHeight() <= 0)
        return;
    const auto t = viewport->getScrollBarThickness();
    const auto availableWidth = std::max (0, viewport->getWidth() - 4);
    auto availableHeight = std::max (0, viewport->getHeight() - 4);
    // Room for a horizontal scroll bar, which a fitted height may need.
    availableHeight -= std::min (availableHeight, hasZoomControls() ? juce::roundToInt (1.5 * t) : t);
    if (availableWidth <= 0 || availableHeight <= 0)
        return;
    // A view lower than the margins gives a negative scale here, which setZoomScale raises to the
    // minimum percentage.
    setZoomScale ((float) (availableHeight - contentMargins.top - contentMargins.bottom) / (float) rootSegment->getHeight(),
                  notification, skip);
}

void ChainEditor::scrollToSelectedItem()
{
    auto item = findItemById (selectedItemId);
    if (item == nullptr || rootHolder == nullptr)
        return;
    // The conversion goes through the root's transform, so the area is in the holder's zoomed
    // pixels, the same units the viewport scrolls in.
    scrollAreaIntoView (rootHolder->getLocalArea (item.get(), item->getLocalBounds()));
}

void ChainEditor::scrollAreaIntoView (juce::Rectangle<int> itemArea)
{
    if (viewport == nullptr || rootHolder == nullptr)
        return;
    const auto visibleWidth = viewport->getVisibleContentArea().getWidth();
    // An item 100 wide at 500 in a view of 300 gives 500 - 100 = 400, which leaves equal space on
    // both sides.
    auto target = itemArea.getWidth() < visibleWidth ? itemArea.getX() - (visibleWidth - itemArea.getWidth()) / 2
                                                     : itemArea.getX();
    // Keeps the view inside the content: with a holder 650 wide and 300 visible, a target of 400
    // becomes 350.
    target = juce::jlimit (0, std::max (0, rootHolder->getWidth() - visibleWidth), target);
    if (target != viewport->getViewPositionX())
        viewport->setViewPosition (target, viewport->getViewPositionY());
}

void ChainEditor::paintEdgeShadows (juce::Graphics& g)
{
    auto* lf = baseLookAndFeelOf (*this);
    if (viewport == nullptr || lf == nullptr || viewport->getViewedComponent() == nullptr)
        return;
    const auto visible = viewport->getVisibleContentArea();
    const auto* content = viewport->getViewedComponent();
    const auto width = getWidth();
    // The shadows end above the zoom row. Without that row the zoom area is empty and they reach
    // the editor's bottom edge.
    const auto bottom = getHeight() - std::min (getHeight(), viewport->getZoomArea().getHeight());

    if (vertical)
    {
        auto& bar = viewport->getVerticalScrollBar();
        if (! bar.isVisible())
            return;
        // The shadow leaves out the bar's width, and x moves past the bar when it is on the left.
        const auto b = std::min (width, bar.getWidth());
        const auto x = viewport->isVerticalScrollbarOnTheRight() ? 0 : b;
        if (visible.getY() > 0)
            lf->drawTopBottomEdgeShadow (g, x, 0, width - b, true);
        if (visible.getBottom() < content->getHeight())
            lf->drawTopBottomEdgeShadow (g, x, bottom, width - b, false);
    }
    else
    {
        // Unlike the vertical case this does not ask whether the bar is visible: content hidden at
        // either side is enough.
        if (visible.getX() > 0)
            lf->drawLeftRightEdgeShadow (g, 0, bottom, true);
        if (visible.getRight() < content->getWidth())
            lf->drawLeftRightEdgeShadow (g, width, bottom, false);
    }
}
} // namespace cmn
