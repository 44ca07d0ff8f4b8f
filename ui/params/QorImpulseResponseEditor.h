#pragma once

#include "ui/params/QorSelectorDisplayEditor.h"

namespace qor
{
/** The "IR Processor" rack unit: a screen naming the chosen impulse over a line across its
    middle, with previous, next and open beside it, and the knobs of its filters, mix and level.
    Previous and next step through the impulses stored in the open device's slots (none without
    an open device), counted from the first slot that holds the parameter's impulse; with none
    holding it, previous is greyed out and next picks the first stored impulse. A chosen impulse
    reaches the owner as a choice in the impulse list does. [message] */
class QorImpulseResponseEditor : public QorSelectorDisplayEditor
{
public:
    using QorSelectorDisplayEditor::QorSelectorDisplayEditor;

    /** The stored impulses as previous and next see them: one item per non-empty slot in slot
        order (id slot + 1, its name), ticked when the slot's impulse, read from its file, is the
        parameter's (a slot that cannot be read is never ticked); the position of the first
        ticked item (-1 when none is) and the number of items. Built afresh on every use. */
    struct ImpulseList
    {
        juce::PopupMenu menu;
        int firstTicked = -1;
        int count = 0;
    };
    ImpulseList buildImpulseList() const;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    juce::String getDisplayFirstLine() const override { return displayText; }

    const juce::String& getDisplayText() const noexcept { return displayText; }
    const juce::Font& getDisplayFont() const noexcept { return displayFont; }

protected:
    int getSelectorParameter() const override { return 0; }
    bool isImpulseSelector() const override { return true; }
    std::pair<int, int> getListPosition() const override;
    void step (bool forward) override;
    void updateTexts() override;
    void paintDisplay (juce::Graphics& g, int w, int h) override;
    void updateFonts (int selectorHeight, bool hasSelector) override;

private:
    juce::Font displayFont { 24.0f };
    juce::String displayText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorImpulseResponseEditor)
};
} // namespace qor
