#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor
{
/** Writes a batch of test lines describing where a component's parts lie on the screen, each time
    the batch changes: when asked, and whenever the watched component or one of its parents moves,
    changes size, shows or hides. While a side bar, the tools panel or the editor page slides,
    the parts pass through squeezed places that no one sees for long: the batch is written once
    the slide has ended. Parts that move on their own inside it (a dragged chain item taking
    another place, its neighbours sliding aside) are looked at every settleCheckMs, and written
    once their animations have ended. Made only while test lines are enabled. [message] */
class QorLayoutLinesWatcher : private juce::ComponentMovementWatcher, private juce::Timer
{
public:
    /** makeLines builds the whole batch; an unchanged batch is not written again. */
    QorLayoutLinesWatcher (juce::Component& watched, std::function<juce::StringArray()> makeLines);

    /** Builds the batch now and writes it when it differs from the last one written. */
    void update();
    /** The next update writes its batch even when it did not change. */
    void forget() { lastBatch.clear(); }

private:
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void timerCallback() override;
    /** Whether a panel or the page that holds the watched component is sliding, or a part
        inside it is animated to a new place. */
    bool layoutSlides() const;
    /** Whether the desktop's animator moves a component inside the parent. */
    static bool partsAnimate (juce::Component& parent);

    static constexpr int slideCheckMs = 20;
    static constexpr int settleCheckMs = 40;
    std::function<juce::StringArray()> makeLines;
    juce::StringArray lastBatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLayoutLinesWatcher)
};
} // namespace qor
