#pragma once

#include "common/meters/MeterCompBase.h"
#include "common/ui/widgets/GainSlider.h"

#include <memory>

namespace cmn
{
/**
    A level bar for toolbars and popups, with an optional gain slider laid over it: the horizontal
    slider when the meter is wider than tall, the vertical one otherwise. Both sliders run from
    -inf to +6 dB and are kept at the same value; their changes reach the meter's listeners.
    Made only by LevelWatcher::createMeterComp, attached to that watcher. [message]
*/
class LevelWatcher::MeterComp : public LevelWatcher::MeterCompBase,
                                public GainSlider::Listener
{
public:
    ~MeterComp() override;

    void setMeterName (const juce::String& name) override;
    void setGainSliderVisible (bool visible) override;
    void setGainSliderValueDB (float dB, juce::NotificationType notification) override;
    float getGainSliderValueDB() override;
    void setGainPopupDisplay (bool onDrag, bool onHover, juce::Component* parent, int hoverTimeoutMs) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override {}
    juce::String getTooltip() override;

    void gainSliderValueChanged (GainSlider* slider, float dB) override;
    void gainSliderDragStarted (GainSlider* slider, float startDb) override;
    void gainSliderDragEnded (GainSlider* slider, float startDb, float endDb) override;

    GainSlider& getHorizontalSlider() noexcept { return *horizontalSlider; }
    GainSlider& getVerticalSlider() noexcept { return *verticalSlider; }
    bool isGainSliderVisible() const noexcept { return gainSliderVisible; }

    /** Where the level bar and its stripes are drawn for the current size and slider state. */
    juce::Rectangle<int> getBarArea();

private:
    friend class LevelWatcher;
    MeterComp (LevelWatcher& watcher, juce::Colour background);

    GainSlider* getShownSlider() const noexcept;

    std::unique_ptr<GainSlider> horizontalSlider, verticalSlider;

    JUCE_DECLARE_NON_COPYABLE (MeterComp)
};
} // namespace cmn
