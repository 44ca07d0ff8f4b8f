/*
 * Keeps the name-to-function table that static Registration objects fill and findGenerator reads.
 */
#include "resources/generator/Generator.h"

#include <map>

namespace qor::resgen
{
namespace
{
// The function-local static is built on first use, so registrations work in whatever order files
// are initialised.
std::map<juce::String, GeneratorFn>& registry()
{
    static std::map<juce::String, GeneratorFn> generators;
    return generators;
}
} // namespace

Registration::Registration (const char* name, GeneratorFn fn)
{
    jassert (registry().count (name) == 0);
    registry()[name] = fn;
}

GeneratorFn findGenerator (const juce::String& name)
{
    const auto it = registry().find (name);
    return it != registry().end() ? it->second : nullptr;
}
} // namespace qor::resgen
