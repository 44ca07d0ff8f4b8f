// Which editor every effect gets in a live centre editor: each entry of the built-in catalogue,
// selected in the chain, shows its own picture panel or the grid of plain editors; and a stored
// record of every modelled effect type selects without failure, those without a catalogue entry
// read as the "Unknown Effect" placeholder.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectRecordStream.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"
#include "ui/params/QorEffectEditor.h"
#include "ui/params/QorEffectEditorRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <set>

namespace qor::test
{
namespace
{
/** The class name of a panel, with its namespace ("qor::QorGainEditor"). */
juce::String panelClassName (const QorEffectEditor& panel)
{
    int status = 0;
    char* name = abi::__cxa_demangle (typeid (panel).name(), nullptr, nullptr, &status);
    const juce::String result (status == 0 && name != nullptr ? name : typeid (panel).name());
    std::free (name);
    return result;
}

/** One entry of the built-in catalogue and the editor a player sees for it: a panel class, or
    the grid (empty). The five effects whose panel picks from a list have a class named but take it
    only once the registry holds it; until then they show the grid. The hidden pre and post stages
    are not loaded at all (a group without a shown effect is dropped), so a record of one reads as
    the placeholder. */
struct CoverageRow
{
    QorEffectTypeId typeId;
    const char* name;
    const char* panelClass;
    bool selectorPanel = false;
    bool loaded = true;
};

const std::vector<CoverageRow>& catalogueRows()
{
    static const std::vector<CoverageRow> rows {
        { 0x10000000, "Unknown Effect", "" },
        { 0x00500600, "Splitter", "qor::QorSplitter2Editor" },
        { 0x00020000, "Noise Reducer", "qor::QorNoiseReductionEditor" },
        { 0x00030000, "Booster", "qor::QorGainEditor" },
        { 0x00050000, "Compressor", "qor::QorCompressorEditor" },
        { 0x00010000, "GuitarEQ", "qor::QorGraphEqGuitarEditor" },
        { 0x000B0200, "T-Scream", "qor::QorDriveTubeOdEditor" },
        { 0x000C0000, "Metal DS", "qor::QorMetalDistEditor" },
        { 0x000B0D00, "Zadavuz", "qor::QorZadavuzEditor" },
        { 0x000B0C00, "Edgedrive", "qor::QorEdgeDriveEditor" },
        { 0x000B0E00, "WickedRat", "qor::QorWickedRatEditor" },
        { 0x000B0F00, "Zulus", "qor::QorZulusDriveEditor" },
        { 0x00070000, "Volume", "qor::QorVolumePedalEditor" },
        { 0x000E0800, "Fourteen Cali", "qor::QorFourteenAmpEditor" },
        { 0x000D0100, "JcClean", "qor::QorJcCleanAmpEditor" },
        { 0x000E0200, "PvNum", "qor::QorPvNumAmpEditor" },
        { 0x000E0300, "Comet", "qor::QorAmpCometAmpEditor" },
        { 0x000E0400, "Bogdan", "qor::QorAmpBogdanAmpEditor" },
        { 0x000E0500, "Pantera", "qor::QorAmpPanteraAmpEditor" },
        { 0x000E0600, "FourteenB", "" },
        { 0x000E0700, "FourteenR", "" },
        { 0x000E0C00, "Mega Black", "qor::QorMegaBlackfaceAmpEditor" },
        { 0x00120000, "Guitar IRs Cab", "qor::QorIrCabGuitarMonoEditor", true },
        { 0x00120100, "Guitar IRs Cab HD", "qor::QorIrCabGuitarMonoExEditor", true },
        { 0x003E0000, "IR Processor", "qor::QorImpulseResponseEditor", true },
        { 0x00270000, "ModDly", "qor::QorModDelayEditor" },
        { 0x00300000, "Spring Rvb", "qor::QorReverbEditor" },
        { 0x003A0000, "Arena Rvb", "qor::QorReverbEditor" },
        { 0x00320000, "Canyon Rvb", "qor::QorReverbEditor" },
        { 0x00330000, "Chamber Rvb", "qor::QorReverbEditor" },
        { 0x00350000, "Hall Rvb", "qor::QorReverbEditor" },
        { 0x00360000, "Plate Rvb", "qor::QorReverbEditor" },
        { 0x00370000, "Room Rvb", "qor::QorReverbEditor" },
        { 0x00160000, "Phase Machine", "qor::QorPhaserEditor", true },
        { 0x001B0000, "Dual Chorus", "qor::QorBiChorusEditor", true },
        { 0x00500100, "QorHpf", "", false, false },
        { 0x00500300, "QorShelvingHighEqEmphasis", "", false, false },
        { 0x00500400, "QorShelvingHighEqDeEmphasis", "", false, false },
        { 0x00500500, "QorLoudness", "", false, false },
    };
    return rows;
}

class EffectPanelCoverageTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        device->setCellData (20, device->createPresetData ({}), nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        centre = screen->getCentreEditor();
        ASSERT_NE (centre, nullptr);
    }

    void TearDown() override
    {
        centre = nullptr;
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    /** Shows a chain of the effect alone, selected (an empty chain without one), as the device
        hands the centre editor a new preset; lets the posted work run. */
    void select (const std::shared_ptr<QorEffectInfo>& effect)
    {
        auto preset = device->createPresetData ({});
        preset->cellIndex = 20;
        if (effect != nullptr)
            preset->chain.items.add (effect);
        preset->chainSelection = effect != nullptr ? 0 : -1;
        centre->updateFromDevice (preset, QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
        flushMessages();
    }

    /** A stored record of the effect type (the catalogue's effect where there is one, else a bare
        record of the type), read back as a preset is read. */
    std::shared_ptr<QorEffectInfo> readRecordOf (QorEffectTypeId id)
    {
        juce::MemoryOutputStream record;
        if (const auto& entry = factory->getEffect (id); entry != nullptr)
            QorEffectRecordStream::write (*QorEffectInfo::clone (*entry), record);
        else
        {
            QorEffectInfo stranger;
            stranger.typeId = id;
            stranger.on = 1.0f;
            QorEffectRecordStream::write (stranger, record);
        }
        juce::MemoryInputStream in (record.getData(), record.getDataSize(), false);
        juce::String error;
        auto read = QorEffectRecordStream::read (*factory, in, QorPresetData::currentFormatVersion, &error);
        EXPECT_NE (read, nullptr) << error;
        return read;
    }

    /** What the parameters panel shows now: the panel's class, or empty for the grid; checks that
        the grid's editors are the centre editor's children of the parameters panel and that a
        panel sits in the parameters panel with the centre editor's editors inside it. */
    juce::String shownEditor()
    {
        auto* panel = centre->getParamsPanel();
        if (auto* editor = centre->getEffectEditor())
        {
            EXPECT_EQ (editor->getParentComponent(), panel);
            EXPECT_TRUE (editor->isVisible());
            EXPECT_FALSE (editor->getBounds().isEmpty());
            for (const auto& e : centre->getParamEditors())
                EXPECT_EQ (e->getParentComponent(), editor);
            return panelClassName (*editor);
        }
        for (const auto& e : centre->getParamEditors())
            EXPECT_EQ (e->getParentComponent(), panel);
        return {};
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::shared_ptr<QorEditorManager> screen;
    QorPresetEffectsEditor* centre = nullptr;
};

TEST_F (EffectPanelCoverageTest, EveryCatalogueEntryShowsItsPanelOrTheGrid)
{
    const auto& registry = QorEffectEditorRegistry::getInstance();
    // The table covers the catalogue exactly.
    std::set<QorEffectTypeId> listed, loadedRows;
    for (const auto& row : catalogueRows())
    {
        listed.insert (row.typeId);
        if (row.loaded)
            loadedRows.insert (row.typeId);
    }
    ASSERT_EQ (listed.size(), 39u);
    std::set<QorEffectTypeId> catalogued;
    for (const auto& [id, entry] : factory->getEffects())
        catalogued.insert (id);
    ASSERT_EQ (catalogued, loadedRows);

    int panels = 0, grids = 0;
    for (const auto& row : catalogueRows())
    {
        SCOPED_TRACE (row.name);
        const auto& entry = factory->getEffect (row.typeId);
        if (! row.loaded)
        {
            // A stored stage reads as the placeholder, which the grid edits.
            EXPECT_EQ (entry, nullptr);
            select (readRecordOf (row.typeId));
            ASSERT_NE (centre->getShownEffect(), nullptr);
            EXPECT_EQ (centre->getShownEffect()->typeId, effectTypeIds::unknownEffect);
            EXPECT_EQ (shownEditor(), juce::String());
            ++grids;
            continue;
        }
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->name, row.name);
        auto effect = QorEffectInfo::clone (*entry);
        effect->on = 1.0f;
        select (effect);
        ASSERT_NE (centre->getShownEffect(), nullptr);
        EXPECT_EQ (centre->getShownEffect()->typeId, row.typeId);

        const bool panelExpected = juce::String (row.panelClass).isNotEmpty() && (! row.selectorPanel || registry.contains (row.typeId));
        const auto shown = shownEditor();
        EXPECT_EQ (shown, panelExpected ? juce::String (row.panelClass) : juce::String());
        EXPECT_EQ (registry.contains (row.typeId), panelExpected);
        if (panelExpected)
        {
            ++panels;
            // The panel makes an editor for every parameter; the header's name gives way to it.
            EXPECT_EQ (centre->getParamEditors().size(), entry->parameters.size());
            EXPECT_FALSE (centre->getEffectNameLabel().isVisible());
        }
        else
        {
            ++grids;
            size_t supported = 0;
            for (const auto& param : entry->parameters)
                supported += QorParamEditorBase::createParamEditor (param) != nullptr ? 1 : 0;
            EXPECT_EQ (centre->getParamEditors().size(), supported);
        }
    }
    // Twenty-one classes over twenty-seven types, plus whatever selector panels are registered.
    int selectorPanels = 0;
    for (const auto& row : catalogueRows())
        selectorPanels += row.selectorPanel && registry.contains (row.typeId) ? 1 : 0;
    EXPECT_EQ (panels, 27 + selectorPanels);
    EXPECT_EQ (panels + grids, 39);

    // Leaving the last panel for nothing clears the parameters panel.
    select (nullptr);
    EXPECT_EQ (centre->getEffectEditor(), nullptr);
    EXPECT_TRUE (centre->getParamEditors().empty());
}

TEST_F (EffectPanelCoverageTest, AStoredRecordOfEveryModelledTypeSelectsItsEffectOrThePlaceholder)
{
    const auto& registry = QorEffectEditorRegistry::getInstance();
    int modelled = 0, placeholders = 0, catalogued = 0;
    for (const auto& model : QorEffectDspRegistry::entries())
    {
        ++modelled;
        const auto id = (QorEffectTypeId) model.typeId;
        SCOPED_TRACE (juce::String (model.className) + " " + juce::String::toHexString (model.typeId));

        const auto& entry = factory->getEffect (id);
        const auto read = readRecordOf (id);
        ASSERT_NE (read, nullptr);
        const auto expectedId = entry != nullptr ? id : effectTypeIds::unknownEffect;
        EXPECT_EQ (read->typeId, expectedId);
        placeholders += entry == nullptr ? 1 : 0;
        catalogued += entry != nullptr ? 1 : 0;

        select (read);
        ASSERT_NE (centre->getShownEffect(), nullptr);
        EXPECT_EQ (centre->getShownEffect()->typeId, expectedId);
        EXPECT_EQ (centre->getEffectEditor() != nullptr, registry.contains (expectedId));
        shownEditor();
    }
    // Every loaded catalogue entry but the placeholder itself is modelled; the other 93 types
    // (the four stages among them) read as the placeholder.
    EXPECT_EQ (modelled, 127);
    EXPECT_EQ (catalogued, (int) factory->getEffects().size() - 1);
    EXPECT_EQ (placeholders, 127 - catalogued);
}
} // namespace
} // namespace qor::test
