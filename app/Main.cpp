// Program entry. Until the application object exists, the program checks what it was built with:
// the built-in resources and the effect models, then exits.
#include "common/core/ResourceStore.h"
#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"

#include <iostream>

int main()
{
    juce::MemoryBlock catalogue;
    const bool haveResources = cmn::loadResource (1525, catalogue);

    qor::registerEffectModels();
    int modelled = 0;
    const auto ids = qor::QorEffectDspRegistry::entries();
    for (const auto& entry : ids)
        if (qor::QorEffectDspRegistry::find (entry.typeId) != nullptr)
            ++modelled;

    std::cout << "Vantrel Dravo: every library is built; the application window is not available yet.\n"
              << "Built-in resources: " << (haveResources ? "present" : "missing") << "\n"
              << "Effect models: " << modelled << " of " << ids.size() << " effect types\n";
    return haveResources ? 0 : 1;
}
