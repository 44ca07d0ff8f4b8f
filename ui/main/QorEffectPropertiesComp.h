#pragma once

#include "ui/main/QorEffectProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
/** Until the chain editor's own properties content is here: the record's rows as plain labels,
    "Category:", "DSP required:", "Processing:", "Version:", "Installed:", the presets and
    "Favorite:". [message] */
class QorEffectPropertiesComp : public juce::Component
{
public:
    explicit QorEffectPropertiesComp (std::shared_ptr<const QorEffectProperties> record);

    /** The rows as shown, caption and value joined by a blank, one row a line. */
    juce::StringArray getRowTexts() const;

    void paint (juce::Graphics& g) override;

private:
    std::shared_ptr<const QorEffectProperties> properties;
    juce::StringArray rows;

    JUCE_DECLARE_NON_COPYABLE (QorEffectPropertiesComp)
};
} // namespace qor
