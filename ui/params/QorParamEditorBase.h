#pragma once

#include "common/core/ListenerList.h"
#include "common/ui/widgets/AppLabel.h"
#include "ui/params/QorControlImageStrip.h"
#include "ui/params/QorControlledLed.h"
#include "ui/params/QorParamNumControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor
{
class QorParamInfo;

/** The base of every parameter editor: one component per effect parameter that draws the
    parameter's name over a dark rounded panel, hosts the control a subclass chooses by the
    parameter's type, shows a controller lamp while a MIDI controller drives the parameter, and
    reports edits to its listeners (start, live value, end) and as a change message.

    The value is the integer step the parameter stores (its value rounded, halves to even).
    Values reach the preset only through the listeners: an editor keeps no link to the device.
    A picture panel gives an editor an image strip; the control is then drawn from the strip and
    the editor draws neither panel nor name. Always held by std::shared_ptr. [message]

    An owner makes an editor, sets showTooltip (calling updateTooltip when it changed), adds its
    listeners, optionally sets an image strip, then adds it as a visible child and sizes it. */
class QorParamEditorBase : public juce::Component,
                           public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A drag gesture on the control began. */
        virtual void paramEditorDragStarted (QorParamEditorBase* editor) = 0;
        /** The drag gesture ended. */
        virtual void paramEditorDragEnded (QorParamEditorBase* editor) = 0;
        /** The user changed the value; it is already stored in the parameter (getValue). */
        virtual void paramEditorValueChanged (QorParamEditorBase* editor) = 0;
    };

    /** The parameter's name: clicks go through it to the editor, and it is drawn bold in the
        text colour, dimmed further when disabled. */
    class ParamNameLabel : public cmn::AppLabel
    {
    public:
        ParamNameLabel();
        void paint (juce::Graphics& g) override;
    };

    explicit QorParamEditorBase (std::shared_ptr<QorParamInfo> param);
    ~QorParamEditorBase() override;

    /** The editor for the parameter's type, fully built and showing its value, without size or
        listeners: a knob for a number (and for a time without tempo), the knob, note list and
        note-sync button for a tempo-synced time, a list for an enumeration, a switch, a list knob
        for a number list, the impulse list for a memory block; none (an empty pointer) for any
        other type. */
    static std::shared_ptr<QorParamEditorBase> createParamEditor (const std::shared_ptr<QorParamInfo>& param);

    /** The value text of the editor made for the parameter, empty for a type without one: what
        the exported preset text shows. The editor is built over a copy, since building one stores
        its (clamped) value back into its parameter and an exported preset must stay as it is. */
    static juce::String getEditorValueText (const QorParamInfo& param);

    /** getEditorValueText for an exporter: the returned function also holds the controls'
        pictures for as long as it lives, so that the editors it builds one after the other do not
        each decode them again. */
    static std::function<juce::String (const QorParamInfo&)> makeValueTextProvider();

    /** The value shown by the control; here the rounded parameter value. */
    virtual int getValue() const;
    /** Shows the value without notifying anyone and stores it in the parameter; here it only
        stores it. */
    virtual void setValue (int value);
    /** Places the control inside area and returns its bounds; here nothing and an empty
        rectangle. */
    virtual juce::Rectangle<int> layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>& nameBounds);
    /** The value as text for the preset text export; here an empty string. */
    virtual juce::String getValueText() const;
    /** Replaces the parameter and shows its value. */
    virtual void setParamInfo (std::shared_ptr<QorParamInfo> param);
    /** Gives the control(s) the parameter's description as tooltip while showTooltip is set. */
    virtual void updateTooltip() = 0;

    /** Adding a listener twice keeps one entry; listeners are called in the order they were added. */
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Makes, refreshes or deletes the controller lamp by the parameter's controller mark, then
        lays the editor out again. The centre editor calls it after the bindings changed. */
    void updateControlledLed();

    /** Gives a knob this editor's look: drawn from the image strip (no text box, the bubble left
        as its owner set it) or, without a strip, with an editable text box to its right and no
        bubble. The picture panels call it too. */
    void updateParamNumControlStyle (QorParamNumControl& control);

    /** The strip frame of a knob at proportion (0 .. 1) of its range: ceil (proportion x
        (frames - 1)). */
    static int getStripFrameIndex (double proportion, int numFrames) noexcept;

    /** The font every parameter editor measures and draws its name with: a copy of the default
        look-and-feel's base font, made on first use and kept until the program ends. */
    static juce::Font& getEditorFont();

    static constexpr int minKnobSize = 36;
    static constexpr int maxKnobSize = 270;

    /** The knob size for a control area of the given height (clamped to minKnobSize ..
        maxKnobSize) and the width of the knob with its text box; the knob editors and the base's
        label placement share them. */
    static int getKnobSize (int areaHeight);
    static int getKnobGroupWidth (int knobSize);

    const std::shared_ptr<QorParamInfo>& getParamInfo() const noexcept { return paramInfo; }
    const ParamNameLabel& getNameLabel() const noexcept { return nameLabel; }
    /** Where the last layout put the name; (0, 0, 0, 0) until then and with an image strip. */
    juce::Rectangle<int> getLabelBounds() const noexcept { return labelBounds; }
    QorControlledLed* getControlledLed() const noexcept { return controlledLed.get(); }

    /** Hands the editor the strip its control is drawn from (a picture panel's); the editor then
        paints nothing of its own and lets the panel show through. */
    void setImageStrip (std::unique_ptr<QorControlImageStrip> strip);
    QorControlImageStrip* getImageStrip() const noexcept { return imageStrip.get(); }

    /** Whether updateTooltip gives the controls the description; the owner sets it. */
    bool showTooltip = true;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;

protected:
    /** Tells every listener of a value change at once and sends a change message. */
    void notifyValueChanged();
    void notifyEditStarted();
    void notifyEditEnded();

    /** Prepares the knob of a number or time editor once: the effect group's colour as arc colour,
        the rotary style and this look, the range, bipolar for a negative display offset, one-based
        for no_zero, the unit as suffix shown only in the bubble, the tooltip, and this editor as
        listener when it is one. */
    void setupNumControl (QorParamNumControl& control, double minimum, double maximum, double interval);

    /** Places a knob as the knob editors do: K = the area's height less round(1.7 u) / 6 (within
        the knob limits) high and the knob group's width wide, centred in area. */
    static juce::Rectangle<int> getKnobBounds (juce::Rectangle<int> area);

    /** The application's settings file (null without a service object); the knob and switch
        editors repaint their control when it broadcasts a change. */
    static juce::PropertiesFile* getSettingsFile();

    /** A one-row control's bounds in area: one row high, centred, starting after the name where
        the two overlap, and no wider than about 25 font heights. */
    juce::Rectangle<int> getComboBounds (juce::Rectangle<int> area) const;

    // Declared in the reverse of the order the destructor releases them: the listeners, the
    // strip, the lamp, the name label and last the parameter.
    std::shared_ptr<QorParamInfo> paramInfo;
    ParamNameLabel nameLabel;
    juce::Rectangle<int> labelBounds;
    std::unique_ptr<QorControlledLed> controlledLed;
    std::unique_ptr<QorControlImageStrip> imageStrip;
    cmn::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamEditorBase)
};
} // namespace qor
