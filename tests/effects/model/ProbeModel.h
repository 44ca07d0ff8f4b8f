#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorEffectDspRegistry.h"

#include <vector>

namespace qor::test
{
/** A model for tests: takes any parameter table, records every setParameter call, and processes
    by multiplying its input by a gain (mono or stereo). */
class ProbeModel : public QorEffectDsp
{
public:
    struct Call
    {
        int index;
        float value;
        bool inUpdate;
    };

    ProbeModel (double rate, const ParamDesc* table, int count, bool stereo = false, float gainToUse = 1.0f)
        : QorEffectDsp (rate), gain (gainToUse)
    {
        if (stereo)
            numInputChannels = numOutputChannels = 2;
        setParameterTable (table, count);
    }

    std::int32_t getTypeId() const noexcept override { return 0x7e57; }

    void setParameter (int index, float value) override
    {
        calls.push_back ({ index, value, isInUpdate() });
        if (index >= 0 && index < getParamCount())
            setParamState (index, normalise (getParamTable()[index], value));
    }

    void process (void*, const float* const* in, float* const* out, int numSamples) noexcept override
    {
        seenLeft = in[0];
        seenRight = in[1];
        for (int ch = 0; ch < numOutputChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                out[ch][i] = in[ch][i] * gain;
    }

    using QorEffectDsp::initMemoryBlock;

    std::vector<Call> calls;
    float gain;
    const float* seenLeft = nullptr;
    const float* seenRight = nullptr;
};

/** Installs a creator for a listed id for the lifetime of the guard, then restores the old one. */
class ScopedRegistration
{
public:
    ScopedRegistration (std::int32_t id, QorEffectDspRegistry::Creator creator)
        : typeId (id), previous (QorEffectDspRegistry::find (id))
    {
        QorEffectDspRegistry::add (id, creator);
    }
    ~ScopedRegistration() { QorEffectDspRegistry::add (typeId, previous); }

private:
    std::int32_t typeId;
    QorEffectDspRegistry::Creator previous;
};
} // namespace qor::test
