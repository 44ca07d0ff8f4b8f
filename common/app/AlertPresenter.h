#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Shows the service object's message boxes. The service builds each box (kind, title, text,
    button texts) on the message thread and hands it here; the default shows JUCE asynchronous
    alert windows, and tests install one that records what would be shown. */
class AlertPresenter
{
public:
    enum class Kind
    {
        error,       // warning icon, one button
        question,    // question icon, OK (result 1) and Cancel (result 0)
        information  // information icon, one button
    };

    struct Alert
    {
        Kind kind;
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
    };

    virtual ~AlertPresenter() = default;

    /** [message] Shows the box; takes ownership of the callback (may be null), which must get
        the box's result and then be deleted. */
    virtual void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) = 0;

    /** [message] Shows a question box and waits for the user's answer in a modal loop: 1 for
        the first button, 0 for the second (or a dismissed box). */
    virtual int ask (const Alert& alert) = 0;
};

/** Shows the boxes as JUCE asynchronous alert windows drawn by the default look-and-feel. */
class AlertWindowPresenter : public AlertPresenter
{
public:
    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override;
    int ask (const Alert& alert) override;
};
} // namespace cmn
