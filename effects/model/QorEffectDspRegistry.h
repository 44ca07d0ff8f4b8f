#pragma once

#include "effects/model/QorEffectDsp.h"

#include <cstdint>
#include <memory>
#include <span>

namespace qor
{
/**
    The effect DSP factory's table: the fixed set of effect type ids that have a model class, and
    for each the function that builds it. An id in the set whose model has not been registered
    builds the placeholder, like every id outside the set.

    Each model folder has one registry file whose function registers its models, one line each:

        void registerStompModels()
        {
            QorEffectDspRegistry::add<QorScreamer> (0x00040000);
            ...
        }

    The program calls every folder's function once at start-up, before the first chain is built;
    a folder's tests call it themselves. Registration is thread-safe, but is meant to finish
    before chains are built.
*/
class QorEffectDspRegistry
{
public:
    using Creator = std::shared_ptr<QorEffectDsp> (*) (double sampleRate);

    struct Entry
    {
        std::int32_t typeId;
        const char* className;  // the class that implements the id
    };

    /** The ids that map to a model class, in ascending order, with their class names. */
    static std::span<const Entry> entries() noexcept;

    /** Installs (or, with nullptr, removes) the creator of a listed id. Returns false and changes
        nothing for an id that is not listed. */
    static bool add (std::int32_t typeId, Creator creator) noexcept;

    template <class Model>
    static bool add (std::int32_t typeId) noexcept
    {
        return add (typeId, [] (double sampleRate) -> std::shared_ptr<QorEffectDsp> {
            return std::make_shared<Model> (sampleRate);
        });
    }

    /** The creator installed for an id, or nullptr (unlisted id, or no model yet). [any] */
    static Creator find (std::int32_t typeId) noexcept;

    /** A new model for the id at the given rate: the registered class, or the placeholder for
        any other id. Never empty. Allocates; never on the audio thread. */
    static std::shared_ptr<QorEffectDsp> create (std::int32_t typeId, double sampleRate);
};
} // namespace qor
