/*
 * Shows one page of forum threads and decides when the next is fetched. A page click, refresh or
 * new sort order goes through a posted call to loadPage, which asks the forum manager for a node
 * and hands it to showNode. That swaps the node in, starts the worker and rebuilds the page bar.
 * The worker checks threads one at a time and posts each accepted index back, so visibleRows and
 * the table change on the message thread alone. stepEvent lets the worker wait for posted steps,
 * and passNumber makes steps left from an earlier pass do nothing.
 */
#include "online/ui/ThreadsTableViewer.h"

#include "online/ui/ThreadsPageBarLayout.h"

#include "common/app/AppBase.h"
#include "common/app/TestControlNames.h"
#include "common/core/MathUtil.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "common/ui/widgets/SendMouseExit.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr int likesIconResource = 77;
constexpr int prevPagesResource = 125;
constexpr int nextPagesResource = 130;
constexpr int refreshResource = 1624;
constexpr int maxSortCode = 18;

// One row of the column catalogue. The title is the key given to TRANS, and widthFactor counts
// look-and-feel unit widths, not pixels.
struct KnownColumn
{
    int id;
    const char* title;
    int widthFactor;
    bool sortable;
};

constexpr KnownColumn knownColumns[] = {
    { ThreadsTableViewer::idColumn, "ID", 6, false },
    { ThreadsTableViewer::modificationDateColumn, "Modification Date", 10, true },
    { ThreadsTableViewer::lastCommentDateColumn, "Last Comment Date", 10, true },
    { ThreadsTableViewer::commentsColumn, "Comments", 6, true },
    { ThreadsTableViewer::likesColumn, "Likes", 6, true },
    { ThreadsTableViewer::nameColumn, "Name", 25, true },
    { ThreadsTableViewer::authorColumn, "Author", 16, true },
};

// Returns null for an id outside the catalogue; addColumns then skips that id.
const KnownColumn* findColumn (int id)
{
    for (auto& column : knownColumns)
        if (column.id == id)
            return &column;
    return nullptr;
}

// Falls back to a plain 15-point font when there is no app look-and-feel, so text can still be
// measured and drawn.
juce::Font viewerFont (bool bold)
{
    if (auto* lf = getAppLookAndFeel())
        return bold ? lf->boldFont : lf->baseFont;
    return juce::Font (15.0f, bold ? juce::Font::bold : juce::Font::plain);
}

// Null when there is no app instance, so callers must test the result before they read or store a
// layout.
juce::PropertiesFile* viewerSettings()
{
    auto* app = AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}
} // namespace

//==============================================================================
void ThreadsTableViewer::StepEvent::signal()
{
    std::lock_guard<std::mutex> guard (mutex);
    signalled = true;
    condition.notify_all();
}

void ThreadsTableViewer::StepEvent::reset()
{
    std::lock_guard<std::mutex> guard (mutex);
    signalled = false;
}

// The predicate is checked again after each wake-up, so a spurious one doesn't end the wait. The
// signal is consumed here, which makes the event auto-reset. An exit request wins: the result is
// false even when a signal arrived as well.
bool ThreadsTableViewer::StepEvent::wait (const juce::Thread& worker)
{
    std::unique_lock<std::mutex> guard (mutex);
    condition.wait (guard, [&] { return signalled || worker.threadShouldExit(); });
    const bool wasSignalled = signalled;
    signalled = false;
    return wasSignalled && ! worker.threadShouldExit();
}

// Taking the mutex matters although no flag changes here. Without it the notification could fall
// between a waiter's check of threadShouldExit and its going to sleep, and the waiter would never
// wake.
void ThreadsTableViewer::StepEvent::wakeForExit()
{
    std::lock_guard<std::mutex> guard (mutex);
    condition.notify_all();
}

//==============================================================================
ThreadsTableViewer::ValidateItemsThread::ValidateItemsThread (ThreadsTableViewer& owner)
    : juce::Thread ("validate_threads"), viewer (owner)
{
}

ThreadsTableViewer::ValidateItemsThread::~ValidateItemsThread()
{
    // The viewer stops the pass before its members go; this only guards a pass still running.
    if (isThreadRunning())
        stop();
}

// The order counts: the exit flag is set first, so a worker woken from stepEvent sees it and
// leaves. The message thread can therefore wait here even while the worker is waiting for a step
// that only the message thread could run. The wait has no time limit, so a validateItem that
// ignores the exit request blocks the caller for as long as it runs.
void ThreadsTableViewer::ValidateItemsThread::stop()
{
    signalThreadShouldExit();
    viewer.stepEvent.wakeForExit();
    waitForThreadToExit (-1);
}

// Runs one pass in three stages: a posted reset that is waited for, the checks on this thread with
// one posted step per accepted thread, and a posted finish that is waited for. Every step tests
// isCurrent on the message thread before it touches the viewer, which may be gone or already
// showing another page by then.
void ThreadsTableViewer::ValidateItemsThread::run()
{
    // Copies the pointer made in the constructor instead of building a new one from the component
    // on this thread.
    const juce::Component::SafePointer<ThreadsTableViewer> safe = viewer.self;
    const int pass = viewer.passNumber.load();
    // A step of a pass that was stopped finds another pass number and does nothing.
    const auto isCurrent = [safe, pass] { return safe != nullptr && safe->passNumber.load() == pass; };

    // Clears a signal that a stopped pass may have left behind, which would end the wait below too
    // early. It has to come before the post, or it could wipe out the signal of the new step.
    viewer.stepEvent.reset();
    juce::MessageManager::callAsync ([safe, isCurrent] {
        if (! isCurrent())
            return;
        {
            // The lock is released before the signal, so the worker doesn't resume while the reset
            // still holds tableLock.
            const juce::ScopedLock sl (safe->tableLock);
            safe->resetValidation();
        }
        safe->stepEvent.signal();
    });
    if (! viewer.stepEvent.wait (*this))
        return;

    // The node is only replaced while this thread is stopped.
    if (const auto node = viewer.currentNode)
    {
        for (size_t i = 0; i < node->threads.size(); ++i)
        {
            if (threadShouldExit())
                return;
            // Runs without tableLock, so a slow check doesn't hold up painting or getVisibleRows.
            // The exit flag is tested again afterwards because the check may have ended early on
            // request, and its answer then means nothing.
            const bool accepted = viewer.validateItem (node->threads[i], *this);
            if (threadShouldExit())
                return;
            if (! accepted)
                continue;
            // Posts the index within the node, not a row number. With four threads of which the
            // second is rejected, visibleRows becomes 0, 2, 3, and table row 1 shows thread 2.
            juce::MessageManager::callAsync ([safe, isCurrent, index = (int) i] {
                if (! isCurrent())
                    return;
                {
                    const juce::ScopedLock sl (safe->tableLock);
                    safe->visibleRows.push_back (index);
                }
                safe->table.updateContent();
                safe->table.repaint();
            });
        }
    }

    // Posted calls run in the order they were posted, so validationFinished comes after the last
    // row was added. Waiting for it keeps the thread running, and isValidating true, until the
    // hook has returned, unless the pass is stopped.
    viewer.stepEvent.reset();
    juce::MessageManager::callAsync ([safe, isCurrent] {
        if (! isCurrent())
            return;
        safe->validationFinished();
        safe->stepEvent.signal();
    });
    viewer.stepEvent.wait (*this);
}

//==============================================================================
ThreadsTableViewer::ThreadsTableViewer (juce::WeakReference<ForumManager> manager, const juce::String& prefix, int forum,
                                        int perPage, std::vector<int> columnIds)
    : BaseForumViewer (std::move (manager)), forumId (forum), threadsPerPage (perPage), settingsPrefix (prefix)
{
    // Has to be set before the first pass starts, since run copies it.
    self = this;
    auto& header = table.getHeader();
    header.removeAllColumns();
    addColumns (columnIds);

    if (auto* settings = viewerSettings())
        headerState = settings->getValue (getLayoutKey (settingsPrefix)).trim();
    if (headerState.isNotEmpty())
    {
        // A stored layout is kept only if the header still has as many columns as were asked for.
        // Hidden columns count too, so hiding one doesn't discard the layout. Otherwise the
        // columns are built again with default widths. The name column is shown again even if the
        // stored layout hid it.
        header.restoreFromString (headerState);
        if (header.getNumColumns (false) != (int) columnIds.size())
        {
            header.removeAllColumns();
            addColumns (columnIds);
        }
        else if (! header.isColumnVisible (nameColumn))
        {
            header.setColumnVisible (nameColumn, true);
        }
    }

    header.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (table);
    header.addListener (this);

    refreshButton = std::make_unique<SvgDrawableButton> (refreshResource, 75);
    refreshButton->setTooltip (TRANS ("Refresh"));
    refreshButton->setWantsKeyboardFocus (false);
    addAndMakeVisible (*refreshButton);
    refreshButton->addListener (this);

    prevPagesButton = std::make_unique<SvgDrawableButton> (prevPagesResource, 75);
    nextPagesButton = std::make_unique<SvgDrawableButton> (nextPagesResource, 75);
    for (auto* button : { prevPagesButton.get(), nextPagesButton.get() })
    {
        button->setWantsKeyboardFocus (false);
        addChildComponent (*button);
    }
    // The scroll buttons only move the visible range of page buttons; no page is loaded. The
    // layout runs again on the area that resized last stored.
    prevPagesButton->onClick = [this] {
        firstVisiblePage = ThreadsPageBarLayout::scrolledLeft (firstVisiblePage);
        layoutPageButtons (pageArea);
    };
    nextPagesButton->onClick = [this] {
        firstVisiblePage = ThreadsPageBarLayout::scrolledRight (firstVisiblePage);
        layoutPageButtons (pageArea);
    };

    pagesLabel = std::make_unique<AppLabel> (juce::String(), TRANS ("Pages:"));
    pagesLabel->setFont (viewerFont (false));
    pagesLabel->setJustificationType (juce::Justification::centredLeft);
    pagesLabel->setInterceptsMouseClicks (false, false);
    addChildComponent (*pagesLabel);

    table.setRowHeight (juce::jmax (1, roundHalfEvenToInt (1.7 * getLookAndFeelUnitHeight())));
    table.setModel (this);

    // Called directly to create the likes icon for the first time.
    lookAndFeelChanged();
    // Also posts the load of page 1, which can't start before the constructor has returned to the
    // message loop.
    applySortOrder (defaultSortOrder);
    // What the view itself set up is no change of the user's: only later changes are stored.
    headerState = header.toString();
}

// The worker must end first: stepEvent is declared after validateThread, so it is destroyed before
// it, and the worker may still be waiting on it. The layout written is the last one recorded in
// headerState, and only if it changed and a prefix was given.
ThreadsTableViewer::~ThreadsTableViewer()
{
    validateThread.stop();
    table.getHeader().removeListener (this);
    if (settingsPrefix.isNotEmpty() && headerStateChanged)
    {
        if (auto* settings = viewerSettings())
        {
            settings->setValue (getLayoutKey (settingsPrefix), headerState);
            settings->saveIfNeeded();
        }
    }
    table.setModel (nullptr);
    pageButtons.clear();
}

// Column ids are even, so the lowest bit is free for the direction: likes (12) gives 12 backwards
// and 13 forwards. The comparison is unsigned, so a negative id turns into a huge number and ends
// at the cap of 18 too.
int ThreadsTableViewer::sortCodeFor (int columnId, bool forwards)
{
    const auto code = (unsigned int) (columnId + (forwards ? 1 : 0));
    return (int) juce::jmin (code, (unsigned int) maxSortCode);
}

juce::String ThreadsTableViewer::formatDate (juce::int64 millis)
{
    return juce::Time (millis).toString (true, false).trim();
}

// Counts of zero give an empty text, for which paintThreadCell draws nothing, so a thread without
// likes shows no icon either.
juce::String ThreadsTableViewer::getCellText (const ForumThread& thread, const ForumPost& post, int columnId)
{
    switch (columnId)
    {
        case idColumn: return juce::String (post.postId);
        case modificationDateColumn: return formatDate (post.updateTime);
        case lastCommentDateColumn: return formatDate (post.threadUpdateTime);
        case commentsColumn: return thread.postCount > 0 ? juce::String (thread.postCount) : juce::String();
        case likesColumn: return post.likeCount > 0 ? juce::String (post.likeCount) : juce::String();
        case nameColumn: return post.threadTitle;
        case authorColumn: return post.posterUserName;
        default: return {};
    }
}

// The minimum leaves room for the bold title plus four units, and it wins over the catalogue
// width. With a unit of 10 and a title 70 wide, a factor of 6 asks for 60, but the minimum is 110,
// so the column starts at 110 and can grow to 220. Unknown ids are skipped.
void ThreadsTableViewer::addColumns (const std::vector<int>& columnIds)
{
    const int w = getLookAndFeelUnitWidth();
    const auto font = viewerFont (true);
    for (int id : columnIds)
    {
        const auto* column = findColumn (id);
        if (column == nullptr)
            continue;
        const auto title = TRANS (column->title);
        const int minimum = (int) std::ceil (font.getStringWidthFloat (title)) + roundHalfEvenToInt (4.0 * w);
        const int width = juce::jmax (roundHalfEvenToInt ((double) column->widthFactor * w), minimum);
        int flags = juce::TableHeaderComponent::defaultFlags;
        if (! column->sortable)
            flags &= ~(int) juce::TableHeaderComponent::sortable;
        table.getHeader().addColumn (title, id, width, minimum, 2 * width, flags);
    }
}

// Returns a copy taken under the lock, so the caller can go through it while rows are still being
// added.
std::vector<int> ThreadsTableViewer::getVisibleRows() const
{
    const juce::ScopedLock sl (tableLock);
    return visibleRows;
}

// Splits the code back into column and direction: 7 is column 6, forwards. A hidden sort column is
// made visible. sortOrder is stored before the header is changed, so when the header reports the
// change back, sortOrderChanged finds the same code and stops instead of loading again. A new
// order starts at page 1.
void ThreadsTableViewer::applySortOrder (int code)
{
    sortOrder = code;
    const int column = code & ~1;
    auto& header = table.getHeader();
    if (column != 0 && header.getIndexOfColumnId (column, false) >= 0 && ! header.isColumnVisible (column))
        header.setColumnVisible (column, true);
    header.setSortColumnId (column, (code & 1) != 0);
    gotoPageAsync (1);
}

// currentPage changes at once, before the load, so a refresh in the meantime asks for the new
// page. The load is posted so that it runs outside the caller, often a button or header callback.
void ThreadsTableViewer::gotoPageAsync (int page)
{
    currentPage = juce::jmax (page, 1);
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ThreadsTableViewer> (this), page] {
        if (safe != nullptr)
            safe->loadPage (page);
    });
}

// Only one load runs at a time. If pages 3 and then 5 are asked for while page 2 loads,
// pendingPage ends at 5; page 2 is shown, then page 5 is loaded and page 3 is skipped. The value
// is kept at 1 or more because 0 means that nothing is pending.
void ThreadsTableViewer::loadPage (int page)
{
    table.deselectAllRows();
    if (loadRunning)
    {
        // The running load picks the newest request up when it ends.
        pendingPage = juce::jmax (page, 1);
        return;
    }

    const juce::Component::SafePointer<ThreadsTableViewer> safe (this);
    loadRunning = true;
    for (;;)
    {
        std::shared_ptr<ForumNode> node;
        if (isForumManagerAvailable())
        {
            node = std::make_shared<ForumNode>();
            node->forumId = juce::jmax (1, forumId);
            node->threadsPerPage = juce::jmax (1, threadsPerPage);
            node->page = juce::jmax (1, page);
            // Read afresh on each turn, so a sort order chosen during a running request applies to
            // the next one.
            node->sortOrder = sortOrder;
            // The request runs modally; earlier posted calls, and this view's end, may happen meanwhile.
            const auto result = forumManager->getForumThreads (node);
            // The viewer may have been deleted during the request, so no member, not even
            // loadRunning, may be touched before this test.
            if (safe == nullptr)
                return;
            const auto error = result.getErrorMessage();
            loadFailure = error == ForumManager::getCancelledText() || error == ForumManager::getNoThreadsText() ? juce::String() : error;
        }
        else
        {
            loadFailure.clear();
        }
        // Shown after a failed request as well. Without a forum manager the node is null, which
        // empties the table and the page bar.
        showNode (std::move (node));
        if (pendingPage == 0)
            break;
        page = std::exchange (pendingPage, 0);
    }
    loadRunning = false;
}

// The old pass has to be stopped before currentNode is replaced, because the worker reads the node
// without a lock. Raising passNumber then disarms row steps already posted, which would otherwise
// add old indices to the new page. The worker starts for a null node too, so both validation hooks
// still run.
void ThreadsTableViewer::showNode (std::shared_ptr<ForumNode> node)
{
    if (node == currentNode)
        return;
    validateThread.stop();
    {
        const juce::ScopedLock sl (tableLock);
        visibleRows.clear();
        currentNode = std::move (node);
        ++passNumber;
    }
    table.updateContent();
    table.repaint();
    validateThread.startThread();
    rebuildPageButtons();
}

// The node counts pages from 1 and the buttons from 0, so page 3 toggles the button at index 2.
// The toggle is set without notification, since it only shows the state and must not act as a
// click. The closing resized call positions the new buttons.
void ThreadsTableViewer::rebuildPageButtons()
{
    for (auto* button : pageButtons)
        removeChildComponent (button);
    pageButtons.clear();
    if (currentNode != nullptr)
    {
        for (int i = 0; i < currentNode->numPages; ++i)
        {
            const juce::String number (i + 1);
            auto* button = pageButtons.add (new AppTextButton (number, TRANS ("Page") + " " + number));
            button->setWantsKeyboardFocus (false);
            button->setToggleState (i == currentNode->currentPage - 1, juce::dontSendNotification);
            button->addListener (this);
            TestControlNames::set (*button, "forum-page-" + number);
            addAndMakeVisible (button);
        }
    }
    pagesLabel->setVisible (! pageButtons.isEmpty());
    resized();
}

//==============================================================================
void ThreadsTableViewer::lookAndFeelChanged()
{
    // The colour is fixed when the drawable is created, so a new palette needs a new icon.
    const auto* palette = getAppLookAndFeel();
    likesIcon = createColouredSvgDrawable (likesIconResource, palette != nullptr ? palette->textColour : juce::Colours::white);
}

int ThreadsTableViewer::getBarHeight() const
{
    return juce::jmin (getHeight(), roundHalfEvenToInt (2.0 * getLookAndFeelUnitHeight()));
}

// Fills the bar from the left, each part taking at most what remains, so widths don't go negative
// in a narrow view. At 400 by 300 with a bar of 40, the refresh button takes 40, the gap 10, and
// the label starts at 50. The table gets y 1 and height 258, which leaves one pixel above and one
// below it for the lines that paint draws.
void ThreadsTableViewer::resized()
{
    const int width = getWidth(), height = getHeight();
    int barHeight = 0;
    if (refreshButton != nullptr || ! pageButtons.isEmpty())
    {
        barHeight = getBarHeight();
        const int y = height - barHeight;
        int x = 0, remaining = width;
        if (refreshButton != nullptr)
        {
            const int size = juce::jmin (barHeight, remaining);
            refreshButton->setBounds (0, y, size, barHeight);
            remaining -= size;
            const int gap = juce::jmin (barHeight / 4, remaining);
            x = size + gap;
            remaining -= gap;
        }
        if (! pageButtons.isEmpty())
        {
            if (pagesLabel != nullptr)
            {
                const int labelWidth = juce::jmin (remaining, (int) std::ceil (viewerFont (false).getStringWidthFloat (pagesLabel->getText()))
                                                                  + getLookAndFeelUnitWidth());
                pagesLabel->setBounds (x, y, labelWidth, barHeight);
                x += labelWidth;
                remaining -= labelWidth;
            }
            pageArea = { x, y, remaining, barHeight };
            // Drops the scroll position, since the range that fitted the old width or page count
            // may no longer fit.
            firstVisiblePage = -1;
            layoutPageButtons (pageArea);
        }
    }
    table.setBounds (0, 1, width, juce::jmax (0, height - barHeight - 2));
}

// Hands the button count, the toggled page and the scroll position to ThreadsPageBarLayout and
// applies its answer. The returned firstVisiblePage is stored because the next click on a scroll
// button starts from it. Hidden buttons keep their old bounds.
void ThreadsTableViewer::layoutPageButtons (juce::Rectangle<int> area)
{
    ThreadsPageBarLayout::Input input;
    input.sizes = ThreadsPageBarLayout::Sizes::fromUnits (getLookAndFeelUnitHeight(), getLookAndFeelUnitWidth());
    input.area = area;
    input.numPages = pageButtons.size();
    input.firstVisiblePage = firstVisiblePage;
    for (int i = 0; i < pageButtons.size(); ++i)
    {
        if (pageButtons[i]->getToggleState())
        {
            input.currentIndex = i;
            break;
        }
    }
    const auto result = ThreadsPageBarLayout::compute (input);
    firstVisiblePage = result.firstVisiblePage;
    for (int i = 0; i < pageButtons.size(); ++i)
    {
        auto* button = pageButtons[i];
        button->setVisible (result.pageVisible[(size_t) i]);
        if (result.pageVisible[(size_t) i])
            button->setBounds (result.pages[(size_t) i]);
    }
    prevPagesButton->setVisible (result.prevVisible);
    if (result.prevVisible)
        prevPagesButton->setBounds (result.prev);
    nextPagesButton->setVisible (result.nextVisible);
    if (result.nextVisible)
        nextPagesButton->setBounds (result.next);
}

void ThreadsTableViewer::paint (juce::Graphics& g)
{
    BaseForumViewer::paint (g);
    const auto* palette = paletteFor (*this);
    paintBackground (g, palette != nullptr ? palette->buttonColour : juce::Colours::darkgrey, getLocalBounds());
    g.setColour (palette != nullptr ? palette->frameColour : juce::Colours::black);
    // The lines lie just outside the table's bounds, in the pixels that resized left free.
    const auto bounds = table.getBounds();
    g.fillRect (bounds.getX(), bounds.getY() - 1, bounds.getWidth(), 1);
    g.fillRect (bounds.getX(), bounds.getBottom(), bounds.getWidth(), 1);
}

//==============================================================================
void ThreadsTableViewer::buttonClicked (juce::Button* button)
{
    sendMouseExit (button);
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ThreadsTableViewer> (this),
                                      clicked = juce::Component::SafePointer<juce::Button> (button)] {
        if (safe == nullptr || clicked == nullptr)
            return;
        int page = 0;
        if (clicked == safe->refreshButton.get())
            page = safe->currentPage;
        else if (const int index = safe->pageButtons.indexOf (dynamic_cast<AppTextButton*> (clicked.getComponent())); index >= 0)
            page = index + 1;
        if (page <= 0)
            return;
        safe->currentPage = juce::jmax (page, 1);
        safe->gotoPageAsync (page);
    });
}

// Needs no lock, as rows are changed only on the message thread, where the table asks for them.
int ThreadsTableViewer::getNumRows()
{
    return (int) visibleRows.size();
}

void ThreadsTableViewer::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    const auto* palette = paletteFor (*this);
    if (palette == nullptr)
        return;
    if (selected)
    {
        palette->fillRowBackground (g, width, height, true, false);
        return;
    }
    // Rows count from 0, so the second, fourth and so on get the tint, the button colour moved 3
    // percent towards the text colour.
    if (row % 2 == 1)
    {
        const auto tint = palette->buttonColour.interpolatedWith (palette->textColour, 0.03f);
        if (! tint.isTransparent())
            g.fillAll (tint);
    }
}

// Translates the table row into an index of the node's threads through visibleRows. Both are
// range-checked, and a thread without a first post is left blank.
void ThreadsTableViewer::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows() || currentNode == nullptr)
        return;
    const int index = visibleRows[(size_t) row];
    if (index < 0 || index >= (int) currentNode->threads.size())
        return;
    const auto& thread = currentNode->threads[(size_t) index];
    if (thread == nullptr || thread->getFirstPost() == nullptr)
        return;
    paintThreadCell (g, thread, columnId, width, height, selected);
}

void ThreadsTableViewer::paintThreadCell (juce::Graphics& g, const std::shared_ptr<ForumThread>& thread, int columnId,
                                          int width, int height, bool)
{
    if (thread == nullptr || thread->getFirstPost() == nullptr)
        return;
    auto text = getCellText (*thread, *thread->getFirstPost(), columnId);
    if (text.isEmpty())
        return;
    const auto* palette = paletteFor (*this);
    const auto font = viewerFont (false);
    g.setColour (palette != nullptr ? palette->textColour : juce::Colours::white);
    g.setFont (font);

    // Centres count and icon as one group; the two spaces added to the text form the gap between
    // them. In a cell of 100 by 24 with text 30 wide and icon size 15, w is 92 and left is 23, so
    // the text starts at 27 and the icon at 57. In a narrow column the icon box shrinks, and at
    // zero width the icon is not drawn.
    if (columnId == likesColumn && likesIcon != nullptr)
    {
        text += "  ";
        const int w = width - 8, h = height - 4;
        const int t = (int) std::ceil (font.getStringWidthFloat (text));
        const int s = roundHalfEvenToInt (font.getHeight());
        const int left = juce::jmin ((w - t - s) / 2, w);
        g.drawText (text, left + 4, 2, w - left, h, juce::Justification::centredLeft, true);
        const int used = juce::jmin (w - left, t);
        const juce::Rectangle<int> box (left + 4 + used, 2 + (h - s) / 2, juce::jmin (w - left - used, s), s);
        if (box.getWidth() > 0 && box.getHeight() > 0)
            likesIcon->drawWithin (g, box.toFloat(), juce::RectanglePlacement::centred, 0.6f);
        return;
    }

    const bool leftAligned = columnId == nameColumn || columnId == authorColumn;
    g.drawText (text, 2, 0, width - 4, height, leftAligned ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

// Posted so that the header has finished its own handling first. Comparing codes ends the loop
// that applySortOrder would otherwise start by setting the header's sort column.
void ThreadsTableViewer::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    sendMouseExit (&table.getHeader());
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ThreadsTableViewer> (this), newSortColumnId, isForwards] {
        if (safe == nullptr)
            return;
        const int code = sortCodeFor (newSortColumnId, isForwards);
        if (code != safe->sortOrder)
            safe->applySortOrder (code);
    });
}

// Triggering again while an update is pending adds no second one, so listeners hear of the
// selection once it has settled.
void ThreadsTableViewer::selectedRowsChanged (int)
{
    triggerAsyncUpdate();
}

void ThreadsTableViewer::handleAsyncUpdate()
{
    sendChangeMessage();
}

// Compares the header's text with the last known state, so notifications that leave the layout as
// it was don't mark it as changed. Those caused by the constructor's own setup arrive after
// headerState was taken and are filtered out in this way. Without a prefix there is no key to
// store under, and nothing is recorded.
void ThreadsTableViewer::recordHeaderState()
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ThreadsTableViewer> (this)] {
        if (safe == nullptr || safe->settingsPrefix.isEmpty())
            return;
        const auto state = safe->table.getHeader().toString();
        if (state != safe->headerState)
        {
            safe->headerState = state;
            safe->headerStateChanged = true;
        }
    });
}

void ThreadsTableViewer::tableColumnsChanged (juce::TableHeaderComponent* header)
{
    if (header == &table.getHeader())
        recordHeaderState();
}

void ThreadsTableViewer::tableColumnsResized (juce::TableHeaderComponent* header)
{
    if (header == &table.getHeader())
        recordHeaderState();
}

void ThreadsTableViewer::tableSortOrderChanged (juce::TableHeaderComponent* header)
{
    if (header == &table.getHeader())
        recordHeaderState();
}

// An id of 0 means that the drag has ended; the positions in between are not recorded.
void ThreadsTableViewer::tableColumnDraggingChanged (juce::TableHeaderComponent* header, int columnIdNowBeingDragged)
{
    if (header == &table.getHeader() && columnIdNowBeingDragged == 0)
        recordHeaderState();
}

// The default check accepts every thread that exists. It runs on the worker, so an override must
// not touch components directly.
bool ThreadsTableViewer::validateItem (const std::shared_ptr<ForumThread>& thread, juce::Thread&)
{
    return thread != nullptr;
}
} // namespace cmn
