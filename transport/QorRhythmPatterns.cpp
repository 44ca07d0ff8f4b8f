/*
 * Builds the catalogue of metronome sounds and drum grooves and answers look-ups by id. The
 * constructor creates each type, fills its categories through addPattern and only then passes it
 * to addType, which indexes what the type holds at that moment; a pattern added later would not be
 * found by id. The lists and the id maps share the same objects. Both default patterns are picked
 * during the build, so the static getters can dereference or return them without a check.
 */
#include "transport/QorRhythmPatterns.h"

#include <vector>

namespace qor
{
namespace
{
// A row of the table below reads in this field order: { 135, 4, 8, 16 } is 4/8 at 135 bpm over 16
// bars.
struct Groove
{
    int bpm, numerator, denominator, bars;
};

// A drum style: its id, the MIDI resource of its first groove (the others follow one by one)
// and its grooves in id order (style id + 1, + 2, ...).
struct Style
{
    const char* name;
    std::int32_t id;
    // Counting from 0, groove n gets pattern id + n + 1 and resource firstResource + n: the third
    // Blues groove is pattern 1003 with resource 315. A row inserted in the middle therefore
    // renumbers all the rows after it. Resource ranges can also touch, as Alternative ends at 312
    // and Blues starts at 313.
    std::int32_t firstResource;
    std::vector<Groove> grooves;
};

// In the order of the rhythm page's style list.
const Style drumStyles[] = {
    { "Alternative", 1200, 305, { { 80, 4, 4, 4 }, { 90, 4, 4, 4 }, { 100, 4, 4, 4 }, { 120, 4, 4, 4 }, { 130, 4, 4, 8 }, { 160, 4, 4, 16 }, { 200, 6, 4, 4 }, { 240, 4, 4, 4 } } },
    { "Blues", 1000, 313, { { 70, 4, 4, 12 }, { 80, 6, 8, 4 }, { 90, 4, 4, 8 }, { 100, 6, 8, 16 }, { 110, 4, 4, 12 }, { 120, 4, 4, 4 }, { 130, 4, 4, 12 }, { 140, 4, 4, 4 }, { 150, 4, 4, 4 } } },
    { "Dance", 1700, 253, { { 70, 6, 8, 2 }, { 80, 4, 4, 2 }, { 90, 4, 4, 4 }, { 95, 4, 4, 8 }, { 100, 4, 4, 1 }, { 110, 4, 4, 2 }, { 116, 4, 4, 2 }, { 120, 4, 4, 4 }, { 125, 4, 4, 4 }, { 130, 4, 4, 2 }, { 135, 4, 4, 8 }, { 160, 4, 4, 16 } } },
    { "Ethnic", 1900, 236, { { 80, 4, 4, 4 }, { 90, 6, 8, 4 }, { 100, 6, 8, 4 }, { 110, 4, 4, 4 }, { 120, 4, 4, 8 }, { 130, 4, 4, 8 }, { 140, 4, 4, 8 } } },
    { "Funk", 1300, 292, { { 80, 6, 8, 8 }, { 80, 4, 4, 4 }, { 90, 4, 4, 4 }, { 95, 4, 4, 4 }, { 110, 4, 4, 4 }, { 115, 4, 4, 4 }, { 120, 4, 4, 4 }, { 120, 6, 8, 8 }, { 120, 3, 4, 4 }, { 130, 3, 4, 4 }, { 150, 3, 2, 4 }, { 160, 3, 4, 4 }, { 180, 6, 8, 4 } } },
    { "Hip-Hop", 2000, 223, { { 80, 4, 4, 4 }, { 85, 4, 4, 4 }, { 90, 4, 4, 4 }, { 95, 4, 4, 4 }, { 100, 4, 4, 4 }, { 110, 4, 4, 4 } } },
    { "Metal", 1400, 278, { { 90, 4, 4, 4 }, { 100, 4, 4, 4 }, { 110, 4, 4, 4 }, { 120, 4, 4, 4 }, { 125, 4, 4, 4 }, { 130, 4, 4, 8 }, { 140, 4, 4, 4 }, { 150, 4, 4, 8 }, { 160, 4, 4, 8 }, { 170, 6, 8, 8 }, { 180, 4, 4, 8 }, { 200, 4, 4, 8 }, { 205, 4, 4, 8 }, { 205, 4, 4, 8 } } },
    { "Reggae", 1800, 243, { { 70, 4, 4, 4 }, { 80, 4, 4, 4 }, { 90, 4, 4, 4 }, { 100, 4, 4, 4 }, { 110, 4, 4, 4 }, { 120, 4, 4, 4 }, { 130, 4, 4, 4 }, { 140, 4, 4, 4 }, { 150, 4, 4, 8 }, { 160, 4, 4, 8 } } },
    { "Rock", 1100, 322, { { 70, 6, 8, 8 }, { 75, 6, 8, 8 }, { 80, 4, 4, 4 }, { 90, 4, 4, 4 }, { 110, 4, 4, 4 }, { 120, 4, 4, 8 }, { 135, 4, 8, 16 }, { 140, 6, 8, 16 }, { 150, 7, 8, 16 }, { 155, 12, 8, 8 }, { 160, 12, 8, 4 }, { 170, 4, 4, 8 }, { 180, 4, 4, 8 } } },
    { "Soul", 2100, 229, { { 80, 4, 4, 4 }, { 90, 4, 4, 4 }, { 100, 4, 4, 4 }, { 110, 4, 4, 4 }, { 120, 4, 4, 4 }, { 130, 6, 8, 8 }, { 140, 4, 4, 8 } } },
};
} // namespace

const QorRhythmPatterns& QorRhythmPatterns::getInstance()
{
    // Built on the first call (thread-safe static initialisation) and kept to the end.
    static const QorRhythmPatterns instance;
    return instance;
}

QorRhythmPatterns::QorRhythmPatterns()
{
    auto metronome = std::make_shared<QorRhythmType>();
    metronome->id = QorRhythmPattern::metronomeType;
    metronome->name = "Metronome";
    for (int n = 1; n <= 6; ++n)
    {
        auto category = std::make_shared<QorRhythmCategory>();
        // A plain pointer back to the owner, because a shared one would form a cycle with the
        // type's list of categories. It has to be set before addPattern, which reads the type id
        // through it.
        category->type = metronome.get();
        category->id = 100 * n;
        category->name = "Sound " + juce::String (n);
        metronome->categories.push_back (category);
        // Sound 3, for example, is category 300 with the single pattern 301. The resource is 0
        // because a metronome pattern has no MIDI file.
        auto pattern = addPattern (*category, 100 * n + 1, 120, 4, 4, 8, 0, {});
        if (n == 1)
            defaultPattern = pattern;
    }
    addType (metronome);

    auto drums = std::make_shared<QorRhythmType>();
    drums->id = QorRhythmPattern::drumsType;
    drums->name = "Drums";
    for (const auto& style : drumStyles)
    {
        auto category = std::make_shared<QorRhythmCategory>();
        category->type = drums.get();
        category->id = style.id;
        category->name = style.name;
        drums->categories.push_back (category);
        int n = 0;
        for (const auto& g : style.grooves)
        {
            // No source name is passed, so a groove's text shows only metre, tempo and bars; the
            // style name stays on the category.
            auto pattern = addPattern (*category, style.id + n + 1, g.bpm, g.numerator, g.denominator, g.bars,
                                       style.firstResource + n, {});
            // Taken from the first row of the first style, so reordering drumStyles would change
            // the default.
            if (defaultDrumsPattern == nullptr)
                defaultDrumsPattern = pattern;
            ++n;
        }
    }
    addType (drums);
}

juce::String QorRhythmPatterns::makeName (const juce::String& sourceName, int bpm, int numerator, int denominator, int bars)
{
    juce::String text = sourceName;
    if (sourceName.isNotEmpty())
        text << " (";
    // The leading space is written in both forms, so a text without a source name starts with a
    // space.
    text << " " << numerator << " / " << denominator << ",  " << bpm << "  bpm";
    if (sourceName.isNotEmpty())
        text << " )";
    text << ",  " << bars << " bar(s)";
    return text;
}

std::shared_ptr<QorRhythmPattern> QorRhythmPatterns::addPattern (QorRhythmCategory& category, std::int32_t id, int bpm,
                                                                 int numerator, int denominator, int bars,
                                                                 std::int32_t midiResource, const juce::String& sourceName)
{
    auto p = std::make_shared<QorRhythmPattern>();
    // A category without a type gives 0, which is neither the metronome nor the drums id.
    p->typeId = category.type != nullptr ? category.type->id : 0;
    p->categoryId = category.id;
    p->id = id;
    p->name = makeName (sourceName, bpm, numerator, denominator, bars);
    p->bpm = bpm;
    p->numerator = numerator;
    p->denominator = denominator;
    p->bars = bars;
    p->midiResource = midiResource;
    // The category and the caller share this one object, which lets the constructor keep it as a
    // default as well.
    category.patterns.push_back (p);
    return p;
}

void QorRhythmPatterns::addType (const std::shared_ptr<QorRhythmType>& type)
{
    // The first entry of an id wins.
    for (const auto& category : type->categories)
    {
        // emplace leaves an existing entry alone. A pattern with a repeated id would still be
        // listed in its category, but look-ups would return the earlier one and getNumPatterns
        // would count the id once.
        for (const auto& pattern : category->patterns)
            patternsById.emplace (pattern->id, pattern);
        categoriesById.emplace (category->id, category);
    }
    typesById.emplace (type->id, type);
    // Appended even if the id was already taken, so this list follows the order of the calls.
    types.push_back (type);
}

QorRhythmPattern QorRhythmPatterns::getPatternById (std::int32_t id)
{
    const auto& library = getInstance();
    if (auto p = library.findPattern (id))
        return *p;
    // Set in the first pass of the metronome loop, so it is there for any unknown id. Returning a
    // copy lets the caller change the mix without altering the catalogue.
    return *library.defaultPattern;
}

QorRhythmPattern QorRhythmPatterns::getDefaultPattern()
{
    return *getInstance().defaultPattern;
}

std::shared_ptr<const QorRhythmPattern> QorRhythmPatterns::getDefaultDrumsPattern()
{
    // Unlike the two getters above, this hands out the shared catalogue object itself, protected
    // only by const.
    return getInstance().defaultDrumsPattern;
}

std::shared_ptr<const QorRhythmType> QorRhythmPatterns::findType (std::int32_t id) const
{
    const auto it = typesById.find (id);
    // find never inserts, whereas operator[] would add an empty entry for an unknown id; the
    // catalogue stays unchanged while several threads read it. The same holds for the two look-ups
    // below.
    return it != typesById.end() ? it->second : nullptr;
}

std::shared_ptr<const QorRhythmCategory> QorRhythmPatterns::findCategory (std::int32_t id) const
{
    const auto it = categoriesById.find (id);
    return it != categoriesById.end() ? it->second : nullptr;
}

std::shared_ptr<const QorRhythmPattern> QorRhythmPatterns::findPattern (std::int32_t id) const
{
    const auto it = patternsById.find (id);
    return it != patternsById.end() ? it->second : nullptr;
}
} // namespace qor
