#pragma once

// Pieces shared by the knob tests: a listener that records what the knob tells, a knob that
// records its own hooks, and an editor that sets a knob up as the number editors do.

#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorParamNumControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qor::test
{
/** What a knob told its listeners, in order: "start", "value <v>" (the value when heard), "end". */
class RecordingKnobListener : public QorParamNumControl::Listener
{
public:
    void numControlValueChanged (QorParamNumControl* control) override
    {
        events.push_back ("value " + juce::String (control->getValue()));
    }
    void numControlDragStarted (QorParamNumControl*) override { events.push_back ("start"); }
    void numControlDragEnded (QorParamNumControl*) override { events.push_back ("end"); }

    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.startsWith (prefix) ? 1 : 0;
        return n;
    }

    std::vector<juce::String> events;
};

/** A knob that records its valueChanged hook in the same log as its listener, so that the order
    of the hook and the listeners shows. */
class RecordingKnob : public QorParamNumControl
{
public:
    RecordingKnob() { addListener (&listener); }
    ~RecordingKnob() override { removeListener (&listener); }

    void valueChanged() override { listener.events.push_back ("hook"); }

    RecordingKnobListener listener;
};

/** An editor holding one knob set up for its parameter as the number editors do: range from the
    display offset over maximum steps of the display step. */
class KnobEditor : public ProbeEditor,
                   public QorParamNumControl::Listener
{
public:
    explicit KnobEditor (std::shared_ptr<QorParamInfo> param, std::unique_ptr<QorControlImageStrip> strip = nullptr)
        : ProbeEditor (std::move (param))
    {
        if (strip != nullptr)
            setImageStrip (std::move (strip));
        addAndMakeVisible (knob);
        const auto& p = *getParamInfo();
        setupNumControl (knob, p.displayOffset, p.maximum * p.displayStep + p.displayOffset, p.displayStep);
    }

    juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds) override
    {
        knob.setBounds (area);
        return ProbeEditor::layoutControl (area, nameBounds);
    }

    void numControlValueChanged (QorParamNumControl*) override { heard.push_back ("value"); }
    void numControlDragStarted (QorParamNumControl*) override { heard.push_back ("start"); }
    void numControlDragEnded (QorParamNumControl*) override { heard.push_back ("end"); }

    QorParamNumControl knob;
    std::vector<juce::String> heard;
};
} // namespace qor::test
