/*
 * Checks the synthetic mouse senders in two ways. A recording component shows that the steps of a
 * gesture reach their handlers with the right positions, button state and wheel movement, and a
 * stock JUCE slider shows that such events drive real handler code. Neither component is placed in
 * a window.
 */
#include "tests/common/ui/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder final : juce::Component
{
    struct Event
    {
        juce::String kind;
        juce::Point<float> position, downPosition;
        bool leftDown;
        bool dragged;
        float wheel = 0.0f;
    };

    // The values are copied out because the event is only borrowed for the callback. The button
    // state is the one at that moment, which is why a release must record false.
    void record (const juce::String& kind, const juce::MouseEvent& e, float wheel = 0.0f)
    {
        EXPECT_EQ (e.eventComponent, this);
        events.push_back ({ kind, e.position, e.mouseDownPosition, e.mods.isLeftButtonDown(), e.mouseWasDraggedSinceMouseDown(), wheel });
    }

    void mouseEnter (const juce::MouseEvent& e) override { record ("enter", e); }
    void mouseExit (const juce::MouseEvent& e) override { record ("exit", e); }
    void mouseDown (const juce::MouseEvent& e) override { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { record ("up", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override { record ("wheel", e, w.deltaY); }

    std::vector<Event> events;
};

TEST (SyntheticMouse, DeliversTheGestureInOrder)
{
    Recorder recorder;
    recorder.setBounds (0, 0, 100, 50);

    qor::test::sendMouseEnter (recorder, { 5, 5 });
    qor::test::sendMouseDown (recorder, { 10, 20 });
    qor::test::sendMouseDrag (recorder, { 10, 20 }, { 40, 25 });
    qor::test::sendMouseUp (recorder, { 10, 20 }, { 40, 25 });
    qor::test::sendMouseWheel (recorder, { 40, 25 }, -0.5f);
    qor::test::sendMouseExit (recorder, { 99, 25 });

    // Stops here on a wrong count, since the checks below index up to e[5].
    ASSERT_EQ (recorder.events.size(), 6u);
    const auto& e = recorder.events;
    EXPECT_EQ (e[0].kind, "enter");
    EXPECT_EQ (e[1].kind, "down");
    EXPECT_TRUE (e[1].leftDown);
    EXPECT_EQ (e[1].position, juce::Point<float> (10, 20));
    EXPECT_EQ (e[2].kind, "drag");
    EXPECT_TRUE (e[2].leftDown);
    EXPECT_TRUE (e[2].dragged);
    EXPECT_EQ (e[2].downPosition, juce::Point<float> (10, 20));
    EXPECT_EQ (e[2].position, juce::Point<float> (40, 25));
    EXPECT_EQ (e[3].kind, "up");
    EXPECT_FALSE (e[3].leftDown);
    EXPECT_EQ (e[4].kind, "wheel");
    EXPECT_FLOAT_EQ (e[4].wheel, -0.5f);
    EXPECT_EQ (e[5].kind, "exit");
    EXPECT_EQ (e[5].position, juce::Point<float> (99, 25));
}

TEST (SyntheticMouse, DragsAStockSlider)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    // Snapping lets the press alone move the value towards the pointer, so afterDown is already
    // above 0.
    slider.setSliderSnapsToMousePosition (true);
    slider.setBounds (0, 0, 200, 20);
    slider.setValue (0.0);

    qor::test::sendMouseDown (slider, { 20, 10 });
    const auto afterDown = slider.getValue();
    qor::test::sendMouseDrag (slider, { 20, 10 }, { 180, 10 });
    qor::test::sendMouseUp (slider, { 20, 10 }, { 180, 10 });

    // By position alone the press at 20 of 200 is near 0.1 and the drag to 180 near 0.9, a gain of
    // about 0.8. The track may be inset from the bounds, so the test asks just for more than 0.5.
    EXPECT_GT (afterDown, 0.0);
    EXPECT_GT (slider.getValue(), afterDown + 0.5);
}
} // namespace
