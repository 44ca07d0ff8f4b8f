/*
 * Supplies picture 1219 and the strips found under this editor's name, while createPanelEditors
 * makes the controls for the panel's parameters.
 */
#include "ui/params/QorGraphEqGuitarEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorGraphEqGuitarEditor::getBackgroundImage()
{
    return 1219;
}

std::unique_ptr<QorControlImageStrip> QorGraphEqGuitarEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorGraphEqGuitarEditor", controlId);
}

void QorGraphEqGuitarEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
