#pragma once

#include "common/core/ListenerList.h"
#include "engine/device/QorChangeFlags.h"
#include "transport/QorTransport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorDeviceManager;
class QorNamedMemBlock;
class QorParamInfo;
class QorPresetData;

/** The centre of the editor screen. This form lists the edited preset's chain as read-only rows
    and keeps the output safe from feedback; the chain editor with its item components and effect
    panels replaces the body. Built in two steps: the constructor, then createComponents before
    the first layout. [message]

    The output rule: with "check.ai.connection" on (the default), the transport is muted exactly
    while its input looks like a built-in microphone; with it off, the output plays. The rule runs
    at every device start and once, posted, after the editor is made: the audio device starts
    long before the editor screen exists, and without that run the output would stay muted. */
class QorPresetEffectsEditor : public juce::Component,
                               public QorTransport::Listener
{
public:
    static constexpr const char* checkConnectionKey = "check.ai.connection";

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetEffectsChanged() = 0;
        virtual void chainSelectionChanged (int item) = 0;
        virtual void effectStateChanged (int effect, int state) = 0;
        virtual void paramEditStarted (int effect, int param, int startValue) = 0;
        virtual void paramEditEnded (int effect, int param, int finalValue) = 0;
        virtual void paramValueChanged (int effect, int param, int value) = 0;
        virtual void memBlockChanged (int effect, int param, std::shared_ptr<QorNamedMemBlock> block) = 0;
        virtual void chainItemDoubleClicked (int) {}
        virtual void chainDragStateChanged (bool) {}
    };

    /** transport may be null (no output rule). */
    QorPresetEffectsEditor (QorDeviceManager& manager, bool online, std::shared_ptr<QorTransport> transport);
    ~QorPresetEffectsEditor() override;

    void createComponents();

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** A copy of the current cell's edited preset whose chain is the chain shown; empty without
        a device. */
    std::shared_ptr<QorPresetData> getEditedPresetData() const;
    /** Shows the preset (0x2 rebuilds, other flags rebind the rows). */
    void updateFromDevice (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags);
    /** On/off, branch view, value and binding changes: the rows show the new states. */
    void updateEffectStates (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags);

    /** The chain editor's selected item: none in this form. */
    int getSelectedItemIndex() const noexcept { return -1; }
    /** The rows shown, one per effect of the chain (with branches, depth-first). */
    const juce::StringArray& getRows() const noexcept { return rows; }
    /** Where the row of that index is drawn, in the editor's own coordinates (cut at its area). */
    juce::Rectangle<int> getRowBounds (int index) const;
    bool isOnline() const noexcept { return online; }

    /** The parameter menu of a parameter, or of the selected effect's on/off switch for none; a
        parameter editor asks for it on a popup click. Nothing in this form. */
    virtual void showParamMenu (const std::shared_ptr<QorParamInfo>& param);
    /** The controller assignments with the parameter's row selected, or the effect's own row for
        none; a controller lamp asks for them when clicked. Nothing in this form. */
    virtual void showControllerAssignments (const std::shared_ptr<QorParamInfo>& param);

    /** Applies the output rule to the transport. */
    void applyOutputWarningRule();
    void deviceAboutToStart() override { applyOutputWarningRule(); }

    void paint (juce::Graphics& g) override;

private:
    void showPreset (const std::shared_ptr<QorPresetData>& preset);

    QorDeviceManager& deviceManager;
    const bool online;
    std::shared_ptr<QorTransport> transport;
    cmn::ListenerList<Listener> listeners;
    juce::StringArray rows;
    bool componentsCreated = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetEffectsEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetEffectsEditor)
};
} // namespace qor
