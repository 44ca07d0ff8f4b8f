// The two parts of the 516-byte common head of every effect model's DSP memory block:
// the four-lane constants (192 bytes) and the shared settings (324 bytes).
#include "resources/generator/Generator.h"

#include <cmath>

namespace qor::resgen
{
namespace
{
void writeLanes (juce::MemoryOutputStream& out, std::uint32_t bits)
{
    for (int lane = 0; lane < 4; ++lane)
        out.writeInt (static_cast<int> (bits));
}

void writeLanes (juce::MemoryOutputStream& out, float value)
{
    for (int lane = 0; lane < 4; ++lane)
        out.writeFloat (value);
}

void writeFloats (juce::MemoryOutputStream& out, float value, int count)
{
    for (int i = 0; i < count; ++i)
        out.writeFloat (value);
}

// Twelve constants, each repeated in four lanes so vector code can load them directly.
juce::MemoryBlock laneConstants (const Request&)
{
    juce::MemoryOutputStream out;
    writeLanes (out, 0.0f);
    writeLanes (out, 1.0f);
    writeLanes (out, -1.0f);
    writeLanes (out, 0.5f);
    writeLanes (out, -0.5f);
    writeLanes (out, 2.0f);
    writeLanes (out, -2.0f);
    writeLanes (out, std::uint32_t { 0x7FFFFFFFu }); // absolute-value mask
    writeLanes (out, std::uint32_t { 0x80000000u }); // sign mask
    writeLanes (out, 0.01f);
    writeLanes (out, 2147483648.0f);                 // 2^31
    writeLanes (out, std::ldexp (1.0f, -31));        // 2^-31
    jassert (out.getDataSize() == 192);
    return out.getMemoryBlock();
}

// The shared settings that follow the constants. The first float is the 60 dB / 40 ms decay
// factor; models replace it with the value for their own rate, the stored one is for 44100 Hz.
juce::MemoryBlock sharedSettings (const Request&)
{
    juce::MemoryOutputStream out;
    out.writeFloat (static_cast<float> (std::pow (0.001, 1.0 / (44100.0 * 40.0 * 0.001)))); // 192
    out.writeFloat (0.0f);                      // 196
    out.writeFloat (1.0f);                      // 200
    writeFloats (out, 7.0f / 9.0f, 2);          // 204, 208
    out.writeFloat (1.0f);                      // 212
    writeFloats (out, 0.0f, 3);                 // 216..227
    writeFloats (out, 0.995f, 4);               // 228..243
    writeFloats (out, 0.0f, 4);                 // 244..259
    out.writeFloat (44100.0f);                  // 260
    out.writeInt (256);                         // 264
    out.writeFloat (0.0f);                      // 268
    out.writeFloat (120.0f);                    // 272
    writeFloats (out, 0.0f, 29);                // 276..391
    writeFloats (out, 0.5f, 2);                 // 392, 396
    writeFloats (out, 0.0f, 5);                 // 400..419
    writeFloats (out, 0.5f, 8);                 // 420..451
    writeFloats (out, 0.0f, 8);                 // 452..483
    writeFloats (out, 0.995f, 4);               // 484..499
    writeFloats (out, 0.0f, 4);                 // 500..515
    jassert (out.getDataSize() == 324);
    return out.getMemoryBlock();
}

// args[0]: the number of zero bytes (images whose every word starts at zero).
juce::MemoryBlock zeros (const Request& r)
{
    const auto size = r.args[0].getIntValue();
    if (size <= 0)
        throw std::runtime_error (("resource " + juce::String (r.number) + ": zeros needs its size").toStdString());
    return juce::MemoryBlock (static_cast<size_t> (size), true);
}

const Registration laneConstantsGen ("dspLaneConstants", laneConstants);
const Registration sharedSettingsGen ("dspSharedSettings", sharedSettings);
const Registration zerosGen ("zeros", zeros);
} // namespace
} // namespace qor::resgen
