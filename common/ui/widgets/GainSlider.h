#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
/** A linear gain fader shown in decibels: value v in 0..1 is 20 ln(v) + maxDb dB, and minDb and
    below read "-inf" at value 0. It draws a 0 dB mark and its thumb only (the meter bar behind
    it is its track), snaps to tenths of a decibel with a sticky 0 dB, returns to 0 dB on a
    double-click and ignores the mouse wheel. [message] */
class GainSlider : public juce::Slider
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gainSliderValueChanged (GainSlider* slider, float dB) = 0;
        virtual void gainSliderDragStarted (GainSlider* slider, float startDb) = 0;
        virtual void gainSliderDragEnded (GainSlider* slider, float startDb, float endDb) = 0;
    };

    /** Graphics, vertical, thumb rectangle, enabled, dragging, mouse over, dragging. */
    using ThumbPainter = std::function<void (juce::Graphics&, bool, juce::Rectangle<float>, bool, bool, bool, bool)>;

    GainSlider (bool horizontal, const juce::String& label, double minDb, double middleDb, double maxDb);

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

    /** The gain in dB of a slider value, and the slider value of a gain. */
    double valueToDb (double value) const noexcept;
    double dbToValue (double dB) const noexcept;
    /** The value of 0 dB (0 when the scale does not reach below 0 dB). */
    double getZeroDbValue() const noexcept;

    /** The built-in thumb drawing, the default thumbPainter. */
    static void drawDefaultThumb (juce::Graphics& g, bool vertical, juce::Rectangle<float> thumb, bool enabled,
                                  bool dragging, bool mouseOver, bool draggingAgain);

    /** The thumb's thickness in pixels. */
    std::function<float (juce::Slider&)> thumbSizeFunction;
    ThumbPainter thumbPainter;
    juce::String label;
    float dragStartDb = 0.0f;
    double minDb;
    double middleDb;
    double maxDb;
    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (GainSlider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainSlider)
};
} // namespace cmn
