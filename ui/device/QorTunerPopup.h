#pragma once

#include "common/tuner/TunerInterface.h"
#include "ui/chain/QorBasePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace qor
{
/** The tuner window: the detected note and its deviation on a half-circle of 15 lamps with two
    arrows, the editable reference frequency of A (430 to 460 Hz) and the output mute. Both
    settings are read from the application settings when the window is made and written back at
    every change, after which the window sends a change message so that the analysis picks them
    up. Its destruction tells the device (while that exists) so that the analysis stops and a
    new window is not opened at once. Everything here runs on the message thread. [message] */
class QorTunerPopup : public QorBasePopup,
                      public cmn::TunerInterface,
                      public juce::Label::Listener,
                      public juce::Button::Listener
{
public:
    /** Note value that shows no note. */
    static constexpr int noNote = 12;
    static constexpr int numLamps = 15;
    static constexpr int centreLamp = 7;
    static constexpr int minReference = 430, maxReference = 460, defaultReference = 440;

    /** Lines, lamps, arrows, texts and icons. */
    static constexpr juce::uint32 inkColour = 0xff343b3d;
    /** The face gradient, top to bottom. */
    static constexpr juce::uint32 faceTopColour = 0xffeee8aa, faceBottomColour = 0xffbdb76b;

    /** The ink made darker for hovered icons (each channel times 1/1.4, truncated). */
    static juce::Colour hoverInkColour();

    /** The reference frequency field: shows its value followed by " Hz"; while edited, the
        editor holds the plain number. */
    class RefFrequenceLabel : public juce::Label
    {
    public:
        RefFrequenceLabel();
        void setShownValue (int value);
        int getShownValue() const noexcept { return shownValue; }
        void paint (juce::Graphics& g) override;

    private:
        int shownValue = defaultReference;
    };

    /** The mute toggle: a speaker, or a muted speaker while muted (the toggle state), darker
        under the mouse. */
    class MuteOutputButton : public juce::TextButton
    {
    public:
        MuteOutputButton();
        void setMuted (bool muted) { setToggleState (muted, juce::dontSendNotification); }
        bool isMuted() const noexcept { return getToggleState(); }
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        std::unique_ptr<juce::Drawable> mutedImage, speakerImage, mutedHoverImage, speakerHoverImage;
    };

    /** Where the parts of the face go in a window of the given size. */
    struct Geometry
    {
        int margin = 0;                          // the panel border and the face's inset
        juce::Rectangle<float> dial;             // the circle's square; its upper half is shown
        juce::Rectangle<float> leftArrow, rightArrow, noteArea;
        float gap = 0.0f;                        // degrees between lamps and outline thickness
    };
    static Geometry geometryFor (int width, int height, int unitHeight);

    /** Start and end of a lamp in degrees clockwise from twelve o'clock. */
    static juce::Range<float> lampAngles (int lamp, float gap);
    /** The lamp lit by a deviation in cents. */
    static int lampForCents (int cents);
    /** The leading decimal number of a typed reference (0 without one) brought into range. */
    static int referenceFromText (const juce::String& text);

    /** Reads the settings (the application's when null) and builds the window's parts. */
    explicit QorTunerPopup (std::weak_ptr<QorDevice> device = {}, juce::PropertiesFile* settings = nullptr);
    ~QorTunerPopup() override;

    /** Shows a reading; notes outside 0..11 show no note. The deviation is kept as given, the
        lamp follows it rounded to whole cents. */
    void setTunerDisplay (int note, float deviation);
    // cmn::TunerInterface
    void setNote (float levelDb, int note, int cents) override;
    bool shouldMuteOutput() override { return muteOutput; }
    float getReferenceFrequency() override { return referenceFrequency; }

    int getShownNote() const noexcept { return note; }
    float getShownDeviation() const noexcept { return deviation; }
    int getCents() const noexcept { return cents; }
    int getLampIndex() const noexcept { return lampIndex; }
    bool isLampLit (int lamp) const { return lamps[(size_t) lamp]; }
    static juce::String noteName (int note);
    /** The font for a note name in a box of the given width: as given when the name fits, else
        set smaller until it does (a sharp sign is never cut off). */
    static juce::Font fitNoteFont (juce::Font font, const juce::String& name, int width);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void buttonClicked (juce::Button* button) override;

    float referenceFrequency = (float) defaultReference;
    bool muteOutput = false;
    /** The window image handed over with the window; held, the face is drawn instead. */
    std::unique_ptr<juce::Drawable> background;
    RefFrequenceLabel refFrequencyLabel;
    MuteOutputButton muteButton;

protected:
    /** Repaints from the message loop, unless the window is gone by then. */
    virtual void repaintAsync();

private:
    void applyReference (const juce::String& text);
    juce::PropertiesFile* getSettings() const;

    juce::PropertiesFile* settings = nullptr;
    int note = -1;
    int cents = -200;
    float deviation = 0.0f;
    int lampIndex = -1;
    std::array<bool, numLamps> lamps {};

    JUCE_DECLARE_NON_COPYABLE (QorTunerPopup)
};
} // namespace qor
