/*
 * Gives components that show an effect their shared actions: replacing the effect, switching it
 * and marking its type as a favourite. Switching and marking leave the effect record alone here;
 * they look for a parent editor and hand the change to it, and without that parent nothing
 * happens.
 */
#include "ui/chain/QorEffectComp.h"

#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemComp.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectsListEditor.h"

namespace qor
{
void QorEffectComp::setEffect (std::shared_ptr<QorEffectInfo> newEffect)
{
    if (newEffect != nullptr && effect != nullptr)
        newEffect->externalIndex = effect->externalIndex;
    effect = std::move (newEffect);
}

void QorEffectComp::toggleOnOff()
{
    if (effect == nullptr)
        return;
    auto* item = dynamic_cast<cmn::ChainItemComp*> (&asComponent());
    if (item == nullptr)
        return;
    const int index = item->getEditor().getItemIndex (item->shared_from_this());
    if (index < 0)
        return;
    // An on value up to 0.5 counts as off, so 0.5 asks for on and 0.6 asks for off.
    if (auto* screen = item->findParentComponentOfClass<QorEditorManager>())
        screen->setEffectState (index, effect->on <= 0.5f);
}

void QorEffectComp::toggleFavorite()
{
    if (effect == nullptr)
        return;
    // Type and rank are read before posting, since the effect may be replaced by then; rank 0
    // becomes 1, rank 2 becomes 0.
    const auto typeId = (std::int32_t) effect->typeId;
    const auto rank = effect->rank < 1 ? 1 : 0;
    juce::MessageManager::callAsync ([target = juce::Component::SafePointer<juce::Component> (&asComponent()), typeId, rank] {
        auto* component = target.getComponent();
        if (component == nullptr)
            return;
        if (auto* page = component->findParentComponentOfClass<QorEffectsListEditor>())
            if (const auto& catalogue = page->getEffectFactory())
                catalogue->setEffectRank (typeId, rank);
    });
}
} // namespace qor
