/*
 * Names background picture 1213, takes strips under this editor's own name and leaves building the
 * controls to createPanelEditors.
 */
#include "ui/params/QorGainEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorGainEditor::getBackgroundImage()
{
    return 1213;
}

std::unique_ptr<QorControlImageStrip> QorGainEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorGainEditor", controlId);
}

void QorGainEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
