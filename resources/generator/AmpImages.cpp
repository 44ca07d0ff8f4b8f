// The amp memory images: oversampling filters, tone sections and flags of each amp model, from
// the voicing data the models themselves use.
#include "resources/generator/Generator.h"

#include "effects/amps/AmpVoicing.h"

namespace qor::resgen
{
namespace
{
juce::MemoryBlock ampImage (const Request& r)
{
    const auto image = qor::AmpVoicing::makeImage (r.number);
    return juce::MemoryBlock (image.data(), image.size());
}

const Registration ampImageGen ("ampimage", ampImage);
} // namespace
} // namespace qor::resgen
