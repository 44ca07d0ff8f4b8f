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
class QorAuditionButton;
class QorDeviceManager;
class QorUndoManager;

/** The row of buttons at the top of the editor screen: options, undo, redo, discard, save and
    save-chain on the left, the tuner and audition in the middle, the master level meter, the
    global output switch and help on the right. Buttons only post their application commands; the
    toolbar keeps their enabled, shown and toggled states in step with the undo history, the
    current cell, the tuner window, the output mute and the master level. A hidden button leaves
    a blank of its size in its place, so the buttons to its right never move. [message] */
class QorEditorToolbar : public cmn::AppToolbar,
                         public QorDeviceManagerListener,
                         public cmn::LevelWatcher::MeterCompBase::Listener,
                         public QorTransport::Listener
{
public:
    static constexpr int meterWidth = 100;
    static constexpr int meterPopupHoverMs = 2000;
    static constexpr juce::uint32 globalOutputOnColour = 0xffb8140c;

    /** Makes the master level meter (with the given background), or null when the master level
        watcher cannot make one. The application sets it from its master level watcher. */
    using MeterFactory = std::function<std::unique_ptr<cmn::LevelWatcher::MeterCompBase> (juce::Colour background)>;

    /** transport may be null (no mute button state, no master level); createMeter may be empty. */
    QorEditorToolbar (QorDeviceManager& manager, QorUndoManager& undo, std::shared_ptr<QorTransport> transport,
                      const MeterFactory& createMeter = {});
    ~QorEditorToolbar() override;

    /** Enables undo and redo from the history and shows discard, save and save-chain (or their
        blanks) as the history and the current cell allow. */
    void updateButtonStates();
    /** Sets each command button's tooltip: the command's description and its keys. */
    void updateCommandTooltips();

    void buttonClicked (juce::Button* button) override;
    void resized() override;

    void deviceChanged (QorDeviceManager* manager, QorChangeFlags flags) override;
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void outputMuteChanged (bool muted) override;
    void masterLevelChanged (float dB) override;

    // The parts, for the screen and for tests.
    cmn::SvgDrawableButton* getButton (QorCommandId command) const;
    /** The blank that stands in for the discard, save or save-chain button; null for others. */
    juce::Component* getPlaceholder (QorCommandId command) const;
    QorAuditionButton* getAuditionButton() const noexcept { return auditionButton; }
    cmn::LevelWatcher::MeterCompBase* getMeter() const noexcept { return meter; }
    /** Every command of the toolbar's buttons, left to right. */
    static const std::vector<QorCommandId>& getCommands();
    /** The application's default bar height (2.6 unit heights without an application). */
    static int getDefaultThickness();

private:
    struct CommandButton
    {
        QorCommandId command;
        cmn::SvgDrawableButton* button;
        juce::Component* placeholder;
    };

    cmn::SvgDrawableButton* addCommandButton (QorCommandId command, int resource, bool contrastOnImage = false);
    void addSpacer (float factor);

    QorDeviceManager& deviceManager;
    QorUndoManager& undoManager;
    std::shared_ptr<QorTransport> transport;
    std::vector<CommandButton> commandButtons;
    QorAuditionButton* auditionButton = nullptr;
    cmn::LevelWatcher::MeterCompBase* meter = nullptr;
    int laidOutThickness = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEditorToolbar)
};
} // namespace qor
