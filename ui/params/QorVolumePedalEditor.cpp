/*
 * Ties the volume panel to background 1240 and to the class name volume() gives its layout,
 * passing no index rule.
 */
#include "ui/params/QorVolumePedalEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorVolumePedalEditor::getBackgroundImage()
{
    return 1240;
}

std::unique_ptr<QorControlImageStrip> QorVolumePedalEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorVolumePedalEditor", controlId);
}

void QorVolumePedalEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
