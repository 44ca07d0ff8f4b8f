#pragma once

#include "common/core/ListenerList.h"
#include "common/meters/MeterCompBase.h"
#include "common/ui/chain/ChainEditor.h"
#include "common/ui/lookandfeel/TransformedImageCache.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppTextButton.h"
#include "common/ui/widgets/ContextMenuButton.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/device/QorChangeFlags.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "transport/QorTransport.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorEffectEditorOwner.h"
#include "ui/params/QorParamEditorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qor
{
class QorBottomSideBar;
class QorChainEditor;
class QorDeviceManager;
class QorDspMeter;
class QorEffectComp;
class QorEffectEditor;
class QorEffectEditorRegistry;
class QorEffectInfo;
class QorEffectOnOffButton;
class QorLayoutLinesWatcher;
class QorNamedMemBlock;
class QorParamInfo;
class QorPresetData;

/** The centre of the editor screen: the edited preset's chain in a chain editor along the top
    (read-only in the online browser's preview), flanked by a column at its left (the input route
    button over the interface's input level meter) and one at its right (the DSP load meter over
    the output level meter), and below it the parameters panel with the selected effect's big
    on/off switch, its name and its editors. In a window too low for both the panel moves into a
    collapsible bar docked at the bottom. Every edit the player makes leaves as a call of the
    Listener, which the editor screen turns into undoable changes; the gains are the only thing
    written directly. Built in two steps: the constructor, then createComponents before the first
    layout. [message]

    The output rule: with "check.ai.connection" on (the default), the transport is muted exactly
    while its input looks like a built-in microphone; with it off, the output plays. The rule runs
    at every device start and once, posted, after the editor is made: the audio device starts
    long before the editor screen exists, and without that run the output would stay muted. */
class QorPresetEffectsEditor : public QorBaseEditor,
                               private juce::ChangeListener,
                               public QorParamEditorBase::Listener,
                               private cmn::ChainEditorListener,
                               public QorDeviceManagerListener,
                               public QorTransport::Listener,
                               private cmn::BaseDockingPanel::Listener,
                               public cmn::LevelWatcher::MeterCompBase::Listener,
                               public QorEffectEditorOwner
{
public:
    static constexpr const char* checkConnectionKey = "check.ai.connection";
    static constexpr const char* showTooltipsKey = "qor.show.effect.tooltips";
    static constexpr int inputRouteIcon = 96;
    static constexpr int configureControllersCommand = 10047;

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

    /** What reaches the main window instead of the device manager: the gains in decibels (the
        slider moved, and its drag ended with the start and end values) and the input route. An
        empty member means there is no main window; the gains then go to the device manager. */
    struct MainWindowHooks
    {
        std::function<void (float)> inputGainChanged;
        std::function<void (float, float)> inputGainDragEnded;
        std::function<void (float)> outputGainChanged;
        std::function<void (float, float)> outputGainDragEnded;
        std::function<void (int)> inputModeChanged;
    };

    /** The panel under the chain (or inside the bottom bar in a low window): the selected
        effect's picture, on/off switch, name and menu buttons along its top, its editors below.
        After every layout the centre editor's listeners hear of its area. */
    class QorParamsPanel : public juce::Component
    {
    public:
        explicit QorParamsPanel (QorPresetEffectsEditor& owner);

        /** Where the shown effect's picture goes; empty without one. */
        juce::Rectangle<int> getPictureArea() const noexcept { return pictureArea; }
        juce::Image picture;

        /** The shared parameter-name font's height for grid cells of cw x ch: none when the cells
            are too low to change it, the base font's height when they fit no larger one, else the
            largest height (stepping down by 1 from the cells' height share) whose "W" is narrow
            enough for the cell's width. */
        static std::optional<float> fitNameFontHeight (int cellWidth, int cellHeight, int gap, int unitHeight, int unitWidth,
                                                       const juce::Font& baseFont);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        /** Places the generic header row and the grid of the visible parameter editors. */
        void layoutGrid (int top, int rest);
        /** Scales the picture panel to fit under the top gap and centres it. */
        void layoutEffectEditor (QorEffectEditor& editor, int top, int rest);
        void reportParamBounds() const;

        QorPresetEffectsEditor& owner;
        juce::Rectangle<int> pictureArea;
        juce::Image cornerMark;
        /** The backdrop stretched to the panel's size, kept between paints (the panel is at most
            the screen's size; a new size replaces the old). */
        cmn::TransformedImageCache scaledBackdrop { 8u * 1024u * 1024u };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamsPanel)
    };

    /** The "MIDI" button of the parameters panel, which asks for the controller assignments
        window; the centre editor keeps it hidden, the picture panels show it. */
    class MidiAutoAssignButton : public juce::TextButton
    {
    public:
        explicit MidiAutoAssignButton (QorPresetEffectsEditor& owner);

        /** The flat button background, a 1-pixel frame and the text centred on one line. */
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        QorPresetEffectsEditor& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiAutoAssignButton)
    };

    /** transport may be null (no output rule). */
    QorPresetEffectsEditor (QorDeviceManager& manager, bool online, std::shared_ptr<QorTransport> transport);
    ~QorPresetEffectsEditor() override;

    /** Makes the chain editor (horizontal, editable unless online) when the device manager has a
        device, the parameters panel and the bottom bar the panel moves into in a low window. */
    void createComponents() override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Where the gains and the input route go while a main window holds the editor screen. */
    void setMainWindowHooks (MainWindowHooks hooks) { mainWindowHooks = std::move (hooks); }
    const MainWindowHooks& getMainWindowHooks() const noexcept { return mainWindowHooks; }

    /** A copy of the current cell's edited preset with the chain shown written into it (copies of
        its effects and the chain's selection); empty without a device. */
    std::shared_ptr<QorPresetData> getEditedPresetData() const;
    /** Follows the device. With the structure flag the chain is rebuilt: switching to another
        cell scrolls the selected item into view, a change in the same cell keeps the scroll
        offsets (the online browser's preview goes back to the origin). Otherwise the items take
        the preset's records in place and its selection. Nothing goes to the listeners meanwhile. */
    void updateFromDevice (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags);
    /** On/off, branch bypass, value and binding changes, taken over in place: the items stay,
        the shown effect's switch and widgets move to the new states (nothing goes back to the
        listeners), and every item's record takes the new values, so that a later structural edit
        keeps them. Bindings are read again from the device's edited preset, and the controller
        lamps follow. A null preset changes nothing. Reports "effect <index> <1|0>" for every item
        whose on state changed. */
    void updateEffectStates (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags);

    /** The chain editor's selected item (the flat index stored with the preset), -1 for none. */
    int getSelectedItemIndex() const noexcept override;
    /** The chain editor; null before createComponents or without a device. */
    QorChainEditor* getChainEditor() const noexcept override { return chainEditor.get(); }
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
    QorEffectOnOffButton* getEffectOnOffButton() const noexcept override { return onOffButton.get(); }
    /** The selected effect's name and description over the parameters. */
    cmn::AppLabel& getEffectNameLabel() noexcept { return effectNameLabel; }
    /** The three dots that open the selected effect's item menu; shown by the picture panels. */
    cmn::ContextMenuButton* getEffectMenuButton() const noexcept override { return const_cast<cmn::ContextMenuButton*> (&effectMenuButton); }
    /** The "MIDI" button; shown by the picture panels. */
    MidiAutoAssignButton* getMidiButton() const noexcept override { return midiButton.get(); }
    /** The button over the input meter that chooses the input route. */
    cmn::SvgDrawableButton* getInputRouteButton() const noexcept { return inputRouteButton.get(); }
    /** Whether the effects' tooltips show ("qor.show.effect.tooltips"). */
    bool getShowTooltips() const noexcept override { return showTooltips; }
    /** Applies the tooltip setting to the on/off switch, the chain's items and the parameter
        editors; with force even when it did not change. */
    void setShowEffectTooltips (bool show, bool force);

    /** The parameters panel; null before createComponents. */
    QorParamsPanel* getParamsPanel() const noexcept { return paramsPanel.get(); }
    /** The bar the parameters panel moves into in a low window; null before createComponents. */
    QorBottomSideBar* getBottomBar() const noexcept { return bottomBar.get(); }
    /** Whether the parameters panel sits in the bottom bar. */
    bool isParamsDocked() const noexcept { return paramsDocked; }
    /** Width and height of the area the chain takes at the top. */
    juce::Point<int> getChainAreaSize() const;
    /** The layout's results: the chain's area and the columns at its sides. */
    juce::Rectangle<int> getChainArea() const noexcept { return chainArea; }
    juce::Rectangle<int> getLeftColumn() const noexcept { return leftColumn; }
    juce::Rectangle<int> getRightColumn() const noexcept { return rightColumn; }

    /** The parameter editors of the shown effect, in the effect's parameter order. */
    const std::vector<std::shared_ptr<QorParamEditorBase>>& getParamEditors() const noexcept { return paramEditors; }

    /** What the shown picture panel uses of this editor: itself as the knobs' bubble parent, the
        parameter editors' list and their listener, and the listeners for the values its own
        buttons set. */
    juce::Component& getOwnerComponent() override { return *this; }
    std::vector<std::shared_ptr<QorParamEditorBase>>& getParamEditors() override { return paramEditors; }
    QorParamEditorBase::Listener* getParamEditorListener() override { return this; }
    juce::ChangeListener* getParamEditorChangeListener() override { return this; }
    void sendEffectParamValue (int effectIndex, int paramPosition, int value) override;

    /** The shown effect's picture panel; null while the effect is edited with the grid. */
    QorEffectEditor* getEffectEditor() const noexcept { return effectEditor.get(); }
    /** Where the picture panels come from: the application's registry unless a test gives its own
        (which must outlive this editor). */
    void setEffectEditorRegistry (const QorEffectEditorRegistry* registry) { effectEditorRegistry = registry; }
    /** The parameter editors' edits, by the editor's place among the shown ones: the start
        remembers the value, the end tells whether it changed, a value change (not while following
        the device) goes out as a value or, for a memory block, as the block; an editor that is
        not among them is ignored. */
    void paramEditorDragStarted (QorParamEditorBase* editor) override;
    void paramEditorDragEnded (QorParamEditorBase* editor) override;
    void paramEditorValueChanged (QorParamEditorBase* editor) override;
    /** Appends an editor of the shown effect's next parameter: it tells this editor of its
        edits, takes the tooltip setting and shows in the parameters panel unless its parameter
        is invisible. */
    void addParamEditor (std::shared_ptr<QorParamEditorBase> editor);

    /** Shows the chain editor's selected effect: the shown parts follow its record in place when
        it is the one shown, otherwise the shown effect changes; none without a selection. */
    void refreshSelectedEffect();
    /** Drops the shown effect and every item of the chain. */
    void forgetShownEffect();
    /** Shows the effect of that flat index (clamped to the item count): its picture panel when its
        type has one, otherwise one editor per supported parameter in a grid. */
    void showEffectEditor (int index, const std::shared_ptr<QorEffectInfo>& effect);
    /** Shows no effect: the parameter editors go. */
    void clearEffectEditor();
    /** The header follows the effect: the on/off switch (hidden for none, an always-on one or an
        unknown type) and its state, the name, and the bottom bar's caption. */
    void updateEffectControls (const std::shared_ptr<QorEffectInfo>& effect);
    /** The flat index of the shown effect, -1 for none. */
    int getShownEffectIndex() const noexcept { return shownEffectIndex; }
    std::shared_ptr<QorEffectInfo> getShownEffect() const noexcept { return shownEffect; }

    /** The parameter menu of a parameter, or of the selected effect's on/off switch for none; a
        parameter editor asks for it on a popup click. It opens at the mouse, asynchronously;
        nothing opens when it has no item. */
    virtual void showParamMenu (const std::shared_ptr<QorParamInfo>& param);
    /** The parameter menu's items: 2 the controller assignments (the "MIDI" button's tooltip
        + "..."), 1 "Reset to default value". */
    juce::PopupMenu makeParamMenu (const std::shared_ptr<QorParamInfo>& param) const;
    /** What a parameter menu's answer does: 2 the controller assignments, 1 the parameter's
        editor back to its default, sent as a value change; nothing for any other answer. */
    void applyParamMenuResult (int result, const std::shared_ptr<QorParamInfo>& param);
    /** The controller assignments with the parameter's row selected, or the effect's own row for
        none; a controller lamp asks for them when clicked. The editor screen opens them. */
    virtual void showControllerAssignments (const std::shared_ptr<QorParamInfo>& param);
    /** The row of a parameter in the controller assignments: -1 for the on/off switch (none),
        the index of its editor among the shown ones, or -2 when none shows it. */
    int getControllerRow (const std::shared_ptr<QorParamInfo>& param, int effectIndex, int effectCount) const;

    /** The bubble that asks for an audio interface while the output is muted for a microphone
        input; its size is fixed, it shows beside the input column. */
    class ConnectAudioInterfaceWarning : public juce::Component
    {
    public:
        ConnectAudioInterfaceWarning();

        /** Only the bubble takes clicks; the rest of the rectangle lets them through. */
        bool hitTest (int x, int y) override;
        /** Opens the About message. */
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        const juce::Path& getBubble() const noexcept { return bubble; }
        juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
        /** The drop shadow drawn under the bubble, made by the first paint after a resize. */
        const juce::Image& getShadowCache() const noexcept { return shadowCache; }

        static constexpr juce::uint32 textColour = 0xffcd853f;

    private:
        juce::Path bubble;
        juce::Image shadowCache;
        juce::Rectangle<int> textArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectAudioInterfaceWarning)
    };

    /** Why the output stays muted for a built-in microphone, with a link to our help page and a
        way to the audio settings; shown in a dialog over the main client. */
    class AboutAudioInterfaceMessage : public juce::Component
    {
    public:
        AboutAudioInterfaceMessage();

        void paint (juce::Graphics& g) override;
        void resized() override;

        int getButtonWidth() const noexcept { return buttonWidth; }
        juce::TextButton& getLearnMoreButton() noexcept { return learnMoreButton; }
        juce::TextButton& getAudioSetupButton() noexcept { return audioSetupButton; }
        juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
        /** The text shown. */
        static juce::String getMessageText();

        /** Makes the message at its size (bounded by the main client) and shows it in a
            full-client dialog; the dialog owns it. */
        static void show();
        /** The help page's address under the site's base address. */
        static constexpr const char* helpPagePath = "/help/audio-interface";
        /** Opens the help page under the base address; false when the opener refuses it. */
        static bool openHelpPage (const juce::String& siteBase);
        /** Finds the site's base address on the background jobs and opens the help page back on
            the message thread; nothing without a base. */
        static void openHelpPageLater();

    private:
        int buttonWidth = 0;
        cmn::AppTextButton learnMoreButton, audioSetupButton;
        juce::Rectangle<int> textArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutAudioInterfaceMessage)
    };

    /** The input route menu: the three routes with the current one ticked, then the audio
        settings. */
    juce::PopupMenu makeInputModeMenu() const;
    /** Opens the input route menu on the input route button. */
    void onClickInputModeSelector();
    /** A route menu result: 1 to 3 go to the main window as modes 0 to 2, 1025 opens the audio
        settings; anything else, or no main window, does nothing. */
    void inputModeMenuResult (int result);
    static constexpr int audioSetupMenuId = 1025;
    static constexpr int audioDevicesCommand = 10009;

    /** The warning; null without a transport. */
    ConnectAudioInterfaceWarning* getAudioInterfaceWarning() const noexcept { return audioInterfaceWarning.get(); }

    /** Applies the output rule to the transport, and shows the warning while it mutes. */
    void applyOutputWarningRule();
    void deviceAboutToStart() override { applyOutputWarningRule(); }

    /** The gains set elsewhere move the sliders, which send nothing back. */
    void inputGainChanged (QorDeviceManager*, float gain) override;
    void outputGainChanged (QorDeviceManager*, float gain) override;

    /** A meter's slider sets the gain of its side: 0 at the slider's bottom (-100 dB or less),
        through the main window's hooks when there are any. */
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void meterGainDragEnded (cmn::LevelWatcher::MeterCompBase* meter, float startDb, float endDb) override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    /** A popup click opens the preset menu (not in the online browser's preview); any other
        click collapses an expanded bottom bar. */
    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void childBoundsChanged (juce::Component* child) override;

protected:
    /** Where the controller assignments open for a copy of the edited preset, the effect's flat
        index and the parameter's row: the hand-over to the editor screen's configure-controllers
        window. That window does not exist yet, so the request is only reported
        ("controller assignments <effect> <row>"). */
    virtual void openControllerAssignments (std::shared_ptr<QorPresetData> preset, int effectIndex, int row);

private:
    /** Moves the parameters panel into the bottom bar (true) or back under the chain. */
    void setParamsDocked (bool docked);
    /** Whether the free height under the chain area is below the bottom bar's thickness. */
    bool wantsParamsDocked() const;
    /** The bottom bar's strip while it shows, else 0. */
    int getBottomStrip() const;
    void layoutColumn (juce::Rectangle<int> column, juce::Component* top, juce::Component* meter, int columnContent);

    static bool isSplitter (const QorEffectInfo& effect) noexcept;
    /** A splitter item whose row bypass changed: its switches and the chain follow. */
    void showBranchBypass (QorEffectComp* comp);
    /** The record shown takes the branch bypass switches (parameters 0 and 3, a missing one
        counting as 0) of the fresh one; true when one differed. */
    static bool takeBranchBypass (QorEffectInfo& shown, const QorEffectInfo& fresh);
    /** The shown effect's widgets, then every item's record, take the fresh values and blocks. */
    void followParamValues (const juce::Array<std::shared_ptr<QorEffectInfo>>& effects, const juce::Array<QorEffectComp*>& comps);
    /** Every item's record takes copies of the binding lists of the device's edited preset. */
    void followCtrlBindings (const juce::Array<QorEffectComp*>& comps);
    /** When the chain shown holds effects equal to the preset's, in the same places, the items
        take the preset's effects and its selection and true comes back; false otherwise. */
    bool rebindIfSameChain (const std::shared_ptr<QorPresetData>& preset);
    /** A selection made in the chain (a click) becomes the listeners' chainSelectionChanged. */
    void selectionChanged (cmn::ChainEditor*) override;
    /** Every structural edit of the chain (a drop, an add, a paste, a removal, a replace) becomes
        the listeners' chainChanged: one undoable change of the current cell. */
    void chainChanged (cmn::ChainEditor*) override;
    void zoomScaleChanged (cmn::ChainEditor*) override;
    /** The chain's height changed (a splitter came or went, by an edit here or from the device):
        the zoom fits the new height into the view, as at every layout. */
    void refitChainZoom();
    /** "chain <count> selected <index>". */
    void reportChain();
    /** Soon after (once what the current message changes has settled): "led <effect index>
        <parameter position, -1 for the on/off switch> C<n>" for each lamp of the shown effect that
        appeared or changed its number since the last report, and "... none" for each that went. */
    void reportLedsSoon();
    void reportLeds();
    juce::StringArray makeLayoutLines() const;
    /** The settings changed: the tooltips follow, and the output rule runs again when
        "check.ai.connection" changed value. A parameter editor's change message goes on as one
        of this editor's. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    std::unique_ptr<cmn::LevelWatcher::MeterCompBase> makeMeter (const std::shared_ptr<cmn::LevelWatcher>& watcher, float gain);
    int indexOfParamEditor (const QorParamEditorBase* editor) const;
    /** The bottom bar's notifications need nothing here. */
    void panelBoundsChanging (cmn::BaseDockingPanel*, const juce::Rectangle<int>&, bool) override {}
    /** The chain rebuilt from the preset; a null preset leaves it empty. */
    void rebuildFromDevice (const std::shared_ptr<QorPresetData>& preset);
    /** The items take the preset's records, index by index, and its selection, when they stand
        for them (as many, of the same types); otherwise the chain is rebuilt, once the player's
        edit of it has been taken in. */
    void rebindFromDevice (const std::shared_ptr<QorPresetData>& preset);
    /** A refresh met items that the player is dragging or dropping: they stay, and the chain is
        rebuilt from the device's edited preset once the edit has been taken in. */
    void rebuildWhenEditEnds();
    void rebuildIfEditEnded();
    /** The chain's effect items, depth first (splitters before their branches). */
    juce::Array<QorEffectComp*> getEffectComps() const;
    /** The player toggled the on/off switch. */
    void effectSwitchToggled();

    std::vector<std::shared_ptr<QorParamEditorBase>> paramEditors;
    std::shared_ptr<QorEffectEditor> effectEditor;
    const QorEffectEditorRegistry* effectEditorRegistry = nullptr;
    bool paramsDocked = false;
    const bool online;
    std::shared_ptr<QorTransport> transport;
    std::unique_ptr<QorChainEditor> chainEditor;
    int shownCell = -1;
    int shownEffectIndex = -1;
    std::shared_ptr<QorEffectInfo> shownEffect;
    std::map<juce::String, juce::String> reportedLeds;
    bool ledsReportPending = false;
    std::unique_ptr<QorParamsPanel> paramsPanel;
    std::unique_ptr<QorEffectOnOffButton> onOffButton;
    cmn::AppLabel effectNameLabel;
    std::unique_ptr<MidiAutoAssignButton> midiButton;
    cmn::ContextMenuButton effectMenuButton;
    int editStartValue = -1;
    bool showTooltips = true;
    std::shared_ptr<QorBottomSideBar> bottomBar;
    bool inLayout = false;
    static constexpr int sideMargin = 4;
    juce::Rectangle<int> leftColumn, rightColumn, chainArea;
    std::unique_ptr<cmn::SvgDrawableButton> inputRouteButton;
    std::unique_ptr<ConnectAudioInterfaceWarning> audioInterfaceWarning;
    bool checkAudioInterface = true;
    std::unique_ptr<cmn::LevelWatcher::MeterCompBase> inputMeter;
    std::unique_ptr<QorDspMeter> dspMeter;
    std::unique_ptr<cmn::LevelWatcher::MeterCompBase> outputMeter;
    cmn::ListenerList<Listener> listeners;
    MainWindowHooks mainWindowHooks;
    bool updatingFromDevice = false;
    std::unique_ptr<QorLayoutLinesWatcher> layoutLines;
    bool componentsCreated = false;

    /** Runs while a rebuild waits for the end of the player's edit of the chain. */
    struct EditEndCheck final : juce::Timer
    {
        std::function<void()> onCheck;
        void timerCallback() override { onCheck(); }
    };
    static constexpr int editCheckMs = 30;
    EditEndCheck rebuildAfterEdit;

    /** Hears the chain's root change its height. */
    struct RootHeightWatch final : juce::ComponentListener
    {
        std::function<void()> onHeightChanged;
        int height = -1;
        void componentMovedOrResized (juce::Component& root, bool, bool wasResized) override
        {
            if (! wasResized || root.getHeight() == height)
                return;
            height = root.getHeight();
            if (onHeightChanged)
                onHeightChanged();
        }
    };
    RootHeightWatch rootHeightWatch;
    juce::Component::SafePointer<juce::Component> watchedRoot;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetEffectsEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetEffectsEditor)
};
} // namespace qor
