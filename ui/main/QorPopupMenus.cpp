#include "ui/main/QorPopupMenus.h"

#include "common/app/AppBase.h"

namespace qor
{
juce::PopupMenu QorPopupMenus::buildPresetPopupMenu (juce::ApplicationCommandManager& commands, bool scratchCell,
                                                     bool withRename, bool withDescription)
{
    juce::ignoreUnused (scratchCell);
    juce::PopupMenu menu;

    if (withRename)
        menu.addCommandItem (&commands, cmdRenamePreset);

    if (withDescription)
        menu.addCommandItem (&commands, cmdEditDescription);

    // addSeparator adds nothing to an empty menu nor after another separator.
    menu.addSeparator();
    menu.addCommandItem (&commands, cmdImportPreset);
    menu.addCommandItem (&commands, cmdExportPreset);
    menu.addSeparator();
    menu.addCommandItem (&commands, cmdCutPreset);
    menu.addCommandItem (&commands, cmdCopyPreset);
    menu.addCommandItem (&commands, cmdPastePreset);
    menu.addSeparator();
    menu.addCommandItem (&commands, cmdClearPreset);
    return menu;
}

void QorPopupMenus::showPresetPopupMenu (bool scratchCell, juce::Component* target, bool withRename,
                                         bool withDescription)
{
    auto* app = cmn::AppBase::getInstance();

    if (app == nullptr)
        return;

    auto menu = buildPresetPopupMenu (app->getCommandManager(), scratchCell, withRename, withDescription);

    if (menu.getNumItems() == 0)
        return;

    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    menu.showMenuAsync (options);
}
} // namespace qor
