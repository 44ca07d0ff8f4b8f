#pragma once

#include "common/app/TapCounter.h"
#include "common/meters/MeterCompBase.h"
#include "common/ui/widgets/PanSlider.h"
#include "common/ui/widgets/SvgButtonsGroup.h"
#include "transport/QorRhythmPattern.h"
#include "ui/tools/QorToolsEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class AppComboBox;
class AppLabel;
class CenteredRotarySlider;
class GainLevelMeter;
class SwitchButton;
} // namespace cmn

namespace qor
{
class QorBeatIndicator;
class QorRhythmPlayer;

/** The "Rhythm player" page of the tools panel: the metronome or the drum grooves, their tempo,
    metre, accent and mix. It keeps one pattern for the metronome and one for the drums, hands
    the current one to the rhythm player, shows a bar and beat readout while the rhythm runs, and
    keeps both patterns in "rhythm.cfg" across restarts (read when it is built, written when it
    goes). [message] */
class QorRhythmEditor : public QorToolsEditor,
                        public juce::ComboBox::Listener,
                        public juce::TextEditor::Listener,
                        public cmn::LevelWatcher::MeterCompBase::Listener,
                        public cmn::PanSlider::Listener,
                        public juce::Slider::Listener,
                        public cmn::SvgButtonsGroup::Listener
{
public:
    static constexpr int metronomeSelected = QorRhythmPattern::metronomeType;
    static constexpr int drumsSelected = QorRhythmPattern::drumsType;

    static constexpr int tapButtonResource = 1581;
    static constexpr int metronomeButtonResource = 108;
    static constexpr int drumsButtonResource = 64;
    static constexpr int popupHoverTimeoutMs = 2000;

    /** A metre's note value: a slider that moves only through 1, 2, 4, 8, 16 and 32, in sixths
        of its length; a value typed or stepped between two of them goes on in the direction it
        moved. */
    class DenominatorSlider : public juce::Slider
    {
    public:
        DenominatorSlider() = default;

        double proportionOfLengthToValue (double proportion) override;
        double valueToProportionOfLength (double value) override;
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DenominatorSlider)
    };

    /** Reads "rhythm.cfg", builds the controls, hands the current pattern to the rhythm player
        and shows it. */
    explicit QorRhythmEditor (Services services);
    /** Writes "rhythm.cfg" when a value changed. */
    ~QorRhythmEditor() override;

    /** The pattern of the current type. */
    QorRhythmPattern& getCurrentPattern() noexcept { return currentTypeId == metronomeSelected ? metronomePattern : drumsPattern; }
    std::shared_ptr<QorTransport> getTransport() const { return services.transport; }
    /** The transport's rhythm player; null without one. */
    QorRhythmPlayer* getRhythmPlayer() const;

    /** Shows a pattern in the controls: the group of its type, its tempo, its sound or its style
        and groove, its metre and accent, and its mix. Sets them without notification, so showing
        a pattern never applies one. */
    void updateControls (const QorRhythmPattern& pattern);
    /** Makes a catalogue pattern current: a new sound keeps the metronome's tempo, metre and
        accent, a new groove the drums' bass and treble, and both keep gain, pan and reverb. An id
        that names no pattern gives pattern 101. The player is not told (the caller applies). */
    void selectPattern (int patternId);
    /** Copies the player's pattern into the record of its type and shows it: the controls end on
        what the player plays, after its own limits. */
    void syncFromPlayer();
    /** Makes, keeps, replaces or removes the bar and beat readout: it exists while the rhythm
        runs, made for the current pattern's length and metre. */
    void updateBeatIndicator (bool running);

    /** Metronome selected: start or stop it; drums selected: switch to the metronome and start
        it when the rhythm is not running (a running rhythm goes on with the metronome). */
    void toggleMetronome();
    /** As toggleMetronome with the roles of drums and metronome exchanged. */
    void toggleDrums();
    /** A tap, from the tap button or its command: from the fifth tap in a row on, the measured
        tempo becomes the current pattern's, as if typed into the tempo box. A pause of more than
        60000 / 29 ms starts the count again. */
    void tapTempo();
    /** Replaces the tap counter's clock (milliseconds), keeping its limits; the counter starts
        afresh from the clock's present time. */
    void setTapClock (cmn::TapCounter::Clock clock);

    //==============================================================================
    juce::String getTitle() const override;
    juce::String getShortcutText() const override;
    void startClicked() override;
    void stopClicked() override;
    void startedStateChanged() override;
    void layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body) override;
    void updateButtonTooltips() override;
    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    void rhythmPlaybackStarted() override { setStarted (true); }
    void rhythmPlaybackStopped() override { setStarted (false); }
    void rhythmPlayerDataChanged() override { syncFromPlayer(); }

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void panSliderValueChanged (cmn::PanSlider* slider, float value) override;
    void panSliderDragStarted (cmn::PanSlider*, float) override {}
    void panSliderDragEnded (cmn::PanSlider*, float, float) override {}
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void svgButtonClicked (int buttonId) override;

    //==============================================================================
    // The page's state, open to the tools panel (its rhythm level command writes both gains).
    int currentTypeId = metronomeSelected;
    QorRhythmPattern metronomePattern, drumsPattern;

    // ---- Inspection ----
    const cmn::TapCounter& getTapCounter() const noexcept { return tapCounter; }
    int getEqColumnMinWidth() const noexcept { return eqColumnMinWidth; }
    juce::Rectangle<int> getTempoArea() const noexcept { return tempoArea; }
    juce::Rectangle<int> getPatternArea() const noexcept { return patternArea; }
    juce::Rectangle<int> getEqArea() const noexcept { return eqArea; }
    juce::Slider& getTempoSlider() noexcept { return *tempoSlider; }
    juce::Button& getTapButton() noexcept;
    cmn::SvgButtonsGroup& getTypeButtons() noexcept { return *typeButtons; }
    juce::ComboBox& getSoundBox() noexcept;
    juce::ComboBox& getStyleBox() noexcept;
    juce::ComboBox& getGrooveBox() noexcept;
    juce::Slider& getNumeratorSlider() noexcept { return *numeratorSlider; }
    DenominatorSlider& getDenominatorSlider() noexcept { return *denominatorSlider; }
    juce::Button& getAccentSwitch() noexcept;
    cmn::PanSlider& getPanSlider() noexcept { return *panSlider; }
    juce::Slider& getBassSlider() noexcept;
    juce::Slider& getTrebleSlider() noexcept;
    juce::Slider& getReverbSlider() noexcept;
    cmn::GainLevelMeter* getLevelMeter() const noexcept { return levelMeter.get(); }
    QorBeatIndicator* getBeatIndicator() const noexcept { return beatIndicator.get(); }
    /** Every label, in the order they are made. */
    juce::Array<juce::Label*> getLabels() const;
    juce::Label& getLabel (const juce::String& text) const;

private:
    std::unique_ptr<cmn::AppLabel> makeLabel (const juce::String& text, float alpha, juce::Justification justification);
    void setUpIncDecSlider (juce::Slider& slider, double minimum, double maximum);
    std::unique_ptr<cmn::CenteredRotarySlider> createDrumsEqSlider (const juce::String& text);
    std::unique_ptr<cmn::CenteredRotarySlider> createReverbSlider (const juce::String& text);
    std::unique_ptr<cmn::CenteredRotarySlider> createKnob (const juce::String& text, double minimum, double maximum,
                                                           const juce::String& suffix, int stripResource);
    void createControls();
    void createLevelMeter();
    void setUpTapCounter();
    /** Hands the whole current record to the player. When the player keeps its pattern although
        the record differs (a value beyond the player's limits that it already plays clamped),
        nothing reports back, so the page takes the player's pattern back itself, posted. */
    void applyCurrentPattern();
    void toggle (int type);
    /** The rounded value of a step-1 slider. */
    static int stepValue (const juce::Slider& slider);

    cmn::TapCounter tapCounter;
    std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    int eqColumnMinWidth = 0;
    juce::Rectangle<int> tempoArea, patternArea, eqArea;

    std::unique_ptr<cmn::AppLabel> tempoLabel;
    std::unique_ptr<juce::Slider> tempoSlider;
    std::unique_ptr<cmn::AppLabel> tapLabel;
    std::unique_ptr<juce::Button> tapButton;
    std::unique_ptr<cmn::SvgButtonsGroup> typeButtons;
    std::unique_ptr<cmn::AppLabel> soundLabel, styleLabel;
    std::unique_ptr<cmn::AppComboBox> soundBox, styleBox;
    std::unique_ptr<cmn::AppLabel> grooveLabel;
    std::unique_ptr<cmn::AppComboBox> grooveBox;
    std::unique_ptr<cmn::AppLabel> timeSignLabel;
    std::unique_ptr<juce::Slider> numeratorSlider;
    std::unique_ptr<cmn::AppLabel> slashLabel;
    std::unique_ptr<DenominatorSlider> denominatorSlider;
    std::unique_ptr<cmn::AppLabel> accentLabel;
    std::unique_ptr<cmn::SwitchButton> accentSwitch;
    std::unique_ptr<cmn::PanSlider> panSlider;
    std::unique_ptr<cmn::AppLabel> bassLabel;
    std::unique_ptr<cmn::CenteredRotarySlider> bassSlider;
    std::unique_ptr<cmn::AppLabel> trebleLabel;
    std::unique_ptr<cmn::CenteredRotarySlider> trebleSlider;
    std::unique_ptr<cmn::AppLabel> reverbLabel;
    std::unique_ptr<cmn::CenteredRotarySlider> reverbSlider;
    std::unique_ptr<cmn::GainLevelMeter> levelMeter;
    std::unique_ptr<QorBeatIndicator> beatIndicator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorRhythmEditor)
};
} // namespace qor
