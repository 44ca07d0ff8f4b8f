/*
 * Supplies the panel's background picture number and looks up a control's strip under the class
 * name in the layout table.
 */
#include "ui/params/QorMegaBlackfaceAmpEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorMegaBlackfaceAmpEditor::getBackgroundImage()
{
    return 1126;
}

std::unique_ptr<QorControlImageStrip> QorMegaBlackfaceAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorMegaBlackfaceAmpEditor", controlId);
}
} // namespace qor
