/*
 * Supplies one panel's fixed background picture number and fetches each control's image strip
 * under the panel's own name.
 */
#include "ui/params/QorPvNumAmpEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorPvNumAmpEditor::getBackgroundImage()
{
    return 1137;
}

std::unique_ptr<QorControlImageStrip> QorPvNumAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorPvNumAmpEditor", controlId);
}
} // namespace qor
