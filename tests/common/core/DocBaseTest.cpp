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

void deliverPending()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    qor::test::pumpMessagesUntil ([&done] { return done; });
}
} // namespace

TEST (DocBase, ModifiedFlagBroadcastsOnlyRealChanges)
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
    EXPECT_EQ (counter.calls, 1);

    doc.setModified (false);
    EXPECT_FALSE (doc.isModified());
    deliverPending();
    EXPECT_EQ (counter.calls, 2);
    doc.removeChangeListener (&counter);
}
