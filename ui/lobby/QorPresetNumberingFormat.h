#pragma once

#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
/**
    The preferences row "Preset numbering format": a caption on the left half and a box with the
    two ways the preset lists number their cells, 000-127 (the cell index) and 01A-32D (bank and
    letter). It shows the stored format when built and stores the chosen one under the preset
    manager's key, which the lists read when they next draw their numbers. Message thread only.
*/
class QorPresetNumberingFormat : public juce::Component,
                                 public juce::ComboBox::Listener
{
public:
    QorPresetNumberingFormat();
    ~QorPresetNumberingFormat() override;

    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    cmn::AppLabel& getLabel() noexcept { return label; }
    cmn::AppComboBox& getComboBox() noexcept { return combo; }

private:
    cmn::AppLabel label;
    cmn::AppComboBox combo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetNumberingFormat)
};
} // namespace qor
