// The generated built-in catalogue (resource 1525 and its icons), loaded by the real loader.
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace qor;

// The factory is built on the first call and shared by the tests that use it, so the catalogue is
// loaded once per run. It is handed out as const: a test that wants to change an effect clones it
// first, as the test of the defaults does.
const QorEffectFactory& builtIn()
{
    static const QorEffectFactory factory (nullptr);
    return factory;
}

// Keeps the order of the group's items, which is the very thing the order test compares.
std::vector<QorEffectTypeId> idsOf (const QorGroupInfo& group)
{
    std::vector<QorEffectTypeId> ids;
    for (const auto& fx : group.effects.items)
        ids.push_back (fx->typeId);
    return ids;
}

TEST (QorBuiltInCatalogue, KeepsTheFourShownGroupsInOrder)
{
    struct Expected { int id; const char* name; const char* shortName; std::uint32_t colour; };
    const Expected expected[] { { 1, "Stomp", "Stmp", 0xff00cc00 }, { 2, "Amp", "Amp", 0xffdd1111 },
                                { 3, "Cabinet", "Cab", 0xff008080 }, { 4, "Rack", "Mod", 0xff0094e9 } };
    const auto& groups = builtIn().getGroups();
    // This stops the test on a wrong count, because the loop below indexes expected with the
    // position in groups and a fifth group would read past its four rows.
    ASSERT_EQ (groups.size(), std::size (expected));
    for (size_t i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ (groups[i]->id, expected[i].id);
        EXPECT_EQ (groups[i]->name, expected[i].name);
        EXPECT_EQ (groups[i]->shortName, expected[i].shortName);
        EXPECT_EQ (groups[i]->colour, expected[i].colour);
    }
}

// Comparing whole vectors catches a missing, extra or moved effect. The lists hold 13, 9, 3 and 10
// ids, which add up to the 35 entries the next test expects.
TEST (QorBuiltInCatalogue, EffectsStandInDocumentOrder)
{
    const auto& groups = builtIn().getGroups();
    EXPECT_EQ (idsOf (*groups[0]), (std::vector<QorEffectTypeId> { 0x10000000, 0x00500600, 0x00020000, 0x00030000, 0x00050000,
                                                                   0x00010000, 0x000B0200, 0x000C0000, 0x000B0D00, 0x000B0C00,
                                                                   0x000B0E00, 0x000B0F00, 0x00070000 }));
    EXPECT_EQ (idsOf (*groups[1]), (std::vector<QorEffectTypeId> { 0x000D0100, 0x000E0200, 0x000E0300, 0x000E0400, 0x000E0500,
                                                                   0x000E0600, 0x000E0700, 0x000E0800, 0x000E0C00 }));
    EXPECT_EQ (idsOf (*groups[2]), (std::vector<QorEffectTypeId> { 0x00120000, 0x00120100, 0x003E0000 }));
    EXPECT_EQ (idsOf (*groups[3]), (std::vector<QorEffectTypeId> { 0x00270000, 0x00300000, 0x003A0000, 0x00320000, 0x00330000,
                                                                   0x00350000, 0x00360000, 0x00370000, 0x00160000, 0x001B0000 }));
}

TEST (QorBuiltInCatalogue, RegistersThirtyFiveEntriesWithoutTheInternalStages)
{
    const auto& catalogue = builtIn();
    EXPECT_EQ (catalogue.getEffects().size(), 35u);
    // These four are in the document but must not be registered: 35 entries plus these 4 give the
    // 39 effects that the last test counts in the raw XML. Both lookups have to report the
    // absence, a null effect and an invalid icon strip.
    for (QorEffectTypeId id : { effectTypeIds::highPass, effectTypeIds::shelvingEmphasis,
                                effectTypeIds::shelvingDeEmphasis, effectTypeIds::loudness })
    {
        EXPECT_EQ (catalogue.getEffect (id), nullptr) << id;
        EXPECT_FALSE (catalogue.getIconStrip (id).isValid()) << id;
    }

    // Gathers the names of all invisible effects, so that the one comparison after the loop fails
    // both when an effect becomes hidden and when a hidden one becomes visible.
    std::set<juce::String> hidden;
    for (const auto& [id, fx] : catalogue.getEffects())
    {
        if (! fx->visible)
            hidden.insert (fx->name);
        EXPECT_EQ (fx->dspLoad, -1.0) << fx->name;
        EXPECT_EQ (fx->version, 1u) << fx->name;
        EXPECT_TRUE (fx->description.isNotEmpty()) << fx->name;
        EXPECT_TRUE (catalogue.getIconStrip (id).isValid()) << fx->name;
        for (size_t i = 0; i < fx->parameters.size(); ++i)
        {
            // The stored value is not the same as the default. Parameters 0 and 3 of the splitter
            // are stored as 1.0, while resetToDefaults takes them to 0.0, as the test of the
            // defaults shows. All other parameters are stored as 0.0.
            const bool bypass = id == effectTypeIds::splitter && (i == 0 || i == 3);
            EXPECT_EQ (fx->parameters[i]->value, bypass ? 1.0 : 0.0) << fx->name << " " << i;
            EXPECT_TRUE (fx->parameters[i]->description.isNotEmpty()) << fx->name << " " << i;
        }
    }
    EXPECT_EQ (hidden, (std::set<juce::String> { "Unknown Effect", "Bogdan", "FourteenB", "FourteenR", "Guitar IRs Cab", "IR Processor" }));
}

TEST (QorBuiltInCatalogue, AmpEntriesStoreTheirValuesInDisplayOrder)
{
    // The row is the position on display and idx the number the parameter must carry. Bass stands
    // second, for instance, but has number 4. The eight numbers are 0 to 7, each used once.
    struct Expected { const char* name; int idx; };
    const Expected list[] { { "Gain", 0 }, { "Bass", 4 }, { "Middle", 3 }, { "Treble", 2 }, { "Presence", 6 },
                            { "Master", 1 }, { "Output", 5 }, { "Level (dB)", 7 } };
    // 0x000E0800 is left out of this list because its parameters differ; it is checked separately
    // below.
    for (QorEffectTypeId id : { 0x000D0100, 0x000E0200, 0x000E0300, 0x000E0400, 0x000E0500, 0x000E0600, 0x000E0700, 0x000E0C00 })
    {
        const auto& fx = builtIn().getEffect (id);
        ASSERT_NE (fx, nullptr) << id;
        ASSERT_EQ (fx->parameters.size(), 8u) << fx->name;
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ (fx->parameters[i]->name, list[i].name) << fx->name;
            EXPECT_EQ (fx->parameters[i]->number, list[i].idx) << fx->name;
            // Only "Output", at position 6, is hidden. It still takes up its place, so the level
            // stays at position 7.
            EXPECT_EQ (fx->parameters[i]->invisible, i == 6) << fx->name;
        }
        // The offset of -20 cancels the default step of 20: with one dB per step the default reads
        // 0 dB, and the ends 0 and 40 read -20 and +20 dB.
        EXPECT_EQ (fx->parameters[7]->maximum, 40);
        EXPECT_EQ (fx->parameters[7]->defaultStep, 20);
        EXPECT_EQ (fx->parameters[7]->displayOffset, -20.0);
        EXPECT_EQ (fx->parameters[7]->label, "dB");
    }

    // This amp has a "Channel" entry in front and no "Output", so its count is still 8. The
    // channel has two positions, 0 and 1, and its number 1024 lies far outside the 0 to 7 of the
    // other amps.
    const auto& cali = builtIn().getEffect (0x000E0800);
    ASSERT_EQ (cali->parameters.size(), 8u);
    EXPECT_EQ (cali->parameters[0]->name, "Channel");
    EXPECT_EQ (cali->parameters[0]->number, 1024);
    EXPECT_EQ (cali->parameters[0]->maximum, 1);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_NE (cali->parameters[i]->name, "Output");
}

TEST (QorBuiltInCatalogue, SharedIconResourceGivesTheSameStrip)
{
    const auto a = builtIn().getIconStrip (0x000E0700);
    const auto b = builtIn().getIconStrip (0x000E0800);
    ASSERT_TRUE (a.isValid() && b.isValid());
    // The bounds must match before the pixels are compared, since the loop walks the size of a
    // only and would not notice a larger b.
    ASSERT_EQ (a.getBounds(), b.getBounds());
    EXPECT_EQ (a.getWidth(), 2 * 40);
    // The assertion ends the test at the first differing pixel instead of reporting each one.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
}

TEST (QorBuiltInCatalogue, ReverbDefaultsFollowTheirModels)
{
    struct Expected { QorEffectTypeId id; int t, p, l, h, m; };
    const Expected reverbs[] { { 0x00300000, 60, 0, 16, 26, 42 }, { 0x003A0000, 63, 23, 18, 21, 43 }, { 0x00320000, 51, 42, 0, 32, 39 },
                               { 0x00330000, 44, 42, 18, 13, 39 }, { 0x00350000, 59, 0, 0, 17, 44 }, { 0x00360000, 33, 30, 17, 25, 42 },
                               { 0x00370000, 35, 0, 46, 25, 59 } };
    for (const auto& r : reverbs)
    {
        const auto& fx = builtIn().getEffect (r.id);
        ASSERT_EQ (fx->parameters.size(), 5u);
        // Puts the columns in display order, with idx giving the number at each position. For
        // 0x003A0000, position 1 must have the default 23 and the number 3.
        const int defaults[] { r.t, r.p, r.l, r.h, r.m };
        const int idx[] { 0, 3, 1, 2, 4 };
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (fx->parameters[i]->defaultStep, defaults[i]) << fx->name << " " << i;
            EXPECT_EQ (fx->parameters[i]->number, idx[i]) << fx->name << " " << i;
        }
        // Default steps of the first parameter count tenths: 60 steps of 0.1 come to 6.0.
        EXPECT_EQ (fx->parameters[0]->displayStep, 0.1);
    }
}

TEST (QorBuiltInCatalogue, NewEffectsGetTheirDefaults)
{
    // The clone keeps the reset away from the shared catalogue, whose stored values other tests
    // compare.
    auto delay = QorEffectInfo::clone (*builtIn().getEffect (0x00270000));
    delay->resetToDefaults();
    const auto& time = *delay->parameters[0];
    EXPECT_EQ (time.value, 454);
    EXPECT_EQ (time.type, QorParamInfo::typeTime);
    EXPECT_EQ (time.getPlainMaximum() + 1, 1998); // note values start above the plain range
    // The plain range ends at 1997, so 454 is a plain value and comes back unchanged at a tempo of
    // 120. Only values from 1998 up stand for notes.
    EXPECT_EQ (time.getTempoSyncedValue (120), 454);

    auto splitter = QorEffectInfo::clone (*builtIn().getEffect (effectTypeIds::splitter));
    // Checked before the reset to show that the clone takes over the stored 1.0; without it, the
    // zeros below would not prove that the reset did anything.
    EXPECT_EQ (splitter->parameters[0]->value, 1.0);
    splitter->resetToDefaults();
    EXPECT_EQ (splitter->on, 1.0f);
    EXPECT_EQ (splitter->parameters[0]->value, 0.0);
    EXPECT_EQ (splitter->parameters[3]->value, 0.0);
    EXPECT_EQ (splitter->branchCount, 2);
}

TEST (QorBuiltInCatalogue, CabinetChoicesCarryNameAndLayout)
{
    const auto& cab = builtIn().getEffect (0x00120000);
    EXPECT_EQ (cab->parameters[0]->enumTexts.size(), 18u);
    EXPECT_EQ (cab->parameters[0]->enumTexts[0], "Fender Deluxe Rev (1x12\")");
    EXPECT_EQ (cab->parameters[0]->enumTexts[17], "Krank Rev1 (2x12\")");

    const auto& hd = builtIn().getEffect (0x00120100);
    // The values are neither sorted nor equal to their positions: the ninth choice, at index 8,
    // has the value 0. Code that took the list index for the value would pick another cabinet.
    EXPECT_EQ (hd->parameters[0]->enumValues, (std::vector<std::int32_t> { 6, 2, 4, 5, 1, 3, 8, 10, 0 }));
    EXPECT_EQ (hd->parameters[0]->enumTexts[8], "Roland JC120 (4x12\")");
    // The maximum is not derived from the list, which has nine choices and 10 as its highest
    // value.
    EXPECT_EQ (hd->parameters[0]->maximum, 11);

    const auto& ir = builtIn().getEffect (0x003E0000);
    // The impulse response is held as a memory block instead of a step value, hence a maximum of 0
    // and no automation.
    EXPECT_EQ (ir->parameters[0]->type, QorParamInfo::typeMemoryBlock);
    EXPECT_EQ (ir->parameters[0]->maximum, 0);
    EXPECT_FALSE (ir->parameters[0]->automatable);
}

// Reads the XML directly instead of through the factory, so the counts include what the loaded
// catalogue leaves out: 6 groups against 4 shown, and 39 effects against 35 registered.
TEST (QorBuiltInCatalogue, DocumentHoldsAllThirtyNineEffects)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cmn::loadResource (QorEffectFactory::catalogueResource, bytes));
    const auto root = juce::XmlDocument::parse (bytes.toString());
    ASSERT_NE (root, nullptr);
    int groups = 0, effects = 0, params = 0;
    for (const auto* g : root->getChildWithTagNameIterator ("group"))
    {
        ++groups;
        for (const auto* e : g->getChildWithTagNameIterator ("effect"))
        {
            ++effects;
            EXPECT_TRUE (e->hasAttribute ("desc"));
            // Compared as text, so the notation counts too; the loaded entries have the number 1
            // for it.
            EXPECT_EQ (e->getStringAttribute ("ver"), "0x00000001");
            // Counts the direct child elements of an effect whatever their tag, so a new kind of
            // child would change the total of 196.
            params += e->getNumChildElements();
        }
    }
    EXPECT_EQ (groups, 6);
    EXPECT_EQ (effects, 39);
    EXPECT_EQ (params, 196);
}
} // namespace
