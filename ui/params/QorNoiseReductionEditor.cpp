#include "ui/params/QorNoiseReductionEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
int QorNoiseReductionEditor::getBackgroundImage()
{
    return 1225;
}

std::unique_ptr<QorControlImageStrip> QorNoiseReductionEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorNoiseReductionEditor", controlId);
}

void QorNoiseReductionEditor::createControls()
{
    // The rule looks at the parameter's index, not at its place in the list.
    createPanelEditors (*this, [] (int index) { return index == 1; });
}
} // namespace qor
