#include "common/app/AlertPresenter.h"

namespace cmn
{
namespace
{
juce::MessageBoxIconType iconFor (AlertPresenter::Kind kind)
{
    switch (kind)
    {
        case AlertPresenter::Kind::question: return juce::MessageBoxIconType::QuestionIcon;
        case AlertPresenter::Kind::error: return juce::MessageBoxIconType::WarningIcon;
        case AlertPresenter::Kind::information: break;
    }
    return juce::MessageBoxIconType::InfoIcon;
}
} // namespace

AlertWindowPresenter::~AlertWindowPresenter()
{
    // The boxes still waiting are dropped unanswered, as a box closed with the program would be.
    waiting.clear();
    masterReference.clear();
}

void AlertWindowPresenter::present (const Alert& alert, juce::ModalComponentManager::Callback* callback)
{
    waiting.push_back ({ alert, std::unique_ptr<juce::ModalComponentManager::Callback> (callback) });
    showNext();
}

void AlertWindowPresenter::showNext()
{
    if (shown != nullptr || waiting.empty())
        return;

    auto next = std::move (waiting.front());
    waiting.pop_front();
    const auto& alert = next.alert;
    const bool question = alert.kind == Kind::question;
    const int numButtons = question ? 2 : 1;

    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    auto* box = lookAndFeel.createAlertWindow (alert.title, alert.message, alert.buttons[0],
                                               question ? alert.buttons[1] : juce::String(), {}, iconFor (alert.kind),
                                               numButtons, nullptr);
    if (box == nullptr)
        return;

    // The look-and-feel's question box answers 1 for its first button and 0 for the second (or
    // Escape); a box with one button always answers 0.
    juce::WeakReference<AlertWindowPresenter> weak (this);
    auto finished = [weak, question, callback = std::shared_ptr<juce::ModalComponentManager::Callback> (
                                          std::move (next.callback))] (int result)
    {
        if (callback != nullptr)
            callback->modalStateFinished (question ? result : 0);
        // The next box once this one has gone.
        juce::MessageManager::callAsync ([weak] {
            if (auto* self = weak.get())
                self->showNext();
        });
    };

    shown = box;
    box->setAlwaysOnTop (true);
    box->enterModalState (true, juce::ModalCallbackFunction::create (std::move (finished)), true);
    box->toFront (true);
}

int AlertWindowPresenter::ask (const Alert& alert)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, alert.title, alert.message,
                                               alert.buttons[0], alert.buttons[1], nullptr, nullptr)
               ? 1 : 0;
}
} // namespace cmn
