#pragma once

#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "transport/recorder/BaseRecorder.h"
#include "ui/main/QorRecordingPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace cmn
{
class DeviceCallbackChain;

/**
    The ideas recorder's history window: the recordings of the recorder's history in a tree
    grouped under date labels ("Today", a weekday, "Last Week", "2 Weeks Ago", a month, "2024
    Year"), with a toolbar to preview the selected recording beside the live signal, stop the
    preview, show the file in the file manager and delete recordings from disk. Entries whose file
    is gone are dropped from the history when the window opens. The window is the drag container:
    recordings drag out of the tree by their full path. Closing it after deletions saves the
    history and tells the recorder's listeners. [message]
*/
class BaseRecorderHistoryComp : public juce::Component,
                                public juce::Button::Listener,
                                public juce::DragAndDropContainer,
                                private juce::Timer
{
public:
    class GroupTreeItem;
    class FileTreeItem;

    /** The tree's root (hidden). */
    class TopLevelItem : public juce::TreeViewItem
    {
    public:
        explicit TopLevelItem (BaseRecorderHistoryComp& o) : owner (o) {}
        bool mightContainSubItems() override { return true; }
        juce::String getUniqueName() const override { return "root"; }

    private:
        BaseRecorderHistoryComp& owner;
    };

    /** The tree view; its class tells drags from the history apart from any other. */
    class HistoryTreeView : public juce::TreeView
    {
    };

    /** The preview's progress: a strip that fills as the preview plays; a press moves it. */
    class PlayingProgress : public juce::Component
    {
    public:
        explicit PlayingProgress (BaseRecorderHistoryComp& o) : owner (o) {}
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        int percent = -1; // -1 while no preview runs, else 0..100

    private:
        BaseRecorderHistoryComp& owner;
    };

    /** The toolbar; a recording dropped on one of its buttons runs that button's action. */
    class RecHistoryToolbar : public AppToolbar, public juce::DragAndDropTarget
    {
    public:
        void paintOverChildren (juce::Graphics& g) override;
        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragEnter (const SourceDetails& details) override;
        void itemDragMove (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;

        juce::Button* getDropTargetButton() const noexcept { return dropTargetButton; }
        /** The colour a button under a drag is marked with. */
        static juce::Colour dropMarkColour();

    private:
        void updateDropTarget();
        juce::Button* dropTargetButton = nullptr;
    };

    /** The wall clock the date labels are computed against (ms since 1970); tests replace it,
        null restores it. */
    using Clock = std::function<juce::int64()>;
    static void setClock (Clock clock);

    /** The date group of a recording made at time (ms since 1970) seen at now, in local time. */
    static juce::String labelFor (juce::int64 time, juce::int64 now);
    /** A recording's information: "Size: <size>, length: hh:mm:ss " (no length when no format
        reads the file or it lasts under half a second). */
    static juce::String describeFile (juce::AudioFormatManager& formats, const juce::File& file);
    /** The application's device callback chain; null without a service object. */
    static DeviceCallbackChain* applicationChain();

    /** The preview plays through the chain (by default the application's; none: it never
        sounds). */
    explicit BaseRecorderHistoryComp (std::shared_ptr<BaseRecorder> recorder,
                                      DeviceCallbackChain* previewChain = applicationChain());
    ~BaseRecorderHistoryComp() override;

    /** Stops the preview, saves a changed history and tells the listeners now, then lets go of
        the recorder and its history, which their owner is about to destroy: the window stays
        inert until it closes. */
    void detachRecorder();

    void playSelected();
    void stopPlaying();
    void openSelectedFileLocation();
    void deleteSelection();
    void selectionChanged();
    /** The menu of the actions that the toolbar offers now. */
    void showItemMenu();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    /** Shows the recording's file in the file manager; true when done (the window then closes). */
    virtual bool revealRecording (const juce::File& file) = 0;
    void buttonClicked (juce::Button* button) override;

    bool isPlaying() const noexcept { return preview.isLoaded(); }
    HistoryTreeView& getTree() noexcept { return tree; }
    RecHistoryToolbar& getToolbar() noexcept { return *toolbar; }
    PlayingProgress& getProgress() noexcept { return *progress; }
    qor::QorRecordingPreview& getPreview() noexcept { return preview; }
    juce::Button& getPlayButton() noexcept { return *playButton; }
    juce::Button& getStopButton() noexcept { return *stopButton; }
    juce::Button& getOpenLocationButton() noexcept { return *openLocationButton; }
    juce::Button& getDeleteButton() noexcept { return *deleteButton; }
    /** The selected recording's file, or none. */
    juce::File getSelectedFile() const;

private:
    friend class GroupTreeItem;
    friend class FileTreeItem;
    friend class PlayingProgress;

    void buildTree();
    void deleteGroup (GroupTreeItem& group);
    void deleteRecording (FileTreeItem& item);
    void updatePlayingProgress();
    void itemMenuFinished (int result);
    void timerCallback() override;
    void seekTo (float fraction);

    std::shared_ptr<BaseRecorder> recorder;
    juce::AudioFormatManager* formatManager = nullptr;
    juce::AudioFormatManager ownFormats; // without the application's
    qor::QorRecordingPreview preview;
    std::shared_ptr<BaseRecorderHistory> history;
    std::unique_ptr<RecHistoryToolbar> toolbar;
    HistoryTreeView tree;
    std::map<juce::String, GroupTreeItem*> groupsByName;
    std::unique_ptr<TopLevelItem> rootItem;
    std::unique_ptr<PlayingProgress> progress;
    SvgDrawableButton *playButton = nullptr, *stopButton = nullptr, *openLocationButton = nullptr,
                      *deleteButton = nullptr;
    bool historyChanged = false;
    bool recordingDeleteConfirmed = false, groupDeleteConfirmed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BaseRecorderHistoryComp)
    JUCE_DECLARE_NON_COPYABLE (BaseRecorderHistoryComp)
};

/** A date group: its recordings, newest first; its items are made when it opens. */
class BaseRecorderHistoryComp::GroupTreeItem : public juce::TreeViewItem
{
public:
    GroupTreeItem (BaseRecorderHistoryComp& owner, const juce::String& label);

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return label; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;

    const juce::String& getLabel() const noexcept { return label; }

    std::vector<std::shared_ptr<BaseRecorderHistory::Item>> recordings;

private:
    BaseRecorderHistoryComp& owner;
    juce::String label;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GroupTreeItem)
};

/** One recording: its file name, its information as its tooltip, dragged by its full path. */
class BaseRecorderHistoryComp::FileTreeItem : public juce::TreeViewItem
{
public:
    FileTreeItem (BaseRecorderHistoryComp& owner, std::shared_ptr<BaseRecorderHistory::Item> item);

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return getFile().getFullPathName(); }
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;

    juce::File getFile() const { return juce::File (item->path); }
    void updateFileInfo();
    const juce::String& getInfo() const noexcept { return info; }

    std::shared_ptr<BaseRecorderHistory::Item> item;

private:
    BaseRecorderHistoryComp& owner;
    juce::String info;
};
} // namespace cmn
