#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"

namespace qor
{
class QorDeviceManager;

/** The toolbar's audition button: shows its toggled state while the device's audition loop plays
    or records. This form only follows the audition; the audition popup that a click opens comes
    with the audition tools. [message] */
class QorAuditionButton : public cmn::SvgDrawableButton,
                          public juce::ChangeListener
{
public:
    static constexpr int iconResource = 1564;

    explicit QorAuditionButton (QorDeviceManager& manager);
    ~QorAuditionButton() override;

    /** Reads the audition's state into the toggle state, without notification. */
    void updateState();

    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateState(); }

private:
    QorDeviceManager& deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorAuditionButton)
};
} // namespace qor
