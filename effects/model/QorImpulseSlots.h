#pragma once

#include "effects/model/QorNamedMemBlock.h"

#include <cstdint>
#include <memory>

namespace qor
{
/** The user's numbered impulse slots as the effects catalogue sees them: names and sizes for the
    effects menu, and the blocks for an effect made from a slot. The device's impulse store
    implements it. [message] */
class QorImpulseSlots
{
public:
    virtual ~QorImpulseSlots() = default;

    virtual int getNumImpulseSlots() const = 0;
    /** The slot's stored name and size (0 for an empty slot). */
    virtual juce::String getImpulseSlotName (int slot) const = 0;
    virtual std::int64_t getImpulseSlotSize (int slot) const = 0;
    /** The slot's block read from its file; null when the slot cannot be read. */
    virtual std::shared_ptr<QorNamedMemBlock> getImpulse (int slot) = 0;
};
} // namespace qor
