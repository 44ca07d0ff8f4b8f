#pragma once

#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamEnumControl.h"

namespace qor
{
/** The editor of an enumeration parameter: a drop-down list with one item per enumeration entry
    (item id = entry value + 1). The stored value is the selected entry's value, -1 with nothing
    selected. [message] */
class QorParamEditorEnum : public QorParamEditorBase,
                           public juce::ComboBox::Listener
{
public:
    explicit QorParamEditorEnum (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorEnum() override;

    int getValue() const override;
    /** Stores the value and selects its item without notification. */
    void setValue (int value) override;
    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override;
    /** The text of the entry whose value is getValue; empty without one. */
    juce::String getValueText() const override;
    void updateTooltip() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    /** Opens the list as a menu at target (a picture panel's button), later on the message loop:
        the selected item ticked and kept in view, one column of round(1.5 u) rows; a chosen item
        is selected as a click on the list would. Does nothing if the editor is gone by then. */
    void showValueSelector (juce::Component* target);

    /** Makes the list draw itself with painter (a picture panel's) and no longer open on a left
        click. */
    void setControlPainter (QorParamEnumControl::PaintFunction painter);

    QorParamEnumControl& getSelector() noexcept { return selector; }

    /** The text of the enumeration entry with the value; empty without one. */
    static juce::String getEnumText (const QorParamInfo& param, int value);

private:
    QorParamEnumControl selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorEnum)
};
} // namespace qor
