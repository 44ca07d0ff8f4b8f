#pragma once

#include "common/core/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
class QorDeviceManager;
class QorPresetEffectsEditor;

/** The small gauge of how much of the audio time budget the effects chain takes: the load in
    percent ("37 %") above a thin bar drawn from two pictures in the bottom quarter. It polls the
    device manager's load ten times a second and repaints only when the figure changed; a change
    found while its window is minimised stops the poll until the next paint. A load outside 0..100
    shows clamped. [message] */
class QorDspMeter : public juce::Component,
                    public juce::SettableTooltipClient,
                    public cmn::SharedTimer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr int backgroundPicture = 36;
    static constexpr int fillPicture = 37;

    /** The host editor is the centre editor that made the meter (null allowed); the device
        manager, when given, is where the load is read. */
    QorDspMeter (QorPresetEffectsEditor* hostEditor, QorDeviceManager* deviceManager);
    ~QorDspMeter() override;

    /** Reads the load and repaints when it changed; stops polling when the window is minimised. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The load last read, as read (not clamped). */
    int getLoadPercent() const noexcept { return loadPercent; }
    QorPresetEffectsEditor* getHostEditor() const noexcept { return hostEditor; }

protected:
    /** The device manager's current load in percent, 0 without one. */
    virtual int readLoad() const;

private:
    QorPresetEffectsEditor* hostEditor = nullptr;
    QorDeviceManager* deviceManager = nullptr;
    int loadPercent = 0;
    juce::Image backgroundImage;
    juce::Image fillImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorDspMeter)
};
} // namespace qor
