/*
 * Checks the built-in rhythm catalogue: types hold categories, categories hold patterns, and each
 * drum groove names a MIDI resource. The first tests compare its shape, ids and resource numbers
 * with tables written out here, so a row that is moved, lost or doubled shows up. The others cover
 * the lookups: an unknown id gives the default pattern, a missing type or category gives null, and
 * a pattern fetched by id is a copy the caller may edit.
 */
#include "transport/QorRhythmPatterns.h"

#include <gtest/gtest.h>

#include <set>

using namespace qor;

TEST (QorRhythmPatterns, CatalogueShape)
{
    const auto& library = QorRhythmPatterns::getInstance();
    EXPECT_EQ (&library, &QorRhythmPatterns::getInstance());
    // Six metronome sounds with one pattern each and 99 grooves make 105; the six sounds and ten
    // drum styles make 16 categories.
    EXPECT_EQ (library.getNumPatterns(), 105);
    EXPECT_EQ (library.getNumCategories(), 16);
    ASSERT_EQ (library.getTypes().size(), 2u);
    EXPECT_EQ (library.getTypes()[0]->name, "Metronome");
    EXPECT_EQ (library.getTypes()[1]->name, "Drums");

    // Style order of the rhythm page, with the groove counts and resource ranges.
    struct StyleRow
    {
        const char* name;
        int id, grooves, firstResource;
    };
    // The styles stand in alphabetical order, which is neither the order of their ids nor that of
    // their resources.
    const StyleRow styles[] = { { "Alternative", 1200, 8, 305 }, { "Blues", 1000, 9, 313 }, { "Dance", 1700, 12, 253 },
                                { "Ethnic", 1900, 7, 236 },       { "Funk", 1300, 13, 292 }, { "Hip-Hop", 2000, 6, 223 },
                                { "Metal", 1400, 14, 278 },       { "Reggae", 1800, 10, 243 }, { "Rock", 1100, 13, 322 },
                                { "Soul", 2100, 7, 229 } };
    const auto& drums = *library.getTypes()[1];
    // An assertion that stops the test, because the loop below indexes the categories by the
    // table's rows.
    ASSERT_EQ (drums.categories.size(), std::size (styles));
    std::set<int> resources;
    for (size_t s = 0; s < std::size (styles); ++s)
    {
        const auto& category = *drums.categories[s];
        EXPECT_EQ (category.name, styles[s].name);
        EXPECT_EQ (category.id, styles[s].id);
        EXPECT_EQ (category.type, &drums);
        ASSERT_EQ ((int) category.patterns.size(), styles[s].grooves) << styles[s].name;
        for (int n = 0; n < styles[s].grooves; ++n)
        {
            const auto& p = *category.patterns[(size_t) n];
            // Ids count from one and resources from the style's first: the third Blues groove has
            // id 1000 + 3 and resource 313 + 2 = 315.
            EXPECT_EQ (p.id, styles[s].id + n + 1);
            EXPECT_EQ (p.midiResource, styles[s].firstResource + n);
            EXPECT_EQ (p.typeId, 2);
            EXPECT_EQ (p.categoryId, styles[s].id);
            // insert() reports false for a number already in the set, so two grooves that share a
            // resource fail here, across styles too.
            EXPECT_TRUE (resources.insert (p.midiResource).second) << "resource " << p.midiResource << " twice";
            EXPECT_TRUE (p.name.startsWith (" ")) << p.name;
            EXPECT_TRUE (p.name.contains (",  ") && p.name.contains ("  bpm")) << p.name;
            // Compares addresses: the lookup must find the catalogue's own pattern, not an equal
            // one.
            EXPECT_EQ (library.findPattern (p.id).get(), &p);
        }
    }
    EXPECT_EQ (resources.size(), 99u);
    // The styles' ranges leave one gap, between Dance, which ends at 253 + 11 = 264, and Metal,
    // which starts at 278.
    for (int r = 265; r <= 277; ++r)
        EXPECT_EQ (resources.count (r), 0u) << r;
}

TEST (QorRhythmPatterns, GroovesFromTheTable)
{
    // A few rows of the groove table, every style and every metre that occurs.
    struct Row
    {
        int id, bpm, numerator, denominator, bars, resource;
    };
    for (const auto r : { Row { 1201, 80, 4, 4, 4, 305 }, Row { 1207, 200, 6, 4, 4, 311 }, Row { 1001, 70, 4, 4, 12, 313 },
                          Row { 1004, 100, 6, 8, 16, 316 }, Row { 1705, 100, 4, 4, 1, 257 }, Row { 1902, 90, 6, 8, 4, 237 },
                          Row { 1311, 150, 3, 2, 4, 302 }, Row { 1309, 120, 3, 4, 4, 300 }, Row { 2006, 110, 4, 4, 4, 228 },
                          Row { 1414, 205, 4, 4, 8, 291 }, Row { 1810, 160, 4, 4, 8, 252 }, Row { 1107, 135, 4, 8, 16, 328 },
                          Row { 1109, 150, 7, 8, 16, 330 }, Row { 1110, 155, 12, 8, 8, 331 }, Row { 2106, 130, 6, 8, 8, 234 } })
    {
        // An id that is not found would return the default pattern, so the id is checked before
        // the other fields.
        const auto p = QorRhythmPatterns::getPatternById (r.id);
        EXPECT_EQ (p.id, r.id);
        EXPECT_EQ (p.bpm, r.bpm) << r.id;
        EXPECT_EQ (p.numerator, r.numerator) << r.id;
        EXPECT_EQ (p.denominator, r.denominator) << r.id;
        EXPECT_EQ (p.bars, r.bars) << r.id;
        EXPECT_EQ (p.midiResource, r.resource) << r.id;
    }
    EXPECT_EQ (QorRhythmPatterns::getPatternById (1201).name, " 4 / 4,  80  bpm,  4 bar(s)");
}

TEST (QorRhythmPatterns, FirstMetalGrooveWithTheMixAtItsDefaults)
{
    const auto p = QorRhythmPatterns::getPatternById (1401);
    EXPECT_EQ (p.bpm, 90);
    EXPECT_EQ (p.numerator, 4);
    EXPECT_EQ (p.denominator, 4);
    EXPECT_EQ (p.bars, 4);
    EXPECT_EQ (p.midiResource, 278);
    EXPECT_EQ (p.typeId, 2);
    EXPECT_EQ (p.categoryId, 1400);
    // The groove table gives no mix values, so these are what a player starts from: accent on, no
    // gain, flat shelves, pan in the middle and no reverb.
    EXPECT_TRUE (p.accent);
    EXPECT_EQ (p.gainDb, 0.0);
    EXPECT_EQ (p.bassDb, 0.0);
    EXPECT_EQ (p.trebleDb, 0.0);
    EXPECT_EQ (p.pan, 0.0f);
    EXPECT_EQ (p.reverb, 0.0f);
}

TEST (QorRhythmPatterns, UnknownIdsGiveTheDefaultPattern)
{
    const auto fallback = QorRhythmPatterns::getDefaultPattern();
    EXPECT_EQ (fallback.id, 101);
    EXPECT_EQ (fallback.bpm, 120);
    EXPECT_EQ (fallback.numerator, 4);
    EXPECT_EQ (fallback.denominator, 4);
    EXPECT_EQ (fallback.bars, 8);
    EXPECT_EQ (fallback.midiResource, 0);
    EXPECT_EQ (fallback.name, " 4 / 4,  120  bpm,  8 bar(s)");
    // Near misses as well as nonsense: 100 and 1000 are category ids, 602 follows the last
    // metronome sound, and 1209 is one past Alternative's eight grooves. The comparison covers the
    // whole pattern, not just its id.
    for (int id : { 0, 100, 602, 1000, 1209, -1, 99999 })
        EXPECT_EQ (QorRhythmPatterns::getPatternById (id), fallback) << id;

    // Metronome sounds: one pattern each, ids 101 ... 601.
    for (int n = 1; n <= 6; ++n)
    {
        const auto category = QorRhythmPatterns::getInstance().findCategory (100 * n);
        ASSERT_NE (category, nullptr);
        EXPECT_EQ (category->name, "Sound " + juce::String (n));
        ASSERT_EQ (category->patterns.size(), 1u);
        EXPECT_EQ (category->patterns[0]->id, 100 * n + 1);
    }
    EXPECT_EQ (QorRhythmPatterns::getDefaultDrumsPattern()->id, 1201);
    // Unlike getPatternById(), these lookups have no fallback. 101 is a pattern's id, not a
    // category's.
    EXPECT_EQ (QorRhythmPatterns::getInstance().findType (3), nullptr);
    EXPECT_EQ (QorRhythmPatterns::getInstance().findCategory (101), nullptr);
}

TEST (QorRhythmPatterns, CopiesAreIndependentOfTheCatalogue)
{
    auto copy = QorRhythmPatterns::getPatternById (1101);
    EXPECT_EQ (copy, QorRhythmPatterns::getPatternById (1101));
    // Edits the copy, then fetches the pattern again: the catalogue must still hold 70 bpm and no
    // gain.
    copy.gainDb = -6.0;
    copy.bpm = 99;
    EXPECT_EQ (QorRhythmPatterns::getPatternById (1101).bpm, 70);
    EXPECT_EQ (QorRhythmPatterns::getPatternById (1101).gainDb, 0.0);
    // With a name in front, the metre and tempo go into brackets; the grooves' own names have
    // neither.
    EXPECT_EQ (QorRhythmPatterns::makeName ("Shuffle", 120, 4, 4, 8), "Shuffle ( 4 / 4,  120  bpm ),  8 bar(s)");
}
