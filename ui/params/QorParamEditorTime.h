#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"
#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamEnumControl.h"
#include "ui/params/QorParamNumControl.h"

namespace qor
{
/** The editor of a tempo-synced time: either a plain time on a knob or a note value (a fraction
    of a beat) from a list, switched by a note-sync button. [message]

    Both kinds live in the parameter's one integer. With maximum M and tempo count T, the steps
    0 .. M - T are plain times and M - T + 1 + i is entry i of the note table of T
    (QorParamInfo::getNoteTable); the DSP side turns a note into a time at the preset's tempo.
    The stored value chooses the mode: the knob shows for a plain time, the note list (and the
    name "Note sync") for a note. A tempo count without a note table gives an empty list, so
    every value then shows as a plain time. */
class QorParamEditorTime : public QorParamEditorBase,
                           public QorParamNumControl::Listener,
                           public juce::ComboBox::Listener,
                           public juce::ChangeListener,
                           public juce::Button::Listener
{
public:
    /** The note-sync button's picture. */
    static constexpr int noteSyncIcon = 165;

    explicit QorParamEditorTime (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorTime() override;

    /** A note: M - T + 1 + the selected note's index (M - T with none selected); a plain time:
        the knob's step; always within 0 .. M. */
    int getValue() const override;
    /** Shows the value (clamped to 0 .. M) as a note when the note list has its entry, else on
        the knob, switching the mode as needed, without notification; stores it. */
    void setValue (int value) override;
    /** The knob where the number editor puts it; the note list in the one-row place, ending 4
        pixels before the note-sync button, which sits at the name's height near the right edge.
        Returns the bounds of the control the mode shows. */
    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override;
    /** A plain time: the knob's bare number; a note: "Note sync, " and the note ("Note sync, 1/4"). */
    juce::String getValueText() const override;
    /** The button and the note list get their tooltips while showTooltip is set; the knob none. */
    void updateTooltip() override;

    void numControlValueChanged (QorParamNumControl* control) override;
    void numControlDragStarted (QorParamNumControl* control) override;
    void numControlDragEnded (QorParamNumControl* control) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Note sync on: the quarter note (or the last note the list has); off: the default time,
        at most the top plain time. Reports one change. */
    void buttonClicked (juce::Button* button) override;

    /** -1 before the first value, 0 a plain time, 1 a note. */
    int getMode() const noexcept { return mode; }
    QorParamNumControl& getKnob() noexcept { return knob; }
    QorParamEnumControl& getNoteSelector() noexcept { return noteSelector; }
    cmn::SvgDrawableButton& getSyncToggle() noexcept { return syncToggle; }

private:
    void setMode (int newMode);
    /** M - T: the top plain step (within 0 .. M). */
    int getPlainMaximum() const noexcept;
    /** The note index of a stored value, when the note list shows it; -1 otherwise. */
    int noteIndexOf (int value) const;

    int mode = -1;
    cmn::SvgDrawableButton syncToggle;
    QorParamNumControl knob;
    QorParamEnumControl noteSelector;
    int minimum = 0;
    int maximum = 0;
    double offset = 0.0;
    double step = 1.0;
    juce::String syncText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorTime)
};
} // namespace qor
