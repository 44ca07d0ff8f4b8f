#pragma once

#include "common/dsp/MultiBandEQ.h"
#include "common/ui/dialogs/PresetsDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** Named settings of a multi-band equaliser, kept in the application settings under "eq_presets"
    (root "eq_presets", one "preset" child per preset with its "name" and the equaliser's "eq_fx"
    element), shown in the presets dialog. The list is read once when the dialog opens; each save
    or delete writes the whole list back; a load changes only the equaliser. Saving, loading and
    deleting compare names exactly; only the proposed default name ignores case. [message] */
class MultiBandEQPresets : public PresetsDialog
{
public:
    static constexpr const char* settingsKey = "eq_presets";
    static constexpr const char* rootTag = "eq_presets";
    static constexpr const char* presetTag = "preset";
    static constexpr const char* nameAttribute = "name";

    /** One stored preset: its name and a copy of its "preset" element. */
    struct EQPreset
    {
        juce::String name;
        std::unique_ptr<juce::XmlElement> xml;
    };

    /** Reads the stored list and completes the dialog, titled "EQ Presets". */
    explicit MultiBandEQPresets (std::shared_ptr<MultiBandEQ> eq);
    ~MultiBandEQPresets() override;

    /** Opens the presets of eq in a call-out on the desktop, pointing at the button that asked. */
    static void showCallOut (std::shared_ptr<MultiBandEQ> eq, juce::Component& presetsButton);

    void loadPresetList() override;
    void savePresetList() override;
    bool savePreset (const juce::String& name) override;
    bool loadPreset (const juce::String& name) override;
    bool deletePreset (const juce::String& name) override;

    const std::vector<std::shared_ptr<EQPreset>>& getPresets() const noexcept { return presets; }

private:
    std::shared_ptr<EQPreset> findPreset (const juce::String& name) const;

    std::shared_ptr<MultiBandEQ> eq;
    std::vector<std::shared_ptr<EQPreset>> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQPresets)
};
} // namespace cmn
