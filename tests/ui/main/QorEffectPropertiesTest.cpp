// The effect properties record, against a real device manager with an open device and its real
// effect catalogue.
#include "tests/ui/main/UndoTestOwner.h"

#include "effects/model/QorEffectFactory.h"
#include "ui/main/QorEffectProperties.h"

using namespace qor;
using qor::test::flushMessages;

namespace
{
// Checks how an effect, the catalogue and the device's cells become a properties record. Most
// tests call build directly with a cell reader and a label style, which lets them leave out the
// reader or the catalogue; buildFor takes the same data from a device manager and returns null
// when effect, manager or open device is lacking. The catalogue belongs to the device, so a test
// that changes an entry's rank puts the old value back.
class QorEffectPropertiesTest : public test::UndoFixture
{
protected:
    // The reader holds its own copy of the device pointer, so it does not depend on the fixture's
    // member.
    QorEffectProperties::CellReader cellsOfDevice() const
    {
        return [d = device] (int cell) { return d->getCell (cell); };
    }

    QorEffectFactory& catalogue() const { return *device->getEffectFactory(); }
};

TEST_F (QorEffectPropertiesTest, CellsUsingTheTypeAreListedOnceInCellOrder)
{
    const auto shown = makeEffect (0);
    putPreset (9, { makeEffect (1), makeSplitter (makeEffect (2), makeEffect (0)) }, "Split Nine");
    // Cell 4 is filled after cell 9 and holds the type twice, so the expected list shows that the
    // order is by cell and that a cell appears once. In cell 9 the type sits inside a splitter, so
    // the search must go into nested chains; cell 6 lacks it and stays out.
    putPreset (4, { makeEffect (0), makeEffect (1), makeEffect (0) }, "Twice Four");
    putPreset (6, { makeEffect (1) }, "Other Six");

    // The last argument picks the label style: 1 gives bank and letter, so cell 4 reads 02A, while
    // 0 gives three digits, 004.
    const auto byLetter = QorEffectProperties::build (*shown, &catalogue(), cellsOfDevice(), 1);
    const std::vector<QorEffectProperties::PresetUse> expectedLetters { { 4, "02A", "Twice Four" },
                                                                        { 9, "03B", "Split Nine" } };
    EXPECT_EQ (byLetter->presets, expectedLetters);

    const auto byDigits = QorEffectProperties::build (*shown, &catalogue(), cellsOfDevice(), 0);
    const std::vector<QorEffectProperties::PresetUse> expectedDigits { { 4, "004", "Twice Four" },
                                                                       { 9, "009", "Split Nine" } };
    EXPECT_EQ (byDigits->presets, expectedDigits);

    // The device's own reading gives the same cells.
    const auto fromManager = QorEffectProperties::buildFor (shown, manager.get());
    ASSERT_NE (fromManager, nullptr);
    ASSERT_EQ (fromManager->presets.size(), 2u);
    EXPECT_EQ (fromManager->presets[0].cell, 4);
    EXPECT_EQ (fromManager->presets[1].cell, 9);
}

TEST_F (QorEffectPropertiesTest, RecordFieldsOfTheEffect)
{
    auto shown = makeEffect (1);
    // Tab, line feed and carriage return are removed without a space in their place, so the words
    // run together.
    shown->description = "Warm\ttight\nsound\r";
    // An empty reader is accepted and yields a record without presets.
    const auto record = QorEffectProperties::build (*shown, &catalogue(), {}, 1);
    EXPECT_EQ (record->typeId, (int) shown->typeId);
    EXPECT_EQ (record->name, shown->name);
    EXPECT_EQ (record->description, "Warmtightsound");
    const auto* group = shown->getCatalogueEntry().group;
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (record->category, group->name);
    EXPECT_TRUE (record->category.isNotEmpty());
    EXPECT_EQ (record->dspRequired, "");
    EXPECT_EQ (record->version, "");
    EXPECT_EQ (record->installed, "");
    EXPECT_TRUE (record->presets.empty());
}

TEST_F (QorEffectPropertiesTest, ProcessingAndFavouriteTable)
{
    auto shown = makeEffect (2);
    const auto& entry = catalogue().getEffect (shown->typeId);
    ASSERT_NE (entry, nullptr);
    // The entry is the catalogue's own object, so the rank has to be restored. The checks up to
    // that point are EXPECTs, which do not return early.
    const auto savedRank = entry->rank;

    struct Case { bool stereo; std::int32_t rank; const char* processing; const char* favourite; };
    // Any rank above zero reads "yes", 9 just as 1; zero reads "no".
    for (const auto c : { Case { true, 0, "Stereo", "no" }, Case { false, 1, "Mono", "yes" },
                          Case { false, 9, "Mono", "yes" } })
    {
        shown->stereo = c.stereo;
        entry->rank = c.rank;
        const auto record = QorEffectProperties::build (*shown, &catalogue(), {}, 1);
        EXPECT_EQ (record->processing, c.processing) << c.stereo;
        EXPECT_EQ (record->favourite, c.favourite) << c.rank;
    }
    entry->rank = savedRank;

    // A type the catalogue lacks, and no catalogue at all, read "no".
    entry->rank = 5;
    // The entry's rank is 5 at this point, so a lookup that still found it would read "yes" and
    // fail the check.
    shown->typeId = 0x7ffffff0;
    EXPECT_EQ (QorEffectProperties::build (*shown, &catalogue(), {}, 1)->favourite, "no");
    entry->rank = savedRank;
    EXPECT_EQ (QorEffectProperties::build (*makeEffect (2), nullptr, {}, 1)->favourite, "no");
}

TEST_F (QorEffectPropertiesTest, NoEffectOrNoOpenDeviceBuildsNothing)
{
    EXPECT_EQ (QorEffectProperties::buildFor (nullptr, manager.get()), nullptr);
    EXPECT_EQ (QorEffectProperties::buildFor (makeEffect (0), nullptr), nullptr);

    const auto shown = makeEffect (0);
    // The fixture lets go of its device pointer before the manager closes the device, and the
    // pending messages are handled before buildFor is asked again.
    device.reset();
    manager->closeDevice();
    flushMessages();
    EXPECT_EQ (QorEffectProperties::buildFor (shown, manager.get()), nullptr);
}

TEST (QorEffectPropertiesTitle, NameReplacesThePlaceholder)
{
    EXPECT_EQ (QorEffectProperties::titleFor ("Big Drive"), "\"Big Drive\" properties");
    // An empty name leaves the pair of quotes standing.
    EXPECT_EQ (QorEffectProperties::titleFor (""), "\"\" properties");
}
} // namespace
