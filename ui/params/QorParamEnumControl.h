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
