#pragma once

// A picture panel for tests, made of the Booster's pictures (background 1213, knob strip 1215 and
// its four button strips), with a strip table the test can change, and an owner made of plain
// parts: the parameters panel the panel sits in, with a three-dots button and a "MIDI" button at
// its top, an on/off switch, the list of shown editors, and a record of the parameter values and
// editor notifications that reach it.

#include "common/ui/widgets/ContextMenuButton.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/params/QorEffectEditor.h"

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace qor::test
{
/** Where a strip sits and which picture it draws: a built-in resource, or a given picture with
    its frame size. */
struct TestStrip
{
    int resource = 0;
    juce::Rectangle<double> bounds;
    int box[4] { 0, 0, 0, 0 };
    juce::Image picture {};
    int frameWidth = 0, frameHeight = 0;

    std::unique_ptr<QorControlImageStrip> make() const
    {
        const double relative[4] { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() };
        if (picture.isValid())
            return std::make_unique<QorControlImageStrip> (picture, frameWidth, frameHeight, relative, box);
        return std::make_unique<QorControlImageStrip> (resource, relative, box);
    }
};

/** The Booster's strips: its knob (control 0) and the four buttons. */
inline std::map<int, TestStrip> boosterStrips()
{
    return {
        { 0, { 1215, { 0.360544, 0.134981, 0.267574, 0.256654 }, { -4, -14, 124, 124 } } },
        { QorEffectEditor::footswitchId, { 1218, { 0.371882, 0.612167, 0.247166, 0.214829 }, { -3, -4, 138, 154 } } },
        { QorEffectEditor::ledId, { 1216, { 0.421769, 0.020913, 0.133787, 0.115970 }, { -3, -4, 77, 77 } } },
        { QorEffectEditor::controllerAssignId, { 1214, { 0.240363, 0.058935, 0.147392, 0.072243 }, { 0, 0, 89, 44 } } },
        { QorEffectEditor::effectMenuId, { 1217, { 0.619048, 0.055133, 0.147392, 0.072243 }, { 0, 0, 89, 44 } } },
    };
}

/** A panel whose background and strips come from its tables; createControls makes, in the
    effect's order, a knob for a number, a switch for a switch, a list for an enumeration and, for
    a memory block, the placeholder (or the selector with memBlockSelector set). */
class TestPanel : public QorEffectEditor
{
public:
    TestPanel (QorEffectEditorOwner& owner, std::shared_ptr<QorEffectInfo> effect)
        : QorEffectEditor (owner, std::move (effect))
    {
    }

    int getBackgroundImage() override { return backgroundResource; }

    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override
    {
        askedStrips.push_back (controlId);
        const auto found = strips.find (controlId);
        return found != strips.end() ? found->second.make() : nullptr;
    }

    void createControls() override
    {
        for (const auto& param : effect->parameters)
        {
            switch (param->type)
            {
                case QorParamInfo::typeSwitch:
                    made.push_back (createBoolEditor (param));
                    break;
                case QorParamInfo::typeEnum:
                    made.push_back (createEnumEditor (param));
                    break;
                case QorParamInfo::typeMemoryBlock:
                    made.push_back (memBlockSelector ? createMemBlockEditor (param) : createMemotyBlockEditor (param));
                    break;
                default:
                    made.push_back (createNumEditor (param, true));
                    break;
            }
        }
    }

    int backgroundResource = 1213; // 432 x 450
    std::map<int, TestStrip> strips = boosterStrips();
    bool memBlockSelector = false;
    std::vector<int> askedStrips;
    std::vector<std::shared_ptr<QorParamEditorBase>> made;
};

/** A Booster-like effect: a knob (index 0), a hidden number without picture (index 5), a switch
    (index 1), an enumeration (index 2) and a memory block (index 12) holding a block. */
inline std::shared_ptr<QorEffectInfo> makePanelEffect()
{
    auto effect = std::make_shared<QorEffectInfo>();
    effect->typeId = 0x030000;
    effect->name = "Booster";
    effect->on = 1.0f;
    const auto add = [&] (int number, std::int32_t type, const char* name) {
        auto param = std::make_shared<QorParamInfo>();
        param->owner = effect.get();
        param->number = number;
        param->type = type;
        param->name = name;
        param->maximum = type == QorParamInfo::typeSwitch ? 1 : 10;
        param->description = juce::String ("About ") + name;
        effect->parameters.push_back (param);
        return param;
    };
    add (0, QorParamInfo::typeNumber, "Gain")->value = 4.0;
    add (5, QorParamInfo::typeNumber, "Output");
    add (1, QorParamInfo::typeSwitch, "Boost");
    auto list = add (2, QorParamInfo::typeEnum, "Mode");
    list->enumValues = { 0, 1, 3 };
    list->enumTexts = { "A", "B", "C" };
    auto block = add (12, QorParamInfo::typeMemoryBlock, "Impulse");
    block->memoryBlock = std::make_shared<QorNamedMemBlock> ("Room", juce::MemoryBlock (100));
    block->value = block->memoryBlock->getHash();
    return effect;
}

/** An owner of plain parts: a parameters panel holding the on/off switch, the three-dots button
    and a "MIDI" button, like the centre editor's. */
class TestPanelOwner : public QorEffectEditorOwner,
                       public QorParamEditorBase::Listener,
                       public juce::ChangeListener
{
public:
    TestPanelOwner()
    {
        paramsPanel.addAndMakeVisible (onOff);
        paramsPanel.addAndMakeVisible (menuButton);
        paramsPanel.addAndMakeVisible (midiButton);
        ownerComponent.addAndMakeVisible (paramsPanel);
    }

    juce::Component& getOwnerComponent() override { return ownerComponent; }
    QorEffectOnOffButton* getEffectOnOffButton() const override { return withOnOff ? &onOff : nullptr; }
    juce::Component* getEffectMenuButton() const override { return withMenuButtons ? &menuButton : nullptr; }
    juce::Component* getMidiButton() const override { return withMenuButtons ? &midiButton : nullptr; }
    bool getShowTooltips() const override { return showTooltips; }
    QorChainEditor* getChainEditor() const override { return nullptr; }
    int getSelectedItemIndex() const override { return selected; }
    std::vector<std::shared_ptr<QorParamEditorBase>>& getParamEditors() override { return paramEditors; }
    QorParamEditorBase::Listener* getParamEditorListener() override { return this; }
    juce::ChangeListener* getParamEditorChangeListener() override { return this; }
    void sendEffectParamValue (int effectIndex, int position, int value) override
    {
        values.emplace_back (effectIndex, position, value);
    }

    void paramEditorDragStarted (QorParamEditorBase*) override {}
    void paramEditorDragEnded (QorParamEditorBase*) override {}
    void paramEditorValueChanged (QorParamEditorBase*) override { ++editorValueChanges; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++editorChangeMessages; }

    juce::Component ownerComponent;
    juce::Component paramsPanel;
    mutable QorEffectOnOffButton onOff;
    mutable cmn::ContextMenuButton menuButton;
    mutable juce::TextButton midiButton { "MIDI" };
    bool withOnOff = true;
    bool withMenuButtons = true;
    bool showTooltips = true;
    int selected = 2;
    std::vector<std::shared_ptr<QorParamEditorBase>> paramEditors;
    std::vector<std::tuple<int, int, int>> values;
    int editorValueChanges = 0;
    int editorChangeMessages = 0;
};

/** Makes the panel, calls init and adds it to the owner's parameters panel behind the other
    children, as the parameters panel does. */
inline std::shared_ptr<TestPanel> makeTestPanel (TestPanelOwner& owner, const std::shared_ptr<QorEffectInfo>& effect,
                                                 const std::function<void (TestPanel&)>& configure = {})
{
    auto panel = std::make_shared<TestPanel> (owner, effect);
    if (configure)
        configure (*panel);
    panel->init();
    owner.paramsPanel.addAndMakeVisible (*panel);
    panel->toBack();
    return panel;
}
} // namespace qor::test
