#pragma once

// Pieces shared by the parameter editor tests: an effect record with parameters, a probe editor
// that opens the base's protected operations, and a centre editor that records what the editors
// and lamps ask of it.

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorParamEditorBase.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace qor::test
{
/** An effect held by a shared pointer with parameters named "P0", "P1", ... */
inline std::shared_ptr<QorEffectInfo> makeEffect (int numParams)
{
    auto effect = std::make_shared<QorEffectInfo>();
    effect->name = "Probe";
    for (int i = 0; i < numParams; ++i)
    {
        auto param = std::make_shared<QorParamInfo>();
        param->owner = effect.get();
        param->number = i;
        param->type = QorParamInfo::typeNumber;
        param->name = "P" + juce::String (i);
        param->maximum = 10;
        effect->parameters.push_back (param);
    }
    return effect;
}

/** Binds a control slot to a target of the effect's second list (the MIDI controllers' list),
    setting the bound flag as the record does. */
inline void bindController (QorEffectInfo& effect, int slot, int target)
{
    effect.addCtrlBinding (effect.ctrlBindings2, effect.ctrlLock2, { slot, target, 0.0, 1.0 });
}

/** The base editor with its protected operations opened and its control area recorded. */
class ProbeEditor : public QorParamEditorBase
{
public:
    using QorParamEditorBase::QorParamEditorBase;
    using QorParamEditorBase::getComboBounds;
    using QorParamEditorBase::notifyEditEnded;
    using QorParamEditorBase::notifyEditStarted;
    using QorParamEditorBase::notifyValueChanged;

    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override
    {
        controlArea = area;
        nameBoundsSeen = nameBounds;
        return area;
    }
    void updateTooltip() override {}

    juce::Rectangle<int> controlArea, nameBoundsSeen;
};

/** What an editor reported, in order: "start", "end", and "value <v>" with the parameter's
    stored value at the time. */
class RecordingEditorListener : public QorParamEditorBase::Listener
{
public:
    void paramEditorDragStarted (QorParamEditorBase*) override { events.push_back ("start"); }
    void paramEditorDragEnded (QorParamEditorBase*) override { events.push_back ("end"); }
    void paramEditorValueChanged (QorParamEditorBase* editor) override
    {
        events.push_back ("value " + juce::String (editor->getParamInfo()->value));
    }

    /** How many value changes were reported. */
    int changes() const
    {
        return (int) std::count_if (events.begin(), events.end(), [] (const juce::String& e) { return e.startsWith ("value"); });
    }

    std::vector<juce::String> events;
};

/** What a centre editor was asked, in order: "menu" or "assign", with the parameter. */
struct CentreRequest
{
    juce::String kind;
    std::shared_ptr<QorParamInfo> param;
};

/** A centre editor (with an unopened device manager and no transport) that records the
    parameter menus and controller assignments asked of it. */
class RecordingCentreEditor : public QorPresetEffectsEditor
{
public:
    explicit RecordingCentreEditor (QorDeviceManager& manager, std::vector<juce::String>* sharedLog = nullptr)
        : QorPresetEffectsEditor (manager, false, nullptr), log (sharedLog)
    {
    }

    void showParamMenu (const std::shared_ptr<QorParamInfo>& param) override
    {
        QorPresetEffectsEditor::showParamMenu (param);
        record ("menu", param);
    }
    void showControllerAssignments (const std::shared_ptr<QorParamInfo>& param) override
    {
        QorPresetEffectsEditor::showControllerAssignments (param);
        record ("assign", param);
    }

    std::vector<CentreRequest> requests;

private:
    void record (const juce::String& kind, const std::shared_ptr<QorParamInfo>& param)
    {
        requests.push_back ({ kind, param });
        if (log != nullptr)
            log->push_back (kind);
    }

    std::vector<juce::String>* log;
};

/** The device manager a centre editor needs, never opened. */
struct CentreEditorHost
{
    TempSettings settings;
    QorMidiCtrlManager midi;
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
};
} // namespace qor::test
