#pragma once

#include "common/core/ListenerList.h"
#include "common/meters/MeterCompBase.h"
#include "common/ui/chain/ChainEditor.h"
#include "engine/device/QorChangeFlags.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "transport/QorTransport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorChainEditor;
class QorDeviceManager;
class QorDspMeter;
class QorEffectComp;
class QorEffectInfo;
class QorEffectOnOffButton;
class QorLayoutLinesWatcher;
class QorNamedMemBlock;
class QorParamInfo;
class QorPresetData;

/** The centre of the editor screen. This form shows the edited preset's chain in a chain editor,
    where the chain is edited (read-only in the online browser's preview), and, in a column at its
    right, the DSP load meter and the big on/off switch of the selected effect, and keeps the output
    safe from feedback; the effect panels come later. Built in two steps: the constructor, then createComponents before the first
    layout. [message]

    The output rule: with "check.ai.connection" on (the default), the transport is muted exactly
    while its input looks like a built-in microphone; with it off, the output plays. The rule runs
    at every device start and once, posted, after the editor is made: the audio device starts
    long before the editor screen exists, and without that run the output would stay muted. */
class QorPresetEffectsEditor : public juce::Component,
                               public QorTransport::Listener,
                               public QorDeviceManagerListener,
                               private juce::ChangeListener,
                               private cmn::LevelWatcher::MeterCompBase::Listener,
                               private cmn::ChainEditorListener
{
public:
    static constexpr const char* checkConnectionKey = "check.ai.connection";

    /** What the player did in the centre editor, in the order it happens; the editor screen
        turns each into an undoable change, the online browser follows the parameters panel. The
        effect index is the chain's selected flat index, the parameter index the widget's position
        among the shown effect's parameters. Nothing is sent while the editor follows the device. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The chain's structure was edited (a drop, an add, a paste, a removal, a replace). */
        virtual void chainChanged() {}
        /** The selection moved to another item (the flat index). */
        virtual void chainSelectionChanged (int) {}
        /** The selected effect was switched on or off. */
        virtual void setEffectState (int, bool) {}
        /** A parameter widget starts an edit; value is the one before it. */
        virtual void paramChangeStarted (int, int, int) {}
        /** The edit ends; changed tells whether value differs from the one at its start. */
        virtual void paramChangeEnded (int, int, int, bool) {}
        /** A parameter value changed, during an edit or outside one. */
        virtual void setEffectParamValue (int, int, int) {}
        /** A memory-block parameter got a new block. */
        virtual void paramMemBlockChanged (int, int, std::shared_ptr<QorNamedMemBlock>) {}
        /** The parameters panel moved into (true) or out of the bottom bar. */
        virtual void paramsPanelDockedChanged (bool) {}
        /** The parameters panel was laid out; area is its local bounds. */
        virtual void paramsPanelLaidOut (juce::Rectangle<int>) {}
    };

    /** transport may be null (no output rule). */
    QorPresetEffectsEditor (QorDeviceManager& manager, bool online, std::shared_ptr<QorTransport> transport);
    ~QorPresetEffectsEditor() override;

    /** Makes the chain editor (horizontal, editable unless online) when the device manager has a
        device. */
    void createComponents();

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** A copy of the current cell's edited preset with the chain shown written into it (copies of
        its effects and the chain's selection); empty without a device. */
    std::shared_ptr<QorPresetData> getEditedPresetData() const;
    /** Follows the device. With the structure flag the chain is rebuilt: switching to another
        cell scrolls the selected item into view, a change in the same cell keeps the scroll
        offsets (the online browser's preview goes back to the origin). Otherwise the items take
        the preset's records in place and its selection. Nothing goes to the listeners meanwhile. */
    void updateFromDevice (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags);
    /** On/off, branch view, value and binding changes: the chain is rebuilt with the new states. */
    void updateEffectStates (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags);

    /** The chain editor's selected item (the flat index stored with the preset), -1 for none. */
    int getSelectedItemIndex() const noexcept;
    /** The chain editor; null before createComponents or without a device. */
    QorChainEditor* getChainEditor() const noexcept { return chainEditor.get(); }
    /** The items of the chain shown, depth first, splitters before their branches. */
    juce::Array<cmn::ChainItemComp*> getChainItems() const;
    /** Where the item of that flat index shows, in the editor's own coordinates, cut to the
        chain's view; empty when it does not show. */
    juce::Rectangle<int> getChainItemBounds (int index) const;
    /** The chain's view (the area items show in), in the editor's own coordinates. */
    juce::Rectangle<int> getChainViewBounds() const;
    bool isOnline() const noexcept { return online; }
    QorDspMeter* getDspMeter() const noexcept { return dspMeter.get(); }
    /** The level meters of the interface's input and output with their gain sliders; null when
        the device manager's watcher has no channels. */
    cmn::LevelWatcher::MeterCompBase* getInputMeter() const noexcept { return inputMeter.get(); }
    cmn::LevelWatcher::MeterCompBase* getOutputMeter() const noexcept { return outputMeter.get(); }
    /** The selected effect's on/off switch; hidden while no effect is selected. */
    QorEffectOnOffButton* getEffectOnOffButton() const noexcept { return onOffButton.get(); }

    /** Shows the chain editor's selected effect: the shown parts follow its record in place when
        it is the one shown, otherwise the shown effect changes; none without a selection. */
    void refreshSelectedEffect();
    /** Drops the shown effect and every item of the chain. */
    void forgetShownEffect();
    /** Shows the effect of that flat index (clamped to the item count). */
    void showEffectEditor (int index, const std::shared_ptr<QorEffectInfo>& effect);
    /** Shows no effect. */
    void clearEffectEditor();
    /** The header follows the effect: the on/off switch (hidden for none, an always-on one or an
        unknown type) and its state. */
    void updateEffectControls (const std::shared_ptr<QorEffectInfo>& effect);
    /** The flat index of the shown effect, -1 for none. */
    int getShownEffectIndex() const noexcept { return shownEffectIndex; }
    std::shared_ptr<QorEffectInfo> getShownEffect() const noexcept { return shownEffect; }

    /** The parameter menu of a parameter, or of the selected effect's on/off switch for none; a
        parameter editor asks for it on a popup click. Nothing in this form. */
    virtual void showParamMenu (const std::shared_ptr<QorParamInfo>& param);
    /** The controller assignments with the parameter's row selected, or the effect's own row for
        none; a controller lamp asks for them when clicked. Nothing in this form. */
    virtual void showControllerAssignments (const std::shared_ptr<QorParamInfo>& param);

    /** The bubble that asks for an audio interface while the output is muted for a microphone
        input; its size is fixed, it shows beside the input column. */
    class ConnectAudioInterfaceWarning : public juce::Component
    {
    public:
        ConnectAudioInterfaceWarning();
    };

    /** The warning; null without a transport. */
    ConnectAudioInterfaceWarning* getAudioInterfaceWarning() const noexcept { return audioInterfaceWarning.get(); }

    /** Applies the output rule to the transport, and shows the warning while it mutes. */
    void applyOutputWarningRule();
    void deviceAboutToStart() override { applyOutputWarningRule(); }

    /** The gains set elsewhere move the sliders, which send nothing back. */
    void inputGainChanged (QorDeviceManager*, float gain) override;
    void outputGainChanged (QorDeviceManager*, float gain) override;

    void resized() override;

private:
    void showPreset (const std::shared_ptr<QorPresetData>& preset);
    /** When the chain shown holds effects equal to the preset's, in the same places, the items
        take the preset's effects and its selection and true comes back; false otherwise. */
    bool rebindIfSameChain (const std::shared_ptr<QorPresetData>& preset);
    /** A selection made in the chain (a click) becomes the listeners' chainSelectionChanged. */
    void selectionChanged (cmn::ChainEditor*) override;
    /** Every structural edit of the chain (a drop, an add, a paste, a removal, a replace) becomes
        the listeners' chainChanged: one undoable change of the current cell. */
    void chainChanged (cmn::ChainEditor*) override;
    void zoomScaleChanged (cmn::ChainEditor*) override;
    /** "chain <count> selected <index>". */
    void reportChain();
    juce::StringArray makeLayoutLines() const;
    /** The settings changed: the output rule runs again when "check.ai.connection" changed value. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** A meter's slider sets the gain of its side: 0 at the slider's bottom (-100 dB or less). */
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void meterGainDragEnded (cmn::LevelWatcher::MeterCompBase* meter, float startDb, float endDb) override;
    std::unique_ptr<cmn::LevelWatcher::MeterCompBase> makeMeter (const std::shared_ptr<cmn::LevelWatcher>& watcher, float gain);
    /** The chain rebuilt from the preset; a null preset leaves it empty. */
    void rebuildFromDevice (const std::shared_ptr<QorPresetData>& preset);
    /** The items take the preset's records, index by index, and its selection. */
    void rebindFromDevice (const std::shared_ptr<QorPresetData>& preset);
    /** The chain's effect items, depth first (splitters before their branches). */
    juce::Array<QorEffectComp*> getEffectComps() const;
    /** The player toggled the on/off switch. */
    void effectSwitchToggled();

    QorDeviceManager& deviceManager;
    const bool online;
    std::shared_ptr<QorTransport> transport;
    cmn::ListenerList<Listener> listeners;
    std::unique_ptr<QorChainEditor> chainEditor;
    std::unique_ptr<cmn::LevelWatcher::MeterCompBase> inputMeter;
    std::unique_ptr<QorDspMeter> dspMeter;
    std::unique_ptr<ConnectAudioInterfaceWarning> audioInterfaceWarning;
    bool checkAudioInterface = true;
    std::unique_ptr<cmn::LevelWatcher::MeterCompBase> outputMeter;
    std::unique_ptr<QorEffectOnOffButton> onOffButton;
    bool updatingFromDevice = false;
    int shownCell = -1;
    int shownEffectIndex = -1;
    std::shared_ptr<QorEffectInfo> shownEffect;
    std::unique_ptr<QorLayoutLinesWatcher> layoutLines;
    bool componentsCreated = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetEffectsEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetEffectsEditor)
};
} // namespace qor
