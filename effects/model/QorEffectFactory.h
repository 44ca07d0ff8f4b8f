#pragma once

#include "effects/model/QorCatalogueOwner.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorGroupInfo.h"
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

    void addListener (Listener* l) { listeners.add (l); }       // [message]
    void removeListener (Listener* l) { listeners.remove (l); } // [message]
    juce::ListenerList<Listener>& getListeners() noexcept { return listeners; }

private:
    void load (const ResourceProvider& resources);
    void registerGroup (const std::shared_ptr<QorGroupInfo>& group, const ResourceProvider& resources);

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
