#pragma once

#include "effects/model/QorCatalogueOwner.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorGroupInfo.h"
#include "effects/model/QorMenuModel.h"
#include "effects/model/QorRawPresetData.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qor
{
/** The effects catalogue: every effect type the user can put into a chain, read once from the
    built-in catalogue document into groups and prototype entries with their icon strips.
    Every effect record in the program starts as a clone of one of these entries.

    Built on the thread that constructs the device, before other threads can see it; its groups,
    entries and parameters are read-only afterwards and need no lock. Favourites, recently used,
    ranks and listeners are changed later by the effect menus on the message thread. */
class QorEffectFactory
{
public:
    /** Told when the favourites or the recently-used list change. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void favoritesChanged() {}
        virtual void recentlyUsedChanged() {}
    };

    /** Fills a block with one built-in resource; false leaves it as it was. */
    using ResourceProvider = std::function<bool (int number, juce::MemoryBlock& dest)>;

    /** The built-in catalogue document. */
    static constexpr int catalogueResource = 1525;

    /** Reads the catalogue from the built-in resources (or from resources, when given), never
        failing visibly: a missing or malformed document gives an empty catalogue. */
    explicit QorEffectFactory (QorCatalogueOwner* owner, ResourceProvider resources = {});
    virtual ~QorEffectFactory();

    /** The bytes of a new empty preset named "Empty Preset": no effects, tempo following the host
        at 120 bpm. Every cell without stored data starts from these. Touches no catalogue state.
        [any] */
    static std::shared_ptr<QorRawPresetData> createDefaultRawPreset();

    QorEffectFactory (const QorEffectFactory&) = delete;
    QorEffectFactory& operator= (const QorEffectFactory&) = delete;

    /** The registered entry of id; else, when fallbackId is not 0, that of fallbackId; else a
        reference to an empty pointer that lives as long as the program. */
    const std::shared_ptr<QorEffectInfo>& getEffect (QorEffectTypeId id, QorEffectTypeId fallbackId = 0) const;

    /** The groups that hold at least one shown effect, in document order. */
    const std::vector<std::shared_ptr<QorGroupInfo>>& getGroups() const noexcept { return groups; }

    /** The registered entries by type id. */
    const std::map<QorEffectTypeId, std::shared_ptr<QorEffectInfo>>& getEffects() const noexcept { return effects; }

    /** The two-frame icon of a type (frame 0 the icon, frame 1 its shadow), or an invalid image. */
    juce::Image getIconStrip (QorEffectTypeId id) const;

    /** A cleared 16 x 12 image for types without an icon. */
    const juce::Image& getBlankIcon() const noexcept { return blankIcon; }

    QorCatalogueOwner* getOwner() const noexcept { return owner; }

    /** Favourite type ids and recently used type ids; empty after construction. [message] */
    juce::Array<QorEffectTypeId>& getFavourites() noexcept { return favourites; }
    juce::Array<QorEffectTypeId>& getRecentlyUsed() noexcept { return recentlyUsed; }

    /** With false (the only state the catalogue sets), group lists are ordered by rank alone. */
    bool isOrderedByName() const noexcept { return orderedByName; }

    //==============================================================================================
    // Categories and the effects menu (all [message])

    static constexpr std::int32_t favouritesCategory = 1024;
    static constexpr std::int32_t recentlyUsedCategory = 1025;
    static constexpr QorEffectTypeId splitterTypeId = 0x00500600;
    static constexpr QorEffectTypeId impulseProcessorTypeId = 0x003E0000;
    /** Menu item of the impulse store's manager; the menu's caller handles it. */
    static constexpr int manageImpulsesItemId = 257;
    static constexpr int maxRecentlyUsed = 16;

    /** Recently used (when not empty), favourites (when not empty), then every group id. */
    void getCategoryIds (juce::Array<std::int32_t>& out) const;
    /** A category's display name; empty for an unknown id. The names of the favourites and the
        recently used are translated when asked, so a change of language reaches the next menu. */
    juce::String getCategoryName (std::int32_t categoryId) const;
    /** The category's type ids: a list as stored, or a group's visible effects by rank. */
    void getCategoryEffectIds (std::int32_t categoryId, juce::Array<std::int32_t>& out) const;
    /** One category's menu; the flag tells whether currentTypeId is ticked in it. */
    QorMenuModel buildCategoryMenu (std::int32_t categoryId, std::int32_t currentTypeId, bool* containsCurrent) const;
    /** Appends the whole effects menu; currentTypeId -1 ticks nothing. */
    void fillEffectsMenu (QorMenuModel& menu, std::int32_t currentTypeId) const;
    /** The new effect for a chosen menu item, or an empty pointer. */
    std::shared_ptr<QorEffectInfo> createEffectFromMenuItem (std::int32_t itemId) const;

    //==============================================================================================
    // Ranks and the recently-used list, kept in the owner's data folder (all [message])

    /** File names in the data folder: the edition's name with the suffixes "rank" and "recent". */
    static const char* const rankFileName;
    static const char* const recentFileName;

    /** Clamps the rank to 0..9, moves a ranked effect to the front of the favourites, rewrites
        the rank file and posts favoritesChanged. Nothing for an unknown id or an unchanged rank. */
    void setEffectRank (std::int32_t typeId, std::int32_t rank);
    /** Puts a visible effect at the front of the recently-used list (at most 16), rewrites the
        recent file and posts recentlyUsedChanged. */
    void addRecentlyUsedEffect (std::int32_t typeId);
    /** Refills the favourites and the recently-used list from the rank and recent files of the
        folder; a missing file leaves its list empty. A damaged one leaves it empty too, is kept as
        a ".bad" sibling, and the result fails with the message for the user (one line per file). */
    juce::Result loadEffectUsage (const juce::File& folder);
    /** A type id as stored in those files: "0x" and eight lower-case hexadecimal digits. */
    static juce::String formatUsageId (std::int32_t typeId);
    /** Reads that form back; a plain decimal number is accepted too. */
    static std::int32_t parseUsageId (const juce::String& text);

    void addListener (Listener* l) { listeners.add (l); }       // [message]
    void removeListener (Listener* l) { listeners.remove (l); } // [message]
    juce::ListenerList<Listener>& getListeners() noexcept { return listeners; }

private:
    void load (const ResourceProvider& resources);
    void registerGroup (const std::shared_ptr<QorGroupInfo>& group, const ResourceProvider& resources);
    void postNotification (bool favouritesChange);
    void writeUsageFile (const char* fileName, const juce::XmlElement& root) const;

    QorCatalogueOwner* owner = nullptr;
    std::vector<std::shared_ptr<QorGroupInfo>> groups;
    std::map<QorEffectTypeId, std::shared_ptr<QorEffectInfo>> effects;
    std::map<QorEffectTypeId, juce::Image> iconStrips;
    juce::Array<QorEffectTypeId> favourites;
    juce::Array<QorEffectTypeId> recentlyUsed;
    juce::Image blankIcon;
    bool orderedByName = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorEffectFactory)
};
} // namespace qor
