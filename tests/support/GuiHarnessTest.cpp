// GUI test programs run under a virtual display with the pinned fonts: both must be there.
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
TEST (GuiHarness, ADisplayIsAvailable)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Fatal, unlike the width check, because the next line dereferences the pointer.
    ASSERT_NE (display, nullptr);
    EXPECT_GT (display->totalArea.getWidth(), 0);
}

TEST (GuiHarness, TheFontsForDeterministicLayoutAreInstalled)
{
    // The whole family name must match, case included.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains ("DejaVu Sans"));
}

TEST (GuiHarness, AWindowOpensAndPaints)
{
    struct Probe : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::black);
        }
    };
    Probe probe;
    probe.setBounds (0, 0, 120, 80);
    probe.addToDesktop (0);
    probe.setVisible (true);
    probe.repaint();
    // repaint() only marks the area dirty; paint() runs later from the message loop, so messages
    // are pumped until the count rises.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&probe] { return probe.paints > 0; }));
    EXPECT_NE (probe.getPeer(), nullptr);

    // The snapshot calls paint() itself, into an image, so it must come after the count check,
    // which it would otherwise satisfy without the window painting.
    const auto snapshot = probe.createComponentSnapshot (probe.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (10, 10).getARGB(), juce::Colours::black.getARGB());
}
} // namespace
