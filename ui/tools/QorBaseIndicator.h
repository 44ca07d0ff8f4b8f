#pragma once

#include "common/core/QorRecursivePiMutex.h"
#include "common/ui/widgets/IndicatorMaskedDigits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qor
{
/** The digital readout of the tool pages: light segment digits on a dark field. The mask text
    lays it out: each '-' is a digit cell filled from digitValues in order, '_' a blank digit
    cell, '.' and ':' narrow cells with a dot or a colon; every cell is followed by a gap.

    A subclass fills digitValues in updateDigits(), possibly on a worker thread: take `lock`,
    write the values, let go, then triggerAsyncUpdate(); the repaint runs on the message thread
    and reads the values under the same lock. A value outside 0..9 leaves its cell empty. */
class QorBaseIndicator : public juce::Component,
                         public juce::AsyncUpdater,
                         public juce::SettableTooltipClient
{
public:
    QorBaseIndicator();
    ~QorBaseIndicator() override;

    /** Repaints. [message] */
    virtual void refreshIndicator();
    /** Recomputes the digit values from the subclass's state and asks for a repaint. [any] */
    virtual void updateDigits() = 0;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void handleAsyncUpdate() override;

    /** The part of area the readout needs: the laid-out digits plus the margins, centred; empty
        for an empty area or a readout that does not fit. Builds the renderer for the mask text on
        the first call. [message] */
    juce::Rectangle<int> getDigitsBounds (juce::Rectangle<int> area);

    /** True once getDigitsBounds() has built the renderer. */
    bool hasRenderer() const noexcept { return renderer != nullptr; }

protected:
    juce::uint32 textColour = 0;
    juce::uint32 backgroundTopColour = 0;
    juce::uint32 backgroundBottomColour = 0;
    /** Space after each cell as a fraction of the digit width. */
    float gapRatio = 0.2f;
    /** Slant of the digit shapes in degrees. */
    float slant = -5.0f;
    int marginX = 0, marginY = 0;
    juce::String maskText { "--:--" };
    /** When it differs from the mask, the digits take the height this text would have. */
    juce::String sizingText { "--:--" };
    std::vector<int> digitValues; // [any] under lock
    QorRecursivePiMutex lock;
    std::unique_ptr<cmn::IndicatorMaskedDigits> renderer; // [message] under lock while painting

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBaseIndicator)
};
} // namespace qor
