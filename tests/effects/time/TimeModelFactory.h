#pragma once

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"

#include <memory>

namespace qor::test
{
/** A model of the time registry built at 44.1 kHz through the registry (not yet prepared); the
    time models are registered on first use. */
template <class Model>
std::shared_ptr<Model> make()
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<Model> (QorEffectDspRegistry::create (Model::kTypeId, 44100.0));
}
} // namespace qor::test
