#pragma once

// A stand-in for the editor screen that owns the undo history: a component that records the
// refreshes the actions post, listens to the device like the screen does, and holds a real device
// manager whose device is opened on a temporary data folder.

#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "ui/main/QorEditorClipboard.h"
#include "ui/main/QorPresetTextExport.h"
#include "ui/main/QorUndoManager.h"
#include "ui/main/QorUndoOwner.h"
#include "ui/main/QorUndonableAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace qor::test
{
class UndoTestOwner : public juce::Component,
                      public QorUndoOwner,
                      public QorDeviceManagerListener
{
public:
    explicit UndoTestOwner (QorDeviceManager* m) : manager (m)
    {
        if (manager != nullptr)
            manager->addListener (this);
    }
    ~UndoTestOwner() override
    {
        if (manager != nullptr)
            manager->removeListener (this);
    }

    QorDeviceManager* getDeviceManager() const override { return manager; }
    QorDeviceManagerListener* getDeviceListener() override { return this; }
    void applyDeviceChanges (QorDeviceManager* m, QorChangeFlags flags) override
    {
        EXPECT_EQ (m, manager);
        refreshes.push_back (flags.get());
        changedFlagRaisedAfterRefresh.push_back (false);
    }
    void setChangedFlag (bool changed) override
    {
        modified = changed;
        if (! changedFlagRaisedAfterRefresh.empty())
            changedFlagRaisedAfterRefresh.back() = changed;
    }
    void setSnapshot (std::shared_ptr<QorPresetData> preset) override { snapshot = std::move (preset); }
    int getShownCell() const override { return shownCell; }

    void deviceChanged (QorDeviceManager*, QorChangeFlags flags) override { heard.push_back (flags.get()); }

    QorDeviceManager* manager;
    std::vector<std::uint16_t> refreshes;
    std::vector<bool> changedFlagRaisedAfterRefresh;
    std::vector<std::uint16_t> heard; // device notifications that reached the owner
    bool modified = false;
    std::shared_ptr<QorPresetData> snapshot;
    int shownCell = -1;
};

/** A device manager with its device open (cells kept in memory), an owner with its undo history,
    and test effect types that run a simple model. */
class UndoFixture : public testing::Test
{
public:
    void SetUp() override
    {
        flushMessages();
        manager->openDeviceNow();
        device = manager->getDevice();
        ASSERT_NE (device, nullptr);
        effects = std::make_unique<TestEffects> (*device->getEffectFactory());
        ASSERT_GE (effects->ids.size(), 2u);
        owner = std::make_unique<UndoTestOwner> (manager.get());
        undo = std::make_unique<QorUndoManager> (owner.get());
        flushMessages();
        clearRecords();
    }

    void TearDown() override
    {
        undo.reset();
        owner.reset();
        device.reset();
        manager.reset();
        flushMessages();
    }

    void clearRecords()
    {
        owner->refreshes.clear();
        owner->changedFlagRaisedAfterRefresh.clear();
        owner->heard.clear();
    }

    /** Delivers the posted refreshes and returns them. */
    std::vector<std::uint16_t> refreshesAfter (const std::function<void()>& step)
    {
        flushMessages();
        clearRecords();
        step();
        flushMessages();
        return owner->refreshes;
    }

    std::shared_ptr<QorEffectInfo> makeEffect (int which, bool on = true) const
    {
        return effects->make (*device->getEffectFactory(), which, on);
    }

    std::shared_ptr<QorEffectInfo> makeSplitter (const std::shared_ptr<QorEffectInfo>& a,
                                                 const std::shared_ptr<QorEffectInfo>& b) const
    {
        const auto& entry = device->getEffectFactory()->getEffect (effectTypeIds::splitter);
        EXPECT_NE (entry, nullptr);
        auto s = QorEffectInfo::clone (*entry);
        s->resetToDefaults();
        if (a != nullptr)
            s->branches[0].add (a);
        if (b != nullptr)
            s->branches[1].add (b);
        return s;
    }

    /** Puts a preset with the given effects into a cell (applied when it is current). */
    std::shared_ptr<QorPresetData> putPreset (int cell, const juce::Array<std::shared_ptr<QorEffectInfo>>& items,
                                              const juce::String& name = "Test")
    {
        auto p = device->createPresetData ({});
        p->name = name;
        p->chain.items = items;
        device->setCellData (cell, p, nullptr, true);
        settle();
        return p;
    }

    /** Plays blocks, as the audio thread would, until the chain jobs are done. */
    void settle()
    {
        juce::AudioBuffer<float> io (2, 64);
        juce::MidiBuffer midiBuffer;
        for (int i = 0; i < 5000; ++i)
        {
            io.clear();
            device->processChain (midiBuffer, io.getReadPointer (0), io.getReadPointer (1), nullptr,
                                  io.getWritePointer (0), io.getWritePointer (1), 64);
            if (device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
                return;
            juce::Thread::sleep (1);
        }
        FAIL() << "the chain job did not finish";
    }

    int current() const { return manager->getCurrentCell(); }

    TempSettings settings;
    QorMidiCtrlManager midi;
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    std::shared_ptr<QorDevice> device;
    std::unique_ptr<TestEffects> effects;
    std::unique_ptr<UndoTestOwner> owner;
    std::unique_ptr<QorUndoManager> undo;
};
} // namespace qor::test
