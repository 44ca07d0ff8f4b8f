#include "common/app/AlertPresenter.h"

namespace cmn
{
void AlertWindowPresenter::present (const Alert& alert, juce::ModalComponentManager::Callback* callback)
{
    switch (alert.kind)
    {
        case Kind::question:
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, alert.title, alert.message,
                                                alert.buttons[0], alert.buttons[1], nullptr, callback);
            break;
        case Kind::error:
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, alert.title,
                                                    alert.message, alert.buttons[0], nullptr, callback);
            break;
        case Kind::information:
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, alert.title,
                                                    alert.message, alert.buttons[0], nullptr, callback);
            break;
    }
}

int AlertWindowPresenter::ask (const Alert& alert)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, alert.title, alert.message,
                                               alert.buttons[0], alert.buttons[1], nullptr, nullptr)
               ? 1 : 0;
}
} // namespace cmn
