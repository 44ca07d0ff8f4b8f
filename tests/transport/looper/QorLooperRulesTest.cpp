/*
 * Checks the looper's decisions by plain calls with no audio device: the state after a press, the
 * state texts, layer colours, side gains and which files may be deleted. Expected values are
 * mostly literals; the brightened colour comes from a second calculation, itself checked against a
 * hand-worked value. Only the deletion test touches the disk, inside a temporary folder that it
 * removes at the end.
 */
#include "transport/looper/QorLooperRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using Rules = qor::QorLooperRules;

struct StateCase
{
    int current;
    bool hasLayers, startOnSignal;
    int next;
};
} // namespace

TEST (QorLooperRules, EveryPressLeadsToTheStateOfTheTable)
{
    // Autostart matters only from 0 without layers (1 instead of 3) and from 2 (4 instead of 5).
    // From 0 with layers a press gives 2 either way. Numbers outside the table, 6 and -1, come
    // back unchanged.
    for (const auto& c : { StateCase { 0, false, false, 3 }, StateCase { 0, false, true, 1 }, StateCase { 0, true, false, 2 },
                           StateCase { 0, true, true, 2 }, StateCase { 1, false, true, 3 }, StateCase { 2, true, false, 5 },
                           StateCase { 2, true, true, 4 }, StateCase { 3, false, false, 2 }, StateCase { 3, true, true, 2 },
                           StateCase { 4, true, true, 5 }, StateCase { 5, true, false, 2 }, StateCase { 5, true, true, 2 },
                           StateCase { 6, true, true, 6 }, StateCase { -1, false, false, -1 } })
        EXPECT_EQ (Rules::nextState (c.current, c.hasLayers, c.startOnSignal), c.next)
            << "from " << c.current << " layers " << c.hasLayers << " autostart " << c.startOnSignal;
}

TEST (QorLooperRules, StateTexts)
{
    // The index is the state number, so 1 and 4 share a text and 6 is the first number past the
    // known states.
    const juce::StringArray texts { "Stopped", "Waiting signal...", "Playing...", "Recording...", "Waiting signal...",
                                    "Overdubbing...", "Undefined" };
    for (int state = 0; state < texts.size(); ++state)
        EXPECT_EQ (Rules::getStateText (state), texts[state]) << state;
}

TEST (QorLooperRules, LayerColoursTakeTheFirstFreeOfFourBrightenedPasses)
{
    // The pass with a = 0.3 brightens each channel c to 255 - (255 - c) / 1.3, truncated.
    const auto brightened = [] (juce::uint32 argb, double a)
    {
        juce::uint32 out = argb & 0xFF000000u;
        for (int shift : { 16, 8, 0 })
            out |= (juce::uint32) (255.0 - (255.0 - (double) ((argb >> shift) & 0xFFu)) / (1.0 + a)) << shift;
        return out;
    };
    EXPECT_EQ (Rules::chooseLayerColour ({}), 0xFF65CC27u);
    EXPECT_EQ (Rules::chooseLayerColour ({ 0xFF65CC27, 0xFFFAD11C, 0xFFB55FD2 }), 0xFFF5A41Cu);
    EXPECT_EQ (Rules::chooseLayerColour ({ 0xFF65CC27, 0xFFB55FD2, 0xFFF5A41C }), 0xFFFAD11Cu)
        << "a removed layer's colour comes back first";

    std::vector<juce::uint32> used { 0xFF65CC27, 0xFFFAD11C, 0xFFB55FD2, 0xFFF5A41C, 0xFF00BBD4, 0xFFF34F48, 0xFF3D97F5, 0xFF008080 };
    EXPECT_EQ (Rules::chooseLayerColour (used), brightened (0xFF65CC27, 0.3));
    // For 0x00, 255 - 255 / 1.3 is 58.8, cut to 0x3A; for 0x80, 255 - 127 / 1.3 is 157.3, cut to
    // 0x9D.
    EXPECT_EQ (brightened (0xFF008080, 0.3), 0xFF3A9D9Du) << "the oracle itself, worked by hand";

    // The 8 base colours and 24 choices make four passes of eight. A repeated choice would leave
    // the set smaller than 32; once all are taken, one fixed colour is returned.
    for (int i = 0; i < 24; ++i)
        used.push_back (Rules::chooseLayerColour (used));
    EXPECT_EQ (std::set<juce::uint32> (used.begin(), used.end()).size(), 32u);
    EXPECT_EQ (Rules::chooseLayerColour (used), 0xFFFF000Fu);
}

TEST (QorLooperRules, LevelAndPanGiveTheSideFactors)
{
    const auto minus6 = (float) std::pow (10.0, -0.3);
    struct Case
    {
        double dB, pan;
        float left, right;
    };
    // Pan lowers only the side it moves away from: 0.5 scales the left by 1 - 0.5 and leaves the
    // right alone, so -6 dB gives about 0.251 and 0.501. At -100 dB the factor is still 1e-5, not
    // zero.
    for (const auto& c : { Case { 0.0, 0.0, 1.0f, 1.0f }, Case { 0.0, -0.5, 1.0f, 0.5f }, Case { 0.0, 0.5, 0.5f, 1.0f },
                           Case { -6.0, 0.5, 0.5f * minus6, minus6 }, Case { 0.0, 1.0, 0.0f, 1.0f }, Case { -100.0, 0.0, 1.0e-5f, 1.0e-5f } })
    {
        const auto [left, right] = Rules::balanceGains (c.dB, c.pan);
        EXPECT_FLOAT_EQ (left, c.left) << c.dB << " dB, pan " << c.pan;
        EXPECT_FLOAT_EQ (right, c.right) << c.dB << " dB, pan " << c.pan;
    }
}

TEST (QorLooperRules, OnlyLoopFilesInTheLoopFolderMayBeDeleted)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_loop_rules", "");
    const auto folder = root.getChildFile ("LooperFiles");
    folder.createDirectory();
    const auto make = [] (const juce::File& f)
    {
        f.replaceWithText ("x");
        return f;
    };
    EXPECT_TRUE (Rules::isLoopFileOf (folder, make (folder.getChildFile ("loop_1a2bff.aiff"))));
    // Each file breaks one condition: the wrong folder, no digits after the underscore, upper-case
    // digits, another extension or another name. loop_99.aiff skips make, so it has a valid name
    // but does not exist.
    for (const auto& file : { make (root.getChildFile ("loop_1a2b.aiff")), make (folder.getChildFile ("loop_.aiff")),
                              make (folder.getChildFile ("loop_1A2B.aiff")), make (folder.getChildFile ("loop_12.wav")),
                              make (folder.getChildFile ("settings.cfg")), folder.getChildFile ("loop_99.aiff"),
                              make (folder.getChildFile ("sub").getChildFile ("loop_12.aiff")) })
        EXPECT_FALSE (Rules::isLoopFileOf (folder, file)) << file.getFullPathName();
    EXPECT_FALSE (Rules::isLoopFileOf ({}, folder.getChildFile ("loop_1a2bff.aiff")));
    root.deleteRecursively();
}
