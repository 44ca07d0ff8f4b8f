#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"

namespace cmn
{
/** The small three-dots button that opens a context menu. It takes no keyboard focus and drops
    its hover look when clicked, as the menu it opens takes the mouse. [message] */
class ContextMenuButton : public SvgDrawableButton
{
public:
    ContextMenuButton();

    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextMenuButton)
};
} // namespace cmn
