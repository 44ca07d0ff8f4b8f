#pragma once

#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/MouseOverHighlights.h"

#include <functional>

namespace qor
{
class QorParamEditorBase;

/** The drop-down list of an enumeration parameter. It draws itself (its own label stays hidden):
    a frame that brightens while the editor around it is under the mouse, the text and an arrow;
    a picture panel may give it a paint function instead, and then a left click opens nothing
    (the panel's buttons open the list). A pop-up-menu click goes to the editor. [message] */
class QorParamEnumControl : public cmn::MouseOverHighlights,
                            public cmn::AppComboBox
{
public:
    /** Draws the control instead: graphics, enabled, mouse over, button down. */
    using PaintFunction = std::function<void (juce::Graphics&, bool, bool, bool)>;

    explicit QorParamEnumControl (QorParamEditorBase* owner);
    ~QorParamEnumControl() override;

    void setPaintFunction (PaintFunction function);
    bool hasPaintFunction() const noexcept { return static_cast<bool> (paintFunction); }

    /** Shows the list's items as a menu attached to target, now: the selected item ticked (when
        the list holds any item) and kept in view, one column of round(1.5 u) rows, in the
        application's look. A chosen item is selected with an asynchronous notification, as a
        click on the list would. */
    void showListAt (juce::Component* target);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;

protected:
    QorParamEditorBase* getOwnerEditor() const noexcept { return ownerEditor; }

private:
    QorParamEditorBase* ownerEditor;
    PaintFunction paintFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEnumControl)
};
} // namespace qor
