/*
 * Supplies a fixed background index and asks createPanelStrip for a control's strip under this
 * panel's class name.
 */
#include "ui/params/QorAmpPanteraAmpEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorAmpPanteraAmpEditor::getBackgroundImage()
{
    return 1132;
}

std::unique_ptr<QorControlImageStrip> QorAmpPanteraAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorAmpPanteraAmpEditor", controlId);
}
} // namespace qor
