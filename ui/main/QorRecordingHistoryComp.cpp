/*
 * Puts the recorder's history in a call-out and keeps track of the windows that are open. install
 * gives QorRecorder an opener that builds a dialog through showRecorderHistory; each dialog enters
 * its history component in a list shared by the whole file. detachAll walks that list to cut the
 * windows loose from their recorders, so it has to run while those recorders still exist.
 */
#include "ui/main/QorRecordingHistoryComp.h"

#include "common/app/SystemOpener.h"
#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "transport/recorder/QorRecorder.h"

namespace qor
{
namespace
{
juce::Array<juce::Component::SafePointer<QorRecordingHistoryComp>>& openWindows()
{
    // Safe pointers turn null when their window is destroyed, so windows need not sign off. The
    // next dialog to be built sweeps out the null entries.
    static juce::Array<juce::Component::SafePointer<QorRecordingHistoryComp>> windows;
    return windows;
}
} // namespace

QorRecordingHistoryComp::RecordingHistoryDialog::RecordingHistoryDialog (std::shared_ptr<cmn::BaseRecorder> recorder)
    : history (std::make_unique<QorRecordingHistoryComp> (std::move (recorder)))
{
    addAndMakeVisible (*history);
    openWindows().removeIf ([] (const auto& w) { return w.getComponent() == nullptr; });
    openWindows().add (history.get());
}

QorRecordingHistoryComp::RecordingHistoryDialog::~RecordingHistoryDialog() = default;

void QorRecordingHistoryComp::RecordingHistoryDialog::resized()
{
    // With units of 10 by 20, a 400 by 600 dialog has margins of 5 and 10, and the history gets
    // 390 by 560: one unit height of the inner area stays free below it. The jmin keeps the height
    // from going negative in a very small dialog.
    const auto unitW = cmn::getLookAndFeelUnitWidth(), unitH = cmn::getLookAndFeelUnitHeight();
    const auto mx = juce::roundToInt (0.5 * unitW), my = juce::roundToInt (0.5 * unitH);
    const auto innerW = juce::jmax (0, getWidth() - 2 * mx), innerH = juce::jmax (0, getHeight() - 2 * my);
    history->setBounds (mx, my, innerW, innerH - juce::jmin (innerH, unitH));
}

bool QorRecordingHistoryComp::revealRecording (const juce::File& file)
{
    // Not juce::File::revealToUser: on Linux it hands the path to a shell, and recording names
    // come from the user's template.
    return cmn::SystemOpener::revealFile (file.existsAsFile() ? file : file.getParentDirectory());
}

juce::Point<int> QorRecordingHistoryComp::dialogSize (int unitWidth, int unitHeight, juce::Rectangle<int> client)
{
    // Units of 10 by 20 ask for 400 by 600. A client of 1000 by 500 leaves the width alone and
    // cuts the height to 500 - 60 = 440.
    auto width = juce::roundToInt (40.0 * unitWidth), height = juce::roundToInt (30.0 * unitHeight);
    if (! client.isEmpty())
    {
        width = juce::jmin (width, client.getWidth());
        height = juce::jmin (height, client.getHeight() - juce::roundToInt (3.0 * unitHeight));
    }
    return { juce::jmax (0, width), juce::jmax (0, height) };
}

QorRecordingHistoryComp::RecordingHistoryDialog*
QorRecordingHistoryComp::showRecorderHistory (const std::shared_ptr<cmn::BaseRecorder>& recorder, bool autoPlay, juce::String title)
{
    auto* dialog = new RecordingHistoryDialog (recorder);
    juce::Rectangle<int> client;
    if (auto* services = cmn::UiServices::get())
        if (auto* main = services->getMainClient())
            client = main->getLocalBounds();
    const auto size = dialogSize (cmn::getLookAndFeelUnitWidth(), cmn::getLookAndFeelUnitHeight(), client);
    dialog->setSize (size.x, size.y);
    if (title.isEmpty())
        title = "Ideas recorder history";
    new cmn::CallOutDialog::Callback (title, dialog, {}, nullptr);
    if (autoPlay)
    {
        // Playback starts from a later message, by which time the dialog may be gone; the weak
        // reference then makes the call do nothing.
        juce::WeakReference<RecordingHistoryDialog> weak (dialog);
        juce::MessageManager::callAsync ([weak] {
            if (auto* d = weak.get())
                d->getHistoryComp().playSelected();
        });
    }
    return dialog;
}

void QorRecordingHistoryComp::install (std::function<void (RecordingHistoryDialog&)> onOpened)
{
    QorRecorder::setHistoryOpener ([onOpened] (QorRecorder& recorder) {
        auto* dialog = showRecorderHistory (recorder.getSharedEngine(), false, {});
        if (onOpened)
            onOpened (*dialog);
    });
}

void QorRecordingHistoryComp::detachAll()
{
    // Detaching comes before the list is cleared, because the list is the only route to the
    // windows here.
    for (auto& window : openWindows())
        if (auto* w = window.getComponent())
            w->detachRecorder();
    openWindows().clear();
    cmn::CallOutDialog::dismissAllModalCallOuts();
}

void QorRecordingHistoryComp::uninstall()
{
    QorRecorder::setHistoryOpener (nullptr);
}
} // namespace qor
