/*
 * Answers with a fixed background picture index and passes its class name and the control id to
 * createPanelStrip.
 */
#include "ui/params/QorAmpCometAmpEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorAmpCometAmpEditor::getBackgroundImage()
{
    return 1115;
}

std::unique_ptr<QorControlImageStrip> QorAmpCometAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorAmpCometAmpEditor", controlId);
}
} // namespace qor
