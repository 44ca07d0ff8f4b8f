#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qor
{
/** The looper's rules that need no state of their own: its state table and texts, the layer
    colours, the gains from level and pan, and which files it may delete. */
struct QorLooperRules
{
    /** The looper's states. */
    enum State
    {
        stopped = 0,
        waitingForSignal = 1,
        playing = 2,
        recording = 3,
        waitingToOverdub = 4,
        overdubbing = 5
    };

    /** The state one press of the record/play control leads to; an unknown state stays. */
    static int nextState (int current, bool hasLayers, bool startOnSignal) noexcept;

    /** "Stopped", "Waiting signal...", "Playing...", "Recording...", "Overdubbing..." or
        "Undefined" (untranslated). */
    static juce::String getStateText (int state);

    /** The first of the 32 palette colours (eight colours, brightened in four passes) that no
        layer has, or 0xFFFF000F when all are taken. */
    static juce::uint32 chooseLayerColour (const std::vector<juce::uint32>& coloursInUse);

    /** The left and right factors of a level in dB and a pan of -1..1: 10^(dB / 20) in single
        precision, the side away from the pan scaled by max(1 - |pan|, 0). */
    static std::pair<float, float> balanceGains (double levelDb, double pan) noexcept;

    /** True only for a regular file directly in the loop folder whose name is "loop_", one or
        more lower-case hexadecimal digits and ".aiff": the only files the looper deletes. */
    static bool isLoopFileOf (const juce::File& loopsFolder, const juce::File& file);
};
} // namespace qor
