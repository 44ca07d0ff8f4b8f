#include "ui/main/QorEffectPropertiesComp.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
QorEffectPropertiesComp::QorEffectPropertiesComp (std::shared_ptr<const QorEffectProperties> record)
    : properties (std::move (record))
{
    jassert (properties != nullptr);
    const auto& p = *properties;
    rows.add (TRANS ("Category:") + " " + p.category);
    rows.add (TRANS ("DSP required:") + " " + p.dspRequired);
    rows.add (TRANS ("Processing:") + " " + p.processing);
    rows.add (TRANS ("Version:") + " " + p.version);
    rows.add (TRANS ("Installed:") + " " + p.installed);
    for (const auto& use : p.presets)
        rows.add ("[ " + use.numberText + " ]  " + use.presetName);
    rows.add (TRANS ("Favorite:") + " " + p.favourite);

    const int lineHeight = juce::jmax (1, cmn::getLookAndFeelUnitHeight());
    const int width = juce::jmax (1, 20 * cmn::getLookAndFeelUnitWidth());
    setSize (width, lineHeight * rows.size() + lineHeight);
}

juce::StringArray QorEffectPropertiesComp::getRowTexts() const
{
    return rows;
}

void QorEffectPropertiesComp::paint (juce::Graphics& g)
{
    auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    if (lf != nullptr)
        g.setFont (lf->baseFont);
    const int lineHeight = juce::jmax (1, cmn::getLookAndFeelUnitHeight());
    int y = lineHeight / 2;
    for (const auto& row : rows)
    {
        g.drawText (row, 4, y, juce::jmax (0, getWidth() - 8), lineHeight, juce::Justification::centredLeft, true);
        y += lineHeight;
    }
}
} // namespace qor
