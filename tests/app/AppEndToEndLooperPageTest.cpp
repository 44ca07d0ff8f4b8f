// The loop station's page in the real program: with a loop playing, Space on the page overdubs a
// second layer and Space again plays both (the page's Space always does what its first button
// names, never a stop), and "Delete all" removes every layer with its loop file.
#include "tests/app/LooperEndToEnd.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
/** The layers "looper.cfg" lists after the program ended. */
juce::StringArray storedLoopLayers (const qor::test::Sandbox& sandbox)
{
    juce::StringArray files;
    for (const auto& cfg : sandbox.root.findChildFiles (juce::File::findFiles, true, "looper.cfg"))
        if (auto xml = juce::parseXML (cfg))
            if (auto* value = xml->getChildByAttribute ("name", "looper.layers"))
                if (auto* list = value->getFirstChildElement())
                    for (auto* layer : list->getChildWithTagNameIterator ("layer"))
                        files.add (layer->getStringAttribute ("file"));
    return files;
}
} // namespace

TEST (ApplicationEndToEnd, SpaceOnTheLoopStationOverdubsAndDeleteAllRemovesEveryLayer)
{
    using namespace qor::test;
    XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeChordAndSilence (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    startOnTheEditor (app, sandbox, hands);
    ASSERT_FALSE (::testing::Test::HasFailure());
    recordTheChord (app, sandbox, hands);
    ASSERT_FALSE (::testing::Test::HasFailure());
    const int recorded = app.getLines().size();

    ASSERT_TRUE (clickNamedControl (app, hands, "tools tab 3")) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.pressKey ("space"));
    ASSERT_GE (waitForLineFrom (app, "looper state 5 layers 1", recorded), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + 2 * (juce::int64) rate));
    ASSERT_TRUE (hands.pressKey ("space"));
    ASSERT_GE (waitForLineFrom (app, "looper state 2 layers 2", recorded), 0) << app.getLines().joinIntoString ("\n");

    const int overdubbed = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, hands, "looper delete all", recorded)) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "looper state 0 layers 0", overdubbed), 0) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    // The whole walk, repeats of a line left out (a state may be reported twice, late).
    EXPECT_EQ (looperStates (app.getLines()), "looper state 3 layers 0, looper state 2 layers 1, looper state 5 layers 1, "
                                              "looper state 2 layers 2, looper state 0 layers 0");
    for (const auto& folder : sandbox.root.findChildFiles (juce::File::findDirectories, true, "LooperFiles"))
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "loop_*").isEmpty()) << "no loop file is left";
    EXPECT_TRUE (storedLoopLayers (sandbox).isEmpty());
    juce::StringArray alerts;
    for (const auto& line : app.getLines())
        if (line.startsWith ("alert "))
            alerts.add (line);
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
}
