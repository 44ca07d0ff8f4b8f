/*
 * Gives the panel its background picture number and finds each control's strip in the layout table
 * by class name.
 */
#include "ui/params/QorJcCleanAmpEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorJcCleanAmpEditor::getBackgroundImage()
{
    return 1104;
}

std::unique_ptr<QorControlImageStrip> QorJcCleanAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorJcCleanAmpEditor", controlId);
}
} // namespace qor
