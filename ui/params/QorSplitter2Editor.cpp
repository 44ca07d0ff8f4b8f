#include "ui/params/QorSplitter2Editor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorSplitter2Editor::getBackgroundImage()
{
    return 1232;
}

std::unique_ptr<QorControlImageStrip> QorSplitter2Editor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorSplitter2Editor", controlId);
}

void QorSplitter2Editor::createControls()
{
    // The rule looks at the parameter's index, not at its place in the list.
    createPanelEditors (*this, [] (int index) { return index == 0 || index == 3; });
}
} // namespace qor
