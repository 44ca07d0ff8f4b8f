/*
 * Supplies the rack unit's background index and control strips; the mode screen's text and font
 * are handled in the header.
 */
#include "ui/params/QorBiChorusEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorBiChorusEditor::getBackgroundImage()
{
    return 1247;
}

std::unique_ptr<QorControlImageStrip> QorBiChorusEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorBiChorusEditor", controlId);
}
} // namespace qor
