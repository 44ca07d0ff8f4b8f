/*
 * Checks when cmn::DocBase tells its listeners of a change and how its modified flag moves.
 * Changes are delivered through the message queue, so a test edits the document, calls
 * deliverPending and then compares the call counts.
 */
#include "common/core/DocBase.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct Counter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

// The callback is posted behind the messages already waiting, so once it has run, the changes sent
// before it have been delivered.
void deliverPending()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    qor::test::pumpMessagesUntil ([&done] { return done; });
}
} // namespace

TEST (DocBase, EveryEditIsBroadcastButSetModifiedOnlyRealChanges)
{
    cmn::DocBase doc;
    Counter counter;
    doc.addChangeListener (&counter);
    EXPECT_FALSE (doc.isModified());

    doc.setModified (false);
    deliverPending();
    EXPECT_EQ (counter.calls, 0) << "unchanged flag";

    doc.markModified();
    EXPECT_TRUE (doc.isModified());
    deliverPending();
    EXPECT_EQ (counter.calls, 1);

    doc.markModified();
    deliverPending();
    EXPECT_EQ (counter.calls, 2) << "an edit of a modified document is still a change";

    doc.setModified (true);
    deliverPending();
    EXPECT_EQ (counter.calls, 2) << "setModified with the value it has";

    doc.setModified (false);
    EXPECT_FALSE (doc.isModified());
    deliverPending();
    EXPECT_EQ (counter.calls, 3);
    // counter is destroyed before doc, so it is taken off the list while both exist.
    doc.removeChangeListener (&counter);
}

TEST (DocBase, EditsBeforeTheMessageLoopRunsReachEachListenerOnce)
{
    auto doc = std::make_shared<cmn::DocBase>();
    Counter first, second;
    doc->addChangeListener (&first);
    doc->addChangeListener (&second);

    // A broadcaster with a message already pending does not post another, so three edits make one
    // call per listener.
    doc->markModified();
    doc->markModified();
    doc->markModified();
    deliverPending();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);

    // A weak self-reference exists only for a document owned by a shared pointer.
    EXPECT_EQ (doc->shared_from_this(), doc);
    cmn::DocBase unowned;
    EXPECT_THROW ((void) unowned.shared_from_this(), std::bad_weak_ptr);

    doc->removeChangeListener (&first);
    doc->removeChangeListener (&second);
}
