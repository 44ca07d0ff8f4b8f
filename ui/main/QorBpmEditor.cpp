/*
 * Edits the tempo and whether it follows the host. User input comes in three ways: the sync
 * button's menu, typing in the label and tapping. The menu leads to setSyncMode(), while typed and
 * tapped values meet in labelTextChanged(), which limits them. Real changes then go out through
 * notifyEdit(). setBpmValue(), and setSyncMode() without notify, update the display silently for
 * the owner. createComponents() has to run before the children are shown or their listeners
 * connected.
 */
#include "ui/main/QorBpmEditor.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
namespace
{
// The position in both arrays is the sync mode, 0 for the host and 1 for a fixed value, so they
// must keep the same length and order.
constexpr int syncIconResources[] = { 51, 53 };
const char* const syncTooltips[] = { "Sync with host", "Fixed value" };
constexpr int tapResource = 54;

juce::Font baseFont()
{
    const auto* lf = cmn::getAppLookAndFeel();
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}
} // namespace

//==============================================================================
QorBpmEditor::BpmSyncButton::BpmSyncButton()
{
    setWantsKeyboardFocus (false);
    rebuildButtons();
}

// Clearing the array deletes the old buttons. currentIndex survives, so the same mode shows again
// after a look and feel change.
void QorBpmEditor::BpmSyncButton::rebuildButtons()
{
    buttons.clear();

    for (int i = 0; i < (int) std::size (syncIconResources); ++i)
    {
        auto* b = buttons.add (new cmn::SvgDrawableButton (syncIconResources[i], juce::DrawableButton::ImageFitted,
                                                           false, 0.22f, 0.75f));
        b->setTooltip (TRANS (syncTooltips[i]));
        b->setWantsKeyboardFocus (false);
        b->addListener (this);
        addChildComponent (b);
    }

    showIndex (currentIndex);
    // The component's own size has not changed, so the new buttons would get no bounds without
    // this call.
    resized();
}

void QorBpmEditor::BpmSyncButton::showIndex (int index)
{
    // An index out of range leaves the current icon showing.
    if (! juce::isPositiveAndBelow (index, buttons.size()))
        return;

    currentIndex = index;

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setVisible (i == index);

    repaint();
}

// The user's path, which tells the editor. showIndex() alone sends nothing, so setSyncMode() can
// call it without starting a loop.
void QorBpmEditor::BpmSyncButton::chooseIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, buttons.size()))
        return;

    showIndex (index);
    sendChangeMessage();
}

juce::PopupMenu QorBpmEditor::BpmSyncButton::buildMenu() const
{
    juce::PopupMenu menu;

    // Ids start at 1 because a dismissed menu returns 0. The result handler takes the 1 off again.
    for (int i = 0; i < buttons.size(); ++i)
        menu.addItem (i + 1, buttons[i]->getTooltip(), true, i == currentIndex);

    return menu;
}

void QorBpmEditor::BpmSyncButton::lookAndFeelChanged()
{
    rebuildButtons();
}

void QorBpmEditor::BpmSyncButton::resized()
{
    for (auto* b : buttons)
        b->setBounds (getLocalBounds());
}

void QorBpmEditor::BpmSyncButton::buttonClicked (juce::Button*)
{
    // The menu answers later, and this button may be gone by then.
    juce::Component::SafePointer<BpmSyncButton> safeThis (this);

    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               [safeThis] (int result)
                               {
                                   if (result != 0 && safeThis != nullptr)
                                       safeThis->chooseIndex (result - 1);
                               });
}

//==============================================================================
juce::MouseCursor QorBpmEditor::EditableLabel::getMouseCursor()
{
    // The text cursor appears only where a click can start an edit. In mode 0 setSyncMode()
    // disables the label, so the normal cursor stays.
    if ((isEditableOnSingleClick() || isEditableOnDoubleClick()) && isEnabled())
    {
        bool allEnabled = true;

        for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
            allEnabled = allEnabled && p->isEnabled();

        if (allEnabled)
            return juce::MouseCursor::IBeamCursor;
    }

    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
QorBpmEditor::QorBpmEditor (QorDeviceManager& manager, cmn::TapCounter::Clock tapClock)
    : QorBaseEditor (manager),
      tapButton (tapResource, juce::DrawableButton::ImageFitted, false, 0.15f, 0.75f),
      tapCounter (std::move (tapClock))
{
    titleLabel.setFont (baseFont());
    titleLabel.setInterceptsMouseClicks (false, false);
    tempoLabel.setFont (baseFont());
    setSyncMode (0, false);
}

QorBpmEditor::~QorBpmEditor()
{
    syncButton.removeChangeListener (this);
}

juce::String QorBpmEditor::getEditorTitle() const
{
    return TRANS ("Bpm");
}

void QorBpmEditor::createComponents()
{
    titleLabel.setOpaque (false);
    titleLabel.setText (getEditorTitle() + ":", juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    addAndMakeVisible (syncButton);
    syncButton.addChangeListener (this);

    tempoLabel.setOpaque (false);
    tempoLabel.setFont (baseFont());
    // Digits only, so no sign can be typed. Three digits can still lie outside the tempo range,
    // which labelTextChanged() corrects.
    tempoLabel.setInputLimit (3, "0123456789");
    tempoLabel.setJustificationType (juce::Justification::centred);
    // One click starts editing, and losing the focus keeps the typed text instead of discarding
    // it.
    tempoLabel.setEditable (true, false, false);
    addAndMakeVisible (tempoLabel);
    tempoLabel.addListener (this);

    tapButton.setTooltip (TRANS ("Tap tempo"));
    addChildComponent (tapButton);
    // The mode may have been set before the components were created, so visibility is taken from
    // it here.
    tapButton.setVisible (syncMode != 0);
    tapButton.addListener (this);
}

void QorBpmEditor::notifyEdit()
{
    // This call checks the suppression flag itself, so the test below is for the direct listeners.
    // They are called at once with the values, while the change message arrives later.
    sendEditMessage();

    if (! notificationsSuppressed)
        listeners.call ([this] (Listener& l) { l.bpmValuesChanged (syncMode, bpm); });
}

void QorBpmEditor::setSyncMode (int mode, bool notify)
{
    // Setting the same mode again does nothing and notifies nobody, even with notify set.
    if (mode == syncMode)
        return;

    syncMode = mode;

    if (juce::isPositiveAndBelow (mode, syncButton.getNumModes()))
        syncButton.showIndex (mode);

    tapButton.setVisible (mode != 0);
    tempoLabel.setEnabled (mode != 0);
    // Must follow setVisible, because the layout reads the tap button's visibility to centre the
    // row.
    resized();

    if (notify)
        notifyEdit();
}

void QorBpmEditor::setBpmValue (int newBpm)
{
    bpm = juce::jlimit (minBpm, maxBpm, newBpm);
    tempoLabel.setText (juce::String (bpm), juce::dontSendNotification);
}

int QorBpmEditor::getPreferredWidth() const
{
    const auto titleWidth = baseFont().getStringWidthFloat (getEditorTitle() + "WW");
    // The two extra letters pad the title, and one and a half bars are added for the sync button:
    // with a bar of 34, 51 more.
    return (int) std::ceil (titleWidth) + (3 * getBarHeight()) / 2;
}

void QorBpmEditor::lookAndFeelChanged()
{
    for (auto* child : getChildren())
        child->lookAndFeelChanged();

    // Gap and bar sizes come from the look and feel, so the layout is redone even at an unchanged
    // size.
    resized();
}

void QorBpmEditor::resized()
{
    // Worked example for 150 x 100 with gap 6 and bar 34: w = 126 and h = 88. The title gets 92
    // and the sync button the last 34, at x = 104. The second row starts at y = 6 + 34 + 17 = 57.
    const auto gap = getPanelGap();
    const auto bar = getBarHeight();

    const auto w = juce::jmax (getWidth() - 4 * gap, 0);
    const auto x0 = 2 * gap;
    const auto h = juce::jmax (getHeight() - 2 * gap, 0);
    const auto y0 = gap;

    const auto r1 = juce::jmin (h, bar);
    const auto s = juce::jmin (w, bar);
    syncButton.setBounds (x0 + w - s, y0, s, r1);
    titleLabel.setBounds (x0, y0, w - s, r1);

    const auto h1 = h - r1;
    const auto spacing = juce::jmin (h1, bar / 2);
    const auto y2 = y0 + r1 + spacing;
    const auto r2 = juce::jmin (h1 - spacing, bar);

    const auto lw = (3 * bar) / 2;
    const auto tapShown = tapButton.isVisible();
    const auto tw = tapShown ? bar : 0;
    const auto space = tapShown ? 1 : 0;
    // Centres the label, with the tap button if shown. With w = 126 and lw = 51 the offset is (126
    // - 1 - 34 - 51) / 2 = 20, which puts the label at x = 32 and the tap button at 84. Without
    // the tap button the offset is 37.
    const auto offset = juce::jmin ((w - space - tw - lw) / 2, w);

    const auto labelWidth = juce::jmax (0, juce::jmin (w - offset, lw));
    tempoLabel.setBounds (x0 + offset, y2, labelWidth, r2);

    auto remaining = juce::jmax (0, w - offset - labelWidth);
    const auto usedSpace = juce::jmin (remaining, space);
    remaining -= usedSpace;
    tapButton.setBounds (x0 + offset + labelWidth + usedSpace, y2, juce::jmin (remaining, tw), r2);
}

void QorBpmEditor::labelTextChanged (juce::Label* label)
{
    if (label != &tempoLabel)
        return;

    auto value = tempoLabel.getText().getIntValue();

    // Empty text reads as 0, so it restores the current tempo instead of jumping to the minimum.
    if (value < 1)
    {
        value = bpm;
        tempoLabel.setText (juce::String (bpm), juce::dontSendNotification);
    }

    if (value < minBpm)
    {
        tempoLabel.setText (juce::String (minBpm), juce::dontSendNotification);
        value = minBpm;
    }
    else if (value > maxBpm)
    {
        tempoLabel.setText (juce::String (maxBpm), juce::dontSendNotification);
        value = maxBpm;
    }

    // Restored text ends here, as does a value limited to the tempo already set, so neither counts
    // as an edit.
    if (value == bpm)
        return;

    bpm = value;
    notifyEdit();
}

void QorBpmEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &syncButton)
        setSyncMode (syncButton.getCurrentIndex(), true);
}

void QorBpmEditor::buttonClicked (juce::Button* button)
{
    if (button != &tapButton)
        return;

    tapCounter.resetIfIdle ((double) bpm);
    const auto t = roundHalfEven ((float) tapCounter.tap());

    // A tapped tempo below the minimum is ignored, not raised to it. One above the maximum goes on
    // and is limited in labelTextChanged().
    if (t < minBpm || t == bpm)
        return;

    // The text is set silently and the handler called by hand, so a tap takes the same path as
    // typing and is handled once.
    tempoLabel.setText (juce::String (t), juce::dontSendNotification);
    labelTextChanged (&tempoLabel);
}
} // namespace qor
