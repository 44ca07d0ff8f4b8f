/*
 * Copies channel 0 from input to output and stores one parameter that process never reads.
 */
#include "effects/model/QorUnknownEffect.h"

#include <cstring>

namespace qor
{
namespace
{
const ParamDesc unknownEffectParams[] = {
    { ParamKind::Plain, {}, {}, 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, {} },
};
} // namespace

QorUnknownEffect::QorUnknownEffect (double rate)
    : QorEffectDsp (rate)
{
    setParameterTable (unknownEffectParams, static_cast<int> (std::size (unknownEffectParams)));
}

void QorUnknownEffect::setParameter (int index, float value)
{
    // Checked first because the index goes straight into the table.
    if (index >= 0 && index < getParamCount())
        setParamState (index, normalise (getParamTable()[index], value));
}

void QorUnknownEffect::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    // Skipped when processing in place; memmove also copes with buffers that partly overlap.
    if (numSamples > 0 && in[0] != out[0])
        std::memmove (out[0], in[0], sizeof (float) * static_cast<size_t> (numSamples));
}
} // namespace qor
