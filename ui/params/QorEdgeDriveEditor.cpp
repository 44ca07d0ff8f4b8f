/*
 * Supplies the background index, looks up strips through createPanelStrip under its class name,
 * and fills the panel through createPanelEditors.
 */
#include "ui/params/QorEdgeDriveEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorEdgeDriveEditor::getBackgroundImage()
{
    return 1171;
}

std::unique_ptr<QorControlImageStrip> QorEdgeDriveEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorEdgeDriveEditor", controlId);
}

void QorEdgeDriveEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
