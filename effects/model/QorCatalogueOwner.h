#pragma once

namespace qor
{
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
};
} // namespace qor
