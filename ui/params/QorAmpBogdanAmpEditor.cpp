/*
 * Names the background picture by resource index and gets a control's film strip from
 * createPanelStrip, passing this class's name.
 */
#include "ui/params/QorAmpBogdanAmpEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorAmpBogdanAmpEditor::getBackgroundImage()
{
    return 1110;
}

std::unique_ptr<QorControlImageStrip> QorAmpBogdanAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorAmpBogdanAmpEditor", controlId);
}
} // namespace qor
