// The lobby's on/off row: the getter asked once, the setter told every click, the layout.
#include "common/app/LobbySwitchButton.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qor::test::pumpMessagesUntil;

// Each test gets its own application, which outlives the rows that the test body creates.
class LobbySwitchButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { app->initialise(); }
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
};

TEST_F (LobbySwitchButtonTest, AsksTheGetterOnceAndTellsTheSetterEveryClick)
{
    // Both first states are tried, so a switch that ignored the getter would fail in one of the
    // rounds.
    for (const bool initial : { false, true })
    {
        int getterCalls = 0;
        std::vector<bool> told;
        // Both lambdas capture by reference, so the counter and the vector are declared before the
        // row and outlive it.
        cmn::LobbySwitchButton row ("Check for updates", [&] { ++getterCalls; return initial; },
                                    [&] (bool on) { told.push_back (on); });
        EXPECT_EQ (getterCalls, 1);
        EXPECT_EQ (row.getSwitch().getToggleState(), initial);
        EXPECT_TRUE (told.empty()) << "the first state is set without notification";
        EXPECT_EQ (row.getLabel().getText(), "Check for updates");
        EXPECT_EQ (row.getSwitch().getTooltip(), "Check for updates");
        // Starting from true shows that the false values below were written by the call.
        bool labelClicks = true, labelChildClicks = true;
        row.getLabel().getInterceptsMouseClicks (labelClicks, labelChildClicks);
        EXPECT_FALSE (labelClicks);
        EXPECT_FALSE (labelChildClicks);

        for (int click = 1; click <= 3; ++click)
        {
            row.getSwitch().triggerClick();
            // triggerClick only posts the click, so the messages must run before the setter is
            // told. The assertion stops the test here, because told.back() needs an entry.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return (int) told.size() == click; }));
            // Odd clicks give the opposite of the first state and even clicks restore it: from
            // false the setter hears true, false, true.
            EXPECT_EQ (told.back(), click % 2 == 1 ? ! initial : initial);
        }
        // After three clicks the count is still 1, so the switch keeps its own state and does not
        // ask again.
        EXPECT_EQ (getterCalls, 1);
    }
}

TEST_F (LobbySwitchButtonTest, WithoutASetterAClickOnlyTogglesTheSwitch)
{
    // The empty braces make an empty setter, which must not be called on a click.
    cmn::LobbySwitchButton row ("Flat controls", [] { return false; }, {});
    row.getSwitch().triggerClick();
    // With no setter to record the click, the toggle state is the only sign that the posted click
    // has run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return row.getSwitch().getToggleState(); }));
    row.getSwitch().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! row.getSwitch().getToggleState(); }));
}

TEST_F (LobbySwitchButtonTest, LabelTakesHalfTheWidthAndTheSwitchOneAndThreeQuarterHeights)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> label, button;
    };
    for (const auto& c : { Case { 400, 30, { 0, 0, 200, 30 }, { 200, 0, 52, 30 } }, // 52.5 rounds to even
                           Case { 301, 24, { 0, 0, 150, 24 }, { 150, 0, 42, 24 } },   // 150.5 rounds to even
                           Case { 10, 40, { 0, 0, 5, 40 }, { 5, 0, 70, 40 } },
                           Case { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } })
    {
        cmn::LobbySwitchButton row ("Row", [] { return true; }, [] (bool) {});
        row.setSize (c.w, c.h);
        EXPECT_EQ (row.getLabel().getBounds(), c.label) << c.w << "x" << c.h;
        EXPECT_EQ (row.getSwitch().getBounds(), c.button) << c.w << "x" << c.h;
    }
    cmn::LobbySwitchButton row ("Row", [] { return true; }, [] (bool) {});
    EXPECT_FALSE (row.isOpaque());
}
} // namespace
