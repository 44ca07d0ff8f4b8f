#pragma once

#include "common/ui/chain/ChainItemComp.h"

namespace cmn
{
/** A gap between the items of a branch: a separator with a bar (type -1), a fixed gap (-2) or a
    stretchable gap that takes free length first (-3). Made only by the editor's factory. [message] */
class ChainItemSpacer : public ChainItemComp
{
public:
    ChainItemSpacer (ChainEditor& editor, juce::int64 type, juce::int64 id, float weight, bool separator);

    float getWeight() const { return weight; }
    bool isSeparator() const { return separator; }

    /** Across the gap unit u; stretchable: 2u in 4 to 32768; otherwise round(weight u). */
    bool getLayoutSizes (bool vertical, int& across, int& preferred, int& minimum, int& maximum) override;
    void layoutContent (juce::Rectangle<int>&) override {}
    void paintContent (juce::Graphics&, int, int, bool, bool) override {}
    void paint (juce::Graphics& g) override;

private:
    const float weight;
    const bool separator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainItemSpacer)
};
} // namespace cmn
