#pragma once

#include "online/ui/BaseForumViewer.h"

#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppTextButton.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace cmn
{
/** One page of a forum's threads as a sortable table, with a page bar under it.

    The page comes from the forum manager; a worker hands each of its threads to validateItem, and
    the accepted ones become rows one by one, in page order. The column layout is kept in the
    settings under the prefix + ".online.state"; every burst of selection changes ends in one change
    message. Page loads are coalesced: while one runs, further requests only record the newest page,
    which is loaded when the running one ends. [message, apart from validateItem] */
class ThreadsTableViewer : public BaseForumViewer,
                           public juce::TableListBoxModel,
                           public juce::TableHeaderComponent::Listener,
                           public juce::Button::Listener,
                           public juce::AsyncUpdater,
                           public juce::ChangeBroadcaster
{
public:
    enum ColumnId
    {
        idColumn = 2,
        modificationDateColumn = 4,
        lastCommentDateColumn = 6,
        commentsColumn = 10,
        likesColumn = 12,
        nameColumn = 14,
        authorColumn = 16
    };

    static constexpr int defaultSortOrder = 7;
    static constexpr int stopLimitPageChangeMs = 10000;
    static constexpr int stopLimitDestructionMs = 100;

    ThreadsTableViewer (juce::WeakReference<ForumManager> manager, const juce::String& settingsPrefix, int forumId,
                        int threadsPerPage, std::vector<int> columnIds);
    ~ThreadsTableViewer() override;

    /** The settings key of the column layout for a prefix. */
    static juce::String getLayoutKey (const juce::String& prefix) { return prefix + ".online.state"; }

    /** The sort code of a sort column: the id plus 1 when forwards, at most 18. */
    static int sortCodeFor (int columnId, bool forwards);

    /** The cell text of a known column; empty for an unknown one. */
    static juce::String getCellText (const ForumThread& thread, const ForumPost& firstPost, int columnId);

    /** A stored time as the table shows it (5 Mar 2021), in local time. */
    static juce::String formatDate (juce::int64 millis);

    void gotoPageAsync (int page);
    void addColumns (const std::vector<int>& columnIds);

    int getCurrentPage() const { return currentPage; }
    int getSortOrder() const { return sortOrder; }
    std::shared_ptr<ForumNode> getCurrentNode() const { return currentNode; }
    juce::TableListBox& getTable() { return table; }
    juce::Button& getRefreshButton() { return *refreshButton; }
    juce::Button& getPrevPagesButton() { return *prevPagesButton; }
    juce::Button& getNextPagesButton() { return *nextPagesButton; }
    juce::Label& getPagesLabel() { return *pagesLabel; }
    int getNumPageButtons() const { return pageButtons.size(); }
    juce::Button* getPageButton (int index) const { return pageButtons[index]; }
    int getFirstVisiblePage() const { return firstVisiblePage; }
    std::vector<int> getVisibleRows() const;
    bool isValidating() const { return validateThread.isThreadRunning(); }

    /** Places the page buttons and the scroll buttons inside the area. */
    void layoutPageButtons (juce::Rectangle<int> area);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    virtual void paintThreadCell (juce::Graphics& g, const std::shared_ptr<ForumThread>& thread, int columnId, int width,
                                  int height, bool selected);
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void tableColumnsChanged (juce::TableHeaderComponent* header) override;
    void tableColumnsResized (juce::TableHeaderComponent* header) override;
    void tableSortOrderChanged (juce::TableHeaderComponent* header) override;
    void tableColumnDraggingChanged (juce::TableHeaderComponent* header, int columnIdNowBeingDragged) override;
    void handleAsyncUpdate() override;

    /** Hooks of the validation pass: resetValidation on the message thread under tableLock before
        the first check, validationFinished on the message thread after the last accepted row,
        validateItem on the worker for each thread (true: the thread becomes a row). The worker is
        asked to exit when the pass must stop; a long check should watch it. A subclass whose
        validateItem uses its own members stops validateThread in its own destructor, since the
        pass must not outlive them. */
    virtual void resetValidation() {}
    virtual void validationFinished() {}

    /** The error text of the last page load when the request failed in a way the player should
        be told of (not a cancel, nor a page without threads); empty otherwise. [message] */
    const juce::String& getLoadFailure() const { return loadFailure; }
    virtual bool validateItem (const std::shared_ptr<ForumThread>& thread, juce::Thread& worker);

    /** The worker that validates the threads of the current page. */
    class ValidateItemsThread : public juce::Thread
    {
    public:
        explicit ValidateItemsThread (ThreadsTableViewer& owner);
        ~ValidateItemsThread() override;

        void run() override;

        /** Asks the pass to end (an open download is cancelled) and waits until run has returned;
            the thread is never killed. */
        void stop();

    private:
        ThreadsTableViewer& viewer;
    };

protected:
    /** Auto-reset event of the worker's hand-offs; a wait also ends when the worker is stopped. */
    class StepEvent
    {
    public:
        void signal();
        void reset();
        /** False when the wait ended because the worker was asked to exit. */
        bool wait (const juce::Thread& worker);
        /** Wakes the waiters so that they see the exit request. */
        void wakeForExit();

    private:
        std::mutex mutex;
        std::condition_variable condition;
        bool signalled = false;
    };

    friend class ValidateItemsThread;

    const int forumId;
    const int threadsPerPage;
    int sortOrder = -1;
    const juce::String settingsPrefix;
    juce::String headerState;
    bool headerStateChanged = false;
    std::shared_ptr<ForumNode> currentNode;
    ValidateItemsThread validateThread { *this };
    juce::CriticalSection tableLock;
    StepEvent stepEvent;
    std::vector<int> visibleRows;
    juce::TableListBox table;
    std::unique_ptr<AppLabel> pagesLabel;
    std::unique_ptr<SvgDrawableButton> refreshButton;
    juce::OwnedArray<AppTextButton> pageButtons;
    juce::Rectangle<int> pageArea;
    int firstVisiblePage = -1;
    std::unique_ptr<SvgDrawableButton> prevPagesButton;
    std::unique_ptr<SvgDrawableButton> nextPagesButton;
    std::unique_ptr<juce::Drawable> likesIcon;
    int currentPage = 1;

private:
    void applySortOrder (int code);
    void loadPage (int page);
    void showNode (std::shared_ptr<ForumNode> node);
    void rebuildPageButtons();
    void recordHeaderState();
    int getBarHeight() const;

    juce::Component::SafePointer<ThreadsTableViewer> self; ///< copied by the worker into its steps
    std::atomic<int> passNumber { 0 };                     ///< which validation pass is current
    bool loadRunning = false;
    juce::String loadFailure; ///< see getLoadFailure
    int pendingPage = 0; ///< the newest page asked for while a load ran; 0 when none

    JUCE_DECLARE_WEAK_REFERENCEABLE (ThreadsTableViewer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadsTableViewer)
};
} // namespace cmn
