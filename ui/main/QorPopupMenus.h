#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
class QorMenuModel;

/** Context menus of the editor screen. [message] */
class QorPopupMenus
{
public:
    /** The preset menu's items, all command items of the command manager, so that a command the
        manager does not know yet is left out (the menu is empty before the main window registers
        its commands). The scratch flag is kept for a reserved entry that shows nothing. */
    static juce::PopupMenu buildPresetPopupMenu (juce::ApplicationCommandManager& commands, bool scratchCell,
                                                 bool withRename, bool withDescription);

    /** Shows the preset menu asynchronously at the target, or at the mouse without one. The
        commands run themselves; the menu's result is not used. source is the component whose
        menu it is (a preset list, with the row the menu was opened on, or -1; or the preset
        information box), for the rename and description commands the menu runs. */
    static void showPresetPopupMenu (bool scratchCell, juce::Component* target, bool withRename,
                                     bool withDescription, juce::Component* source = nullptr, int row = -1);

    /** Where the rename or description command chosen in a preset menu applies. */
    struct MenuSource
    {
        juce::Component::SafePointer<juce::Component> component;
        int row = -1;
    };

    /** The source of the preset menu whose rename or description item was just chosen, handed
        over once (the command runs after the menu has closed, and a menu click gives no keyboard
        focus to go by); empty otherwise. */
    static MenuSource takeChosenMenuSource();

    /** Appends a menu model's items (ids, texts, ticks, enabled flags, separators and sub-menus)
        to a menu. */
    static void appendMenuModel (juce::PopupMenu& menu, const QorMenuModel& model);
};
} // namespace qor
