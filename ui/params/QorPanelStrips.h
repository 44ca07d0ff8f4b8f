#pragma once

#include "ui/params/QorControlImageStrip.h"

#include <functional>
#include <memory>

namespace qor
{
class QorEffectEditor;

/** The strip of a panel's control, built from the panels' layout table (the table the panel
    pictures are drawn from): the control's picture, its place on the panel and where its frame is
    drawn. Null when the panel class has no row for that control id. [message] */
std::unique_ptr<QorControlImageStrip> createPanelStrip (const char* panelClassName, int controlId);

/** Makes one editor per parameter of the panel's effect, in the effect's order: a switch where
    isSwitch says so for the parameter's index, else a knob. [message] */
void createPanelEditors (QorEffectEditor& panel, const std::function<bool (int parameterIndex)>& isSwitch = {});
} // namespace qor
