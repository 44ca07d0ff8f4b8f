// Feeds arbitrary bytes to the guarded XML reader, as a damaged or hostile settings file, impulse
// index or favourites list would reach it. Nothing may crash (JUCE's recursive parser must never
// see text nested deeper than the limit); what it accepts must be no deeper than the limit, and
// what JUCE writes back from it must pass the check again with the same elements.
#include "common/core/GuardedXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The number of elements (text left out) and the deepest nesting, walked without recursion.
std::pair<int, int> shapeOf (const juce::XmlElement& root)
{
    int count = 0;
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> todo { { &root, 1 } };
    while (! todo.empty())
    {
        const auto [e, d] = todo.back();
        todo.pop_back();
        ++count;
        deepest = std::max (deepest, d);
        for (auto* child : e->getChildIterator())
            if (! child->isTextElement())
                todo.push_back ({ child, d + 1 });
    }
    return { count, deepest };
}

void readAsTheProgramDoes (const char* text, std::size_t size)
{
    if (cmn::GuardedXmlReader::check (text, size).failed())
        return;

    // Accepted bytes are valid UTF-8, read after an optional byte-order mark.
    if (size >= 3 && (std::uint8_t) text[0] == 0xef && (std::uint8_t) text[1] == 0xbb && (std::uint8_t) text[2] == 0xbf)
    {
        text += 3;
        size -= 3;
    }
    juce::Result error = juce::Result::ok();
    const auto root = cmn::GuardedXmlReader::parse (juce::String::fromUTF8 (text, (int) size), {}, error);
    if (root == nullptr)
        return;

    const auto shape = shapeOf (*root);
    if (shape.second > cmn::GuardedXmlReader::maxDepth)
        std::abort();

    const auto written = root->toString();
    const auto again = cmn::GuardedXmlReader::parse (written, {}, error);
    // Text may differ after the round trip (JUCE writes a carriage return in text as it is and
    // reads it as a line feed); the elements may not.
    if (again == nullptr || shapeOf (*again) != shape)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // As the settings file and the lists are read: the whole file.
    const auto* text = reinterpret_cast<const char*> (data);
    readAsTheProgramDoes (text, size);

    // As the impulse index is read: the text ends at its terminating zero byte.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
        readAsTheProgramDoes (text, (std::size_t) (zero - text));
    return 0;
}
