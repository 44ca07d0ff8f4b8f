#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Our own drum grooves: a standard MIDI file per groove of the rhythm pattern library, written
// from one rhythm template per style (and one per odd metre), deterministically.
namespace qor::resgen::rhythm
{
constexpr int grooveTicksPerQuarterNote = 960;
/** Plays nothing itself; written as note-offs of the open hats 60, 61 and 62. */
constexpr int chokeNote = 63;
/** Ghost ticks: the drums play them as a quiet note 60. */
constexpr int firstGhostNote = 30;
constexpr int lastGhostNote = 33;

struct GrooveHit
{
    int tick;
    int note;
    int velocity;
};

/** What a groove's notes may be: kit notes, the choke note and the ghost ticks. */
bool isGrooveNote (int note);

/** The file of a groove: format 0, one track at 960 ticks per quarter note holding its name, its
    tempo and metre, the hits as note-ons on channel 1 and the end of the track at exactly
    bars x numerator x 3840 / denominator ticks. Throws, naming the resource, for a note outside
    the allowed set, a velocity outside 1..127, a hit outside the pattern or no hit at tick 0. */
juce::MemoryBlock writeGroove (int resource, const juce::String& name, int bpm, int numerator, int denominator,
                               int bars, const std::vector<GrooveHit>& hits);

/** The hits of the library's groove at that resource, from its style's template. */
std::vector<GrooveHit> grooveHits (int resource);
} // namespace qor::resgen::rhythm
