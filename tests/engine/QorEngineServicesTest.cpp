/*
 * Walks one impulse slot through a refused and a confirmed clear, with a recording double holding
 * each question until the test answers it, and reads the slot's file size after each step.
 */
#include "engine/QorEngineServices.h"
#include "engine/QorImpulseManager.h"

#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/ImpulseTestFiles.h"
#include "tests/engine/RecordingServices.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorImpulseManager;

// The engine asks its questions through the installed services, not through an application:
// with a double installed the question reaches the double, and only its answer clears the slot.
TEST (EngineServices, ClearingAnImpulseAsksTheInstalledServicesAndFollowsTheAnswer)
{
    qor::test::TempSettings settings;
    auto owned = std::make_unique<qor::test::RecordingEngineServices> (settings.get());
    // Taken before the move below empties owned; the test reaches the recorded questions through
    // it.
    auto& services = *owned;
    const qor::test::ScopedEngineServices installed (std::move (owned));
    ASSERT_EQ (qor::QorEngineServices::getInstalled(), &services);

    const auto root = juce::File::createTempFile ("engineservices");
    // createTempFile only picks an unused name, so the folder still has to be made.
    ASSERT_TRUE (root.createDirectory());
    {
        // The inner scope destroys the store before its folder is deleted.
        QorImpulseManager store (root.getChildFile ("impulses_dravo"), qor::test::fakeImpulseSamples);
        const auto slotFile = store.getImpulseFilePath (3);
        ASSERT_EQ (slotFile.getSize(), 4 * 1024);

        store.handleClearImpulse (3, true);
        ASSERT_EQ (services.questions.size(), 1u);
        EXPECT_EQ (services.questions[0].text, "Are you sure you want to delete the selected IRs?");
        EXPECT_EQ (services.questions[0].okText, "OK");
        EXPECT_EQ (slotFile.getSize(), 4 * 1024) << "nothing is cleared before the answer";

        services.answer (0, false);
        EXPECT_EQ (slotFile.getSize(), 4 * 1024) << "Cancel keeps the impulse";

        store.handleClearImpulse (3, true);
        ASSERT_EQ (services.questions.size(), 2u);
        // Answered questions stay in the list, so the second one has index 1.
        services.answer (1, true);
        EXPECT_TRUE (slotFile.existsAsFile());
        // getSize also gives 0 for a missing file; this check tells an emptied slot from a deleted
        // one.
        EXPECT_EQ (slotFile.getSize(), 0) << "OK clears the slot";
        EXPECT_EQ (store.getImpulse (3)->getName(), QorImpulseManager::emptyName());
        EXPECT_TRUE (services.errors.isEmpty());
    }
    root.deleteRecursively();
}
} // namespace
