// Generators that need no knowledge of any consumer: committed files, placeholders, empty entries.
#include "resources/generator/Generator.h"

namespace qor::resgen
{
namespace
{
// args[0]: a path relative to resources/.
juce::MemoryBlock committedFile (const Request& r)
{
    juce::MemoryBlock data;
    const auto file = r.sourceDir.getChildFile (r.args[0]);
    if (! file.loadFileAsData (data))
        throw std::runtime_error (("cannot read " + file.getFullPathName()).toStdString());
    return data;
}

juce::MemoryBlock placeholder (const Request& r)
{
    return makePlaceholder (r.kind, r.number, r.args);
}

const Registration fileGen ("file", committedFile);
const Registration placeholderGen ("placeholder", placeholder);
} // namespace
} // namespace qor::resgen
