/*
 * Answers the looper's stateless questions from fixed tables and small formulas: which state a
 * press leads to, how a state reads, which colour a new layer gets, how level and pan become two
 * gains, and whether a file is one of the loop files. Each function works from its arguments and
 * the constants here, so the calls need no order. Only the file test looks at the disk.
 */
#include "transport/looper/QorLooperRules.h"

#include <array>
#include <cmath>

namespace qor
{
namespace
{
constexpr std::array<juce::uint32, 8> layerPalette { 0xFF65CC27, 0xFFFAD11C, 0xFFB55FD2, 0xFFF5A41C,
                                                     0xFF00BBD4, 0xFFF34F48, 0xFF3D97F5, 0xFF008080 };
constexpr std::array<double, 4> brightenings { 0.0, 0.3, 0.6, 0.9 };
constexpr juce::uint32 allColoursTaken = 0xFFFF000F;

juce::uint32 brighten (juce::uint32 argb, double amount) noexcept
{
    const auto channel = [amount] (juce::uint32 c) -> juce::uint32
    {
        // Divides the distance to white by 1 + amount: 101 (0x65) at 0.3 gives 255 - 154 / 1.3 =
        // 136.5, cut to 136. Amount 0 leaves the channel as it is, and no amount above 0 can pass
        // 255.
        return (juce::uint32) (255.0 - (255.0 - (double) c) / (1.0 + amount));
    };
    return (argb & 0xFF000000u) | (channel ((argb >> 16) & 0xFFu) << 16) | (channel ((argb >> 8) & 0xFFu) << 8)
           | channel (argb & 0xFFu);
}
} // namespace

int QorLooperRules::nextState (int current, bool hasLayers, bool startOnSignal) noexcept
{
    switch (current)
    {
        case stopped: return hasLayers ? playing : (startOnSignal ? waitingForSignal : recording);
        case waitingForSignal: return recording;
        case playing: return startOnSignal ? waitingToOverdub : overdubbing;
        case recording:
        case overdubbing: return playing;
        case waitingToOverdub: return overdubbing;
        default: return current;
    }
}

juce::String QorLooperRules::getStateText (int state)
{
    switch (state)
    {
        case stopped: return "Stopped";
        case waitingForSignal:
        case waitingToOverdub: return "Waiting signal...";
        case playing: return "Playing...";
        case recording: return "Recording...";
        case overdubbing: return "Overdubbing...";
        default: return "Undefined";
    }
}

juce::uint32 QorLooperRules::chooseLayerColour (const std::vector<juce::uint32>& coloursInUse)
{
    // The amounts form the outer loop, so all eight plain colours are tried before the first
    // lighter tint.
    for (const auto amount : brightenings)
        for (const auto colour : layerPalette)
        {
            const auto candidate = brighten (colour, amount);
            if (std::find (coloursInUse.begin(), coloursInUse.end(), candidate) == coloursInUse.end())
                return candidate;
        }
    return allColoursTaken;
}

std::pair<float, float> QorLooperRules::balanceGains (double levelDb, double pan) noexcept
{
    // For example, -6 dB gives about 0.501; with a pan of 0.25 the left side gets 0.75 of that and
    // the right side all of it.
    const auto gain = std::pow (10.0f, (float) levelDb * 0.05f);
    float left = 1.0f, right = 1.0f;
    if (pan < 0.0)
        right = (float) juce::jmax (1.0 - std::abs (pan), 0.0);
    else if (pan > 0.0)
        left = (float) juce::jmax (1.0 - pan, 0.0);
    return { left * gain, right * gain };
}

bool QorLooperRules::isLoopFileOf (const juce::File& loopsFolder, const juce::File& file)
{
    if (loopsFolder == juce::File() || file.getParentDirectory() != loopsFolder || ! file.existsAsFile())
        return false;
    const auto name = file.getFileName();
    if (! name.startsWith ("loop_") || ! name.endsWith (".aiff"))
        return false;
    // Prefix and suffix are five characters each, so "loop_1f.aiff" leaves "1f", while
    // "loop_.aiff" leaves nothing and is refused.
    const auto digits = name.substring (5, name.length() - 5);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef");
}
} // namespace qor
