/*
 * Lists the forum threads whose first attachment can be read as a preset, and keeps the decoded
 * presets ready for the browser. The base viewer's worker calls validateItem, which downloads,
 * decodes and caches, while the message thread reads the cache by row and shows a message with a
 * retry button when nothing was accepted. A preset is added just before validateItem returns true,
 * so cache index and listed row stay in step. The presets, their newer flags and the open device
 * are shared between both threads under presetsLock.
 */
#include "online/ui/QorOnlinePresetTable.h"

#include "common/app/QorTestEvents.h"
#include "common/core/MathUtil.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "engine/QorFileManager.h"
#include "engine/QorForumManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "ui/main/QorBaseEditor.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr int commentsIconResource = 73;
constexpr int videoIconResource = 83;
constexpr int presetsHeaderBytes = 8; // fewer bytes cannot hold a container's header
constexpr float cellIconOpacity = 0.6f;

juce::Font presetTableFont()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

juce::Colour presetTableTextColour()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->textColour;
    return juce::Colours::white;
}

juce::WeakReference<cmn::ForumManager> forumManagerOf (QorDeviceManager& deviceManager)
{
    return deviceManager.getForumManager().get();
}
} // namespace

// Static, because the constructor passes it to the base class before this object's own members
// exist. The local static is built once and lives on, so the returned reference stays valid.
const std::vector<int>& QorOnlinePresetTable::presetColumns()
{
    static const std::vector<int> columns { idColumn,    nameColumn,            authorColumn,          likesColumn,
                                            commentsColumn, lastCommentDateColumn, modificationDateColumn };
    return columns;
}

QorOnlinePresetTable::QorOnlinePresetTable (QorDeviceManager& manager) : QorOnlinePresetTable (manager, forumManagerOf (manager))
{
}

QorOnlinePresetTable::QorOnlinePresetTable (QorDeviceManager& manager, juce::WeakReference<cmn::ForumManager> forum)
    : cmn::ThreadsTableViewer (std::move (forum), layoutPrefix, presetsForumId, presetsPerPage, presetColumns()),
      deviceManager (&manager)
{
    // The first pass starts from a posted call, after this constructor: the device is handed
    // over before the worker can ask for it.
    if (deviceManager->isDeviceOpen())
    {
        const juce::ScopedLock sl (presetsLock);
        openDevice = deviceManager->getDevice();
    }
    // From here on deviceOpened and deviceClosed keep openDevice current, so the worker does not
    // have to ask the device manager.
    deviceManager->addListener (this);

    messageLabel = std::make_unique<cmn::AppLabel> (juce::String(), getServerMessage());
    messageLabel->setFont (presetTableFont());
    messageLabel->setJustificationType (juce::Justification::centred);
    messageLabel->setMinimumHorizontalScale (1.0f);
    // The label spans nearly the whole table even though its text is short, so clicks have to pass
    // through it.
    messageLabel->setInterceptsMouseClicks (false, false);
    addChildComponent (*messageLabel);

    retryButton = std::make_unique<juce::TextButton> (TRANS ("Retry"));
    retryButton->addListener (this);
    addChildComponent (*retryButton);

    // The base's constructor ran its own lookAndFeelChanged only.
    loadIcons();
}

QorOnlinePresetTable::~QorOnlinePresetTable()
{
    // The pass calls validateItem, which uses the members below: it ends before they go.
    validateThread.stop();
    deviceManager->removeListener (this);
}

void QorOnlinePresetTable::deviceOpened()
{
    // Locked because the worker reads this pointer while validating.
    const juce::ScopedLock sl (presetsLock);
    openDevice = deviceManager->getDevice();
}

void QorOnlinePresetTable::deviceClosed()
{
    const juce::ScopedLock sl (presetsLock);
    // Drops only the table's reference. A worker in the middle of a check may still hold a copy,
    // which is the case releaseDevice deals with.
    openDevice.reset();
}

bool QorOnlinePresetTable::hasOpenDevice() const
{
    // The table's lock is taken before the device's, here and in getOpenDevice. Code that needs
    // both must keep this order, or two threads could block each other.
    const juce::ScopedLock sl (presetsLock);
    if (openDevice == nullptr)
        return false;
    const juce::ScopedLock deviceLock (openDevice->deviceLock);
    return openDevice->isOpen;
}

// Returns null unless the device is open. The caller must hand the result to releaseDevice and not
// just let it go out of scope, since that could destroy the device on the worker thread.
std::shared_ptr<QorDevice> QorOnlinePresetTable::getOpenDevice() const
{
    // Copied while the table holds it, so that this copy is never the last one made here.
    const juce::ScopedLock sl (presetsLock);
    if (openDevice == nullptr)
        return {};
    const juce::ScopedLock deviceLock (openDevice->deviceLock);
    return openDevice->isOpen ? openDevice : nullptr;
}

//==============================================================================
QorOnlinePresetTable::RowPreset QorOnlinePresetTable::getRowPreset (int row) const
{
    const juce::ScopedLock sl (presetsLock);
    // The row can be out of step with the cache, for instance -1 with no selection or a row left
    // over after the cache was cleared. Both give an empty result. A valid row returns a shared
    // pointer, so the preset outlives a later clearing.
    if (row < 0 || row >= (int) presets.size())
        return {};
    return { presets[(size_t) row], newerFlags[(size_t) row] };
}

QorOnlinePresetTable::RowPreset QorOnlinePresetTable::getSelectedRowPreset() const
{
    return getRowPreset (table.getSelectedRow (0));
}

int QorOnlinePresetTable::getNumPresets() const
{
    const juce::ScopedLock sl (presetsLock);
    return (int) presets.size();
}

bool QorOnlinePresetTable::hasPresetExtension (const juce::String& fileName)
{
    // Only the part after the last dot counts, in any letter case, so further dots in the name do
    // no harm. A name with no dot is compared whole.
    return fileName.fromLastOccurrenceOf (".", false, false).equalsIgnoreCase (presetExtension);
}

//==============================================================================
void QorOnlinePresetTable::resetValidation()
{
    // Both lists are cleared under one lock, because getRowPreset checks the size of the first and
    // then indexes the second.
    const juce::ScopedLock sl (presetsLock);
    presets.clear();
    newerFlags.clear();
}

void QorOnlinePresetTable::giveKeyboardToListedRows()
{
    auto& list = getTable();
    // Takes the keyboard only when there are rows to move through, the list is on screen and no
    // modal component is up. If the list or something inside it already has the focus, nothing
    // changes.
    if (getWantsKeyboardFocus() && getNumPresets() > 0 && list.isShowing() && juce::Component::getCurrentlyModalComponent() == nullptr)
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
            focused == nullptr || (focused != &list && ! list.isParentOf (focused)))
            list.grabKeyboardFocus();
}

void QorOnlinePresetTable::validationFinished()
{
    // Counts accepted presets, not threads: a page full of threads without a readable preset also
    // shows the message and the retry button.
    const bool nothingAccepted = getNumPresets() == 0;
    // A page whose request failed says why, in the request's own text; otherwise the server
    // message stands.
    const auto failure = getLoadFailure();
    messageLabel->setText (failure.isNotEmpty() ? failure : getServerMessage(), juce::dontSendNotification);
    messageLabel->setVisible (nothingAccepted);
    retryButton->setVisible (nothingAccepted);
    giveKeyboardToListedRows();
    if (QorTestEvents::isEnabled())
    {
        QorTestEvents::report ("online rows " + juce::String ((int) getVisibleRows().size()));
        if (nothingAccepted)
            QorTestEvents::report ("online message " + messageLabel->getText());
    }
}

bool QorOnlinePresetTable::validateItem (const std::shared_ptr<cmn::ForumThread>& thread, juce::Thread& worker)
{
    // The tests that cost nothing come first, and a device is required because decoding goes
    // through its file manager. A false result keeps the thread out of the list.
    if (! hasOpenDevice() || thread == nullptr || forumManager == nullptr)
        return false;

    const auto post = thread->getFirstPost();
    // The exit request is tested again between steps, so stopping the thread, as the destructor
    // does, need not wait for the whole check.
    if (post == nullptr || worker.threadShouldExit())
        return false;

    // Only the first attachment of the first post is looked at.
    if (post->attachments.empty() || post->attachments.front() == nullptr)
        return false;
    // Held by a shared pointer of its own, so the attachment stays alive through the download.
    auto attachment = post->attachments.front();
    if (! hasPresetExtension (attachment->fileName) || worker.threadShouldExit())
        return false;

    auto* forum = forumManager.get();
    if (attachment->dataUrl.isEmpty() || forum == nullptr)
        return false;
    // Fills attachment->data on the worker thread. A result shorter than 8 bytes is refused even
    // when the request succeeded: 7 bytes stop here, 8 go on to the reader.
    const auto downloaded = forum->getAttachmentData (&worker, attachment);
    if (worker.threadShouldExit() || downloaded.failed() || attachment->data.getSize() < (size_t) presetsHeaderBytes)
        return false;

    // Fetched only after the download, so a slow request does not keep a closed device alive. It
    // is released before the result is tested, so the early return below cannot skip that.
    auto device = getOpenDevice();
    const auto preset = readPreset (device, *attachment);
    releaseDevice (device);
    if (preset.first == nullptr)
        return false;

    // The lock is taken only for the two additions, not during the download or decoding, so the
    // message thread can read rows meanwhile. The preset and its flag must go in together.
    const juce::ScopedLock sl (presetsLock);
    presets.push_back (preset.first);
    newerFlags.push_back (preset.second);
    return true;
}

std::pair<std::shared_ptr<QorPresetData>, bool> QorOnlinePresetTable::readPreset (const std::shared_ptr<QorDevice>& device,
                                                                                  const cmn::ForumAttachment& attachment) const
{
    // A null device, closed since the first test, ends here with an empty pair, which the caller
    // treats as a refusal.
    const auto files = device != nullptr ? device->getFileManager() : nullptr;
    if (files == nullptr)
        return {};

    // The downloaded bytes are read in place, by the same reader as any file, and never into the
    // impulse store.
    juce::MemoryInputStream in (attachment.data, false);
    QorPresetInfoList records;
    // A file may hold several records but only the first is used. A read error and an empty list
    // are handled alike.
    if (files->readPresetsStream (&in, records, attachment.fileName).failed() || records.empty())
        return {};
    const auto& first = records.front();
    if (first == nullptr || first->rawData == nullptr || first->rawData->isEmpty())
        return {};
    // Being newer does not refuse the preset: it is listed and only marked, and the browser asks
    // about it. An equal version does not count as newer.
    const bool newer = first->version > QorFileManager::getCurrentVersionNumber();

    // Only while the device is still open.
    if (! hasOpenDevice())
        return {};
    return { device->createPresetData (first->rawData), newer };
}

// Gives back a reference from getOpenDevice and leaves the caller's pointer null on both paths.
// Destroying the device is the one thing the worker must not do.
void QorOnlinePresetTable::releaseDevice (std::shared_ptr<QorDevice>& device) const
{
    if (device == nullptr)
        return;
    const juce::ScopedLock sl (presetsLock);
    // Compared and reset under the lock, so deviceClosed cannot drop the table's own reference
    // between the two steps.
    if (device == openDevice)
    {
        device.reset(); // the table still holds it: never the last reference
        return;
    }
    // Closed during the check, this may be the last reference: a device ends on the message thread.
    juce::MessageManager::callAsync ([last = std::move (device)] {});
}

//==============================================================================
void QorOnlinePresetTable::loadIcons()
{
    // The colour is fixed when the drawing is made, so the icons have to be built again after each
    // look and feel change.
    const auto colour = presetTableTextColour();
    videoIcon = cmn::createColouredSvgDrawable (videoIconResource, colour);
    commentsIcon = cmn::createColouredSvgDrawable (commentsIconResource, colour);
}

void QorOnlinePresetTable::lookAndFeelChanged()
{
    cmn::ThreadsTableViewer::lookAndFeelChanged();
    loadIcons();
}

void QorOnlinePresetTable::paint (juce::Graphics& g)
{
    QorBaseEditor::fillBackground (g, getLocalBounds(), false);
    const auto* palette = cmn::paletteFor (*this);
    paintBackground (g, palette != nullptr ? palette->buttonColour : juce::Colours::darkgrey, table.getBounds());
}

juce::Rectangle<int> QorOnlinePresetTable::retryBoundsFor (int width, int height, int unitHeight, int panelGap)
{
    // For 416 x 216, a unit height of 16 and a gap of 4, the button height is 28.8 rounded to 29
    // and the inner area is 400 x 200. Left is (400 - 116) / 2 = 142 and top is 400 / 3 = 133,
    // which gives a button at 150, 141 of size 116 x 29: centred across, two thirds of the way
    // down.
    const int buttonHeight = cmn::roundHalfEvenToInt (1.8 * unitHeight);
    const int w = juce::jmax (0, width - 4 * panelGap);
    const int h = juce::jmax (0, height - 4 * panelGap);
    const int left = juce::jmin (w, (w - 4 * buttonHeight) / 2);
    const int top = juce::jmin (h, 2 * h / 3);
    return { 2 * panelGap + left, 2 * panelGap + top, juce::jmin (w - left, 4 * buttonHeight), juce::jmin (h - top, buttonHeight) };
}

void QorOnlinePresetTable::resized()
{
    cmn::ThreadsTableViewer::resized();
    // A virtual call from the base's constructor does not reach this override, yet a layout can
    // still come before the two components are set up; the tests cover that.
    if (messageLabel == nullptr || retryButton == nullptr)
        return; // the base's constructor lays out before these exist
    const int gap = QorBaseEditor::getPanelGap();
    messageLabel->setBounds (2 * gap, 2 * gap, juce::jmax (0, getWidth() - 4 * gap), juce::jmax (0, getHeight() - 4 * gap));
    retryButton->setBounds (retryBoundsFor (getWidth(), getHeight(), cmn::getLookAndFeelUnitHeight(), gap));
}

void QorOnlinePresetTable::buttonClicked (juce::Button* button)
{
    // Retry starts again at page 1, whichever page was being shown. Other buttons belong to the
    // base viewer.
    if (button == retryButton.get())
        gotoPageAsync (1);
    else
        cmn::ThreadsTableViewer::buttonClicked (button);
}

//==============================================================================
QorOnlinePresetTable::CommentsCell QorOnlinePresetTable::layoutCommentsCell (bool hasVideo, int postCount, int width, int height,
                                                                           const juce::Font& font)
{
    CommentsCell cell;
    // The first post is the preset itself and not a comment, so 5 posts give the text 4 and a
    // single post gives none. The spaces around the number are measured as part of the text.
    if (postCount >= 2)
        cell.text = juce::String (hasVideo ? "    " : "") + juce::String (postCount - 1) + "  ";

    const int s = cmn::roundHalfEvenToInt (font.getHeight());
    const int textWidth = cell.text.isEmpty() ? 0 : (int) std::ceil (font.getStringWidthFloat (cell.text));
    const int groupWidth = (hasVideo ? s : 0) + (cell.text.isEmpty() ? 0 : s + textWidth);
    // With neither comments nor a video the cell stays blank, and the caller stops at
    // drawsAnything.
    if (groupWidth == 0)
        return cell;
    cell.drawsAnything = true;

    const int w = width - 8, h = height - 4;
    // Example: width 108, height 24, font height 15, text 20 wide, with a video. The group is 15 +
    // 15 + 20 = 50 and w is 100, so left is 25 and x is 29. The comments icon lands at 49 and,
    // after a gap of 10, the video icon at 74. That gap is not part of the group width, so the
    // pair sits slightly right of centre.
    const int left = juce::jmin (w, (w - groupWidth) / 2);
    int x = left + 4;
    int room = w - left;
    const int iconY = 2 + (h - s) / 2;

    if (cell.text.isNotEmpty())
    {
        // The box gets all the remaining room and not just the measured width, while x moves on by
        // the text width only.
        cell.textBox = { x, 2, juce::jmax (0, room), juce::jmax (0, h) };
        const int used = juce::jmin (room, textWidth);
        x += used;
        room -= used;
        // As the room runs out, the icons are narrowed, down to a width of 0, so they do not spill
        // over into the next column.
        const int iconWidth = juce::jmin (room, s);
        cell.commentsIcon = { x, iconY, juce::jmax (0, iconWidth), s };
        x += iconWidth;
        room -= iconWidth;
        const int gap = juce::jmin (room, h / 2);
        x += gap;
        room -= gap;
    }
    if (hasVideo)
        cell.videoIcon = { x, iconY, juce::jmax (0, juce::jmin (room, s)), s };
    return cell;
}

void QorOnlinePresetTable::paintThreadCell (juce::Graphics& g, const std::shared_ptr<cmn::ForumThread>& thread, int columnId,
                                            int width, int height, bool selected)
{
    const auto post = thread != nullptr ? thread->getFirstPost() : nullptr;
    // Other columns, a thread without a first post and icons that could not be made are left to
    // the base viewer's drawing.
    if (columnId != commentsColumn || videoIcon == nullptr || commentsIcon == nullptr || post == nullptr)
    {
        cmn::ThreadsTableViewer::paintThreadCell (g, thread, columnId, width, height, selected);
        return;
    }

    // The same font must serve for measuring and for drawing, or the icons would not line up with
    // the end of the text.
    const auto font = presetTableFont();
    const auto cell = layoutCommentsCell (post->videoUrl.isNotEmpty(), thread->postCount, width, height, font);
    if (! cell.drawsAnything)
        return;
    g.setColour (presetTableTextColour());
    g.setFont (font);
    if (cell.text.isNotEmpty())
        g.drawText (cell.text, cell.textBox, juce::Justification::centredLeft, true);
    // An icon that is absent or squeezed to nothing has an empty rectangle and is skipped.
    if (! cell.commentsIcon.isEmpty())
        commentsIcon->drawWithin (g, cell.commentsIcon.toFloat(), juce::RectanglePlacement::centred, cellIconOpacity);
    if (! cell.videoIcon.isEmpty())
        videoIcon->drawWithin (g, cell.videoIcon.toFloat(), juce::RectanglePlacement::centred, cellIconOpacity);
}
} // namespace qor
