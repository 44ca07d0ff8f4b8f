// The 128 factory presets (cells 01A..32D), read from the committed text source and written as
// one-record preset containers by the program's own container writer.
#include "Generator.h"

#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorParamInfo.h"
#include "engine/QorPresetContainer.h"
#include "engine/device/QorPresetData.h"

#include <map>

namespace qor::resgen
{
namespace
{
// Presets occupy consecutive resource numbers, 1286 to 1413, in the order of the text source.
constexpr int firstResource = 1286;
constexpr int numPresets = 128;
constexpr int factoryVersionNumber = 120;

struct Preset
{
    juce::String name, description;
    int tempo = 120;
    QorEffectInfoSet chain;
};

/** The catalogue, built from the catalogue generator's own document. */
std::shared_ptr<QorEffectFactory> catalogue()
{
    // Built once, on first use. The loader looks the generator up by name at that point rather
    // than during static initialisation, when the catalogue's registration might not have run yet.
    static const auto factory = std::make_shared<QorEffectFactory> (nullptr, [] (int number, juce::MemoryBlock& dest) {
        const auto fn = findGenerator ("effectCatalogue");
        if (number != QorEffectFactory::catalogueResource || fn == nullptr)
            return false;
        Request request;
        request.number = number;
        request.kind = "xml";
        dest = fn (request);
        return true;
    });
    return factory;
}

[[noreturn]] void fail (int line, const juce::String& message)
{
    throw std::runtime_error (("factory presets, line " + juce::String (line) + ": " + message).toStdString());
}

// Works on a clone, because the factory is shared by all presets. Parameters the text doesn't
// mention keep their defaults. Names must match exactly.
std::shared_ptr<QorEffectInfo> makeEffect (const juce::String& name, int line)
{
    for (const auto& [id, fx] : catalogue()->getEffects())
    {
        if (fx != nullptr && fx->name == name)
        {
            auto effect = QorEffectInfo::clone (*fx);
            effect->resetToDefaults();
            return effect;
        }
    }
    fail (line, "no catalogue effect named " + name);
}

// The step is stored as the parameter's raw value and must lie in 0..maximum, both ends included:
// with a maximum of 100, 100 passes and 101 fails.
void setParameter (QorEffectInfo& fx, const juce::String& name, int step, int line)
{
    for (auto& p : fx.parameters)
    {
        if (p != nullptr && p->name == name)
        {
            if (step < 0 || step > p->maximum)
                fail (line, name + " outside 0.." + juce::String (p->maximum));
            p->value = step;
            return;
        }
    }
    fail (line, fx.name + " has no parameter " + name);
}

std::vector<Preset> parse (const juce::File& source)
{
    juce::StringArray lines;
    lines.addLines (source.loadFileAsString());
    // An unreadable file loads as empty text, so it ends up here just as an empty one does.
    if (lines.isEmpty())
        throw std::runtime_error ("factory presets: cannot read " + source.getFullPathName().toStdString());

    std::vector<Preset> presets;
    // Parser state: current receives parameter lines, while splitter and branch say where the next
    // effect goes. With no splitter open, branch is -1 and effects join the main chain.
    std::shared_ptr<QorEffectInfo> current, splitter;
    int branch = -1;

    for (int i = 0; i < lines.size(); ++i)
    {
        // The untrimmed text is kept because a parameter line is recognised by its leading space.
        const auto raw = lines[i];
        const auto line = raw.trim();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        const auto word = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false).trim();

        if (word == "preset")
        {
            presets.push_back ({ rest, {}, 120, {} });
            current = splitter = nullptr;
            branch = -1;
            continue;
        }
        if (presets.empty())
            fail (number, "text before the first preset");

        auto& preset = presets.back();
        if (word == "desc")
            preset.description = rest;
        else if (word == "tempo")
            preset.tempo = rest.getIntValue();
        else if (word == "split")
        {
            splitter = makeEffect ("Splitter", number);
            preset.chain.items.add (splitter);
            // Branch 0 is open at once, so effects directly after a split line need no branch
            // line.
            branch = 0;
            current = nullptr;
        }
        else if (word == "branch")
        {
            // Each branch line moves on by one. With two branches, the first such line selects
            // branch 1 and a second one fails.
            if (splitter == nullptr || ++branch >= splitter->getNumBranches())
                fail (number, "branch outside a splitter");
            current = nullptr;
        }
        else if (word == "join")
        {
            // Later effects go back to the main chain, and parameter lines are refused until the
            // next effect.
            splitter = current = nullptr;
            branch = -1;
        }
        else if (word == "fx")
        {
            current = makeEffect (rest, number);
            if (splitter != nullptr)
                splitter->branches[(size_t) branch].add (current);
            else
                preset.chain.items.add (current);
        }
        else if (raw.startsWithChar (' ') && line.containsChar ('=') && current != nullptr)
            setParameter (*current, line.upToFirstOccurrenceOf ("=", false, false).trim(),
                          line.fromFirstOccurrenceOf ("=", false, false).trim().getIntValue(), number);
        else
            fail (number, "cannot read: " + line);
    }

    // An exact count matters because resource numbers map to presets by position; the index check
    // in factoryPreset relies on it.
    if ((int) presets.size() != numPresets)
        throw std::runtime_error ("factory presets: expected 128 presets, found " + std::to_string (presets.size()));
    return presets;
}

/** The serialised preset, written by the preset's own writer. */
std::shared_ptr<QorRawPresetData> toRawData (const Preset& preset)
{
    QorPresetData data;
    data.name = preset.name;
    data.description = preset.description;
    data.chain.items = preset.chain.items;
    // The mode is 1 only for a tempo other than the default; the tempo itself is stored either
    // way.
    data.tempoMode = preset.tempo != QorPresetData::defaultBpm ? 1 : 0;
    data.bpm = preset.tempo;
    return data.toRawData();
}

juce::MemoryBlock factoryPreset (const Request& request)
{
    // The source is parsed on the first request and reused for the rest. If parsing throws, the
    // static stays uninitialised and the next request tries again.
    static const auto presets = parse (request.sourceDir.getChildFile ("src/presets/factory_presets.txt"));

    // Resource 1286 gives index 0 and 1413 gives 127.
    const auto index = request.number - firstResource;
    if (index < 0 || index >= numPresets)
        throw std::runtime_error ("factory presets: resource " + std::to_string (request.number) + " is not a preset");

    auto record = std::make_shared<QorPresetInfo>();
    record->deviceCodeA = 1;
    record->deviceCodeB = 255;
    record->deviceVersion = "4.0";
    // Each container holds a single record, so the index is 0 for every preset; the resource
    // number alone tells them apart.
    record->cellIndex = 0;
    record->rawData = toRawData (presets[(size_t) index]);
    return QorPresetContainer::compose ({ record }, factoryVersionNumber, false, {});
}

const Registration reg ("factoryPresets", factoryPreset);
} // namespace
} // namespace qor::resgen
