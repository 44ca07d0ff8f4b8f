#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>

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

/** Shows the boxes as JUCE alert windows drawn by the default look-and-feel, one at a time:
    a box presented while another is on screen waits for it to close, so boxes never stack on
    each other. Each box stays above every other window (a progress box shown at start-up
    included), so a message is never hidden behind one. */
class AlertWindowPresenter : public AlertPresenter
{
public:
    AlertWindowPresenter() = default;
    ~AlertWindowPresenter() override;

    void present (const Alert& alert, juce::ModalComponentManager::Callback* callback) override;
    int ask (const Alert& alert) override;

    /** The box on screen now, or nullptr; and how many wait behind it. [message] */
    juce::AlertWindow* getShownBox() const noexcept { return shown.getComponent(); }
    size_t getNumWaiting() const noexcept { return waiting.size(); }

private:
    struct Waiting
    {
        Alert alert;
        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    };

    void showNext();

    std::deque<Waiting> waiting;
    juce::Component::SafePointer<juce::AlertWindow> shown;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AlertWindowPresenter)
};
} // namespace cmn
