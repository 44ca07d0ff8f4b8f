#pragma once

#include "ui/params/QorParamEditorBase.h"

namespace qor
{
/** A picture panel's placeholder for a memory-block parameter (a named block of bytes, such as an
    impulse) that has no selector on the panel: it keeps the parameter among the shown editors, its
    value is the hash of the parameter's block (0 without one) and its value text the block's name,
    and it shows nothing but the parameter's controller lamp in its bottom-left corner. The block
    is chosen elsewhere; whatever value it is given, it shows the block's. [message] */
class QorParamMemotyBlock : public QorParamEditorBase
{
public:
    explicit QorParamMemotyBlock (std::shared_ptr<QorParamInfo> param);
    ~QorParamMemotyBlock() override;

    /** Draws nothing, with or without a strip. */
    void paint (juce::Graphics& g) override;
    /** Places only the controller lamp: (0, H - m, min (W, round (1.25 m)), m), m = min (H, u). */
    void resized() override;
    /** The hash of the block the parameter held when last set. */
    int getValue() const override;
    /** Ignores the value: takes the hash of the parameter's block (0 without one). */
    void setValue (int value) override;
    /** The block's name; empty without a block. */
    juce::String getValueText() const override;
    void setParamInfo (std::shared_ptr<QorParamInfo> param) override;
    /** Shows no tooltip: there is no control to carry one. */
    void updateTooltip() override;

    /** Takes the name label out of the editor; the panel's maker does it. */
    void removeNameLabel();

private:
    int value = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamMemotyBlock)
};
} // namespace qor
