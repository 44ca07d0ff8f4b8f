/*
 * Gives the panel background 1189 and requests its strips by class name, both of which must agree
 * with its makeLayouts() row.
 */
#include "ui/params/QorZulusDriveEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorZulusDriveEditor::getBackgroundImage()
{
    return 1189;
}

std::unique_ptr<QorControlImageStrip> QorZulusDriveEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorZulusDriveEditor", controlId);
}

void QorZulusDriveEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
