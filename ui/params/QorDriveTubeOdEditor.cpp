/*
 * Supplies the background index, gets strips from createPanelStrip by class name and control id,
 * and has createPanelEditors build the controls.
 */
#include "ui/params/QorDriveTubeOdEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorDriveTubeOdEditor::getBackgroundImage()
{
    return 1201;
}

std::unique_ptr<QorControlImageStrip> QorDriveTubeOdEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorDriveTubeOdEditor", controlId);
}

void QorDriveTubeOdEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
