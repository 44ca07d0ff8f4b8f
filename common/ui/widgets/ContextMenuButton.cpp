/*
 * Sends the mouse exit before the base class handles the click, so the hover look goes before a
 * menu can open.
 */
#include "common/ui/widgets/ContextMenuButton.h"

#include "common/ui/widgets/SendMouseExit.h"

namespace cmn
{
namespace
{
constexpr float iconMargin = 0.22f;
constexpr float iconOpacity = 0.75f;
} // namespace

ContextMenuButton::ContextMenuButton()
    : SvgDrawableButton (iconMargin, iconOpacity)
{
    setWantsKeyboardFocus (false);
}

void ContextMenuButton::clicked()
{
    sendMouseExit (this);
    SvgDrawableButton::clicked();
}
} // namespace cmn
