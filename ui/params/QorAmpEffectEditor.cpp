/*
 * Builds the amplifier panel's controls by handing this editor to the shared createPanelEditors.
 */
#include "ui/params/QorAmpEffectEditor.h"

#include "ui/params/QorPanelStrips.h"

namespace qor
{
void QorAmpEffectEditor::createControls()
{
    createPanelEditors (*this);
}
} // namespace qor
