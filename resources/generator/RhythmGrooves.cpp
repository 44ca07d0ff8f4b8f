// Drum grooves from templates. A template is a few lanes of steps of a sixteenth note (240 ticks)
// over one bar: "X" an accent, "x" a plain hit, "g" a ghost, "o" an open hat (choked by note 63
// at the lane's next hit), "t" a ghost tick. Every fourth bar ends in a tom fill and the bar after
// it opens with a crash.
#include "resources/generator/RhythmGrooves.h"

#include "resources/generator/Generator.h"
#include "resources/generator/RhythmKit.h"
#include "transport/QorRhythmPatterns.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qor::resgen::rhythm
{
namespace
{
// One step is a quarter of the 960 ticks in grooveTicksPerQuarterNote, and the two constants must
// change together. Bars are laid out with this one, while the pattern's end comes from endTickOf:
// a 6/8 bar is 12 x 240 = 2880 ticks one way and 6 x 4 x 960 / 8 = 2880 the other.
constexpr int stepTicks = 240;
constexpr int crashNote = 49;
constexpr int secondCrashNote = 57;

// The character's position in the text is the step number, so rests have to be written out as
// dots. The text is a string literal that the lane only points to.
struct Lane
{
    int note;
    const char* steps;
};

/** A style's groove for one metre: its lanes, one bar long. */
struct Template
{
    // Matched together with the denominator, never reduced: 6/8 and 3/4 are both 12 steps long but
    // need a template each.
    int numerator;
    int denominator;
    std::vector<Lane> lanes;
};

/** What a style plays in the metres without a template of their own. */
struct Voices
{
    int time;      // the lane that keeps time: a hat, a ride or a shaker
    // Also picks the lane that receives the variant's extra ghost note. Ethnic names 37, which
    // none of its templates has a lane for, so there the last lane gets it.
    int backbeat;  // snare, side stick or clap
    // Replaces the lane's own note wherever a step is "o".
    int openHat;   // 60, 61 or 62
    // Entries may repeat: Ethnic has only two drums to fill with and lists them as 65, 65, 66, 66,
    // 66.
    std::array<int, 5> fillToms; // high to low, one after the other across the fill
};

struct Style
{
    // Compared exactly with the name of the pattern's category, so renaming a category in the
    // library calls for the same change here.
    const char* name;
    Voices voices;
    std::vector<Template> templates;
};

constexpr std::array<int, 5> kitToms { 50, 48, 47, 43, 41 };

// Built on the first call and kept for the whole run, which lets grooveHits hold references to a
// style, its template and its lanes. A new template needs numerator x 16 / denominator characters
// in every lane: 16 for 4/4, 14 for 7/8, 24 for 3/2.
const std::vector<Style>& styles()
{
    static const std::vector<Style> all {
        { "Alternative", { 42, 40, 61, kitToms },
          { { 4, 4, { { 42, "x.x.x.x.x.x.x.xo" }, { 36, "X..x..x...x....." }, { 40, "....X.......X..g" } } },
            { 6, 4, { { 42, "x.x.x.x.x.x.x.x.x.x.x.xo" }, { 36, "X.....x...x.....x.x....." }, { 40, "....X.......X.......X..g" } } } } },
        { "Blues", { 51, 38, 60, kitToms },
          { { 4, 4, { { 51, "X..xX..xX..xX..x" }, { 36, "x.......x......." }, { 38, "....X..g....X..." } } },
            { 6, 8, { { 51, "X.xx.xX.xx.x" }, { 36, "x.....x....." }, { 38, "......X...g." } } } } },
        { "Dance", { 42, 39, 61, kitToms },
          { { 4, 4, { { 36, "X...X...X...X..." }, { 61, "..o...o...o...o." }, { 42, "x...x...x...x..." }, { 39, "....X.......X..." } } },
            { 6, 8, { { 36, "X.....X....." }, { 42, "x.x.o.x.x.o." }, { 39, "......X....." } } } } },
        { "Ethnic", { 69, 37, 62, { 65, 65, 66, 66, 66 } },
          { { 4, 4, { { 75, "X..X..X...X.X..." }, { 69, "x.x.x.x.x.x.x.x." }, { 36, "x.......x......." },
                      { 67, "..x...x.....x..." }, { 68, "x.....x...x....." }, { 66, "......x.....x.x." } } },
            { 6, 8, { { 69, "x.x.x.x.x.x." }, { 36, "x.....x....." }, { 67, "X.x.xX.x.x.." }, { 66, "...x.....x.x" } } } } },
        { "Funk", { 42, 38, 60, kitToms },
          { { 4, 4, { { 42, "XgxgXgxgXgxgXgxo" }, { 36, "x..x..x...x..x.." }, { 38, "....X..g.g..X..g" } } },
            { 6, 8, { { 42, "XgxgxgXgxgxo" }, { 36, "x..x..x...x." }, { 38, "......X..g.g" } } },
            { 3, 4, { { 42, "XgxgxgXgxgxo" }, { 36, "x..x......x." }, { 38, "....X..g.X.g" } } },
            { 3, 2, { { 42, "X.x.x.x.X.x.x.x.X.x.x.xo" }, { 36, "x.....x...x.....x......." }, { 38, "........X.......X..g...g" } } } } },
        { "Hip-Hop", { 42, 38, 60, kitToms },
          { { 4, 4, { { 42, "x.x.x.x.x.x.x.x." }, { 36, "X......x..x....." }, { 38, "....X.......X..." }, { 31, ".t.....t.....t.." } } } } },
        { "Metal", { 51, 38, 62, kitToms },
          { { 4, 4, { { 51, "X.x.X.x.X.x.X.x." }, { 36, "xxxxxxxxxxxxxxxx" }, { 38, "....X.......X..." } } },
            { 6, 8, { { 52, "X.x.x.X.x.x." }, { 36, "xxxxxxxxxxxx" }, { 38, "......X....." } } } } },
        { "Reggae", { 42, 37, 60, kitToms },
          { { 4, 4, { { 42, "x.x.x.x.x.x.x.xo" }, { 37, "........X......." }, { 36, "........X......." }, { 32, "..t.......t....." } } } } },
        { "Rock", { 42, 38, 60, kitToms },
          { { 4, 4, { { 42, "X.x.X.x.X.x.X.x." }, { 36, "x.......x.x....." }, { 38, "....X.......X..." } } },
            { 6, 8, { { 42, "X.x.x.X.x.x." }, { 36, "x.....x....." }, { 38, "......X....." } } },
            { 12, 8, { { 51, "X.x.x.X.x.x.X.x.x.X.x.x." }, { 36, "x...........x.....x....." }, { 38, "......X...........X....." } } },
            { 7, 8, { { 42, "X.x.X.x.X.x.xo" }, { 36, "x.......x.x..." }, { 38, "....X.......g." } } },
            { 4, 8, { { 42, "X.x.X.xo" }, { 36, "x...x..." }, { 38, "..X...X." } } } } },
        { "Soul", { 42, 38, 61, kitToms },
          { { 4, 4, { { 42, "X.x.X.x.X.x.X.xo" }, { 36, "x......x..x....." }, { 38, "....X..g....X..." }, { 54, "....x.......x..." } } },
            { 6, 8, { { 42, "X.x.x.X.x.xo" }, { 36, "x.....x..x.." }, { 38, "......X..g.." } } } } },
    };
    return all;
}

// The base velocity, to which grooveHits adds -2 to 2, so an accent ends up between 114 and 118.
// Rests are skipped before the velocity matters; any other unlisted letter gets 0, which the lower
// limit there raises to 40, so it would still sound.
int velocityOf (char c)
{
    switch (c)
    {
        case 'X': return 116;
        case 'x': return 72;
        case 'o': return 92;
        case 'g': return 46;
        case 't': return 44;
        default: return 0;
    }
}

// The resource serves only to name the groove in the error. The reference points into the static
// table and stays valid.
const Style& findStyle (const juce::String& name, int resource)
{
    for (const auto& s : styles())
        if (name == s.name)
            return s;
    throw std::logic_error ("groove " + std::to_string (resource) + ": no template for the style " + name.toStdString());
}

// There is no fallback to a related metre: a library pattern in a metre its style lacks stops the
// generation with an error.
const Template& findTemplate (const Style& style, int numerator, int denominator, int resource)
{
    for (const auto& t : style.templates)
        if (t.numerator == numerator && t.denominator == denominator)
            return t;
    throw std::logic_error ("groove " + std::to_string (resource) + ": style " + style.name + " has no "
                            + std::to_string (numerator) + "/" + std::to_string (denominator) + " template");
}

// Searches the whole library and takes the first drum pattern with that resource; patterns of
// other types are passed over even if the number fits. The library keeps ownership of the result,
// and styleName is written only on a match.
const QorRhythmPattern* findGroovePattern (int resource, juce::String& styleName)
{
    for (const auto& type : QorRhythmPatterns::getInstance().getTypes())
        for (const auto& category : type->categories)
            for (const auto& pattern : category->patterns)
                if (type->id == QorRhythmPattern::drumsType && pattern->midiResource == resource)
                {
                    styleName = category->name;
                    return pattern.get();
                }
    return nullptr;
}

// Multiplies before it divides, so no fraction is lost: four bars of 7/8 give 4 x 7 x 4 x 960 / 8
// = 13440 ticks. The denominator must not be zero.
int endTickOf (int numerator, int denominator, int bars)
{
    return bars * numerator * 4 * grooveTicksPerQuarterNote / denominator;
}

// Looks the pattern up for its name, tempo and metre; grooveHits then finds the same pattern again
// from the resource number alone.
juce::MemoryBlock grooveFile (const Request& request)
{
    juce::String style;
    const auto* pattern = findGroovePattern (request.number, style);
    if (pattern == nullptr)
        throw std::logic_error ("resource " + std::to_string (request.number) + " holds no groove of the library");
    // The last two digits of the id number the groove within its style, and grooveHits uses the
    // same two as its variant. An id ending in 03 at 120 bpm in Rock is named "Rock 3, 120 bpm".
    return writeGroove (request.number, style + " " + juce::String (pattern->id % 100) + ", " + juce::String (pattern->bpm) + " bpm", pattern->bpm,
                        pattern->numerator, pattern->denominator, pattern->bars, grooveHits (request.number));
}

// Nothing refers to this object by name; its constructor runs during static initialisation and
// ties the kind "rhythm-groove" to grooveFile.
const Registration grooveGen ("rhythm-groove", grooveFile);
} // namespace

// The choke note 63 and the ghost ticks 30 to 33 are not in kitPieces, so without the extra tests
// writeGroove would refuse grooves that use them.
bool isGrooveNote (int note)
{
    return isKitNote (note) || note == chokeNote || (note >= firstGhostNote && note <= lastGhostNote);
}

// Builds the groove bar by bar and lane by lane, then sorts it by time. Every variation is
// computed from the pattern's id, the bar and the step, with no random source, so the same
// resource gives the same hits each time.
std::vector<GrooveHit> grooveHits (int resource)
{
    juce::String styleName;
    const auto* pattern = findGroovePattern (resource, styleName);
    if (pattern == nullptr)
        throw std::logic_error ("resource " + std::to_string (resource) + " holds no groove of the library");
    const auto& style = findStyle (styleName, resource);
    const auto& bar = findTemplate (style, pattern->numerator, pattern->denominator, resource);
    // Sixteenths in a bar: 4/4 gives 16, 7/8 gives 14 and 12/8 gives 24.
    const int barSteps = pattern->numerator * 16 / pattern->denominator;
    const int barTicks = barSteps * stepTicks;
    const int endTick = endTickOf (pattern->numerator, pattern->denominator, pattern->bars);
    // Has to come before the loops below, which index each lane's text up to barSteps and would
    // read past the end of a shorter one.
    for (const auto& lane : bar.lanes)
        if ((int) std::strlen (lane.steps) != barSteps)
            throw std::logic_error ("groove " + std::to_string (resource) + ": a lane of the " + style.name
                                    + " template is not one bar long");

    // A fill takes the last quarter of every fourth bar; not in grooves shorter than four bars.
    const int fillSteps = std::max (2, barSteps / 4);
    // Grooves of one style and metre differ in their accents, the way their fills run and the
    // crash that follows them.
    const int variant = pattern->id % 100;
    const int crash = variant % 2 == 0 ? crashNote : secondCrashNote;
    // Each also adds a ghost note of its own to every bar: on the backbeat lane (or the last lane),
    // at the variant's own free step of it.
    const auto ghostLane = std::find_if (bar.lanes.begin(), bar.lanes.end(),
                                         [&] (const Lane& l) { return l.note == style.voices.backbeat; });
    const Lane& ghosted = ghostLane != bar.lanes.end() ? *ghostLane : bar.lanes.back();
    std::vector<int> freeSteps;
    // Starts at step 1, so the extra ghost never lands on the first beat of the bar.
    for (int s = 1; s < barSteps; ++s)
        if (ghosted.steps[s] == '.')
            freeSteps.push_back (s);
    // Variants walk through the free steps and wrap round. Rock in 4/4 has 13 free steps on its
    // snare lane: variant 1 takes step 1, variant 4 takes step 5, and variant 14 is back at step
    // 1. With no free step, -1 matches no step and no ghost is added.
    const int ghostStep = freeSteps.empty() ? -1 : freeSteps[(size_t) ((variant - 1) % (int) freeSteps.size())];
    std::vector<GrooveHit> hits;
    for (int b = 0; b < pattern->bars; ++b)
    {
        // Bars count from 0, so the fills fall in bars 3, 7, 11 and the crashes in bars 4, 8, 12.
        // Bar 0 gets no crash, even where the loop's last bar is a fill.
        const bool fillBar = b % 4 == 3;
        const bool afterFill = b % 4 == 0 && b > 0;
        if (afterFill)
            hits.push_back ({ b * barTicks, crash, 110 });
        for (const auto& lane : bar.lanes)
        {
            // The crash takes the place of the time keeper's first hit after a fill.
            const bool timeLane = lane.note == style.voices.time;
            for (int s = 0; s < barSteps; ++s)
            {
                // The lane is recognised by its address, which works because bar and ghosted both
                // refer to the static table; copying the template or the lane would lose the
                // ghost.
                const char c = &lane == &ghosted && s == ghostStep ? 'g' : lane.steps[s];
                if (c == '.' || (fillBar && s >= barSteps - fillSteps) || (afterFill && s == 0 && timeLane))
                    continue;
                // Small, fixed differences from bar to bar, so repeats do not sound stamped.
                const int velocity = juce::jlimit (40, 120, velocityOf (c) + (b * 7 + s * 3 + variant * 11) % 5 - 2);
                const int tick = b * barTicks + s * stepTicks;
                int note = lane.note;
                // Only the sounding note changes. Funk's lane 42 plays closed hats and sounds 60
                // on its "o".
                if (c == 'o')
                    note = style.voices.openHat;
                hits.push_back ({ tick, note, velocity });

                if (c == 'o')
                {
                    // Choked at the lane's next hit in the bar, else where the next bar starts (for
                    // the last bar, the loop's start).
                    int next = s + 1;
                    // Reads the template rather than the hits played, so a hit left out for a fill
                    // still ends the open hat before it.
                    while (next < barSteps && lane.steps[next] == '.')
                        ++next;
                    const int chokeTick = std::min (tick + (next - s) * stepTicks, endTick);
                    // An end exactly at endTick wraps to 0, since writeGroove accepts only ticks
                    // below it. In two bars of 4/4 an "o" on the last step starts at 7440, and its
                    // choke at 7680 becomes tick 0.
                    hits.push_back ({ chokeTick % endTick, chokeNote, 64 });
                }
            }
        }
        if (fillBar)
        {
            // The lanes above skipped exactly these steps, so the toms replace the groove here
            // instead of playing over it.
            const int first = barSteps - fillSteps;
            for (int i = 0; i < fillSteps; ++i)
            {
                const int tick = b * barTicks + (first + i) * stepTicks;
                const auto& toms = style.voices.fillToms;
                // Spreads the five toms over the fill by whole-number division. Four steps give 0,
                // 1, 2, 3, so the kit plays 50, 48, 47, 43; when variant % 3 is 1 the index counts
                // from the other end and it plays 41, 43, 47, 48.
                const int tom = i * (int) toms.size() / fillSteps;
                const int note = toms[(size_t) (variant % 3 == 1 ? (int) toms.size() - 1 - tom : tom)];
                // Rises from 70 to 116 across the fill: 70, 85, 100, 116 over four steps.
                hits.push_back ({ tick, note, 70 + 46 * i / std::max (1, fillSteps - 1) });
                if (i == 0)
                    hits.push_back ({ tick, 36, 100 });
            }
        }
    }
    // Hits were collected lane by lane, so they are out of time order here. The sort must be
    // stable: a choke is pushed before the lane's next hit at the same tick, and swapping them
    // would choke the new open hat instead of the old one.
    std::stable_sort (hits.begin(), hits.end(), [] (const GrooveHit& a, const GrooveHit& b) { return a.tick < b.tick; });
    return hits;
}

// Checks the metre and every hit before it builds anything, so a bad groove leaves no partial file
// behind.
juce::MemoryBlock writeGroove (int resource, const juce::String& name, int bpm, int numerator, int denominator,
                               int bars, const std::vector<GrooveHit>& hits)
{
    // Only builds the error; each caller throws it.
    const auto fail = [resource] (const std::string& what) {
        return std::logic_error ("groove resource " + std::to_string (resource) + ": " + what);
    };
    // A MIDI time signature stores the denominator as a power of two. The test also has to precede
    // endTickOf, which divides by it.
    if (numerator <= 0 || bars <= 0 || denominator <= 0 || denominator > 32 || ! juce::isPowerOfTwo (denominator))
        throw fail ("bad metre " + std::to_string (numerator) + "/" + std::to_string (denominator));
    const int endTick = endTickOf (numerator, denominator, bars);
    bool hitAtStart = false;
    for (const auto& h : hits)
    {
        if (! isGrooveNote (h.note))
            throw fail ("note " + std::to_string (h.note) + " is not a kit note");
        if (h.velocity < 1 || h.velocity > 127)
            throw fail ("velocity " + std::to_string (h.velocity) + " of note " + std::to_string (h.note));
        if (h.tick < 0 || h.tick >= endTick)
            throw fail ("a note at tick " + std::to_string (h.tick) + " lies outside the pattern's "
                        + std::to_string (endTick) + " ticks");
        hitAtStart = hitAtStart || h.tick == 0;
    }
    // Grooves from the templates meet this because the first lane of each template has a hit on
    // step 0, and bar 0 is neither a fill nor the bar after one.
    if (! hitAtStart)
        throw fail ("the first note is not at tick 0");

    juce::MidiMessageSequence track;
    // Text event type 3 is the track name in a standard MIDI file.
    track.addEvent (juce::MidiMessage::textMetaEvent (3, name), 0.0);
    // MIDI stores the tempo as microseconds per quarter note: 120 bpm becomes 500000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0.0);
    for (const auto& h : hits)
        track.addEvent (juce::MidiMessage::noteOn (1, h.note, (juce::uint8) h.velocity), (double) h.tick);
    // Placed explicitly so that the rest after the last hit belongs to the track; otherwise the
    // file would end at that hit and the loop would come round early.
    track.addEvent (juce::MidiMessage::endOfTrack(), (double) endTick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (grooveTicksPerQuarterNote);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    if (! file.writeTo (out, 0))
        throw fail ("cannot write the MIDI file");
    return out.getMemoryBlock();
}
} // namespace qor::resgen::rhythm
