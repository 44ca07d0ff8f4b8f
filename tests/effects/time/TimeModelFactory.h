#pragma once

#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"

#include <memory>

namespace qor::test
{
/** Registers the time models once per program. */
inline void ensureTimeModelsRegistered()
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
}

/** A model of the time registry built at sampleRate through the registry (not yet prepared). */
template <class Model>
std::shared_ptr<Model> make (double sampleRate = 44100.0)
{
    ensureTimeModelsRegistered();
    return std::dynamic_pointer_cast<Model> (QorEffectDspRegistry::create (Model::kTypeId, sampleRate));
}

/** A model of the time registry built at sampleRate and prepared for blocks of up to 4096 samples. */
template <class Model>
std::shared_ptr<Model> makePrepared (double sampleRate = 44100.0)
{
    ensureTimeModelsRegistered();
    auto model = std::dynamic_pointer_cast<Model> (QorEffectDspRegistry::create (Model::kTypeId, sampleRate));
    model->prepare (4096, sampleRate);
    return model;
}
} // namespace qor::test
