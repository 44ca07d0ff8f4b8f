/*
 * Forwards the colour scheme update unchanged to the dark grey base.
 */
#include "common/ui/lookandfeel/QorLookAndFeel.h"

namespace qor
{
void QorLookAndFeel::updateColourScheme()
{
    cmn::DarkGrayLookAndFeel::updateColourScheme();
}
} // namespace qor
