#pragma once

#include "common/meters/MeterCompBase.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/LayoutSlider.h"

#include <memory>
#include <vector>

namespace cmn
{
/**
    The vertical volume control with a level display: a dB scale on the left, a gain slider whose
    thumb runs along the scale, and a level bar on the right showing the attached watcher. The
    gain is v = exp(0.05 (dB - 6)) on a linear slider of 0..1, so +6 dB is the top and v = 0 is
    minus infinity (-100 dB). Gain changes reach the meter's listeners in dB. [message]
*/
class GainLevelMeter : public LevelWatcher::MeterCompBase
{
public:
    static constexpr int levelBarImage = 44;
    static constexpr int smallThumbImage = 38, mediumThumbImage = 39, largeThumbImage = 40;

    /** The gain slider: thumb only, its track inset by half a thumb at both ends. */
    class VolumeSlider : public LayoutSlider
    {
    public:
        explicit VolumeSlider (GainLevelMeter& owner);

        virtual juce::Rectangle<float> getThumbBounds();

        void valueChanged() override;
        void startedDragging() override;
        void stoppedDragging() override;
        void mouseDoubleClick (const juce::MouseEvent& event) override;
        juce::String getTextFromValue (double value) override;
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;
        void paint (juce::Graphics& g) override;

    private:
        GainLevelMeter& meter;
        float dragStartDb = 0.0f;

        JUCE_DECLARE_NON_COPYABLE (VolumeSlider)
    };

    /** The level bar column: one stripe per channel. */
    class LevelWatcherComp : public juce::Component
    {
    public:
        explicit LevelWatcherComp (GainLevelMeter& owner) : meter (owner) {}
        void paint (juce::Graphics& g) override;
        void resized() override {}

    private:
        GainLevelMeter& meter;

        JUCE_DECLARE_NON_COPYABLE (LevelWatcherComp)
    };

    GainLevelMeter (int numChannels, juce::Colour background);
    ~GainLevelMeter() override;

    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    void repaintMeter() override;
    void setMeterName (const juce::String& name) override { meterName = name; }
    void setGainSliderVisible (bool visible) override;
    void setGainSliderValueDB (float dB, juce::NotificationType notification) override;
    float getGainSliderValueDB() override;
    void setGainPopupDisplay (bool onDrag, bool onHover, juce::Component* parent, int hoverTimeoutMs) override;

    virtual float getThumbWidth();
    virtual float getThumbHeight();
    virtual void drawThumb (juce::Graphics& g, bool mouseOver, bool dragging, bool focused, juce::Rectangle<float> thumb);
    virtual juce::Rectangle<float> getThumbBounds (juce::Rectangle<float> sliderBounds, bool horizontal, float position);

    /** Slider value and gain in dB: v = exp(0.05 (dB - 6)) above -100 dB, else 0. */
    static double valueToDb (double value) noexcept;
    static double dbToValue (double dB) noexcept;
    /** Height above the scale's bottom, as a fraction of the scale, of a gain in dB. */
    static double positionOfDb (double dB) noexcept { return dbToValue (dB); }

    const juce::String& getMeterName() const noexcept { return meterName; }
    VolumeSlider* getSlider() const noexcept { return slider.get(); }
    LevelWatcherComp& getBar() noexcept { return *bar; }
    const std::vector<float>& getMarks() const noexcept { return marks; }
    juce::Rectangle<int> getLabelColumn() const noexcept { return labelColumn; }
    juce::Rectangle<int> getSliderArea() const noexcept { return sliderArea; }
    int getLabelWidth() const noexcept { return labelWidth; }
    float getLabelHeight() const noexcept { return labelHeight; }

private:
    void createSliderIfNeeded();
    void rebuildMarks (int scaleHeight);
    juce::Colour frameColour() const;

    ResourceImage levelBar { levelBarImage };
    ResourceImage thumbs[3] { ResourceImage (smallThumbImage), ResourceImage (mediumThumbImage),
                              ResourceImage (largeThumbImage) };

    juce::Font labelFont;
    int labelWidth = 0;
    float labelHeight = 0.0f;
    std::vector<float> marks;
    juce::String meterName;
    std::unique_ptr<VolumeSlider> slider;
    std::unique_ptr<LevelWatcherComp> bar;
    juce::Rectangle<int> labelColumn, sliderArea, barColumn;
    float thumbOffset = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (GainLevelMeter)
};
} // namespace cmn
