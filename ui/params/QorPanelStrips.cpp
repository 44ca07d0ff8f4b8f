#include "ui/params/QorPanelStrips.h"

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorEffectEditor.h"
#include "ui/params/layout/QorPanelLayout.h"

#include <cstring>

namespace qor
{
std::unique_ptr<QorControlImageStrip> createPanelStrip (const char* panelClassName, int controlId)
{
    for (const auto& layout : getPanelLayouts())
    {
        if (std::strcmp (layout.className, panelClassName) != 0)
            continue;
        const auto* control = layout.findControl (controlId);
        if (control == nullptr || control->resource == 0)
            return nullptr;
        return std::make_unique<QorControlImageStrip> (control->resource, control->relativeBounds, control->drawBox);
    }
    jassertfalse; // a panel class without a layout
    return nullptr;
}

void createPanelEditors (QorEffectEditor& panel, const std::function<bool (int)>& isSwitch)
{
    const auto& effect = panel.getEffect();
    if (effect == nullptr)
        return;
    // A copy: the editors' listeners may not change the list, but the panel must not depend on it.
    const auto parameters = effect->parameters;
    for (const auto& param : parameters)
    {
        if (param == nullptr)
            continue;
        if (isSwitch && isSwitch (param->number))
            panel.createBoolEditor (param);
        else
            panel.createNumEditor (param, true);
    }
}
} // namespace qor
