/*
 * Names the background picture, fetches control strips by class name, and creates knobs only, as
 * no switch rule is given.
 */
#include "ui/params/QorModDelayEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorModDelayEditor::getBackgroundImage()
{
    return 1165;
}

std::unique_ptr<QorControlImageStrip> QorModDelayEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorModDelayEditor", controlId);
}

void QorModDelayEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
