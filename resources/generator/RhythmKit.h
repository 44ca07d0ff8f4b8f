#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Our own drum kit and metronome clicks: every sample synthesised here from sine sweeps,
// inharmonic partials and filtered noise, deterministically (fixed seeds).
namespace qor::resgen::rhythm
{
/** How long a sample may ring: cymbals longer than the rest of the kit, clicks shortest. */
enum class Decay
{
    Drum,   // at most 2 s
    Cymbal, // at most 6 s
    Click   // at most 1 s
};

/** One note of the kit and the resource holding its sample. */
struct KitPiece
{
    int note;
    int resource;
    const char* name;
    Decay decay;
};

/** One metronome click: its sound 1..6, whether it is the accent, its note and resource. */
struct Click
{
    int sound;
    bool accent;
    int note;
    int resource;
};

/** The 40 notes of the kit, in note order. */
const std::vector<KitPiece>& kitPieces();
/** The twelve clicks: six sounds, each normal and accented. */
const std::vector<Click>& clicks();

/** The kit piece or click stored at a resource, or nullptr. */
const KitPiece* findKitPiece (int resource);
const Click* findClick (int resource);
/** Whether a note is one of the kit's. */
bool isKitNote (int note);

/** The longest a sample of that kind may be, in seconds. */
double maximumSeconds (Decay decay);

/** The sample at a resource (kit piece or click) at 44100 Hz, peak-normalised; throws, naming the
    resource, for a number that is neither or a sample that breaks its length limit. */
std::vector<double> renderSample (int resource);
} // namespace qor::resgen::rhythm
