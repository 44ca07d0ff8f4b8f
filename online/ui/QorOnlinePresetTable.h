#pragma once

#include "online/ui/ThreadsTableViewer.h"

#include "engine/device/QorDeviceManagerListener.h"

#include <memory>
#include <utility>
#include <vector>

namespace qor
{
class QorDevice;
class QorDeviceManager;
class QorPresetData;

/** The table of the presets shared on the forum. A thread becomes a row only when the first
    attachment of its first post is a preset file that downloads and reads while a device is
    open; for each row the table keeps the preset it read and whether a newer version of the
    program wrote it, so that a selected row's preset is at hand at once.

    The checks run on the base's validation worker: the download is capped by the forum client,
    the bytes go through the preset container reader with its size checks (never into the
    impulse store), and the preset is made by the device. The per-row cache is shared with the
    message thread under presetsLock: the worker appends, resetValidation (message thread, under
    the base's tableLock) empties it. The device the worker may use is handed over under the same
    lock whenever the device manager opens or closes one, so the worker never reads the manager's
    own device pointer, and a device closed during a check is let go on the message thread.
    presetsLock is taken after tableLock or the device manager's setup lock, and before a
    device's lock.

    When a finished pass accepted nothing, the server message and a "Retry" button (page 1) show
    over the table. [message, apart from validateItem] */
class QorOnlinePresetTable : public cmn::ThreadsTableViewer, private QorDeviceManagerListener
{
public:
    static constexpr int presetsForumId = 27;
    static constexpr int presetsPerPage = 20;
    static constexpr const char* layoutPrefix = "qor.presets.";
    static const std::vector<int>& presetColumns();

    /** The preset extension of a forum attachment, without its dot. */
    static constexpr const char* presetExtension = "vndvo";

    /** Lists the forum's presets through the device manager's forum manager. The device manager
        must outlive the table. */
    explicit QorOnlinePresetTable (QorDeviceManager& deviceManager);

    /** Lists them through the given forum manager (a test's own). */
    QorOnlinePresetTable (QorDeviceManager& deviceManager, juce::WeakReference<cmn::ForumManager> forumManager);

    ~QorOnlinePresetTable() override;

    /** A table that wants the keyboard (the browser's) hands it to its list when a page is
        listed, the list shows, no window is in front and the list has not got it already: the
        arrow keys then pick the rows. Done when a page is listed, and by the browser once it has
        slid in (its page may have been listed first, while the list did not show yet). */
    void giveKeyboardToListedRows();

    /** The preset of a table row and its newer-version flag. */
    struct RowPreset
    {
        std::shared_ptr<QorPresetData> preset; ///< null when the row has none
        bool newer = false;
    };

    /** Row r's entry of the cache, read under presetsLock; empty when r is outside it. [any] */
    RowPreset getRowPreset (int row) const;
    /** The entry of the table's first selected row. [message] */
    RowPreset getSelectedRowPreset() const;
    /** The number of cached presets. [any] */
    int getNumPresets() const;

    /** Whether a file name carries the preset extension (after its last dot; the whole name when
        it has none), case ignored. */
    static bool hasPresetExtension (const juce::String& fileName);

    /** Where the "Comments" cell draws its parts, for a cell of the size: the text (empty when
        there is none), its box, the comments icon's box (only with a text) and the video icon's
        box (only with a video); empty boxes are not drawn. */
    struct CommentsCell
    {
        juce::String text;
        juce::Rectangle<int> textBox, commentsIcon, videoIcon;
        bool drawsAnything = false;
    };
    static CommentsCell layoutCommentsCell (bool hasVideo, int postCount, int width, int height, const juce::Font& font);

    /** The "Retry" button's bounds in a view of the size, for the unit height and panel gap. */
    static juce::Rectangle<int> retryBoundsFor (int width, int height, int unitHeight, int panelGap);

    juce::Label& getMessageLabel() { return *messageLabel; }
    juce::Button& getRetryButton() { return *retryButton; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void paintThreadCell (juce::Graphics& g, const std::shared_ptr<cmn::ForumThread>& thread, int columnId, int width,
                          int height, bool selected) override;
    void resetValidation() override;
    void validationFinished() override;
    bool validateItem (const std::shared_ptr<cmn::ForumThread>& thread, juce::Thread& worker) override;

private:
    void deviceOpened() override;
    void deviceClosed() override;

    /** Whether the handed-over device is still open. [any] */
    bool hasOpenDevice() const;
    /** The handed-over device when it is still open; null otherwise. The caller lets it go
        through releaseDevice. [any] */
    std::shared_ptr<QorDevice> getOpenDevice() const;
    /** The first preset of a downloaded container, made by the device, and whether a newer version
        wrote it; no preset when the bytes do not read or the device closed meanwhile. [worker] */
    std::pair<std::shared_ptr<QorPresetData>, bool> readPreset (const std::shared_ptr<QorDevice>& device,
                                                                const cmn::ForumAttachment& attachment) const;
    /** Lets go of a device the worker used; one closed meanwhile is let go on the message thread,
        where a device ends. [worker] */
    void releaseDevice (std::shared_ptr<QorDevice>& device) const;
    void loadIcons();

    QorDeviceManager* deviceManager;
    juce::CriticalSection presetsLock;
    std::vector<std::shared_ptr<QorPresetData>> presets; // under presetsLock
    std::vector<bool> newerFlags;                        // under presetsLock
    std::shared_ptr<QorDevice> openDevice;               // under presetsLock; written on the message thread
    std::unique_ptr<juce::Drawable> videoIcon;
    std::unique_ptr<juce::Drawable> commentsIcon;
    std::unique_ptr<cmn::AppLabel> messageLabel;
    std::unique_ptr<juce::TextButton> retryButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorOnlinePresetTable)
};
} // namespace qor
