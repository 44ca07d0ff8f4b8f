// Named controls for the end-to-end tests: a name goes with its component, and only the named
// controls that show are visited, in child order.
#include "common/app/TestControlNames.h"

#include <gtest/gtest.h>

namespace
{
TEST (TestControlNames, VisitsTheShowingNamedControlsDepthFirst)
{
    juce::Component window, page, hiddenPanel, row;
    juce::TextButton learn, clear, hiddenButton, unnamed;
    window.setBounds (10, 10, 400, 300);
    window.addAndMakeVisible (page);
    page.addAndMakeVisible (row);
    row.addAndMakeVisible (learn);
    page.addAndMakeVisible (clear);
    page.addChildComponent (hiddenPanel); // not visible: nothing inside it shows
    hiddenPanel.addAndMakeVisible (hiddenButton);
    page.addAndMakeVisible (unnamed);

    cmn::TestControlNames::set (page, "midi-page");
    cmn::TestControlNames::set (learn, "midi-learn");
    cmn::TestControlNames::set (clear, "midi-clear");
    cmn::TestControlNames::set (hiddenButton, "hidden");
    EXPECT_EQ (cmn::TestControlNames::get (learn), "midi-learn");
    EXPECT_EQ (cmn::TestControlNames::get (unnamed), "");

    juce::StringArray visited;
    const auto visit = [&] (const juce::String& name, juce::Component&) { visited.add (name); };
    cmn::TestControlNames::forEachShowing (page, visit);
    EXPECT_TRUE (visited.isEmpty()) << "nothing shows off the desktop";

    window.addToDesktop (0);
    window.setVisible (true);
    cmn::TestControlNames::forEachShowing (page, visit);
    EXPECT_EQ (visited, (juce::StringArray { "midi-page", "midi-learn", "midi-clear" }));

    // An empty name takes the registration away.
    cmn::TestControlNames::set (clear, {});
    visited.clear();
    cmn::TestControlNames::forEachShowing (page, visit);
    EXPECT_EQ (visited, (juce::StringArray { "midi-page", "midi-learn" }));
    window.removeFromDesktop();
}
} // namespace
