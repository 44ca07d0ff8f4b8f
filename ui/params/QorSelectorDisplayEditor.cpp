/*
 * Runs an effect panel whose main parameter is chosen from a list that doubles as a painted
 * screen. createControls builds the selector, the knobs for other parameters and three buttons,
 * and registers the panel as listener. Changes then arrive as change messages, value changes or
 * combo box callbacks, and all of them end in updateDisplay, which refreshes button states, texts
 * and screen. Subclasses supply the texts, fonts and painting, and may replace the stepping rule.
 * The editors are shared objects, so the panel has to detach from them before it goes.
 */
#include "ui/params/QorSelectorDisplayEditor.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/layout/QorPanelLayout.h"

namespace qor
{
QorSelectorDisplayEditor::QorSelectorDisplayEditor (QorEffectEditorOwner& ownerToUse, std::shared_ptr<QorEffectInfo> effectToShow)
    : QorEffectEditor (ownerToUse, std::move (effectToShow))
{
}

QorSelectorDisplayEditor::~QorSelectorDisplayEditor()
{
    stopFollowing();
}

// Mirrors the registrations made in createControls and followKnob; a listener or painter added
// there needs its counterpart here, because the painters capture this as a plain pointer.
void QorSelectorDisplayEditor::stopFollowing()
{
    // The owner's list may keep the editors a little longer than the panel lives.
    if (enumSelector != nullptr)
    {
        enumSelector->setControlPainter ({});
        enumSelector->removeChangeListener (this);
        enumSelector->getSelector().getSelectedIdAsValue().removeListener (this);
    }
    if (impulseSelector != nullptr)
    {
        impulseSelector->getSelector().setPaintFunction ({});
        impulseSelector->removeChangeListener (this);
        impulseSelector->getSelector().removeListener (this);
    }
    for (const auto& knob : followedKnobs)
    {
        knob->removeChangeListener (this);
        // The same cast as in followKnob, so the value listener is removed from exactly the
        // editors that were given one.
        if (auto* num = dynamic_cast<QorParamEditorNum*> (knob.get()))
            num->getKnob().getValueObject().removeListener (this);
    }
}

//==============================================================================
void QorSelectorDisplayEditor::createControls()
{
    if (effect != nullptr)
    {
        // Built before either selector exists, so it looks the control up at each paint instead of
        // capturing it.
        const auto painter = [this] (juce::Graphics& g, bool, bool, bool) {
            if (auto* control = getSelectorControl())
                paintDisplay (g, control->getWidth(), control->getHeight());
        };
        // A copy: the panel must not depend on the list staying as it is while editors are made.
        const auto parameters = effect->parameters;
        for (const auto& param : parameters)
        {
            if (param == nullptr)
                continue;
            // Only the first match becomes the selector: once one is held, a further parameter
            // with the same number is handled like any other. So is one whose type does not fit
            // the kind of selector the panel expects.
            const bool isSelector = param->number == getSelectorParameter() && enumSelector == nullptr && impulseSelector == nullptr;
            if (isSelector && isImpulseSelector() && param->type == QorParamInfo::typeMemoryBlock)
            {
                impulseSelector = std::dynamic_pointer_cast<QorParamEditorMemBlock> (createMemBlockEditor (param));
                if (impulseSelector != nullptr)
                {
                    impulseSelector->getSelector().setPaintFunction (painter);
                    impulseSelector->addChangeListener (this);
                    impulseSelector->getSelector().addListener (this);
                }
                // Skips the knob code even when the cast gave null; the panel then simply has no
                // selector.
                continue;
            }
            if (isSelector && ! isImpulseSelector() && param->type == QorParamInfo::typeEnum)
            {
                enumSelector = std::dynamic_pointer_cast<QorParamEditorEnum> (createEnumEditor (param));
                if (enumSelector != nullptr)
                {
                    enumSelector->setControlPainter (painter);
                    enumSelector->addChangeListener (this);
                    // Set without notification by an undo or a controller; the screen follows.
                    enumSelector->getSelector().getSelectedIdAsValue().addListener (this);
                }
                continue;
            }
            if (param->type == QorParamInfo::typeMemoryBlock)
            {
                createMemotyBlockEditor (param);
                continue;
            }
            // An editor of another class still exists after this call, but adjustKnob is not
            // offered it.
            if (auto knob = std::dynamic_pointer_cast<QorParamEditorNum> (createNumEditor (param, true)))
                adjustKnob (knob);
        }
    }

    // The unique_ptr returned here owns the button; addAndMakeVisible only makes it a child. The
    // raw this in the actions is fine because the buttons are members of the panel.
    const auto makeButton = [this] (int controlId, const char* name, std::function<void()> action) {
        auto button = std::make_unique<ImageStripeButton> (*this, createControlImageStrip (controlId));
        button->onClick = std::move (action);
        addAndMakeVisible (*button);
        addReportedControl (name, *button);
        return button;
    };
    previousButton = makeButton (QorControlId::previous, "prev", [this] { selectPrevious(); });
    nextButton = makeButton (QorControlId::next, "next", [this] { selectNext(); });
    openButton = makeButton (QorControlId::open, "open", [this] { openList(); });
    // Runs after the three buttons and the selector are made, so a subclass can refer to them.
    createExtras();

    // The screen shows its texts from the start, before the on/off switch's first message.
    updateDisplay();
}

//==============================================================================
QorParamEditorBase* QorSelectorDisplayEditor::getSelectorEditor() const noexcept
{
    // At most one of the two selectors is set, since createControls stops looking after the first;
    // with neither, the result is null.
    if (enumSelector != nullptr)
        return enumSelector.get();
    return impulseSelector.get();
}

juce::ComboBox* QorSelectorDisplayEditor::getSelectorControl() const noexcept
{
    if (enumSelector != nullptr)
        return &enumSelector->getSelector();
    if (impulseSelector != nullptr)
        return &impulseSelector->getSelector();
    return nullptr;
}

bool QorSelectorDisplayEditor::isEffectOn() const noexcept
{
    // A value of exactly 0.5 counts as off.
    return effect != nullptr && effect->on > 0.5f;
}

std::pair<int, int> QorSelectorDisplayEditor::getListPosition() const
{
    // Index -1 with count 0 greys out both previous and next in updateDisplay.
    if (enumSelector == nullptr)
        return { -1, 0 };
    auto& list = enumSelector->getSelector();
    return { list.getSelectedItemIndex(), list.getNumItems() };
}

void QorSelectorDisplayEditor::step (bool forward)
{
    if (enumSelector == nullptr)
        return;
    auto& list = enumSelector->getSelector();
    const int n = list.getNumItems();
    if (n <= 0)
        return;
    const int i = list.getSelectedItemIndex();
    // With five items, next from index 4 gives min (5, 4) = 4 and previous from 3 gives 2. With
    // nothing selected (index -1), both directions land on 0.
    const int target = forward ? juce::jmin (i + 1, n - 1) : (i < 2 ? 0 : i - 1);
    // As a choice in the list: the edit reaches the owner once this click has returned.
    list.setSelectedId (list.getItemId (target), juce::sendNotificationAsync);
}

void QorSelectorDisplayEditor::selectPrevious()
{
    step (false);
    // The combo box takes its new selection at once and defers only the notification, so the
    // button states computed here already use the new index.
    updateDisplay();
}

void QorSelectorDisplayEditor::selectNext()
{
    step (true);
    updateDisplay();
}

void QorSelectorDisplayEditor::openList()
{
    if (enumSelector != nullptr)
        enumSelector->showValueSelector (openButton.get());
    else if (impulseSelector != nullptr)
        impulseSelector->getSelector().showValueSelector (openButton.get());
}

//==============================================================================
void QorSelectorDisplayEditor::updateDisplay()
{
    const auto [index, count] = getListPosition();
    if (previousButton != nullptr)
    {
        // With three items, index 0 enables only next (0 < 2) and index 2 only previous (2 < 2
        // fails). With items but no selection, index -1 leaves next enabled.
        previousButton->setEnabled (index > 0 && count > 0);
        previousButton->repaint();
    }
    if (nextButton != nullptr)
    {
        nextButton->setEnabled (count >= 1 && index < count - 1);
        nextButton->repaint();
    }
    // Comes before the repaint and the report below, so that both work from the subclass's current
    // texts.
    updateTexts();
    if (auto* control = getSelectorControl())
        control->repaint();

    if (QorTestEvents::isEnabled())
    {
        const auto line = getDisplayFirstLine().upToFirstOccurrenceOf ("\n", false, false);
        // The flag lets the first report through even when the line is empty and so equals the
        // initial reportedLine.
        if (! reportedOnce || line != reportedLine)
        {
            reportedOnce = true;
            reportedLine = line;
            QorTestEvents::report ("selector display " + line);
        }
    }
}

void QorSelectorDisplayEditor::updateOnOffButtons()
{
    QorEffectEditor::updateOnOffButtons();
    if (repaintsSelectorOnChange())
        if (auto* selector = getSelectorEditor())
            selector->repaint();
    updateDisplay();
}

void QorSelectorDisplayEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Change messages take the longer path through the on/off state, whereas value and combo box
    // callbacks refresh the display alone.
    updateOnOffButtons();
}

void QorSelectorDisplayEditor::valueChanged (juce::Value&)
{
    // juce::Value normally calls its listeners asynchronously, so several quick changes may lead
    // to a single refresh.
    updateDisplay();
}

void QorSelectorDisplayEditor::comboBoxChanged (juce::ComboBox*)
{
    updateDisplay();
}

void QorSelectorDisplayEditor::followKnob (const std::shared_ptr<QorParamEditorBase>& editor)
{
    if (editor == nullptr)
        return;
    editor->addChangeListener (this);
    if (auto* num = dynamic_cast<QorParamEditorNum*> (editor.get()))
        num->getKnob().getValueObject().addListener (this);
    // Holding the shared pointer keeps the editor alive until stopFollowing has detached from it.
    followedKnobs.push_back (editor);
}

//==============================================================================
void QorSelectorDisplayEditor::resizedExtras()
{
    for (auto* button : { previousButton.get(), nextButton.get(), openButton.get() })
        if (button != nullptr && button->hasPicture())
            button->updateBounds();
    placeExtras();
    // Fonts depend on the selector's height, so they are set after everything has been placed.
    if (auto* selector = getSelectorEditor())
        updateFonts (selector->getHeight(), true);
    else
        updateFonts (0, false);
}

void QorSelectorDisplayEditor::paintOffVeil (juce::Graphics& g, int w, int h) const
{
    if (isEffectOn())
        return;
    g.setColour (juce::Colours::black.withAlpha (offVeilAlpha));
    g.fillRect (0, 0, w, h);
}

void QorSelectorDisplayEditor::paintSingleText (juce::Graphics& g, int w, int h, const juce::String& text, const juce::Font& font) const
{
    g.setColour (getDisplayColour());
    g.setFont (font);
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 2);
    // The veil goes on last so that it dims the text as well.
    paintOffVeil (g, w, h);
}

juce::String QorSelectorDisplayEditor::getSelectedText() const
{
    return enumSelector != nullptr ? enumSelector->getValueText() : juce::String();
}

void QorSelectorDisplayEditor::paintMicrophoneRow (juce::Graphics& g, int w, int h, int s, const juce::Font& labelFont,
                                                   const juce::Font& valueFont, const juce::String& position,
                                                   const juce::String& distance)
{
    g.setColour (getDisplayColour());
    g.fillRect (0, s - 1, w, 1);
    // With w = 101, h = 60 and s = 40 the lines lie at y = 39 and x = 49; the left half is 49
    // wide, and the right half starts at 50 and takes the odd pixel, 51.
    g.fillRect (w / 2 - 1, s, 1, h - s);

    const float f = labelFont.getHeight();
    // Labels are inset by half the font height at the side and a quarter at the top. For f = 12
    // and a row 20 high, that leaves 20 - 6 = 14; a row only 5 high would give -1, which jmax
    // raises to 0.
    const float labelHeight = juce::jmax ((float) (h - s) - f / 2.0f, 0.0f);
    g.setFont (labelFont);
    g.drawText (TRANS ("Pos.:"), juce::Rectangle<float> (f / 2.0f, (float) s + f / 4.0f, juce::jmax ((float) (w / 2 - 1) - f, 0.0f), labelHeight),
                juce::Justification::topLeft, true);
    g.drawText (TRANS ("Dist.:"),
                juce::Rectangle<float> ((float) (w / 2) + f / 2.0f, (float) s + f / 4.0f, juce::jmax ((float) (w - w / 2) - f, 0.0f), labelHeight),
                juce::Justification::topLeft, true);

    g.setFont (valueFont);
    g.drawText (position, 0, s, w / 2 - 1, h - s, juce::Justification::centred, true);
    g.drawText (distance, w / 2, s, w - w / 2, h - s, juce::Justification::centred, true);
}

juce::Font QorSelectorDisplayEditor::boldFontOfHeight (float height)
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->boldFont.withHeight (height);
    // Used while no application look-and-feel is available, so callers always get a usable font.
    return QorParamNumControl::getBaseFont().boldened().withHeight (height);
}

juce::Font QorSelectorDisplayEditor::baseFontOfHeight (float height)
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont.withHeight (height);
    return QorParamNumControl::getBaseFont().withHeight (height);
}
} // namespace qor
