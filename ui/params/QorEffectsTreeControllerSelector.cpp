/*
 * Draws a combo box as one or two lines of text with its own popup, used to pick the controller
 * slot of a tree row. setDisplayText stores the lines that paint draws, while the items and the
 * selected id stay in the combo box base. showPopup selects the row, turns each item into a
 * MidiMenuComponent and opens the menu asynchronously; popupClosed later receives the result and
 * passes a choice on as a selection change. The popupOpen flag spans that time and keeps the box
 * highlighted. Box and popup rows share the fonts and the static drawTexts, so both lay out their
 * lines alike.
 */
#include "ui/params/QorEffectsTreeControllerSelector.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <utility>
#include <vector>

namespace qor
{
namespace
{
/** round (1.7 u): an effect row, and a one-line popup row. */
int popupOneLineHeight()
{
    return juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
}

juce::Colour selectorTextColour (const cmn::BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->textColour : juce::Colours::black;
}
} // namespace

//==============================================================================
QorEffectsTree::ControllerSelector::ControllerSelector (ParamTreeItem& row) : item (row)
{
    // Without keyboard focus of its own, the selector does not take the focus away from the tree
    // when clicked.
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setOpaque (false);
    // The base constructor cannot reach this class's lookAndFeelChanged override, as virtual calls
    // made there stop at the base, so fonts and label are set up here as well.
    updateFonts();
    hideLabel();
}

QorEffectsTree::ControllerSelector::~ControllerSelector() = default;

// The second line is 0.7 times as high as the first and adds italic to whatever style the base
// font has: a height of 20 gives 14.
void QorEffectsTree::ControllerSelector::updateFonts()
{
    const auto* lf = cmn::getAppLookAndFeel();
    textFont = lf != nullptr ? lf->baseFont : juce::Font (15.0f);
    smallFont = textFont.withHeight (textFont.getHeight() * 0.7f).withStyle (textFont.getStyleFlags() | juce::Font::italic);
}

void QorEffectsTree::ControllerSelector::hideLabel()
{
    // The texts are drawn by paint; the combo box's own label never shows.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setVisible (false);
}

void QorEffectsTree::ControllerSelector::lookAndFeelChanged()
{
    // The base class creates a new label here, so hideLabel has to come after it or the fresh
    // label would show over the painted texts.
    cmn::AppComboBox::lookAndFeelChanged();
    updateFonts();
    hideLabel();
}

void QorEffectsTree::ControllerSelector::setDisplayText (const juce::String& text)
{
    // splitTwoLines leaves its outputs alone when the text holds nothing but white space, so the
    // first line needs a value beforehand or it would keep the previous text.
    mainText = text;
    // A text of one line leaves no second line behind from an earlier one.
    secondText = {};
    if (text.isNotEmpty())
        splitTwoLines (text, mainText, secondText);
    repaint();
}

// A showing popup counts even while the box is disabled; hover and a pressed button count only
// when it is enabled. popupOpen covers a menu opened by calling showPopup directly, when the base
// class's own flag may not be set.
bool QorEffectsTree::ControllerSelector::isHot() const
{
    const bool popupShowing = isPopupActive() || popupOpen;
    return popupShowing || ((isMouseOverBox() || isMouseButtonDown()) && isEnabled());
}

void QorEffectsTree::ControllerSelector::drawTexts (juce::Graphics& g, const juce::Font& mainFont,
                                                     const juce::Font& secondFont, int x, int y, int w, int h,
                                                     const juce::String& first, const juce::String& second)
{
    if (second.isEmpty())
    {
        g.setFont (mainFont);
        g.drawText (first, x, y, w, h, juce::Justification::centredLeft, true);
        return;
    }

    // The two lines are centred as one block. With h 40 and font heights 20 and 14, d is 3: the
    // first line takes 3 to 23 and the second 23 to 37. If the fonts need more than h, d turns
    // negative and the excess is spread over top and bottom.
    const int d = (h - juce::roundToInt (mainFont.getHeight() + secondFont.getHeight())) / 2;
    y += d;
    h = juce::jmax (0, h - 2 * d);
    w = juce::jmax (0, w);

    g.setFont (secondFont);
    const int l = juce::jmin (h, juce::roundToInt (secondFont.getHeight()));
    g.drawText (second, x, y + h - l, w, l, juce::Justification::topLeft, true);
    h -= l;

    g.setFont (mainFont);
    g.drawText (first, x, y, w, h, juce::Justification::bottomLeft, true);
}

void QorEffectsTree::ControllerSelector::drawTexts (juce::Graphics& g, int x, int y, int w, int h,
                                                     const juce::String& main, const juce::String& second) const
{
    drawTexts (g, textFont, smallFont, x, y, w, h, main, second);
}

void QorEffectsTree::ControllerSelector::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    const bool enabled = isEnabled();
    const bool popupShowing = isPopupActive() || popupOpen;
    const bool hot = isHot();
    const int width = getWidth();
    const int height = getHeight();
    // While hot, a square as wide as the box is high is kept free at the right for the arrow;
    // otherwise the text may use the full width.
    const int a = hot ? height : 0;

    if (hot && lf != nullptr)
    {
        auto fill = isMouseButtonDown() ? lf->buttonDownColour : lf->buttonOverColour;
        if (popupShowing && ! enabled)
            fill = lf->buttonColour.withMultipliedAlpha (0.5f);
        g.fillAll (fill);
        if (enabled)
        {
            g.setColour (lf->frameColour.withAlpha ((juce::uint8) 0xf2));
            g.drawRect (getLocalBounds(), 1);
        }
    }

    const auto textColour = selectorTextColour (lf);
    const int c = width - a;
    // At 200 by 30, hot, with a font height of 20, c is 170, m is 9 and f is 4, which leaves the
    // text 152 by 22. Not hot, m stays 9 and the width grows to 182, so hovering shortens the text
    // without moving its left edge.
    const int m = juce::jmin (juce::jmin (c, height) / 4 + 2, juce::roundToInt (0.6 * textFont.getHeight()));
    const int f = juce::jmin (4, juce::roundToInt (0.3 * height));
    if (c - 2 * m > 0 && mainText.isNotEmpty())
    {
        g.setColour (textColour);
        drawTexts (g, m, f, c - 2 * m, height - 2 * f, mainText, secondText);
    }

    if (hot)
        cmn::BaseLookAndFeel::drawDropDownArrow (g, textColour, enabled, (float) c, (float) ((height - a) / 2),
                                                 (float) (mainText.isEmpty() ? a : a - 3), (float) a);
}

void QorEffectsTree::ControllerSelector::showPopup()
{
    // The row is selected first, and with it its effect in the chain.
    item.setSelected (true, true, juce::sendNotification);
    clearMouseOver();
    // Painting happens later from the message loop, so it already sees popupOpen set below.
    repaint();
    popupOpen = true;

    juce::PopupMenu menu;
    // The menu owns the row components and may delete them before the delayed report runs, hence
    // the safe pointers.
    std::vector<std::pair<int, juce::Component::SafePointer<juce::Component>>> rows;
    if (getNumItems() > 0)
    {
        const int selectedId = getSelectedId();
        for (int i = 0; i < getNumItems(); ++i)
        {
            const int id = getItemId (i);
            juce::String first, second;
            splitTwoLines (getItemText (i), first, second);
            auto row = std::make_unique<MidiMenuComponent> (*this, first, second, id != 0 && id == selectedId);
            // The pointer is taken before the next line moves the ownership into the menu.
            rows.emplace_back (id, row.get());
            menu.addCustomItem (id, std::move (row), nullptr, first);
        }
    }
    else
    {
        // The placeholder is disabled, so its id 1 cannot come back as a choice.
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);

    // The look and feel's options call needs a label reference. The hidden label is still a child
    // and is found here; a failed cast resets the pointer, so it is null when no child is a label.
    juce::Label* label = nullptr;
    for (auto* child : getChildren())
        if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    auto options = label != nullptr ? lf.getOptionsForComboBoxPopupMenu (*this, *label)
                                    : juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth());
    // The callback runs once the menu has closed, and the selector may have been deleted with its
    // row by then.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<ControllerSelector> (this)] (int result) {
        if (safe != nullptr)
            safe->popupClosed (result);
    });

    if (QorTestEvents::isEnabled())
    {
        // A menu lets no click choose an item in its first quarter second (the release of the
        // click that opened it must not): its rows are reported once they take clicks.
        cmn::callAfterDelay (popupRowsTakeClicksMs, [rows = std::move (rows)] {
            for (const auto& [id, row] : rows)
                if (auto* shown = row.getComponent(); shown != nullptr && shown->isShowing())
                {
                    const auto r = shown->getScreenBounds();
                    QorTestEvents::report ("controller item " + juce::String (id) + " " + juce::String (r.getX()) + " "
                                           + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
                                           + juce::String (r.getHeight()));
                }
        });
    }
}

// A result of 0 means the menu was dismissed, and the selection stays as it was. hidePopup clears
// the base class's own popup flag, without which a click would not open the box again. The
// asynchronous notification lets this callback return before listeners react.
void QorEffectsTree::ControllerSelector::popupClosed (int result)
{
    popupOpen = false;
    hidePopup();
    repaint();
    if (result != 0)
        setSelectedId (result, juce::sendNotificationAsync);
}

//==============================================================================
QorEffectsTree::ControllerSelector::MidiMenuComponent::MidiMenuComponent (ControllerSelector& selector,
                                                                          const juce::String& first,
                                                                          const juce::String& second, bool isTicked)
    : juce::PopupMenu::CustomComponent (true),
      textFont (selector.getTextFont()),
      smallFont (selector.getSmallFont()),
      mainText (first),
      secondText (second),
      ticked (isTicked)
{
}

QorEffectsTree::ControllerSelector::MidiMenuComponent::~MidiMenuComponent() = default;

void QorEffectsTree::ControllerSelector::MidiMenuComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Only the first line determines the width asked for; a longer second line is cut with an
    // ellipsis when drawn. With a unit of 12, one line asks for a height of 20 and two lines for
    // 25.
    const int standard = secondText.isNotEmpty() ? juce::roundToInt (popupOneLineHeight() * 1.25) : popupOneLineHeight();
    getLookAndFeel().getIdealPopupMenuItemSize (mainText, false, standard, idealWidth, idealHeight);
}

void QorEffectsTree::ControllerSelector::MidiMenuComponent::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    if (isItemHighlighted() && lf != nullptr)
        g.fillAll (lf->buttonOverColour);

    const auto textColour = selectorTextColour (lf);
    const int width = getWidth();
    const int height = getHeight();
    const int s = popupOneLineHeight();
    const int l = juce::jmin (width, s);

    if (ticked)
    {
        auto* base = dynamic_cast<cmn::BaseLookAndFeel*> (&getLookAndFeel());
        const auto tick = base != nullptr ? base->getMenuTickShape (1.0f) : getLookAndFeel().getTickShape (1.0f);
        // The tick is half as large as a one-line row and centred in the square at the left. With
        // s 20 and height 25 it is 10 by 10 at x 5, y 7.
        const juce::Rectangle<float> square ((float) ((l - s) / 2 + s / 4), (float) ((height - s) / 2 + s / 4),
                                             (float) (s / 2), (float) (s / 2));
        g.setColour (textColour);
        g.fillPath (tick, tick.getTransformToScaleToFit (square, true));
    }

    g.setColour (textColour);
    // Text starts after the tick's square whether or not the row is ticked, so all rows line up.
    // The right margin is 3 but never more than the space left, which keeps the width from going
    // negative.
    drawTexts (g, textFont, smallFont, l, 0, width - l - juce::jmin (3, width - l), height, mainText, secondText);
}
} // namespace qor
