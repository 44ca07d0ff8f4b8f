#pragma once

// The device presets page inside a stand-in for the editor screen: a component that owns an undo
// history, records the preset files handed to it for import and says which mode it is in. The
// device is opened with the test service object alive, so its cell files live in a temporary
// data folder.

#include "engine/QorPresetManager.h"
#include "tests/support/TestApp.h"
#include "tests/ui/main/ListPageRows.h"
#include "tests/ui/main/PanelTestFixture.h"
#include "tests/ui/main/UndoTestOwner.h"
#include "ui/main/QorPresetListEditor.h"
#include "ui/main/QorPresetListOwner.h"
#include "ui/main/QorUndoManager.h"

#include <utility>
#include <vector>

namespace qor::test
{
class PresetListOwner : public UndoTestOwner,
                        public QorPresetListOwner
{
public:
    using UndoTestOwner::UndoTestOwner;

    QorEditorMode getEditorMode() const override { return mode; }
    int getShownCell() const override { return shownCell; }
    QorUndoManager* getUndoManager() override { return undo; }
    bool hasClipboardPreset() const override { return clipboardHoldsPreset; }
    void importPresetFileToCell (const juce::File& file, int cell) override { imports.emplace_back (file, cell); }

    QorEditorMode mode = QorEditorMode::Editor;
    QorUndoManager* undo = nullptr;
    bool clipboardHoldsPreset = false;
    std::vector<std::pair<juce::File, int>> imports;
};

class PresetListFixture : public PanelFixture
{
public:
    void SetUp() override
    {
        PanelFixture::SetUp();
        owner = std::make_unique<PresetListOwner> (manager.get());
        undo = std::make_unique<QorUndoManager> (owner.get());
        owner->undo = undo.get();
        owner->setSize (320, 420);
        page = std::make_unique<QorPresetListEditor> (owner.get(), *manager);
        page->createComponents();
        page->setBounds (owner->getLocalBounds());
        owner->addAndMakeVisible (*page);
        page->addListener (&chosen);
        flushMessages();
    }

    void TearDown() override
    {
        page.reset();
        undo.reset();
        owner.reset();
        PanelFixture::TearDown();
        midi.setDevice (nullptr);
        app.reset();
        // The audio devices the device opened close here, not at exit.
        cmn::AppBase::deleteAudioDeviceManager();
    }

    /** The centre of a row in page coordinates, at its scrolled place. */
    juce::Point<int> rowCentre (int row) const { return rowCentreOf (*page, row); }

    juce::File cellFile (int cell) const { return device->getPresetManager()->getCellFilePath (cell); }

    struct Chosen : public QorPresetListEditor::Listener
    {
        void cellSelected (int cell) override { cells.push_back (cell); }
        std::vector<int> cells;
    };

    std::unique_ptr<TestApp> app = TestApp::create();
    std::unique_ptr<PresetListOwner> owner;
    std::unique_ptr<QorUndoManager> undo;
    std::unique_ptr<QorPresetListEditor> page;
    Chosen chosen;
};
} // namespace qor::test
