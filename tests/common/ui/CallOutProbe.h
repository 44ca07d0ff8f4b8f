#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qor::test
{
/** What an open call-out showed: its title and, for a help call-out, its lines joined with "\n". */
struct ShownCallOut
{
    juce::String title;
    juce::String text;
};

/** Reads the modal call-outs that are open, then dismisses them and runs the message loop until
    they have closed. */
std::vector<ShownCallOut> takeShownCallOuts();
} // namespace qor::test
