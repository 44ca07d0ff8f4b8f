// The service object's boxes as the look-and-feel builds them: keys, results, the busy count and
// the window they are centred on. Runs under a virtual display.
#include "common/app/AlertPresenter.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/common/app/AlertTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Counts the busy calls and does nothing else with them, as neither override calls its base class.
class BusyCountingApp : public qor::test::TestApp
{
public:
    static std::unique_ptr<BusyCountingApp> create()
    {
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new BusyCountingApp(); });
        // The cast is right only when the instance handed back is a BusyCountingApp, so no
        // application object of another type may be registered before it. The caller owns the
        // object.
        return std::unique_ptr<BusyCountingApp> (static_cast<BusyCountingApp*> (created));
    }

    void beginBusy() override { ++begun; }
    void endBusy() override { ++ended; }

    int begun = 0, ended = 0;
};

using qor::test::currentAlert;
using qor::test::findButton;

/** A key press as the window system delivers it: to the box's window, then to the focused
    component and up through its parents. */
bool press (juce::AlertWindow& alert, const juce::KeyPress& key)
{
    // A window that is not on the desktop has no peer, and the key then counts as not taken. A
    // true result means that something consumed the key.
    auto* peer = alert.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

// Shows boxes through a presenter and collects their answers in results. A test calls show(),
// answers with a key or a click, then waits in closed(), because JUCE delivers the answer and
// deletes the box through the message loop.
class AlertBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the default is replaced, so that TearDown() can put it back.
        previous = &juce::Desktop::getInstance().getDefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        // Nothing may stay modal for the next test, and every box must be gone before the
        // look-and-feel it was drawn with.
        while (auto* alert = currentAlert())
        {
            juce::Component::SafePointer<juce::Component> box (alert);
            // Ending the modal state does not delete the box at once, so messages are pumped until
            // the SafePointer turns null. The ASSERT leaves TearDown() if that does not happen, so
            // the loop cannot go on for ever with the same box.
            alert->exitModalState (0);
            ASSERT_TRUE (qor::test::pumpMessagesUntil ([&box] { return box == nullptr; }));
        }
        // The fixture's own look-and-feel is destroyed after this and must no longer be the
        // default. If the previous one has gone meanwhile, the weak reference gives null, which
        // means JUCE's built-in default.
        juce::LookAndFeel::setDefaultLookAndFeel (previous.get());
    }

    /** Shows the box and waits until it is on screen. */
    juce::AlertWindow* show (cmn::AlertPresenter::Kind kind, juce::StringArray buttons)
    {
        presenter.present ({ kind, "Vantrel Dravo", "Overwrite the preset?", buttons },
                           juce::ModalCallbackFunction::create ([this] (int r) { results.push_back (r); }));
        // Returns null when no box appeared in time; callers check this before they use the
        // pointer.
        if (! qor::test::pumpMessagesUntil ([] { return currentAlert() != nullptr; }))
            return nullptr;
        return currentAlert();
    }

    // Waits for both the answer and the end of the box, whichever comes first. It relies on
    // results being empty beforehand, so a test that shows several boxes in turn clears it each
    // time.
    bool closed()
    {
        return qor::test::pumpMessagesUntil ([this] { return ! results.empty() && currentAlert() == nullptr; });
    }

    // Declared first, so it is made before the look-and-feel and the presenter and destroyed after
    // them.
    std::unique_ptr<BusyCountingApp> app = BusyCountingApp::create();
    cmn::StandardLookAndFeel lookAndFeel;
    juce::WeakReference<juce::LookAndFeel> previous;
    cmn::AlertWindowPresenter presenter;
    std::vector<int> results;
};

// One box and one key: the button captions, the key pressed and the number the callback must
// receive.
struct KeyCase
{
    cmn::AlertPresenter::Kind kind;
    const char* first;
    const char* second; // empty for a one-button box
    juce::KeyPress key;
    int result;
};

// A single button answers 0. With two, the first answers 1 and the last 0; Return stands for the
// first, Escape for the last, and a letter for the button it begins. The last case has two
// captions with the same initial, and 's' must give 1, the answer of "Save".
TEST_F (AlertBoxes, KeysAnswerAsTheButtonsDo)
{
    using Kind = cmn::AlertPresenter::Kind;
    const juce::KeyPress returnKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);
    for (const auto& c : { KeyCase { Kind::error, "OK", "", returnKey, 0 },
                           KeyCase { Kind::information, "OK", "", escapeKey, 0 },
                           KeyCase { Kind::question, "Replace", "Cancel", returnKey, 1 },
                           KeyCase { Kind::question, "Replace", "Cancel", escapeKey, 0 },
                           KeyCase { Kind::question, "Replace", "Cancel", juce::KeyPress ('r'), 1 },
                           KeyCase { Kind::question, "Replace", "Cancel", juce::KeyPress ('c'), 0 },
                           KeyCase { Kind::question, "Save", "Skip", juce::KeyPress ('s'), 1 } })
    {
        // An answer left from the previous case would let closed() return before this one's
        // callback has run.
        results.clear();
        juce::StringArray buttons (c.first);
        if (juce::String (c.second).isNotEmpty())
            buttons.add (c.second);
        auto* alert = show (c.kind, buttons);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getNumButtons(), buttons.size());

        EXPECT_TRUE (press (*alert, c.key)) << c.first << " " << c.key.getTextDescription();
        ASSERT_TRUE (closed()) << c.first << " " << c.key.getTextDescription();
        // Comparing the whole vector also shows that the callback ran exactly once.
        EXPECT_EQ (results, std::vector<int> { c.result }) << c.first << " " << c.key.getTextDescription();
    }
}

// Looks at the registered shortcuts without pressing a key. "Skip" loses its initial to "Save"
// but, as the last button, keeps Escape. The box is left open for TearDown() to close.
TEST_F (AlertBoxes, ClashingInitialsStayWithTheFirstButton)
{
    auto* alert = show (cmn::AlertPresenter::Kind::question, { "Save", "Skip" });
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (findButton (*alert, "Save")->isRegisteredForShortcut (juce::KeyPress ('s')));
    EXPECT_FALSE (findButton (*alert, "Skip")->isRegisteredForShortcut (juce::KeyPress ('s')));
    EXPECT_TRUE (findButton (*alert, "Skip")->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// With three buttons the first answers 1, the second 2 and the last 0, so 0 remains the answer of
// the button that Escape presses.
TEST_F (AlertBoxes, ThreeButtonsAnswerOneTwoAndZero)
{
    struct Case
    {
        juce::KeyPress key;
        int result;
    };
    for (const auto& c : { Case { juce::KeyPress ('y'), 1 }, Case { juce::KeyPress ('n'), 2 },
                           Case { juce::KeyPress (juce::KeyPress::escapeKey), 0 } })
    {
        results.clear();
        // Goes to JUCE's static function and not through the presenter; the box is still built by
        // the default look-and-feel that SetUp() installed.
        juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Vantrel Dravo",
                                               "Keep the changes?", "Yes", "No", "Cancel", nullptr,
                                               juce::ModalCallbackFunction::create ([this] (int r)
                                                                                    { results.push_back (r); }));
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return currentAlert() != nullptr; }));
        auto* alert = currentAlert();
        EXPECT_EQ (alert->getNumButtons(), 3);
        // Return belongs to no button when there are three.
        for (const auto* name : { "Yes", "No", "Cancel" })
            EXPECT_FALSE (findButton (*alert, name)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));

        EXPECT_TRUE (press (*alert, c.key));
        ASSERT_TRUE (closed());
        EXPECT_EQ (results, std::vector<int> { c.result }) << c.key.getTextDescription();
    }
}

TEST_F (AlertBoxes, ABoxOnScreenKeepsTheServiceBusyOnce)
{
    auto* alert = show (cmn::AlertPresenter::Kind::question, { "Replace", "Cancel" });
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (app->begun, 1);
    EXPECT_EQ (app->ended, 0);

    // triggerClick() only posts the click, so nothing has changed until closed() pumps the
    // messages.
    findButton (*alert, "Cancel")->triggerClick();
    ASSERT_TRUE (closed());
    EXPECT_EQ (results, std::vector<int> { 0 });
    EXPECT_EQ (app->begun, 1);
    // One begin and one end for the whole life of the box; an unmatched begin would leave the
    // service counted as busy after the box has gone.
    EXPECT_EQ (app->ended, 1);
}

TEST_F (AlertBoxes, HidingAndShowingAgainCountsEachTime)
{
    auto* alert = show (cmn::AlertPresenter::Kind::information, { "OK" });
    ASSERT_NE (alert, nullptr);
    alert->setVisible (false);
    EXPECT_EQ (app->ended, 1);
    // Hiding a hidden box changes nothing and must not count a second end. The counts of begins
    // and ends run 1/0 when shown, 1/1 when hidden, 2/1 when shown again and 2/2 once closed.
    alert->setVisible (false);
    EXPECT_EQ (app->ended, 1);
    alert->setVisible (true);
    EXPECT_EQ (app->begun, 2);

    findButton (*alert, "OK")->triggerClick();
    ASSERT_TRUE (closed());
    EXPECT_EQ (app->begun, app->ended);
}

// The client's centre is x = 100 + 500 / 2 = 350 and y = 150 + 300 / 2 = 300. The tolerance of 2
// leaves room for rounding when the box's size is odd.
TEST_F (AlertBoxes, ABoxWithoutAComponentIsCentredOnTheMainClient)
{
    juce::Component client;
    client.setBounds (100, 150, 500, 300);
    client.addToDesktop (0);
    client.setVisible (true);
    app->setMainClient (&client);

    auto* alert = show (cmn::AlertPresenter::Kind::information, { "OK" });
    ASSERT_NE (alert, nullptr);
    const auto centre = alert->getScreenBounds().getCentre();
    EXPECT_NEAR (centre.x, 350, 2);
    EXPECT_NEAR (centre.y, 300, 2);

    findButton (*alert, "OK")->triggerClick();
    ASSERT_TRUE (closed());
    // The application object outlives this local component, so the pointer to it is taken back
    // first.
    app->setMainClient (nullptr);
    client.removeFromDesktop();
}

// Boxes told one after the other (the messages of a start-up) come one at a time, each above
// every other window: a progress box that stays on top (the start-up "Loading...") included.
// Two boxes on screen together lie on each other and draw their buttons over each other.
TEST_F (AlertBoxes, BoxesComeOneAtATimeAboveAnAlwaysOnTopWindow)
{
    // Also an AlertWindow, which is why the count of boxes below has to leave it out by its
    // address.
    juce::AlertWindow loading ("Loading...", {}, juce::MessageBoxIconType::NoIcon);
    loading.setAlwaysOnTop (true);
    loading.centreWithSize (300, 120);
    loading.setVisible (true);

    using Kind = cmn::AlertPresenter::Kind;
    const juce::StringArray texts { "First problem", "Second problem", "Replace it?" };
    // All three are presented before any message is pumped, so the second and third have to wait.
    // Title and text are the same string, which lets the loop below recognise each box by its
    // name.
    for (int i = 0; i < texts.size(); ++i)
        presenter.present ({ i == 2 ? Kind::question : Kind::error, texts[i], texts[i],
                             i == 2 ? juce::StringArray ("Replace", "Cancel") : juce::StringArray ("OK") },
                           juce::ModalCallbackFunction::create ([this] (int r) { results.push_back (r); }));

    for (int i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE (texts[i]);
        // Waits for the name and not just for a box, as the one answered in the previous round may
        // still be there.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
            auto* alert = currentAlert();
            return alert != nullptr && alert->getName() == texts[i];
        }));
        auto* alert = currentAlert();
        int boxesOnScreen = 0;
        for (int w = 0; w < juce::Desktop::getInstance().getNumComponents(); ++w)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (w));
                box != nullptr && box != &loading && box->isVisible())
                ++boxesOnScreen;
        EXPECT_EQ (boxesOnScreen, 1);
        // With three texts the number waiting goes 2, 1, 0.
        EXPECT_EQ (presenter.getNumWaiting(), (size_t) (texts.size() - 1 - i));
        EXPECT_TRUE (alert->isAlwaysOnTop());
        // Later in the desktop's order lies above: the box is above the progress box.
        const auto order = [] (const juce::Component* c) {
            auto& desktop = juce::Desktop::getInstance();
            for (int w = 0; w < desktop.getNumComponents(); ++w)
                if (desktop.getComponent (w) == c)
                    return w;
            // A component that is not on the desktop gets -1, below any real position.
            return -1;
        };
        EXPECT_GT (order (alert), order (&loading));
        // Return presses "OK" twice and then "Replace", which gives the answers 0, 0 and 1 in the
        // order of presenting. Each answer lets the next box come up.
        EXPECT_TRUE (press (*alert, juce::KeyPress (juce::KeyPress::returnKey)));
    }
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([this] { return results.size() == 3 && currentAlert() == nullptr; }));
    EXPECT_EQ (results, (std::vector<int> { 0, 0, 1 }));
}
} // namespace
