/*
 * Supplies the background index, gets control strips from createPanelStrip by class name and
 * control id, and leaves building the editors to createPanelEditors.
 */
#include "ui/params/QorCompressorEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorCompressorEditor::getBackgroundImage()
{
    return 1207;
}

std::unique_ptr<QorControlImageStrip> QorCompressorEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorCompressorEditor", controlId);
}

void QorCompressorEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
