#pragma once

#include "effects/model/QorEffectTypeId.h"

#include <functional>
#include <map>
#include <memory>

namespace qor
{
class QorEffectEditor;
class QorEffectEditorOwner;
class QorEffectInfo;

/** Which picture panel edits an effect: one maker per effect type id, each building its panel as
    a shared object from the owner that shows it and the shared effect record (the caller then
    calls init, as for every panel). A type id without a maker has no panel: its effect is edited
    with the plain parameter editors. [message] */
class QorEffectEditorRegistry
{
public:
    using Maker = std::function<std::shared_ptr<QorEffectEditor> (QorEffectEditorOwner&, const std::shared_ptr<QorEffectInfo>&)>;

    /** An empty registry. */
    QorEffectEditorRegistry() = default;

    /** The application's registry, holding every built-in panel (registerBuiltInPanels) from its
        first use on. */
    static QorEffectEditorRegistry& getInstance();

    /** Gives the type id its maker, in place of one it had; an empty maker removes it. */
    void add (QorEffectTypeId typeId, Maker maker);
    bool contains (QorEffectTypeId typeId) const;
    /** The panel of the effect's type id, not yet initialised; null without an effect or a maker. */
    std::shared_ptr<QorEffectEditor> make (QorEffectEditorOwner& owner, const std::shared_ptr<QorEffectInfo>& effect) const;
    /** How many type ids have a maker. */
    int size() const noexcept { return (int) makers.size(); }

    /** Registers the picture panels of the pedals, the amplifier heads, the rack units, the
        splitter and the five panels that pick from a list on a screen: 32 type ids, the seven
        reverbs sharing one panel class. */
    static void registerBuiltInPanels (QorEffectEditorRegistry& registry);

private:
    std::map<QorEffectTypeId, Maker> makers;
};
} // namespace qor
