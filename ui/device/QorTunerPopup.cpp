#include "ui/device/QorTunerPopup.h"

#include "engine/device/QorDevice.h"

namespace qor
{
QorTunerPopup::RefFrequenceLabel::RefFrequenceLabel()
{
    setJustificationType (juce::Justification::centred);
}

QorTunerPopup::MuteOutputButton::MuteOutputButton()
{
    setClickingTogglesState (true);
}

void QorTunerPopup::MuteOutputButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (auto* image = getToggleState() ? mutedImage.get() : speakerImage.get())
        image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

QorTunerPopup::QorTunerPopup()
{
    refFrequencyLabel.addListener (this);
    muteButton.addListener (this);
}

QorTunerPopup::~QorTunerPopup()
{
    refFrequencyLabel.removeListener (this);
    muteButton.removeListener (this);
    if (auto device = getDevice())
        device->tunerWindowClosed (this);
    else
        QorDevice::recordTunerWindowClosed();
}

void QorTunerPopup::setTunerDisplay (int note, float deviation)
{
    shownNote = juce::jmin (note, noNote);
    shownDeviation = deviation;
    repaint();
}

// The analysis reports -1 for no note; the window shows that as its own no-note value.
void QorTunerPopup::setNote (float, int note, int cents)
{
    setTunerDisplay (note < 0 ? noNote : note, note < 0 ? 0.0f : (float) cents);
}

void QorTunerPopup::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    if (background != nullptr)
        background->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void QorTunerPopup::resized()
{
    const int side = juce::jmax (16, getHeight() / 8);
    refFrequencyLabel.setBounds (4, getHeight() - side - 4, side * 3, side);
    muteButton.setBounds (getWidth() - side - 4, getHeight() - side - 4, side, side);
}

// The tuner's own window reacts to these edits (and stores them); this one only follows them.
void QorTunerPopup::labelTextChanged (juce::Label* label)
{
    if (label == &refFrequencyLabel)
    {
        referenceFrequency = (float) juce::jlimit (430, 460, label->getText().getIntValue());
        sendChangeMessage();
    }
}

void QorTunerPopup::buttonClicked (juce::Button* button)
{
    if (button == &muteButton)
    {
        muteOutput = muteButton.getToggleState();
        sendChangeMessage();
    }
}
} // namespace qor
