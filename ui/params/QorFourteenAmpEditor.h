#pragma once

#include "ui/params/QorAmpEffectEditor.h"

namespace qor
{
/** The "Fourteen Cali" amplifier head: the amplifiers' knob row, and a channel switch for its
    "Channel" parameter (index 1024, 0 or 1, first in the list), whose editor has no size; an
    effect without that parameter shows no switch. The switch takes the channel
    from the parameter when the panel is built and then changes only by its own clicks; each click
    writes the new channel into the parameter, posts it to the owner's listeners and repaints the
    lamp at once, whose lit colour tells the channel (frame 1 on channel 1, frame 2 on channel 0).
    [message] */
class QorFourteenAmpEditor : public QorAmpEffectEditor
{
public:
    /** The index of the channel parameter. */
    static constexpr int channelParameter = 1024;

    using QorAmpEffectEditor::QorAmpEffectEditor;
    ~QorFourteenAmpEditor() override;

    int getBackgroundImage() override;
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) override;
    /** The knobs of every parameter, then the channel switch. */
    void createControls() override;
    /** The lamp, when it and the switch exist: 0 while neither down nor on, else the channel's
        frame; every other button the base rule. */
    int getStripFrame (ImageStripeButton& button, bool isDown, bool isToggledOn) override;

    /** The channel switch; null before init. */
    ImageStripeButton* getChannelSwitch() const noexcept { return channelSwitch.get(); }

protected:
    /** Places the channel switch from its strip. */
    void resizedExtras() override;

private:
    /** The channel parameter's position in the effect's list; -1 without one. */
    int findChannelPosition() const;
    void toggleChannel();

    std::unique_ptr<ImageStripeButton> channelSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorFourteenAmpEditor)
};
} // namespace qor
