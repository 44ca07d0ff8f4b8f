#pragma once

#include "effects/model/QorEffectDsp.h"

#include <cstdint>
#include <memory>

namespace qor
{
/** One node of the audio graph: owns the model of one effect record. */
class QorFilter
{
public:
    /** A node for an effect type, made with the device's rate and block size. */
    QorFilter (std::int32_t typeId, double sampleRate, int blockSize);
    virtual ~QorFilter();

    /** The effect DSP factory: a new, complete model for typeId at this node's sample rate (the
        registered class, or the placeholder for an id without one). Never empty. Allocates:
        chain-update thread only. */
    std::shared_ptr<QorEffectDsp> createEffectDsp (std::int32_t typeId) const;

    std::int32_t getTypeId() const noexcept { return typeId; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    const std::shared_ptr<QorEffectDsp>& getModel() const noexcept { return model; }
    void setModel (std::shared_ptr<QorEffectDsp> newModel) { model = std::move (newModel); }

private:
    std::int32_t typeId;
    std::shared_ptr<QorEffectDsp> model;
    double sampleRate;
    int blockSize;
};
} // namespace qor
