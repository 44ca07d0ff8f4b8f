/*
 * Supplies a fixed background image number and passes strip requests, with the panel's name, to
 * createPanelStrip().
 */
#include "ui/params/QorPhaserEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorPhaserEditor::getBackgroundImage()
{
    return 1256;
}

std::unique_ptr<QorControlImageStrip> QorPhaserEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorPhaserEditor", controlId);
}
} // namespace qor
