#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace qor
{
/** A popup menu as data: the effect model fills it without any GUI code, and the view that shows
    it turns it item by item into its own menu. Separators follow the usual popup rule: never at
    the top and never two in a row. */
class QorMenuModel
{
public:
    struct Item
    {
        int id = 0;
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        std::shared_ptr<QorMenuModel> subMenu;
    };

    void addItem (int id, const juce::String& text, bool enabled = true, bool ticked = false)
    {
        items.push_back ({ id, text, enabled, ticked, false, nullptr });
    }

    void addSubMenu (const juce::String& text, QorMenuModel subMenu, bool enabled = true, bool ticked = false)
    {
        items.push_back ({ 0, text, enabled, ticked, false, std::make_shared<QorMenuModel> (std::move (subMenu)) });
    }

    void addSeparator()
    {
        if (! items.empty() && ! items.back().separator)
            items.push_back ({ 0, {}, true, false, true, nullptr });
    }

    /** The items and submenus, separators not counted. */
    int getNumItems() const noexcept
    {
        int n = 0;
        for (const auto& item : items)
            n += item.separator ? 0 : 1;
        return n;
    }

    std::vector<Item> items;
};
} // namespace qor
