#pragma once

#include "transport/tuner/TunerInterface.h"
#include "ui/chain/QorBasePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
/** The tuner window as the device builds it: the reference frequency, the output mute, the
    background image and the shown reading. Until the tuner's own display lands it paints only
    its background and keeps the reading it is given; as the analysis's display it shows each
    reading and tells the analysis when the reference or the mute changes. Its destruction tells the device (while
    that exists) so that the analysis stops and a new window is not opened at once. [message] */
class QorTunerPopup : public QorBasePopup,
                      public cmn::TunerInterface,
                      public juce::Label::Listener,
                      public juce::Button::Listener
{
public:
    /** Note value that shows no note. */
    static constexpr int noNote = 12;

    /** The reference frequency field. */
    class RefFrequenceLabel : public juce::Label
    {
    public:
        RefFrequenceLabel();
    };

    /** The mute toggle, drawn with its muted or speaker image. */
    class MuteOutputButton : public juce::TextButton
    {
    public:
        MuteOutputButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        std::unique_ptr<juce::Drawable> mutedImage, speakerImage;
    };

    QorTunerPopup();
    ~QorTunerPopup() override;

    /** Sets the shown reading; notes above 12 are shown as 12 (no note). */
    virtual void setTunerDisplay (int note, float deviation);
    // cmn::TunerInterface
    void setNote (float levelDb, int note, int cents) override;
    bool shouldMuteOutput() override { return muteOutput; }
    float getReferenceFrequency() override { return referenceFrequency; }

    int getShownNote() const noexcept { return shownNote; }
    float getShownDeviation() const noexcept { return shownDeviation; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void labelTextChanged (juce::Label* label) override;
    void buttonClicked (juce::Button* button) override;

    float referenceFrequency = 440.0f;
    bool muteOutput = false;
    std::unique_ptr<juce::Drawable> background;
    RefFrequenceLabel refFrequencyLabel;
    MuteOutputButton muteButton;

private:
    int shownNote = noNote;
    float shownDeviation = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (QorTunerPopup)
};
} // namespace qor
