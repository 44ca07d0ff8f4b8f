#pragma once

#include "common/core/ListenerList.h"
#include "common/ui/chain/ChainEditor.h"
#include "engine/device/QorChangeFlags.h"
#include "transport/QorTransport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorChainEditor;
class QorDeviceManager;
class QorDspMeter;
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
                               private cmn::ChainEditorListener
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

    /** Makes the chain editor (horizontal, editable unless online) when the device manager has a
        device. */
    void createComponents();

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** A copy of the current cell's edited preset with the chain shown written into it (copies of
        its effects and the chain's selection); empty without a device. */
    std::shared_ptr<QorPresetData> getEditedPresetData() const;
    /** Rebuilds the chain from the preset, with the preset's selection. */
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
    /** The selected effect's on/off switch; hidden while no effect is selected. */
    QorEffectOnOffButton* getEffectOnOffButton() const noexcept { return onOffButton.get(); }

    /** The parameter menu of a parameter, or of the selected effect's on/off switch for none; a
        parameter editor asks for it on a popup click. Nothing in this form. */
    virtual void showParamMenu (const std::shared_ptr<QorParamInfo>& param);
    /** The controller assignments with the parameter's row selected, or the effect's own row for
        none; a controller lamp asks for them when clicked. Nothing in this form. */
    virtual void showControllerAssignments (const std::shared_ptr<QorParamInfo>& param);

    /** Applies the output rule to the transport. */
    void applyOutputWarningRule();
    void deviceAboutToStart() override { applyOutputWarningRule(); }

    void resized() override;

private:
    void showPreset (const std::shared_ptr<QorPresetData>& preset);
    /** When the chain shown holds effects equal to the preset's, in the same places, the items
        take the preset's effects and its selection and true comes back; false otherwise. */
    bool rebindIfSameChain (const std::shared_ptr<QorPresetData>& preset);
    /** A selection made in the chain (a click) becomes the listeners' chainSelectionChanged. */
    void selectionChanged (cmn::ChainEditor*) override;
    /** Every structural edit of the chain (a drop, an add, a paste, a removal, a replace) becomes
        the listeners' presetEffectsChanged: one undoable change of the current cell. */
    void chainChanged (cmn::ChainEditor*) override;
    void zoomScaleChanged (cmn::ChainEditor*) override;
    /** "chain <count> selected <index>". */
    void reportChain();
    juce::StringArray makeLayoutLines() const;
    /** The on/off switch shows the selected effect (hidden for none or an always-on one). */
    void showSelectedEffectState();
    /** The player toggled the on/off switch. */
    void effectSwitchToggled();

    QorDeviceManager& deviceManager;
    const bool online;
    std::shared_ptr<QorTransport> transport;
    cmn::ListenerList<Listener> listeners;
    std::unique_ptr<QorChainEditor> chainEditor;
    std::unique_ptr<QorDspMeter> dspMeter;
    std::unique_ptr<QorEffectOnOffButton> onOffButton;
    bool updatingFromDevice = false;
    std::unique_ptr<QorLayoutLinesWatcher> layoutLines;
    bool componentsCreated = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetEffectsEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetEffectsEditor)
};
} // namespace qor
