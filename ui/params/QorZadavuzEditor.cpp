/*
 * Supplies background 1177 and the class name for a single-knob panel; both repeat values in its
 * makeLayouts() row.
 */
#include "ui/params/QorZadavuzEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorZadavuzEditor::getBackgroundImage()
{
    return 1177;
}

std::unique_ptr<QorControlImageStrip> QorZadavuzEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorZadavuzEditor", controlId);
}

void QorZadavuzEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
