#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorDevice;
class QorDeviceManager;

/** The base of the editor screen's framed panels: one background, one rounded frame, the preset
    context menu on a popup click and two-step construction (constructor, then createComponents
    once before the first layout).

    A subclass reports user edits through its own listeners and a change message; values pushed
    by the owner use setters that do not notify, or save, set and restore notificationsSuppressed
    around the update so a programmatic update never looks like an edit. [message] */
class QorBaseEditor : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    explicit QorBaseEditor (QorDeviceManager& manager);
    ~QorBaseEditor() override;

    virtual juce::String getEditorTitle() const { return {}; }
    /** Builds and adds the child components; the owner calls it once after construction. */
    virtual void createComponents() {}

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The popup click on every platform: the right button, or any button with Ctrl held. */
    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept;

    /** The standard gap between and inside panels: unit height / 3.3, rounded. */
    static int getPanelGap();
    /** The height of a strip's bar: 1.7 unit heights, rounded. */
    static int getBarHeight();
    /** The height of the tempo and information strips. */
    static int getStripHeight();
    /** The corner size of the frame: twice the gap. */
    static int getFrameCornerSize() { return 2 * getPanelGap(); }
    /** The outline drawFrame draws: the area inset by 3 on every side, sizes floored at 0. */
    static juce::Rectangle<int> getFrameOutline (juce::Rectangle<int> area);

    static void drawFrame (juce::Graphics& g, juce::Rectangle<int> area);
    static void fillBackground (juce::Graphics& g, juce::Rectangle<int> area, bool withFrame);

    /** While true a subclass sends neither change messages nor listener calls. */
    bool notificationsSuppressed = false;

protected:
    /** Opens the preset menu; the strip that shows the preset's name asks for both extra entries. */
    virtual void showPresetMenu (bool scratchCell);

    /** The device's current cell read under its lock; -1 without a device. */
    int readCurrentCell() const;

    /** An asynchronous change message (coalesced), unless notifications are suppressed. */
    void sendEditMessage();

    QorDeviceManager& deviceManager;
    std::shared_ptr<QorDevice> device; // captured at construction

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBaseEditor)
};

/** Rounds to the nearest integer with halves to even, in single precision. */
int roundHalfEven (float value) noexcept;
} // namespace qor
