#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

// The resource generator: every built-in resource is made at build time by a named generator
// from the manifest, deterministically (fixed seeds, no clock, no environment).
namespace qor::resgen
{
struct Request
{
    int number = 0;           // resource number, 1..1648
    juce::String kind;        // manifest kind: png, jpeg, svg, flac, midi, vnir, dvo1, dsp, tube, xml, text, html, empty
    juce::StringArray args;   // the manifest row's arguments
    juce::File sourceDir;     // resources/ in the source tree, for committed sources
};

using GeneratorFn = juce::MemoryBlock (*) (const Request&);

/** Registers a generator under a name used in the manifest's generator column.
    Define one static instance per generator in its own file. */
struct Registration
{
    Registration (const char* name, GeneratorFn fn);
};

/** The generator of that name, or nullptr. */
GeneratorFn findGenerator (const juce::String& name);

/** Valid content of a kind: a small image, a short silent FLAC stream, an empty MIDI file, ...
    Every consumer can load it. */
juce::MemoryBlock makePlaceholder (const juce::String& kind, int number, const juce::StringArray& args);
} // namespace qor::resgen
