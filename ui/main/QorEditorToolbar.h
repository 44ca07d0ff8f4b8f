#pragma once

#include "ui/main/QorCommandToolbar.h"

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
    current cell, the tuner window, the output mute and the master level (the last three as the
    online browser's toolbar does, through their shared base). A hidden button leaves a blank of
    its size in its place, so the buttons to its right never move. [message] */
class QorEditorToolbar : public QorCommandToolbar
{
public:
    /** transport may be null (no mute button state, no master level); createMeter may be empty. */
    QorEditorToolbar (QorDeviceManager& manager, QorUndoManager& undo, std::shared_ptr<QorTransport> transport,
                      const MeterFactory& createMeter = {});
    ~QorEditorToolbar() override;

    /** Enables undo and redo from the history and shows discard, save and save-chain (or their
        blanks) as the history and the current cell allow. */
    void updateButtonStates();

    // The parts, for the screen and for tests.
    /** The blank that stands in for the discard, save or save-chain button; null for others. */
    juce::Component* getPlaceholder (QorCommandId command) const;
    QorAuditionButton* getAuditionButton() const noexcept { return auditionButton; }
    /** Every command of the toolbar's buttons, left to right. */
    static const std::vector<QorCommandId>& getCommands();

private:
    struct Placeholder
    {
        QorCommandId command;
        juce::Component* blank;
    };

    QorUndoManager& undoManager;
    std::vector<Placeholder> placeholders;
    QorAuditionButton* auditionButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEditorToolbar)
};
} // namespace qor
