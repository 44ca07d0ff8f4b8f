#include "ui/main/QorPopupMenus.h"

#include "common/app/AppBase.h"
#include "effects/model/QorMenuModel.h"
#include "engine/QorCommandId.h"

#include <utility>

namespace qor
{
namespace
{
// The source of the preset menu shown last, kept from its showing until its rename or
// description command takes it; the serial tells a later menu's source from an earlier one's.
QorPopupMenus::MenuSource& pendingMenuSource()
{
    static QorPopupMenus::MenuSource source;
    return source;
}

int& menuSerial()
{
    static int serial = 0;
    return serial;
}
} // namespace

juce::PopupMenu QorPopupMenus::buildPresetPopupMenu (juce::ApplicationCommandManager& commands, bool scratchCell,
                                                     bool withRename, bool withDescription)
{
    juce::ignoreUnused (scratchCell);
    juce::PopupMenu menu;
    const auto add = [&menu, &commands] (QorCommandId command) { menu.addCommandItem (&commands, toCommandID (command)); };

    if (withRename)
        add (QorCommandId::RenamePreset);

    if (withDescription)
        add (QorCommandId::EditPresetDescription);

    // addSeparator adds nothing to an empty menu nor after another separator.
    menu.addSeparator();
    add (QorCommandId::ImportPresetData);
    add (QorCommandId::ExportPresetData);
    menu.addSeparator();
    add (QorCommandId::CutPresetData);
    add (QorCommandId::CopyPresetData);
    add (QorCommandId::PasteClipboard);
    menu.addSeparator();
    add (QorCommandId::ClearCurrentPreset);
    return menu;
}

QorPopupMenus::MenuSource QorPopupMenus::takeChosenMenuSource()
{
    return std::exchange (pendingMenuSource(), {});
}

void QorPopupMenus::showPresetPopupMenu (bool scratchCell, juce::Component* target, bool withRename,
                                         bool withDescription, juce::Component* source, int row)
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

    // Chosen, the command is posted by the menu and runs after this callback: the source stays
    // for it. Dismissed or another item: the source goes.
    const int serial = ++menuSerial();
    pendingMenuSource() = { source, row };
    menu.showMenuAsync (options, [serial] (int result) {
        if (serial == menuSerial() && toCommand (result) != QorCommandId::RenamePreset
            && toCommand (result) != QorCommandId::EditPresetDescription)
            pendingMenuSource() = {};
    });
}

void QorPopupMenus::appendMenuModel (juce::PopupMenu& menu, const QorMenuModel& model)
{
    for (const auto& item : model.items)
    {
        if (item.separator)
        {
            menu.addSeparator();
        }
        else if (item.subMenu != nullptr)
        {
            juce::PopupMenu sub;
            appendMenuModel (sub, *item.subMenu);
            menu.addSubMenu (item.text, sub, item.enabled, nullptr, item.ticked, item.id);
        }
        else
        {
            menu.addItem (item.id, item.text, item.enabled, item.ticked);
        }
    }
}
} // namespace qor
