#pragma once

#include "effects/model/QorEffectDsp.h"

namespace qor
{
/** Stands in for any effect type this program does not know, so that a preset naming one still
    loads and plays: a mono pass-through with one inert parameter (0..100). */
class QorUnknownEffect final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x10000000;

    explicit QorUnknownEffect (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;
};
} // namespace qor
