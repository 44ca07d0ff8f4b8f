// Reading the program's XML files at the guarded reader's limits: the check, JUCE's parse and, for
// the settings file, the properties file's load and save (which parses every value once more).
// Each shape is the slowest the limits let through for one cost JUCE's code has: entity references
// in one long attribute value (each copies the value read so far), many entries, long values,
// deep nesting, all within the size cap. Every case should read in well under a second.
#include "common/core/GuardedXmlReader.h"

#include <benchmark/benchmark.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>

namespace
{
using cmn::GuardedXmlReader;

constexpr int valueBytes = (int) GuardedXmlReader::maxValueBytes;

std::string repeatedPiece (const std::string& piece, int count)
{
    std::string s;
    s.reserve (piece.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

std::string entry (int index, const std::string& escapedValue)
{
    return "<VALUE name=\"qor.k" + std::to_string (index) + "\" val=\"" + escapedValue + "\"/>\n";
}

std::string properties (const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + entries + "</PROPERTIES>\n";
}

// One value as long as allowed, every entity reference in it.
std::string entitiesInOneValue()
{
    const int entities = GuardedXmlReader::maxEntities;
    const auto value = repeatedPiece ("&quot;", entities) + std::string ((size_t) (valueBytes - 6 * entities), 'x');
    return properties (entry (0, value));
}

// The entity references spread over long values, a few in each, up to the size cap.
std::string entitiesInLongValues()
{
    const int values = (int) (GuardedXmlReader::maxBytes / (valueBytes + 64)) - 1;
    const int perValue = GuardedXmlReader::maxEntities / values;
    std::string entries;
    for (int i = 0; i < values; ++i)
        entries += entry (i, repeatedPiece ("&amp;", perValue) + std::string ((size_t) (valueBytes - 5 * perValue), 'x'));
    return properties (entries);
}

// As many entries as allowed, each with a value as long as the size cap lets them have.
std::string manyLongEntries()
{
    const int count = GuardedXmlReader::maxElements - 1;
    const int length = juce::jmin (valueBytes, (int) (GuardedXmlReader::maxBytes / count) - 64);
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += entry (i, std::string ((size_t) length, 'x'));
    return properties (entries);
}

// As many short entries as allowed.
std::string manyShortEntries()
{
    std::string entries;
    for (int i = 0; i < GuardedXmlReader::maxElements - 1; ++i)
        entries += entry (i, "1");
    return properties (entries);
}

// Text runs as long as allowed up to the size cap, in the impulse index's shape.
std::string longTextRuns()
{
    const int runs = (int) (GuardedXmlReader::maxBytes / (valueBytes + 32)) - 1;
    std::string body;
    for (int i = 0; i < runs; ++i)
        body += "<cell" + std::to_string (i % 1000) + ">" + std::string ((size_t) valueBytes, 'x') + "</cell" + std::to_string (i % 1000) + ">";
    return "<impulses>" + body + "</impulses>";
}

// Nesting as deep as allowed, escaped in one value so the properties file parses it again.
std::string deepValue()
{
    const auto open = repeatedPiece ("&lt;a>", GuardedXmlReader::maxDepth);
    const auto close = repeatedPiece ("&lt;/a>", GuardedXmlReader::maxDepth);
    return properties (entry (0, open + close));
}

struct Shape
{
    const char* name;
    std::string (*make)();
    bool isSettingsFile;
};

const Shape shapes[] = {
    { "entities in one value", entitiesInOneValue, true },
    { "entities in long values", entitiesInLongValues, true },
    { "many long entries", manyLongEntries, true },
    { "many short entries", manyShortEntries, true },
    { "long text runs", longTextRuns, false },
    { "deep value", deepValue, true },
};

// The check and JUCE's parse, as every file is read.
void BM_CheckAndParse (benchmark::State& state)
{
    const auto& shape = shapes[state.range (0)];
    const auto text = juce::String::fromUTF8 (shape.make().c_str());
    for (auto _ : state)
    {
        juce::Result error = juce::Result::ok();
        auto root = GuardedXmlReader::parse (text, {}, error);
        if (root == nullptr)
        {
            state.SkipWithError (error.getErrorMessage().toRawUTF8());
            break;
        }
        benchmark::DoNotOptimize (root.get());
    }
    state.SetLabel (shape.name);
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

// The settings file as the program reads it: the check, the properties file's own load (twice:
// the defaults are registered in between), and a save after one change (each value is parsed
// again to see whether it holds XML).
void BM_SettingsLoadAndSave (benchmark::State& state)
{
    const auto& shape = shapes[state.range (0)];
    const auto text = shape.make();
    const auto file = juce::File::createTempFile (".cfg");
    for (auto _ : state)
    {
        state.PauseTiming();
        file.replaceWithData (text.data(), text.size());
        state.ResumeTiming();

        // As the program opens its settings: through the guarded reader, then loaded again once
        // the defaults are registered.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::String refused;
        const auto settings = GuardedXmlReader::openPropertiesFile (file, options, refused);
        if (refused.isNotEmpty())
        {
            state.SkipWithError (refused.toRawUTF8());
            break;
        }
        settings->reload();
        settings->setValue ("qor.changed", (int) state.iterations());
        settings->saveIfNeeded();
    }
    file.deleteFile();
    state.SetLabel (shape.name);
}

void allShapes (benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < (int) std::size (shapes); ++i)
        b->Arg (i);
}

void settingsShapes (benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < (int) std::size (shapes); ++i)
        if (shapes[i].isSettingsFile)
            b->Arg (i);
}

BENCHMARK (BM_CheckAndParse)->Apply (allShapes)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly (false);
BENCHMARK (BM_SettingsLoadAndSave)->Apply (settingsShapes)->Unit (benchmark::kMillisecond)->Repetitions (3);
} // namespace
