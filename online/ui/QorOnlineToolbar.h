#pragma once

#include "ui/main/QorCommandToolbar.h"

#include <memory>

namespace qor
{
class QorDeviceManager;
class QorEditorManager;

/** The toolbar across the top of the online preset browser: the editor screen's options, tuner,
    master level meter with its gain slider, global output switch and help, with ten blanks after
    the options button. Every button posts its application command; the tuner button follows the
    device's tuner window, the output switch the transport's mute and the meter's slider the
    master level, as on the editor screen (their shared base makes and follows them). [message] */
class QorOnlineToolbar : public QorCommandToolbar
{
public:
    static constexpr int numBlankItems = 10;

    /** Takes the device manager, the transport and the master meter's factory from the editor
        screen that hosts the browser; the screen must outlive the toolbar. */
    explicit QorOnlineToolbar (QorEditorManager& editorManager);

    /** transport may be null (the output switch and the slider follow nothing); createMeter may
        be empty or give no meter (the meter is left out). */
    QorOnlineToolbar (QorDeviceManager& manager, std::shared_ptr<QorTransport> transport, const MeterFactory& createMeter);

    /** Every command of the toolbar's buttons, left to right. */
    static const std::vector<QorCommandId>& getCommands();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorOnlineToolbar)
};
} // namespace qor
