/*
 * Paints one effect of the chain as a box with name, plate, picture and channel rings, and runs
 * the buttons on top of it. The same item serves as a chain element or as a palette entry; the
 * drag overlay state decides which, and with it the tooltip, the plate and whether the lamp or the
 * star is visible. Layout places the buttons, while changes of overlay or drag state only refresh
 * visibility and tooltip. An item below a bypassed branch is dimmed after its children have
 * painted, and a double click then acts on that branch instead of the effect.
 */
#include "ui/chain/QorChainItemComp.h"

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorGroupInfo.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainSegmentComp.h"

#include <cmath>

namespace qor
{
namespace
{
// Darkens by multiplying each channel and truncating, with alpha kept: 200 at 0.4444 gives 88. The
// factor must stay within 0 to 1, since a larger one could exceed the byte range.
juce::Colour scaledChannels (juce::Colour c, float factor)
{
    const auto scale = [factor] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * factor); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}
} // namespace

// Works from its arguments and the look and feel alone, without an item. With a null effect the
// frame and plate are still drawn, but the name and rings are left out. The steps paint over one
// another, so their order matters.
void paintEffectBox (juce::Graphics& g, const QorEffectInfo* effect, const juce::Image& icon, int w, int h,
                     bool paletteEntry, bool insetPlate)
{
    const auto* lf = cmn::getAppLookAndFeel();
    const auto palette = cmn::getChainPalette();
    const int u = cmn::getLookAndFeelUnitHeight();
    const int r = juce::roundToInt (1.7 * u);

    // 1. The content area.
    g.setColour (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);
    g.fillRect (0, 0, w, h);
    g.setColour (palette.frameColour);
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) std::max (w - 1, 0), (float) std::max (h - 1, 0)), 1.0f);

    // 2. The name along the top.
    const int hh = std::min (h / 2, r);
    const int w1 = std::max (w - 1, 0);
    const int h1 = std::max (h - 1, 0);
    const int t = juce::roundToInt ((double) std::max (w1 - 2 * hh, 0));
    if (effect != nullptr)
    {
        g.setColour (palette.textColour);
        g.setFont (palette.baseFont);
        g.drawFittedText (effect->name, juce::roundToInt (hh + 0.5) + 2, 0, std::max (t - 4, 0), hh, juce::Justification::centred, 1);
    }

    // 3. The plate.
    const float k = paletteEntry ? 1.2f : 0.85f;
    const float fh = (float) hh;
    juce::Rectangle<float> plate (fh / 5.0f + 0.5f, k * fh + 0.5f, std::max ((float) w1 - 2.0f * fh / 5.0f, 0.0f),
                                  std::max ((float) h1 - k * fh - 4.5f, 0.0f));
    // Pulls the plate in by a quarter of the strip height on each side, 8.5 for hh = 34.
    // paintContent turns this off while a drag image is rendered, so that image gets the full
    // plate.
    if (paletteEntry && insetPlate)
    {
        const float inset = fh / 4.0f;
        plate = { plate.getX() + inset, plate.getY() + inset, std::max (plate.getWidth() - 2.0f * inset, 0.0f),
                  std::max (plate.getHeight() - 2.0f * inset, 0.0f) };
    }

    // 4. Lit or dark.
    const bool lit = paletteEntry || (effect != nullptr && (effect->alwaysOn || effect->typeId == 0 || effect->on > 0.5f));

    // 5. The group plate.
    const auto group = effect != nullptr && effect->group != nullptr ? juce::Colour (effect->group->colour) : juce::Colour();
    // Without a group the colour is transparent black. withAlpha replaces that alpha, so the tints
    // below turn black rather than vanish, whereas the dark outline from scaledChannels keeps
    // alpha 0 and is invisible.
    const float corner = 0.2f * (float) u;
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff989898u), 0.0f, juce::Colour (0xff767676u), plate.getHeight()));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (group.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (group.withAlpha ((juce::uint8) 0xb2));
    }
    else
    {
        g.setColour (juce::Colour (0xff202020u));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (group.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (scaledChannels (group, 0.4444f));
    }
    g.drawRoundedRectangle (plate, corner, 1.0f);

    // 6. The picture: the left frame lit, the right one dark.
    if (icon.isValid() && icon.getWidth() >= 2)
    {
        const float l = 0.125f * plate.getHeight();
        const int ah = juce::roundToInt (std::max (plate.getHeight() - 2.0f * l, 0.0f));
        const int aw = juce::roundToInt (std::max (plate.getWidth() - 2.0f * l, 0.0f));
        const int fw = icon.getWidth() / 2;
        // Fits the frame to the width first and falls back to the height if it comes out too tall.
        // A 200 x 80 picture has 100 x 80 frames; in 90 x 60 the first scale 0.9 gives a height of
        // 72, so 0.75 is used and the frame becomes 75 x 60.
        double v = (double) aw / (double) fw;
        if (juce::roundToInt (v * icon.getHeight()) > ah)
            v = (double) ah / (double) icon.getHeight();
        const int dw = juce::roundToInt (fw * v);
        const int dh = juce::roundToInt (icon.getHeight() * v);
        const int ax = juce::roundToInt (plate.getX() + l);
        const int ay = juce::roundToInt (plate.getY() + l);
        if (dw > 0 && dh > 0)
        {
            g.setOpacity (1.0f);
            g.drawImage (icon, ax + (aw - dw) / 2, ay + (ah - dh) / 2, dw, dh, lit ? 0 : fw, 0, fw, icon.getHeight());
        }
    }

    // 7. The channel rings.
    if (effect != nullptr && plate.getHeight() > 2.25f * (float) u)
    {
        // The sizes all derive from c. For c = 20 the stroke m is 2, ring is 14 and side is 12, in
        // a cell 30 wide at the plate's top right corner. The m / 2 offsets allow for the stroke,
        // which is centred on the ellipse's edge.
        const float c = std::min (plate.getHeight() / 3.7f, palette.baseFont.getHeight());
        const float m = c / 10.0f;
        const float ring = c - 3.0f * m;
        const float mw = std::min (plate.getWidth(), 1.5f * c);
        const float side = std::max (ring - m, 0.0f);
        const float ox = m / 2.0f + plate.getX() + plate.getWidth() - mw + (mw - ring) / 2.0f;
        const float oy = m / 2.0f + plate.getY() + (c - ring) / 2.0f;
        g.setColour (scaledChannels (group, 0.4f).withAlpha ((juce::uint8) 0xcc));
        // Stereo shows two rings moved a quarter of ring to either side. With ring = 14 they are 7
        // apart and 12 wide, so they overlap.
        if (effect->stereo)
        {
            g.drawEllipse (ox - ring / 4.0f, oy, side, side, m);
            g.drawEllipse (ox + ring / 4.0f, oy, side, side, m);
        }
        else
        {
            g.drawEllipse (ox, oy, side, side, m);
        }
    }
}

//==============================================================================
QorChainItemComp::QorChainItemComp (QorChainEditor& owner, std::shared_ptr<QorEffectInfo> fx, juce::int64 itemId)
    : cmn::ChainItemComp (owner, fx != nullptr ? (juce::int64) fx->typeId : 0, itemId, fx != nullptr ? fx->name : juce::String(), true)
{
    // Moved only here, because the base class initialiser above still reads the type and name from
    // fx.
    effect = std::move (fx);
    const bool editable = ! owner.isReadOnly();

    onOffButton = std::make_unique<QorActiveLedButton> (*this, editable);
    favoriteButton = std::make_unique<QorFavoriteButton> (*this, ! editable);
    addAndMakeVisible (*onOffButton);
    addAndMakeVisible (*favoriteButton);
    // A read-only chain gets no menu button and no click actions, so menuButton stays null and
    // every use of it has to check.
    if (editable)
    {
        menuButton = std::make_unique<QorChainItemMenuButton>();
        addAndMakeVisible (*menuButton);
        onOffButton->onClick = [this] { toggleOnOff(); };
        favoriteButton->onClick = [this] { toggleFavorite(); };
        // shared_from_this runs at the click, not during construction, when no shared pointer owns
        // the item yet. The captured owner reference requires the editor to outlive the button.
        menuButton->onClick = [this, &owner] { owner.showItemMenu (shared_from_this(), menuButton.get()); };
    }
    updateTooltip();
    // Has to follow the creation of both buttons, which it uses unchecked. It also hides whichever
    // of the two addAndMakeVisible has just shown needlessly.
    updateButtonVisibility();
}

QorChainItemComp::~QorChainItemComp() = default;

void QorChainItemComp::updateTooltip()
{
    if (! tooltipEnabled || effect == nullptr)
        setTooltip ({});
    else
        setTooltip (getDragOverlayState() == paletteEntryOverlay ? effect->description : effect->name);
}

void QorChainItemComp::setToggleState (bool state, juce::NotificationType notification)
{
    // The qualified call goes straight to juce::Button, past any override in cmn::ChainItemComp.
    juce::Button::setToggleState (state, notification);
}

void QorChainItemComp::addToParent (juce::Component& parent, int zOrder)
{
    // addChildComponent leaves the visible flag as it is, so it is set here first.
    setVisible (true);
    parent.addChildComponent (this, zOrder);
}

// Centres a square button in a cell at each end of the title strip. With a unit height of 20, an
// area of 120 x 100 at the origin gives b = 30 and s = 24, so the lamp is at (7, 5) and the menu
// at (89, 5), both 7 from their side edge.
QorChainItemComp::ButtonPlaces QorChainItemComp::placeButtons (juce::Rectangle<int> area)
{
    const int r = juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Raising the value to 4 before subtracting 4 keeps b from going negative in a very low item.
    const int b = std::max (std::min (h / 2, r), 4) - 4;
    const int wi = std::max (w - 8, 0);
    const int s = juce::roundToInt (0.8 * std::min (b, r));
    const int left = std::min (wi, b);
    // In a narrow item the left cell is served first and the right one gets what remains.
    const int right = std::min (wi - left, b);
    const int top = y + (b - s) / 2 + 2;
    return { { x + (left - s) / 2 + 4, top, s, s }, { x + 4 + wi - right + (right - s) / 2, top, s, s } };
}

void QorChainItemComp::layoutContent (juce::Rectangle<int>& area)
{
    const auto places = placeButtons (area);
    onOffButton->setBounds (places.led);
    // Lamp and star share one place, since updateButtonVisibility shows at most one of them.
    favoriteButton->setBounds (places.led);
    if (menuButton != nullptr)
        menuButton->setBounds (places.menu);
    // A rank above 0 marks a favourite. A notification would count as a click and run
    // toggleFavorite, so that mere layout would change the favourite.
    favoriteButton->setToggleState (effect != nullptr && effect->rank > 0, juce::dontSendNotification);
    updateButtonVisibility();
}

// Hides all buttons during a drag; otherwise shows the star on a palette entry and the lamp on a
// chain item, with the menu button on both where it exists.
void QorChainItemComp::updateButtonVisibility()
{
    const bool dragged = isBeingDragged();
    const bool paletteEntry = getDragOverlayState() == paletteEntryOverlay;
    onOffButton->setVisible (! dragged && ! paletteEntry);
    favoriteButton->setVisible (! dragged && paletteEntry);
    if (menuButton != nullptr)
        menuButton->setVisible (! dragged);
    // Above the drag overlay, which covers the rest of the item.
    for (juce::Component* button : { (juce::Component*) onOffButton.get(), (juce::Component*) favoriteButton.get(),
                                     (juce::Component*) menuButton.get() })
        if (button != nullptr && button->isVisible())
            button->toFront (false);
}

void QorChainItemComp::paintContent (juce::Graphics& g, int width, int height, bool, bool)
{
    const bool paletteEntry = getDragOverlayState() == paletteEntryOverlay;
    paintEffectBox (g, effect.get(), icon, width, height, paletteEntry, ! isRenderingDragImage());
}

void QorChainItemComp::paintBackground (juce::Graphics& g, int width, int height, bool, bool)
{
    // The selection frame appears only on the selected item, and only in edit mode.
    if (editor.selectedItemId != getId() || ! editor.editMode)
        return;
    const float mg = (float) editor.getSelectionMargin();
    // Limiting the thickness to half of each side keeps opposite edges from overlapping in a tiny
    // item.
    const float a = std::min ({ editor.getSelectionThickness(), (float) (width - 1) / 2.0f, (float) (height - 1) / 2.0f });
    // Puts the frame's inner edge on the margin's inner edge: a margin of 4 and a thickness of 2
    // give an inset of 2, so the frame covers 2 to 4.
    const float inset = mg - a;
    g.setColour (editor.getSelectionColour());
    g.drawRect (juce::Rectangle<float> (inset, inset, std::max ((float) width - 2.0f * inset, 0.0f),
                                        std::max ((float) height - 2.0f * inset, 0.0f)),
                a);
}

void QorChainItemComp::dragOverlayStateChanged()
{
    updateTooltip();
    updateButtonVisibility();
}

void QorChainItemComp::beingDraggedChanged()
{
    updateButtonVisibility();
}

void QorChainItemComp::itemMenuRequested (const juce::MouseEvent&)
{
    // The menu opens only in edit mode. No button was clicked on this route, so null is passed
    // where the menu button's own action passes itself.
    if (editor.editMode)
        if (auto* owner = dynamic_cast<QorChainEditor*> (&editor))
            owner->showItemMenu (shared_from_this(), nullptr);
}

void QorChainItemComp::itemDoubleClicked (const juce::MouseEvent&)
{
    if (! editor.editMode)
        return;
    // In a bypassed row the effect is silent whatever its own state: the row comes back instead.
    int branch = -1;
    // The search also fills in branch, which is used only when a splitter was found.
    if (auto* splitter = QorChainSegmentComp::findBypassedBranchAbove (*this, branch))
        splitter->toggleBranchBypass (branch);
    else
        toggleOnOff();
}

bool QorChainItemComp::isVeiled() const
{
    int branch = -1;
    return QorChainSegmentComp::findBypassedBranchAbove (*this, branch) != nullptr;
}

// Runs after the children have painted, so the veil dims the buttons along with the box. The state
// is looked up on each paint, so a bypass change shows once the item is repainted.
void QorChainItemComp::paintOverChildren (juce::Graphics& g)
{
    const auto content = getContentArea();
    if (content.isEmpty() || ! isVeiled())
        return;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillRect (content);
    // A bar across the middle: the row is switched out of the signal.
    const float thickness = editor.getItemFrameThickness (false);
    const float margin = (float) editor.getSelectionMargin();
    g.setColour (brightenedFrameColour (editor.getItemFrameColour (false)));
    // Centres the bar on the content's height, counted from the margin: a margin of 4, a height of
    // 60 and a thickness of 2 place it at 33 to 35.
    g.fillRect (juce::Rectangle<float> (margin, margin + (float) content.getHeight() / 2.0f - thickness / 2.0f,
                                        (float) content.getWidth(), thickness));
}
} // namespace qor
