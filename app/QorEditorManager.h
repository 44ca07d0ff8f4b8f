#pragma once

#include "common/ui/views/EditorViewBase.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "transport/QorTransport.h"

#include <memory>

namespace qor
{
class QorDeviceManager;
class QorPresetData;

/**
    The editor page: for now it shows the current cell's number and name and keeps the output
    safe from feedback: with "check.ai.connection" on, the output is muted while the input looks
    like a microphone; with it off, the output plays. The rule is applied once after the page is
    made and at every device start. The full editor screen replaces the body. Message thread only.
*/
class QorEditorManager : public cmn::EditorViewBase,
                         public QorDeviceManagerListener,
                         public QorTransport::Listener
{
public:
    explicit QorEditorManager (std::shared_ptr<QorDeviceManager> manager);
    ~QorEditorManager() override;

    bool canLeaveDocument (bool) override { return true; }
    void lobbyVisibilityChanged (bool) override {}

    void paint (juce::Graphics& g) override;
    void resized() override;

    void deviceChanged (QorDeviceManager*, QorChangeFlags flags) override;
    void deviceAboutToStart() override { applyOutputWarningRule(); }

    /** Mutes the output while the input looks like a microphone (when the check is on). */
    void applyOutputWarningRule();

    /** Whether the preset clipboard holds a preset. */
    bool hasClipboardPreset() const noexcept { return clipboard != nullptr; }

    /** The cell the page shows, -1 before one was read. */
    int getShownCell() const noexcept { return shownCell; }
    juce::String getShownText() const { return cellLabel.getText(); }

private:
    void refreshCell();
    QorTransport* getTransport() const;

    std::shared_ptr<QorDeviceManager> deviceManager;
    std::shared_ptr<QorPresetData> clipboard;
    juce::Label cellLabel;
    int shownCell = -1;
    QorTransport* listenedTransport = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorEditorManager)
};
} // namespace qor
