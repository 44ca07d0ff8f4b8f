/*
 * Shows a recorder's history as a tree of date groups and lets the user play, locate and delete
 * its recordings. The constructor builds the groups from the history, while the file items exist
 * only as long as their group is open. Toolbar clicks, the context menu, the Delete key and drops
 * on the toolbar all end in buttonClicked, which acts on the tree's current selection. A change of
 * selection runs selectionChanged, which stops the preview and enables the buttons that apply.
 * Deletions reach the disk and the history object at once, but saving that history waits for
 * detachRecorder, which the destructor also calls.
 */
#include "ui/main/BaseRecorderHistoryComp.h"

#include "common/app/AppBase.h"
#include "common/app/TestControlNames.h"
#include "common/ui/UiServices.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/BarThickness.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr int playResource = 103, stopResource = 104, openLocationResource = 70, deleteResource = 84;
constexpr int progressTimerMs = 100;
constexpr juce::int64 msPerDay = 86400000;

// Returned by reference so that setClock can replace the one shared clock. While it is empty,
// nowMs reads the system time.
BaseRecorderHistoryComp::Clock& installedClock()
{
    static BaseRecorderHistoryComp::Clock clock;
    return clock;
}

juce::int64 nowMs()
{
    return installedClock() ? installedClock()() : juce::Time::currentTimeMillis();
}

int historyItemHeight()
{
    return juce::roundToInt (1.7 * getLookAndFeelUnitHeight());
}

// The text starts at x and ends at the item's right edge. The width is held at 0 or more for a
// tree narrower than the indent.
void paintItemText (juce::Graphics& g, const juce::String& text, bool bold, int x, int width, int height)
{
    const auto* look = getAppLookAndFeel();
    g.setFont (look != nullptr ? (bold ? look->boldFont : look->baseFont) : juce::Font (15.0f, bold ? juce::Font::bold : 0));
    g.setColour (look != nullptr ? look->textColour : juce::Colours::black);
    g.drawText (text, x, 0, juce::jmax (0, width - x), height, juce::Justification::centredLeft, true);
}

SvgDrawableButton* addToolbarButton (AppToolbar& toolbar, int resource, const juce::String& tooltip, juce::Button::Listener* listener)
{
    auto* button = new SvgDrawableButton (resource, 0, false, 0.15f, 0.9f);
    const auto side = toolbar.getThickness() - 1;
    button->setSize (side, side);
    button->addListener (listener);
    toolbar.addItem (button, tooltip);
    return button;
}

bool hasNoModifiers (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return ! (m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown());
}
} // namespace

//==============================================================================
void BaseRecorderHistoryComp::setClock (Clock clock)
{
    installedClock() = std::move (clock);
}

// The tests run from coarse to fine and the first match wins, so a recording of 31 December seen
// on 1 January gets its year, not "Last Week". By the time the month is compared the years are
// equal, and by the time days are counted the months are equal too.
juce::String BaseRecorderHistoryComp::labelFor (juce::int64 time, juce::int64 now)
{
    if (now < time)
        return TRANS ("Back to the Future");
    const juce::Time tNow (now), tItem (time);
    // Counts whole 24-hour spans, not calendar days: yesterday at 20:00 seen today at 10:00 gives
    // 0. That is why the case d == 0 below still compares weekdays before it says "Today".
    const auto d = (juce::int64) std::floor ((double) (now - time) / (double) msPerDay);
    const auto wNow = tNow.getDayOfWeek(), wItem = tItem.getDayOfWeek();
    // JUCE numbers weekdays from Sunday = 0. On a Wednesday (3) a recording made two full days ago
    // on Monday (1) passes, as 2 < 3 and 3 >= 1, and gets its weekday's name. On a Sunday nothing
    // passes, because d is never below 0, so Saturday evening is already "Last Week".
    const bool thisWeek = d < wNow && wNow >= wItem;
    if (tNow.getYear() != tItem.getYear())
        return tItem.formatted ("%Y ") + TRANS ("Year");
    if (tNow.getMonth() != tItem.getMonth())
        return tItem.formatted ("%B");
    if (d == 0)
        return wNow == wItem ? TRANS ("Today") : (thisWeek ? tItem.formatted ("%A") : TRANS ("Last Week"));
    if (thisWeek)
        return tItem.formatted ("%A");
    if (d < 14)
        return TRANS ("Last Week");
    // Here d is 14 or more within one month, so the result runs from 2 to 4: 15 days give 15 / 7 =
    // 2.
    return juce::String (d / 7) + " " + TRANS ("Weeks Ago");
}

juce::String BaseRecorderHistoryComp::describeFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto size = juce::File::descriptionOfSizeInBytes (file.existsAsFile() ? file.getSize() : 0);
    juce::String length;
    // The reader is null when no format can open the file, and the sample rate is tested before it
    // divides. The length is rounded to whole seconds: 3725 s become 01:02:05.
    if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file)); reader != nullptr && reader->sampleRate > 0.0)
        if (const auto s = (int) std::llround ((double) reader->lengthInSamples / reader->sampleRate); s > 0)
            length = juce::String::formatted ("%.2d:%.2d:%.2d", s / 3600, (s % 3600) / 60, s % 60);
    auto text = TRANS ("Size:") + " " + size;
    if (length.isNotEmpty())
        text << TRANS (", length:") << " " << length;
    return text + " ";
}

//==============================================================================
DeviceCallbackChain* BaseRecorderHistoryComp::applicationChain()
{
    return AppBase::getInstance() != nullptr ? AppBase::getDeviceCallbackChain() : nullptr;
}

BaseRecorderHistoryComp::BaseRecorderHistoryComp (std::shared_ptr<BaseRecorder> recorderToShow, DeviceCallbackChain* previewChain)
    : recorder (std::move (recorderToShow)), preview (previewChain)
{
    if (auto* app = AppBase::getInstance())
        formatManager = &app->getAudioFormats();
    // An application without registered formats counts as none. The window then registers the
    // basic formats itself, so previews and lengths can still be read.
    if (formatManager == nullptr || formatManager->getNumKnownFormats() == 0)
    {
        ownFormats.registerBasicFormats();
        formatManager = &ownFormats;
    }

    toolbar = std::make_unique<RecHistoryToolbar>();
    toolbar->backgroundShade = 1;
    toolbar->gradientBackground = true;
    toolbar->borderLines = juce::BorderSize<int> (1);
    toolbar->setSize (200, barThicknessForUnit (getLookAndFeelUnitHeight()));
    toolbar->addItem (new AppToolbar::Spacer (0.5f));
    playButton = addToolbarButton (*toolbar, playResource, TRANS ("Play selected recording"), this);
    stopButton = addToolbarButton (*toolbar, stopResource, TRANS ("Stop playing"), this);
    toolbar->addBlankItem();
    openLocationButton = addToolbarButton (*toolbar, openLocationResource, TRANS ("Open file location"), this);
    toolbar->addItem (new AppToolbar::Spacer (0.0f));
    deleteButton = addToolbarButton (*toolbar, deleteResource, TRANS ("Delete selected recording"), this);
    toolbar->addItem (new AppToolbar::Spacer (0.5f));
    TestControlNames::set (*playButton, "history play");
    TestControlNames::set (*stopButton, "history stop");
    TestControlNames::set (*openLocationButton, "history open location");
    TestControlNames::set (*deleteButton, "history delete");
    history = recorder != nullptr ? recorder->getHistory() : nullptr;

    // The strip and the toolbar buttons must exist before buildTree runs: it selects the first
    // recording, and that selection calls selectionChanged, which uses the buttons at once.
    progress = std::make_unique<PlayingProgress> (*this);
    addAndMakeVisible (*progress);

    rootItem = std::make_unique<TopLevelItem> (*this);
    // The tree view does not own its root. The root item owns the groups and each group owns its
    // file items, so deleting a parent deletes everything below it.
    tree.setRootItem (rootItem.get());
    tree.setRootItemVisible (false);
    tree.setDefaultOpenness (true);
    tree.setIndentSize (12);
    buildTree();

    toolbar->setItemHidden (stopButton, true);
    addAndMakeVisible (*toolbar);
    addChildComponent (tree);
    tree.setVisible (history != nullptr && ! history->getItems().empty());
    // When buildTree selected nothing, as with an empty history, this is the call that disables
    // the play, location and delete buttons.
    selectionChanged();
    setWantsKeyboardFocus (true);
}

BaseRecorderHistoryComp::~BaseRecorderHistoryComp()
{
    stopTimer();
    preview.stop();
    // The root item is a later member than the tree and so is destroyed first. The tree has to let
    // go of it before that, or it would keep a dangling pointer.
    tree.setRootItem (nullptr);
    detachRecorder();
}

// May run twice, once from the owner and once from the destructor: the first run clears
// historyChanged and both pointers, so the second neither saves nor notifies again.
void BaseRecorderHistoryComp::detachRecorder()
{
    stopPlaying();
    if (historyChanged && history != nullptr)
    {
        // buildTree may have saved the history already after dropping missing files. The listeners
        // still have to be told, so only the save depends on isModified.
        if (history->isModified())
            history->save();
        if (recorder != nullptr)
            recorder->notifyHistoryChanged();
    }
    historyChanged = false;
    history.reset();
    recorder.reset();
}

// Runs once, from the constructor, and only adds to the tree. The history is walked from its end,
// so the last item comes first, and groups appear in the order in which their labels are first
// met.
void BaseRecorderHistoryComp::buildTree()
{
    if (history == nullptr)
        return;
    // Read once so that all labels are measured against the same moment, even when midnight passes
    // during the loop.
    const auto now = nowMs();
    std::vector<juce::File> missing;
    const auto items = history->getItems(); // a copy: the history changes below
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        const auto& item = *it;
        // A juce::File must be built from an absolute path. Any other path becomes the empty file,
        // and the entry is then handled as missing.
        const juce::File file (item->path.isNotEmpty() && juce::File::isAbsolutePath (item->path) ? juce::File (item->path) : juce::File());
        if (item->path.isEmpty() || file == juce::File() || ! file.existsAsFile())
        {
            missing.push_back (file);
            continue;
        }
        const auto label = labelFor (item->time, now);
        // Looking up a new label inserts a null pointer, which the reference then fills in. The
        // map only points to groups; the root item owns them.
        auto& group = groupsByName[label];
        if (group == nullptr)
        {
            group = new GroupTreeItem (*this, label);
            rootItem->addSubItem (group);
        }
        group->recordings.push_back (item);
    }
    // Only the first group stays open. The others are closed explicitly because the tree opens
    // items by default, and their file items are made when the user opens them.
    for (int i = 0; i < rootItem->getNumSubItems(); ++i)
    {
        auto* group = rootItem->getSubItem (i);
        group->setOpen (i == 0);
        // Open by the tree's default, the first group may not have heard that it opened.
        if (i == 0 && group->getNumSubItems() == 0)
            group->itemOpennessChanged (true);
        // Selecting the first recording with a notification enables the buttons, so the window can
        // be used from the keyboard straight away.
        if (i == 0 && group->getNumSubItems() > 0)
            group->getSubItem (0)->setSelected (true, true, juce::sendNotification);
    }
    if (! missing.empty())
    {
        for (const auto& file : missing)
            history->removeFile (file);
        // Stays set even though the history is saved right here, so that detachRecorder still
        // tells the listeners about the dropped entries.
        historyChanged = true;
        if (history->isModified())
            history->save();
    }
}

//==============================================================================
juce::File BaseRecorderHistoryComp::getSelectedFile() const
{
    // The cast gives null both for no selection and for a selected group, so one test covers both.
    if (auto* item = dynamic_cast<FileTreeItem*> (tree.getSelectedItem (0)))
        return item->getFile();
    return {};
}

void BaseRecorderHistoryComp::playSelected()
{
    auto* item = dynamic_cast<FileTreeItem*> (tree.getSelectedItem (0));
    if (item == nullptr)
        return;
    // A running preview is ended first, which also resets its timer, strip and buttons. If the new
    // file then fails to play, the window is left in its stopped state with the Play button
    // showing.
    stopPlaying();
    if (! preview.play (*formatManager, item->getFile()))
        return;
    toolbar->setItemHidden (playButton, true);
    toolbar->setItemHidden (stopButton, false);
    // Moving from -1 to 0 is what lets the progress strip accept presses.
    progress->percent = 0;
    progress->repaint();
    startTimer (progressTimerMs);
}

void BaseRecorderHistoryComp::stopPlaying()
{
    // With nothing loaded this does nothing, so selection changes, deletions and detaching can
    // call it without checking first.
    if (! preview.isLoaded())
        return;
    progress->percent = -1;
    progress->repaint();
    stopTimer();
    preview.stop();
    toolbar->setItemHidden (playButton, false);
    toolbar->setItemHidden (stopButton, true);
}

void BaseRecorderHistoryComp::timerCallback()
{
    if (! preview.isLoaded())
        return;
    // The end of a recording is found by polling, so the Play button can come back up to about one
    // timer interval after the sound has ended.
    if (preview.hasFinished())
        stopPlaying();
    else
        updatePlayingProgress();
}

void BaseRecorderHistoryComp::updatePlayingProgress()
{
    const auto length = preview.getLengthInSeconds();
    // 15 s of a 60 s recording give 25. A length of 0 gives -1 instead of a division by zero.
    const int percent = length > 0.0 ? juce::roundToInt (preview.getPositionInSeconds() * 100.0 / length) : -1;
    // The timer ticks far more often than the percentage changes in a long recording, so the strip
    // is repainted only for a new value.
    if (percent != progress->percent)
    {
        progress->percent = percent;
        progress->repaint();
    }
}

// The fraction is the pressed point's share of the strip's width: x = 50 in a strip 200 wide gives
// 0.25, which is 15 s into a 60 s recording.
void BaseRecorderHistoryComp::seekTo (float fraction)
{
    preview.setPositionInSeconds (preview.getLengthInSeconds() * (double) fraction);
}

void BaseRecorderHistoryComp::openSelectedFileLocation()
{
    auto* item = dynamic_cast<FileTreeItem*> (tree.getSelectedItem (0));
    // Every open modal component is dismissed, not just this one, and only after the file was
    // really shown.
    if (item != nullptr && revealRecording (item->getFile()))
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}

void BaseRecorderHistoryComp::selectionChanged()
{
    // Stopping here keeps the preview tied to the selected recording: it never plays on while
    // another item is selected.
    stopPlaying();
    auto* selected = tree.getSelectedItem (0);
    const bool file = dynamic_cast<FileTreeItem*> (selected) != nullptr;
    const bool group = dynamic_cast<GroupTreeItem*> (selected) != nullptr;
    playButton->setEnabled (file);
    openLocationButton->setEnabled (file);
    // A group can be deleted as a whole, but it has no single file to play or to show.
    deleteButton->setEnabled (file || group);
}

void BaseRecorderHistoryComp::buttonClicked (juce::Button* button)
{
    if (button == playButton)
        playSelected();
    else if (button == stopButton)
        stopPlaying();
    else if (button == openLocationButton)
        openSelectedFileLocation();
    else if (button == deleteButton)
        deleteSelection();
}

//==============================================================================
void BaseRecorderHistoryComp::deleteSelection()
{
    // The preview ends before the question is asked, so a recording is not playing when its
    // deletion is requested.
    stopPlaying();
    auto* selected = tree.getSelectedItem (0);
    auto* file = dynamic_cast<FileTreeItem*> (selected);
    auto* group = dynamic_cast<GroupTreeItem*> (selected);
    if (file == nullptr && group == nullptr)
        return;

    // The answer arrives after this method has returned. The window, or the group, may be gone by
    // then, so the callbacks hold weak references and test them.
    juce::WeakReference<BaseRecorderHistoryComp> weakWindow (this);
    auto* services = UiServices::get();
    if (group != nullptr)
    {
        // One confirmation holds for as long as the window exists: later groups go without a
        // question. Single recordings have a flag of their own, so agreeing to one kind does not
        // agree to the other.
        if (groupDeleteConfirmed)
            return deleteGroup (*group);
        // Without the services there is no way to ask, so nothing is deleted.
        if (services == nullptr)
            return;
        juce::WeakReference<GroupTreeItem> weakGroup (group);
        services->showAskUser (TRANS ("Do you want to delete selected recordings from disk?"),
                               juce::ModalCallbackFunction::create ([weakWindow, weakGroup] (int result) {
                                   if (result != 1 || weakWindow.get() == nullptr || weakGroup.get() == nullptr)
                                       return;
                                   weakWindow->groupDeleteConfirmed = true;
                                   weakWindow->deleteGroup (*weakGroup.get());
                               }),
                               TRANS ("OK"));
        return;
    }

    if (recordingDeleteConfirmed)
        return deleteRecording (*file);
    if (services == nullptr)
        return;
    // The item is found again by its file: tree items are not weakly referenceable.
    const auto path = file->getFile().getFullPathName();
    services->showAskUser (TRANS ("Do you want to delete selected recording from disk?"),
                           juce::ModalCallbackFunction::create ([weakWindow, path] (int result) {
                               auto* window = weakWindow.get();
                               if (result != 1 || window == nullptr)
                                   return;
                               // Only open groups have file items. If the group was closed while
                               // the question was showing, no item matches and the recording
                               // stays.
                               for (int g = 0; g < window->rootItem->getNumSubItems(); ++g)
                                   for (int i = 0; i < window->rootItem->getSubItem (g)->getNumSubItems(); ++i)
                                       if (auto* item = dynamic_cast<FileTreeItem*> (window->rootItem->getSubItem (g)->getSubItem (i));
                                           item != nullptr && item->getFile().getFullPathName() == path)
                                       {
                                           window->recordingDeleteConfirmed = true;
                                           window->deleteRecording (*item);
                                           // Must leave at once: deleteRecording has changed the
                                           // tree that both loops are walking, and the item no
                                           // longer exists.
                                           return;
                                       }
                           }),
                           TRANS ("OK"));
}

void BaseRecorderHistoryComp::deleteGroup (GroupTreeItem& group)
{
    const auto index = group.getIndexInParent();
    // Goes through the stored recordings rather than the tree items, so a closed group, which has
    // no items, is deleted completely too.
    for (const auto& entry : group.recordings)
    {
        const juce::File file (entry->path);
        file.deleteFile();
        if (history != nullptr)
            history->removeFile (file);
        historyChanged = true;
    }
    // The map entry has to go before removeSubItem, which deletes the group and its label with it.
    // Left behind, the entry would point to a deleted item.
    groupsByName.erase (group.getLabel());
    rootItem->removeSubItem (index, true);
    // The selected group has just been deleted, so the buttons are brought in line with what is
    // selected now.
    selectionChanged();
}

void BaseRecorderHistoryComp::deleteRecording (FileTreeItem& item)
{
    auto* group = dynamic_cast<GroupTreeItem*> (item.getParentItem());
    if (group == nullptr)
        return;
    // The index and the file are copied out first, because removeSubItem below deletes the item
    // they come from.
    const auto index = item.getIndexInParent();
    const auto file = item.getFile();
    file.deleteFile();
    if (history != nullptr)
        history->removeFile (file);
    auto& list = group->recordings;
    // The group rebuilds its items from this list when it is reopened. Without this step the
    // deleted recording would come back as a row.
    list.erase (std::remove (list.begin(), list.end(), item.item), list.end());
    group->removeSubItem (index, true);
    historyChanged = true;
    if (group->getNumSubItems() == 0)
    {
        groupsByName.erase (group->getLabel());
        rootItem->removeSubItem (group->getIndexInParent(), true);
        selectionChanged();
    }
    else
    {
        // The row that moved up into the gap is selected, or the new last one: deleting index 2 of
        // three rows leaves two, and min (2, 1) selects index 1. A user can thus delete one
        // recording after another.
        group->getSubItem (juce::jmin (index, group->getNumSubItems() - 1))->setSelected (true, true, juce::sendNotification);
    }
}

//==============================================================================
void BaseRecorderHistoryComp::showItemMenu()
{
    juce::PopupMenu menu;
    // The menu follows the toolbar, so updating the buttons in selectionChanged is enough to keep
    // both the same.
    const auto offers = [] (juce::Button* b) { return b->isVisible() && b->isEnabled(); };
    if (offers (playButton))
        menu.addItem (1, playButton->getTooltip());
    if (preview.isLoaded() && ! toolbar->isItemHidden (stopButton))
        menu.addItem (2, stopButton->getTooltip());
    if (offers (openLocationButton))
        menu.addItem (3, openLocationButton->getTooltip());
    if (offers (deleteButton))
        menu.addItem (4, deleteButton->getTooltip());
    // The menu is asynchronous. JUCE passes a null window to the callback if the component was
    // deleted while the menu was open.
    menu.showMenuAsync ({}, juce::ModalCallbackFunction::forComponent (
                                +[] (int result, BaseRecorderHistoryComp* window) {
                                    if (window != nullptr)
                                        window->itemMenuFinished (result);
                                },
                                this));
}

void BaseRecorderHistoryComp::itemMenuFinished (int result)
{
    // The position in this array is the menu item's id, so the two must change together. Slot 0
    // stands for a menu closed without a choice, which the range test leaves out.
    juce::Button* const buttons[] = { nullptr, playButton, stopButton, openLocationButton, deleteButton };
    if (result >= 1 && result <= 4)
        buttonClicked (buttons[result]);
}

bool BaseRecorderHistoryComp::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets a key combination with a modifier go on to other handlers.
    if (! hasNoModifiers (key))
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        openSelectedFileLocation();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::deleteKey)
    {
        juce::WeakReference<BaseRecorderHistoryComp> weak (this);
        // The deletion runs after this key event has been handled, so tree items are not deleted
        // in the middle of it. It calls buttonClicked directly and therefore passes by the
        // button's enabled state; deleteSelection checks the selection itself.
        juce::MessageManager::callAsync ([weak] {
            if (auto* window = weak.get())
                window->buttonClicked (window->deleteButton);
        });
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        if (preview.isLoaded())
            stopPlaying();
        else
            playSelected();
        return true;
    }
    return false;
}

void BaseRecorderHistoryComp::paint (juce::Graphics& g)
{
    const auto* look = getAppLookAndFeel();
    g.fillAll (look != nullptr ? look->panelColour : juce::Colours::white);
    // The tree is hidden when the window opens on an empty history, which leaves the area below
    // the toolbar free for this text.
    if (history == nullptr || history->getItems().empty())
    {
        g.setFont (look != nullptr ? look->baseFont : juce::Font (15.0f));
        g.setColour (look != nullptr ? look->textColour : juce::Colours::black);
        g.drawFittedText (" " + TRANS ("After you make a recording,\r\n the history will be shown."),
                          getLocalBounds().withTrimmedTop (toolbar->getBottom()), juce::Justification::centred, 2);
    }
}

void BaseRecorderHistoryComp::resized()
{
    const auto t = toolbar->getThickness();
    toolbar->setBounds (0, 0, getWidth(), t);
    // The strip is a quarter of the toolbar's thickness, but no more than the height that is left.
    // With a thickness of 32, a window 300 high gets a strip of 8 and a tree of 260; one 35 high
    // gets 3 and 0.
    const auto strip = juce::jmin (juce::jmax (0, getHeight() - t), t / 4);
    progress->setBounds (0, t, getWidth(), strip);
    tree.setBounds (0, t + strip, getWidth(), juce::jmax (0, getHeight() - t - strip));
}

//==============================================================================
void BaseRecorderHistoryComp::PlayingProgress::mouseDown (const juce::MouseEvent& e)
{
    if (percent >= 0 && owner.preview.isLoaded() && getWidth() > 0)
        owner.seekTo ((float) e.x / (float) getWidth());
}

void BaseRecorderHistoryComp::PlayingProgress::paint (juce::Graphics& g)
{
    const auto* look = getAppLookAndFeel();
    g.fillAll (look != nullptr ? look->panelColour : juce::Colours::white);
    if (percent < 1)
        return;
    const auto frame = getLocalBounds().withTrimmedTop (2);
    g.setColour (look != nullptr ? look->frameColour : juce::Colours::grey);
    g.drawRect (frame, 1);
    const auto inner = frame.reduced (1);
    // At 25 percent an inner width of 200 is filled for 50 pixels. The limit keeps the bar inside
    // its frame if the position runs past the stated length.
    const auto filled = juce::jmin (inner.getWidth(), juce::roundToInt (percent / 100.0 * inner.getWidth()));
    g.setColour (look != nullptr ? look->accentColour : juce::Colours::blue);
    g.fillRect (inner.withWidth (filled));
}

//==============================================================================
juce::Colour BaseRecorderHistoryComp::RecHistoryToolbar::dropMarkColour()
{
    const auto red = juce::Colours::red;
    // Five sevenths of pure red: 255 * 5 / 7 is 182 in whole numbers, green and blue stay 0 and
    // the alpha is unchanged.
    return juce::Colour ((juce::uint8) (red.getRed() * 5 / 7), (juce::uint8) (red.getGreen() * 5 / 7),
                         (juce::uint8) (red.getBlue() * 5 / 7), red.getAlpha());
}

void BaseRecorderHistoryComp::RecHistoryToolbar::paintOverChildren (juce::Graphics& g)
{
    if (dropTargetButton != nullptr && dropTargetButton->getWidth() > 0 && dropTargetButton->getHeight() > 0)
    {
        g.setColour (dropMarkColour());
        g.fillRoundedRectangle (dropTargetButton->getBounds().toFloat(), 4.0f);
    }
}

bool BaseRecorderHistoryComp::RecHistoryToolbar::isInterestedInDragSource (const SourceDetails& details)
{
    // JUCE names the tree view itself as the source of a drag that starts on one of its items, so
    // its class is enough to recognise it.
    return dynamic_cast<HistoryTreeView*> (details.sourceComponent.get()) != nullptr;
}

void BaseRecorderHistoryComp::RecHistoryToolbar::updateDropTarget()
{
    const auto position = getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    // getComponentAt gives the toolbar itself between buttons and null outside it. Both clear the
    // target, which is why leaving the toolbar can use this same method to remove the mark.
    auto* under = getComponentAt (position);
    dropTargetButton = under != this ? dynamic_cast<juce::Button*> (under) : nullptr;
    repaint();
}

void BaseRecorderHistoryComp::RecHistoryToolbar::itemDragEnter (const SourceDetails&) { updateDropTarget(); }
void BaseRecorderHistoryComp::RecHistoryToolbar::itemDragMove (const SourceDetails&) { updateDropTarget(); }
void BaseRecorderHistoryComp::RecHistoryToolbar::itemDragExit (const SourceDetails&) { updateDropTarget(); }

void BaseRecorderHistoryComp::RecHistoryToolbar::itemDropped (const SourceDetails& details)
{
    if (isInterestedInDragSource (details) && dropTargetButton != nullptr)
    {
        // The click is sent after the drop has been handled, since the action may open a dialog or
        // delete the dragged item. The safe pointer covers a button deleted in between. The action
        // works on the tree's selection, not on the dragged path.
        juce::Component::SafePointer<juce::Button> button (dropTargetButton);
        juce::MessageManager::callAsync ([button] {
            if (auto* b = button.getComponent())
                b->triggerClick();
        });
    }
    dropTargetButton = nullptr;
    repaint();
}

//==============================================================================
BaseRecorderHistoryComp::GroupTreeItem::GroupTreeItem (BaseRecorderHistoryComp& o, const juce::String& l)
    : owner (o), label (l)
{
}

void BaseRecorderHistoryComp::GroupTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        // Items are added only to an empty group, because buildTree may call this method itself in
        // addition to the tree's own call, and a second pass would list each recording twice.
        if (getNumSubItems() == 0)
            for (const auto& entry : recordings)
                addSubItem (new FileTreeItem (owner, entry));
    }
    else
    {
        // Closing deletes the file items, and a selected one takes the selection with it.
        // selectionChanged then stops the preview and updates the buttons.
        clearSubItems();
        owner.selectionChanged();
    }
}

int BaseRecorderHistoryComp::GroupTreeItem::getItemHeight() const
{
    return historyItemHeight();
}

void BaseRecorderHistoryComp::GroupTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintItemText (g, label, true, 8, width, height);
}

void BaseRecorderHistoryComp::GroupTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        owner.showItemMenu();
}

void BaseRecorderHistoryComp::GroupTreeItem::itemSelectionChanged (bool)
{
    owner.selectionChanged();
}

//==============================================================================
BaseRecorderHistoryComp::FileTreeItem::FileTreeItem (BaseRecorderHistoryComp& o, std::shared_ptr<BaseRecorderHistory::Item> i)
    : item (std::move (i)), owner (o)
{
}

int BaseRecorderHistoryComp::FileTreeItem::getItemHeight() const
{
    return historyItemHeight();
}

void BaseRecorderHistoryComp::FileTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    paintItemText (g, getFile().getFileName(), false, 2, width, height);
}

void BaseRecorderHistoryComp::FileTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        owner.showItemMenu();
}

void BaseRecorderHistoryComp::FileTreeItem::itemDoubleClicked (const juce::MouseEvent&)
{
    owner.playSelected();
}

void BaseRecorderHistoryComp::FileTreeItem::itemSelectionChanged (bool isNowSelected)
{
    owner.selectionChanged();
    // Reading the information opens the audio file, so it waits for the first selection and is
    // then kept. Reopening a group makes new items, which read it again.
    if (isNowSelected && info.isEmpty())
        updateFileInfo();
}

juce::String BaseRecorderHistoryComp::FileTreeItem::getTooltip()
{
    // Items that were never selected have no information yet, so a tooltip is offered for the
    // selected one alone.
    return isSelected() ? info : juce::String();
}

juce::var BaseRecorderHistoryComp::FileTreeItem::getDragSourceDescription()
{
    return getFile().getFullPathName();
}

void BaseRecorderHistoryComp::FileTreeItem::updateFileInfo()
{
    info = describeFile (*owner.formatManager, getFile());
}
} // namespace cmn
