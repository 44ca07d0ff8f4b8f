// Closing modal components when a chain gesture starts, with real modal components on the
// desktop and a test service object that decides which may be closed.
#include "common/ui/chain/ChainItemComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <vector>

namespace qor::test
{
namespace
{
/** Records which components the kit asks about, and whether the ones asked about earlier had
    already left their modal state by then; refuses one of them. */
class ModalJudgingApp : public TestApp
{
public:
    bool canDismissModal (juce::Component* component) override
    {
        for (auto* earlier : asked)
            if (earlier->isCurrentlyModal (false))
                ++askedWhileEarlierStillModal;
        asked.push_back (component);
        return component != refused;
    }

    std::vector<juce::Component*> asked;
    juce::Component* refused = nullptr;
    int askedWhileEarlierStillModal = 0;
};

class ChainModalGui : public ChainTreeTest
{
protected:
    void SetUp() override
    {
        app.reset (static_cast<ModalJudgingApp*> (cmn::AppBase::getOrCreateInstance ([] { return new ModalJudgingApp(); })));
        for (auto* c : { &bottom, &middle, &top })
        {
            c->setBounds (100, 100, 200, 100);
            c->addToDesktop (0);
            c->setVisible (true);
            c->enterModalState (false);
        }
        ASSERT_EQ (manager().getNumModalComponents(), 3);
        ASSERT_EQ (manager().getModalComponent (0), &top);
    }

    void TearDown() override
    {
        manager().cancelAllModalComponents();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return manager().getNumModalComponents() == 0; }));
        for (auto* c : { &bottom, &middle, &top })
            c->removeFromDesktop();
        app.reset();
        ChainTreeTest::TearDown();
    }

    static juce::ModalComponentManager& manager() { return *juce::ModalComponentManager::getInstance(); }

    std::unique_ptr<ModalJudgingApp> app;
    juce::Component bottom, middle, top;
};
} // namespace

TEST_F (ChainModalGui, ModalComponentsCloseFromTheBottomUpWhereTheServicesAllow)
{
    app->refused = &middle;
    cmn::dismissModalComponents();
    EXPECT_EQ (app->asked, (std::vector<juce::Component*> { &bottom, &middle, &top }));
    EXPECT_EQ (app->askedWhileEarlierStillModal, 1) << "only the refused one stays modal meanwhile";
    EXPECT_FALSE (bottom.isCurrentlyModal (false));
    EXPECT_TRUE (middle.isCurrentlyModal (false));
    EXPECT_FALSE (top.isCurrentlyModal (false));
    EXPECT_EQ (manager().getNumModalComponents(), 1);
}

TEST_F (ChainModalGui, APressOnAChainItemClosesTheModalComponents)
{
    editor.initialize();
    editor.setEditMode (true);
    auto item = editor.rootSegment->getBranches().getFirst()->addNewItem (1, -1);
    ASSERT_NE (item->getDragOverlay(), nullptr);
    sendMouseDown (*item->getDragOverlay(), { 3.0f, 3.0f });
    EXPECT_EQ (manager().getNumModalComponents(), 0);
    EXPECT_EQ (editor.selectedItemId, item->getId());

    // A double click selects without closing anything.
    top.enterModalState (false);
    sendMouseDoubleClick (*item->getDragOverlay(), { 3.0f, 3.0f });
    EXPECT_TRUE (top.isCurrentlyModal (false));
}
} // namespace qor::test
