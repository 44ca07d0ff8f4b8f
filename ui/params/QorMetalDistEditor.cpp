/*
 * Sets the panel's background picture, finds control strips by class name, and makes a knob per
 * parameter since no switch rule is passed.
 */
#include "ui/params/QorMetalDistEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorMetalDistEditor::getBackgroundImage()
{
    return 1195;
}

std::unique_ptr<QorControlImageStrip> QorMetalDistEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorMetalDistEditor", controlId);
}

void QorMetalDistEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
