#pragma once

#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamIrControl.h"

namespace qor
{
class QorNamedMemBlock;

/** The editor of a memory-block (impulse) parameter: the impulse list, showing the name of the
    parameter's impulse. The value is the impulse's hash (0 without one); choosing an impulse in
    the list stores it in the parameter and reports the change. [message] */
class QorParamEditorMemBlock : public QorParamEditorBase
{
public:
    explicit QorParamEditorMemBlock (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorMemBlock() override;

    int getValue() const override;
    /** Ignores the value: shows the parameter's current impulse again. */
    void setValue (int value) override;
    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override;
    /** The impulse's name; empty without one. */
    juce::String getValueText() const override;
    void setParamInfo (std::shared_ptr<QorParamInfo> param) override;
    void updateTooltip() override;

    /** The list chose another impulse: the parameter takes it and its hash, and the change is
        reported. */
    void impulseChosen (const std::shared_ptr<QorNamedMemBlock>& block);

    QorParamIrControl& getSelector() noexcept { return selector; }

private:
    void refreshFromParam();

    int blockHash = 0;
    QorParamIrControl selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorMemBlock)
};
} // namespace qor
