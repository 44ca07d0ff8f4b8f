/*
 * Connects this drive panel to background 1183 and to strips requested under its own class name,
 * the spelling makeLayouts() uses.
 */
#include "ui/params/QorWickedRatEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorWickedRatEditor::getBackgroundImage()
{
    return 1183;
}

std::unique_ptr<QorControlImageStrip> QorWickedRatEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorWickedRatEditor", controlId);
}

void QorWickedRatEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
