#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
class QorImpulseSlots;

/** What the effects catalogue needs of the device that owns it. The device constructs the
    catalogue, keeps it for its whole life and hands it to everything that reads effect records;
    the builders of the audio graph reach the running device's settings through it. */
class QorCatalogueOwner
{
public:
    virtual ~QorCatalogueOwner() = default;

    /** Sample rate of the running audio device. [any] */
    virtual double getSampleRate() const = 0;

    /** Block size of the running audio device. [any] */
    virtual int getBlockSize() const = 0;

    /** The user's impulse slots, or nullptr when the device has no impulse store. [message] */
    virtual QorImpulseSlots* getImpulseSlots() const { return nullptr; }

    /** The folder of the device's own files ("Dravo.rank", "Dravo.recent"); an empty file when there is none.
        The catalogue creates it when it writes. [message] */
    virtual juce::File getDataFolder() const { return {}; }
};
} // namespace qor
