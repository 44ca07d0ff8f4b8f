/*
 * Checks the free functions through which UI code reaches one globally published services object,
 * and what they answer when none is published. The tests publish a stub, call those functions and
 * read the stub's state or the returned value. The published pointer is shared by the whole
 * process, so every test holds a ServicesScope that sets it back to null at the end.
 */
#include "common/ui/UiServices.h"

#include <gtest/gtest.h>

namespace
{
// Leaves canDismissModal as inherited, so the tests also reach the base class's default answer.
struct CountingServices : cmn::UiServices
{
    juce::PropertiesFile* getSettings() override { return nullptr; }
    void showAskUser (const juce::String&, juce::ModalComponentManager::Callback*, const juce::String&) const override {}
    void beginBusy() override { ++busy; }
    void endBusy() override { --busy; }
    juce::Component* getMainClient() const override { return nullptr; }
    juce::Component* getMainWindow() const override { return window; }
    void welcomeViewShown() override {}

    int busy = 0;
    juce::Component* window = nullptr;
};

struct ServicesScope
{
    ~ServicesScope() { cmn::UiServices::publish (nullptr); }
};
} // namespace

TEST (UiServices, KitCallsDoNothingWithoutServices)
{
    ServicesScope scope;
    cmn::UiServices::publish (nullptr);
    juce::Component window;
    EXPECT_EQ (cmn::getUiSettings(), nullptr);
    EXPECT_FALSE (cmn::isMainDocumentWindow (&window));
    cmn::beginUiBusy(); // must not crash
    cmn::endUiBusy();
    EXPECT_EQ (cmn::UiServices::get(), nullptr);
}

TEST (UiServices, PublishedServicesCountBusyAndKnowTheMainWindow)
{
    ServicesScope scope;
    CountingServices services;
    juce::Component window, other;
    services.window = &window;
    cmn::UiServices::publish (&services);

    cmn::beginUiBusy();
    cmn::beginUiBusy();
    cmn::endUiBusy();
    // Two begins and one end leave 1: nested calls are passed on one by one and not merged into a
    // single flag.
    EXPECT_EQ (services.busy, 1);
    EXPECT_TRUE (cmn::isMainDocumentWindow (&window));
    EXPECT_FALSE (cmn::isMainDocumentWindow (&other));
    EXPECT_FALSE (cmn::isMainDocumentWindow (nullptr));
}

TEST (UiServices, ModalComponentsMayBeDismissedUnlessTheServicesRefuse)
{
    struct RefusingServices final : CountingServices
    {
        // Refuses one component and allows the others, which shows that the argument reaches the
        // override.
        bool canDismissModal (juce::Component* c) override { return c != kept; }
        juce::Component* kept = nullptr;
    };
    ServicesScope scope;
    juce::Component dialog, kept;
    cmn::UiServices::publish (nullptr);
    EXPECT_TRUE (cmn::canDismissModal (&dialog));

    CountingServices plain;
    cmn::UiServices::publish (&plain);
    EXPECT_TRUE (cmn::canDismissModal (&dialog));

    RefusingServices refusing;
    refusing.kept = &kept;
    cmn::UiServices::publish (&refusing);
    EXPECT_TRUE (cmn::canDismissModal (&dialog));
    EXPECT_FALSE (cmn::canDismissModal (&kept));
}

TEST (UiServices, UnpublishClearsOnlyTheObjectStillPublished)
{
    ServicesScope scope;
    CountingServices first, second;
    cmn::UiServices::publish (&first);
    cmn::UiServices::publish (&second);
    // The first object is no longer the published one, so this must leave the second in place. An
    // owner that goes away late therefore cannot remove its successor.
    cmn::UiServices::unpublish (&first);
    EXPECT_EQ (cmn::UiServices::get(), &second);
    cmn::UiServices::unpublish (&second);
    EXPECT_EQ (cmn::UiServices::get(), nullptr);
}

TEST (UiServices, AMainWindowOffTheDesktopIsNotMinimised)
{
    ServicesScope scope;
    EXPECT_FALSE (cmn::isMainWindowMinimised()) << "no services";
    CountingServices services;
    cmn::UiServices::publish (&services);
    EXPECT_FALSE (cmn::isMainWindowMinimised()) << "no main window";
    juce::Component window;
    services.window = &window;
    // A component that was never added to the desktop has no peer to ask, and the answer is then
    // false.
    EXPECT_FALSE (cmn::isMainWindowMinimised()) << "a window without a native peer";
}
