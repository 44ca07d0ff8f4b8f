#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qor
{
class QorDeviceManager;
class QorEffectFactory;
class QorEffectInfo;
class QorPresetData;

/** What the properties bubble of a chain item tells about its effect type: category, mono or
    stereo, favourite, and which preset cells use an effect of that type. Built on the message
    thread and handed to the bubble's content through a shared pointer. */
class QorEffectProperties
{
public:
    struct PresetUse
    {
        int cell = 0;
        juce::String numberText;
        juce::String presetName;

        bool operator== (const PresetUse&) const = default;
    };

    /** The preset stored in a cell (null for none). */
    using CellReader = std::function<std::shared_ptr<QorPresetData> (int cell)>;

    static constexpr int numCells = 128;

    virtual ~QorEffectProperties() = default;

    int typeId = 0;
    juce::String name;
    juce::String description;
    juce::String category;
    juce::String dspRequired;
    juce::String processing;
    juce::String version;
    juce::String installed;
    juce::String favourite;
    std::vector<PresetUse> presets;

    /** The record for an effect: the catalogue tells the favourite rank, the cells are searched
        in order (splitter branches included) and each is listed at most once. */
    static std::shared_ptr<QorEffectProperties> build (const QorEffectInfo& effect, const QorEffectFactory* catalogue,
                                                       const CellReader& cells, int numberFormat);

    /** The record for an effect in the manager's open device; null for no effect or no open
        device. */
    static std::shared_ptr<QorEffectProperties> buildFor (const std::shared_ptr<QorEffectInfo>& effect,
                                                          const QorDeviceManager* manager);

    /** The bubble's title: "\"_ENAME_\" properties" translated, with the effect's name put in.
        The editor screen shows the bubble (QorEditorManager::showEffectProperties). */
    static juce::String titleFor (const juce::String& effectName);
};
} // namespace qor
