#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The content of the built-in effects catalogue, in one place: the catalogue document and the
// effect icons are both generated from it.
namespace qor::resgen::catalogue
{
/** What an effect's icon shows. */
enum class Pictogram
{
    None, Unknown, Splitter, Gate, Boost, Compressor, Equalizer, Drive, Distortion, Fuzz, Volume,
    Amp, Cabinet, Impulse, Delay, Reverb, Phaser, Chorus
};

struct Choice
{
    int value;
    std::string text;
};

struct Param
{
    const char* name;
    int idx;
    int type;
    const char* max;              // as written: "100", or "FFFFFFFF" for the memory block
    int def;
    const char* desc = "";
    const char* disp = nullptr;
    const char* step = nullptr;
    const char* label = nullptr;
    int tempo = 0;
    bool invisible = false;
    bool automatable = true;
    std::vector<Choice> choices {};

    // Chainable setters of the optional attributes, for a readable table.
    Param shownFrom (const char* offset) const { auto p = *this; p.disp = offset; return p; }
    Param inSteps (const char* s) const { auto p = *this; p.step = s; return p; }
    Param unit (const char* l) const { auto p = *this; p.label = l; return p; }
    Param synced (int count) const { auto p = *this; p.tempo = count; return p; }
    Param hidden() const { auto p = *this; p.invisible = true; return p; }
    Param notAutomatable() const { auto p = *this; p.automatable = false; return p; }
    Param with (std::vector<Choice> c) const { auto p = *this; p.choices = std::move (c); return p; }
};

struct Effect
{
    std::uint32_t id;
    const char* name;
    bool shown;
    bool stereo;
    const char* desc;
    Pictogram pictogram;
    std::vector<Param> params;
    bool alwaysOn = false;
    int split = 0;
};

struct Group
{
    int id;
    const char* name;
    const char* shortName;
    const char* colour;           // nullptr: no colour attribute
    std::vector<Effect> effects;
};

/** The six groups in document order. */
const std::vector<Group>& groups();
} // namespace qor::resgen::catalogue
