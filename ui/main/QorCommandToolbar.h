#pragma once

#include "common/meters/MeterCompBase.h"
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "transport/QorTransport.h"

#include <functional>
#include <memory>
#include <vector>

namespace qor
{
class QorDeviceManager;

/** What the editor screen's toolbar and the online browser's toolbar have in common: square icon
    buttons that post their application commands and show the command's description and keys as
    their tooltip, and the controls both carry, made and kept in step here once: the tuner button
    (lit while the device shows the tuner window), the master level meter whose gain slider sets
    and shows the transport's master level, and the global output switch (lit, red, while the
    transport's output is muted). A subclass adds its items left to right and then calls
    followDeviceManager. [message] */
class QorCommandToolbar : public cmn::AppToolbar,
                          public QorDeviceManagerListener,
                          public cmn::LevelWatcher::MeterCompBase::Listener,
                          public QorTransport::Listener
{
public:
    static constexpr int meterWidth = 100;
    static constexpr int meterPopupHoverMs = 2000;
    static constexpr juce::uint32 globalOutputOnColour = 0xffb8140c;
    static constexpr float commandImageMargin = 0.15f;
    static constexpr float commandImageOpacity = 0.9f;
    static constexpr int optionsResource = 106;
    static constexpr int tunerResource = 172;
    static constexpr int outputResource = 114;
    static constexpr int helpResource = 88;

    /** Makes the master level meter (with the given background), or null when the master level
        watcher cannot make one. The application sets it from its master level watcher. */
    using MeterFactory = std::function<std::unique_ptr<cmn::LevelWatcher::MeterCompBase> (juce::Colour background)>;

    ~QorCommandToolbar() override;

    /** Sets each command button's tooltip: the command's description and its keys. */
    void updateCommandTooltips();

    void buttonClicked (juce::Button* button) override;
    void resized() override;

    void deviceChanged (QorDeviceManager* manager, QorChangeFlags flags) override;
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void outputMuteChanged (bool muted) override;
    void masterLevelChanged (float dB) override;

    /** The button that posts the command; null when the toolbar has none. */
    cmn::SvgDrawableButton* getButton (QorCommandId command) const;
    cmn::LevelWatcher::MeterCompBase* getMeter() const noexcept { return meter; }
    /** The commands of the toolbar's buttons, left to right. */
    std::vector<QorCommandId> getButtonCommands() const;
    /** The application's default bar height (2.6 unit heights without an application). */
    static int getDefaultThickness();

protected:
    /** transport may be null: the output switch and the meter's slider then follow nothing and
        set nothing. Gives the toolbar the default thickness, so that its items are made square. */
    QorCommandToolbar (QorDeviceManager& manager, std::shared_ptr<QorTransport> transport);

    /** Appends a square icon button (side: thickness - 1) that posts the command; its item
        tooltip is the command's short name. */
    cmn::SvgDrawableButton* addCommandButton (QorCommandId command, int resource, bool contrastOnImage = false);
    /** Appends a spacer of the factor of the thickness (0: flexible) that takes no clicks. */
    void addSpacer (float factor);
    /** Appends the master level meter from the factory (nothing when it gives none): 100 pixels
        wide, round (1.7 u) high, its gain slider showing the transport's master level and its
        value in a popup while dragged or hovered. */
    void addMasterMeter (const MeterFactory& createMeter);
    /** Appends the global output switch, toggled while the transport's output is muted. */
    cmn::SvgDrawableButton* addOutputButton();
    /** Registers with the device manager once the items are made. */
    void followDeviceManager();

    QorDeviceManager& deviceManager;
    std::shared_ptr<QorTransport> transport;

private:
    struct CommandButton
    {
        QorCommandId command;
        cmn::SvgDrawableButton* button;
    };

    std::vector<CommandButton> commandButtons;
    cmn::LevelWatcher::MeterCompBase* meter = nullptr;
    bool followsTransport = false;
    bool followsDevice = false;
    int laidOutThickness = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorCommandToolbar)
};
} // namespace qor
