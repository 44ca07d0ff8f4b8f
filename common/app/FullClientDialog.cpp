#include "common/app/FullClientDialog.h"

namespace cmn
{
namespace
{
constexpr int contentMargin = 20;
}

FullClientDialog::FullClientDialog (const juce::String& title, juce::Component* ownedContent, bool showDismissButton,
                                    bool dismissOutside, float dimmingAmount, int titleStripHeight)
    : content (ownedContent),
      dismissOnOutsideClick (dismissOutside && showDismissButton),
      dimming (dimmingAmount),
      titleHeight (titleStripHeight)
{
    setName (title);
    setOpaque (false);

    dismissButton = std::make_unique<juce::TextButton> (TRANS ("Dismiss"));
    dismissButton->addListener (this);
    dismissButton->setWantsKeyboardFocus (false);
    addChildComponent (*dismissButton);
    dismissButton->setVisible (showDismissButton);

    if (content != nullptr)
    {
        content->setVisible (true);
        addAndMakeVisible (*content);
        content->addComponentListener (this);
        keepContentInside();
    }
}

FullClientDialog::~FullClientDialog()
{
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    dismissButton.reset();
    if (content != nullptr)
        content->removeComponentListener (this);
    content.reset();
}

void FullClientDialog::paint (juce::Graphics& g)
{
    if (dimming > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (dimming));

    if (content != nullptr)
    {
        const auto area = content->getBounds().withTrimmedTop (-titleHeight).withHeight (titleHeight);
        g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
        g.fillRect (area);
        g.setColour (findColour (juce::Label::textColourId));
        g.drawText (getName(), area.reduced (4, 0), juce::Justification::centredLeft, true);
    }
}

void FullClientDialog::handleCommandMessage (int commandId)
{
    if (commandId != dismissCommand)
        return;
    exitModalState (0);
    setVisible (false);
}

void FullClientDialog::inputAttemptWhenModal()
{
    if (dismissOnOutsideClick)
        postCommandMessage (dismissCommand);
    else
        juce::Component::inputAttemptWhenModal();
}

void FullClientDialog::buttonClicked (juce::Button*)
{
    postCommandMessage (dismissCommand);
}

void FullClientDialog::componentMovedOrResized (juce::Component&, bool, bool)
{
    keepContentInside();
}

void FullClientDialog::keepContentInside()
{
    if (content == nullptr)
        return;
    const auto position = content->getPosition();
    const juce::Point<int> kept (juce::jmax (position.x, contentMargin), juce::jmax (position.y, contentMargin));
    if (kept != position)
        content->setTopLeftPosition (kept);

    if (dismissButton != nullptr)
        dismissButton->setBounds (content->getRight() - 80, content->getY() - titleHeight, 80, titleHeight);
}
} // namespace cmn
