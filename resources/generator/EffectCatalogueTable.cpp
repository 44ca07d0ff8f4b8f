/*
 * Holds the effects catalogue as data: groups of effects, each with its parameters, raw ranges,
 * defaults and texts. Small builder functions create the parameters and the lists that several
 * effects share, and makeGroups puts them together in the order in which they are listed. groups()
 * builds the table on its first call and hands out the same constant table from then on. Parameter
 * values are raw integers counted from zero; the shown value is the start given to shownFrom plus
 * the raw value times the step, with a step of one where none is given. The idx of a parameter is
 * set by hand and does not depend on its place in the list.
 */
#include "resources/generator/EffectCatalogueTable.h"

#include <string>

namespace qor::resgen::catalogue
{
namespace
{
// These codes are written as they are into the "type" attribute of a parameter, so changing a
// number here changes the generated document.
constexpr int number = 1, enumeration = 2, toggle = 3, time = 5, memoryBlock = 12;

// The maximum is text, not a number, because it goes into the document unchanged and one entry
// gives it in hexadecimal. Fields not named here keep their defaults, and callers add to them by
// chaining shownFrom, inSteps, unit or hidden.
Param num (const char* name, int idx, const char* max, int def, const char* desc)
{
    return { name, idx, number, max, def, desc };
}

// The choice list is taken by value, so a shared list such as offOn or micPositions is copied for
// the call and only that copy is moved from. The shared list stays intact for the next parameter.
Param choice (const char* name, int idx, int type, const char* max, int def, const char* desc, std::vector<Choice> choices)
{
    return Param { name, idx, type, max, def, desc }.with (std::move (choices));
}

// ---- Texts shared by several entries

constexpr const char* levelDesc = "Adjusts the output level.";
constexpr const char* driveDesc = "Adjusts the amount of distortion.";
constexpr const char* toneDesc = "Adjusts the tone.";
// The low and high texts serve the tone controls of the amps and also the cut filters of the
// cabinets, so a new wording has to fit both uses.
constexpr const char* lowDesc = "Adjusts the low frequency level.";
constexpr const char* middleDesc = "Adjusts the middle frequency level.";
constexpr const char* highDesc = "Adjusts the high frequency level.";
constexpr const char* effectMixDesc = "Adjusts the amount of effected sound that is mixed with the original sound.";

// Raw 0 to 40 is shown as -20 to +20 dB, so the default of 20 means 0 dB. Only the index differs
// between effects, as this control comes last in their lists.
Param levelDb (int idx)
{
    return num ("Level (dB)", idx, "40", 20, levelDesc).shownFrom ("-20").unit ("dB");
}

// The arguments follow the listed order (drive, tone, level), not the idx order, where level is 1
// and tone is 2. For example, pedal (22, 80, 79) gives idx 0 = 22, idx 1 = 79 and idx 2 = 80.
// Swapping the last two arguments would still compile, since all three are plain integers.
std::vector<Param> pedal (int drive, int tone, int level)
{
    return { num ("Drive", 0, "100", drive, driveDesc), num ("Tone", 2, "100", tone, toneDesc), num ("Level", 1, "100", level, levelDesc) };
}

// ---- Amplifiers: one list shared by all heads; stored order differs from the idx order.

std::vector<Param> ampParams (bool withOutput)
{
    // The list position sets the order of the param elements in the document, while idx identifies
    // the parameter. Moving a line is therefore a change of order only, but changing an idx makes
    // it a different parameter.
    std::vector<Param> p {
        num ("Gain", 0, "100", 50, "Adjusts the amount of preamp gain."),
        num ("Bass", 4, "100", 50, lowDesc),
        num ("Middle", 3, "100", 50, middleDesc),
        num ("Treble", 2, "100", 50, highDesc),
        num ("Presence", 6, "100", 50, "Adjusts the upper high frequency level."),
        num ("Master", 1, "100", 50, "Adjusts the drive of the power amp."),
    };
    // Without the output stage idx 5 is simply left unused. The level keeps idx 7 in both cases,
    // so the numbering of the other parameters does not depend on this flag.
    if (withOutput)
        p.push_back (num ("Output", 5, "100", 50, "Adjusts the level of the output stage.").hidden());
    p.push_back (levelDb (7));
    return p;
}

// Every head built here is mono and includes the hidden Output parameter. A head that needs
// another parameter list has to be written out in full, as the two-channel one in makeGroups is.
Effect amp (std::uint32_t id, const char* name, bool shown, const char* desc)
{
    return { id, name, shown, false, desc, Pictogram::Amp, ampParams (true) };
}

// ---- Cabinets

struct Cab
{
    // The value stored for this choice. It is given explicitly because the choices need not be
    // listed in numerical order.
    int value;
    const char* name;
    const char* layout;
};

// Text of a cabinet choice: name, then the speaker layout with the inch sign in brackets.
std::vector<Choice> cabinetChoices (std::initializer_list<Cab> cabs)
{
    // A layout of 2x12 ends up as (2x12") after the name. The quote is an ordinary character here;
    // it is escaped when the XML is written.
    std::vector<Choice> choices;
    for (const auto& c : cabs)
        choices.push_back ({ c.value, std::string (c.name) + " (" + c.layout + "\")" });
    return choices;
}

// These two lists are built during static initialisation and copied by makeGroups. The first call
// of groups() must therefore come after this file's static objects exist, and not from the static
// initialiser of another file.
const std::vector<Choice> micPositions { { 0, "Center" }, { 1, "Middle" }, { 2, "Edge" } };
const std::vector<Choice> micDistances { { 0, "Near" }, { 1, "Middle" }, { 2, "Far" } };
constexpr const char* modelDesc = "Selects the cabinet model.";
constexpr const char* micPositionDesc = "Mic position relative to the speaker cone.";
constexpr const char* micDistanceDesc = "Mic distance from the speaker.";
constexpr const char* cabMixDesc = "Adjusts the mix balance of the input signal and the cabinet signal.";

// ---- Reverbs: one list, defaults per model.

Effect reverb (std::uint32_t id, const char* name, const char* desc, int t, int pre, int lo, int hi, int mix)
{
    // The arguments follow the listed order, not idx: pre goes to idx 3, lo to 1 and hi to 2. Time
    // runs in steps of 0.1 from 1.0, so raw 0 to 90 is shown as 1.0 to 10.0, and a default of 60
    // is shown as 7.0.
    return { id, name, true, true, desc, Pictogram::Reverb, {
        num ("Time", 0, "90", t, "Sets the reverb time.").shownFrom ("1.0").inSteps ("0.1"),
        num ("PreDelay", 3, "100", pre, "Sets the initial delay before the reverberation begins (ms).").unit ("ms"),
        num ("LoDamp", 1, "100", lo, "Adjusts the attenuation of the low-frequency range."),
        num ("HiDamp", 2, "100", hi, "Adjusts the attenuation of the high-frequency range."),
        num ("Mix", 4, "100", mix, effectMixDesc),
    } };
}

// ---- The hidden pre and post stages carry no descriptions.

std::vector<Param> shelving (int gainDefault)
{
    // Raw 0 to 15900 is shown as 100 to 16000 Hz, so the shared default of 3481 is 3581 Hz. The
    // gain runs from -64.0 dB in steps of 0.10 up to +24.0 dB at 880, which puts 0 dB at raw 640.
    return { num ("SHEQFc", 0, "15900", 3481, "").shownFrom ("100.0").unit ("Hz"),
             num ("SHEQGain", 1, "880", gainDefault, "").shownFrom ("-64.0").inSteps ("0.10").unit ("dB") };
}

// Builds the whole table by value. The order of groups, effects, parameters and choices here is
// the order of the elements in the document, because the writer walks the lists from front to
// back. Effect ids are typed in by hand and nothing checks them, so a new entry needs an id that
// is not yet in use.
std::vector<Group> makeGroups()
{
    // Shared by the two bypass switches of the splitter; choice copies it each time.
    const std::vector<Choice> offOn { { 0, "Off" }, { 1, "On" } };

    // The pan controls run from raw 0 to 200, shown from -100, so 100 is the centre. The
    // splitter's branches start at 75 and 125, that is 25 to either side of it. Its two trailing
    // values mark it as always on and give a split of 2; the other effects leave both at their
    // defaults, so their elements lack these attributes. The equalizer bands work the same way:
    // raw 0 to 30 is shown as -15 to +15 dB, and the default of 15 leaves a band flat.
    Group stomp { 1, "Stomp", "Stmp", "ff00cc00", {
        { 0x10000000, "Unknown Effect", false, false, "Stands in for an effect that this version does not know.", Pictogram::Unknown, {
            num ("Level", 0, "100", 50, levelDesc).hidden() } },
        { 0x00500600, "Splitter", true, true, "Splits the signal into two parallel branches and mixes them back together.", Pictogram::Splitter, {
            choice ("A-Bypass", 0, toggle, "1", 0, "Bypasses branch A.", offOn),
            num ("A-Pan", 1, "200", 75, "Sets the pan position of branch A.").shownFrom ("-100"),
            num ("A-Level", 2, "100", 55, "Adjusts the level of branch A."),
            choice ("B-Bypass", 3, toggle, "1", 0, "Bypasses branch B.", offOn),
            num ("B-Pan", 4, "200", 125, "Sets the pan position of branch B.").shownFrom ("-100"),
            num ("B-Level", 5, "100", 55, "Adjusts the level of branch B."),
            num ("Width", 6, "100", 0, "Adjusts the stereo width of the mixed branches."),
        }, true, 2 },
        { 0x00020000, "Noise Reducer", true, true, "Reduces the noise and hum heard while you are not playing.", Pictogram::Gate, {
            num ("Sens", 0, "100", 50, "Sets the sensitivity of the noise reduction."),
            choice ("Mode", 1, toggle, "1", 1, "Selects how firmly the noise is reduced.", { { 0, "Soft" }, { 1, "Hard" } }).inSteps ("1.0"),
        } },
        { 0x00030000, "Booster", true, true, "Raises the signal level to drive the following stage harder.", Pictogram::Boost, {
            num ("Gain", 0, "100", 25, "Adjusts the amount of boost.") } },
        { 0x00050000, "Compressor", true, false, "A pedal compressor that evens out the level and adds sustain.", Pictogram::Compressor, {
            num ("Sense", 0, "99", 20, "Adjusts the amount of compression.").shownFrom ("1"),
            num ("Level", 1, "100", 50, levelDesc),
        } },
        { 0x00010000, "GuitarEQ", true, false, "This 7-band mono graphic equalizer is suitable for the guitar frequency range.", Pictogram::Equalizer, {
            num ("160 Hz", 0, "30", 15, "Boosts or cuts the 160 Hz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            num ("400 Hz", 1, "30", 15, "Boosts or cuts the 400 Hz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            num ("800 Hz", 2, "30", 15, "Boosts or cuts the 800 Hz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            num ("1.6 kHz", 3, "30", 15, "Boosts or cuts the 1.6 kHz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            num ("3.2 kHz", 4, "30", 15, "Boosts or cuts the 3.2 kHz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            num ("6.4 kHz", 5, "30", 15, "Boosts or cuts the 6.4 kHz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            num ("12 kHz", 6, "30", 15, "Boosts or cuts the 12 kHz frequency band (dB).").shownFrom ("-15").unit ("dB"),
            levelDb (7),
        } },
        { 0x000B0200, "T-Scream", true, false,
          "Simulation of the Ibanez TS808, which is loved by many guitarists as a booster and has inspired numerous clones.",
          Pictogram::Drive, pedal (22, 80, 79) },
        { 0x000C0000, "Metal DS", true, false, "This distortion effect boasts the highest gain in the world.", Pictogram::Distortion, {
            num ("Dist", 0, "100", 100, driveDesc),
            num ("Bass", 4, "100", 74, lowDesc),
            num ("Middle", 3, "100", 60, middleDesc),
            num ("Treble", 2, "100", 46, highDesc),
            num ("Level", 1, "100", 57, levelDesc),
        } },
        { 0x000B0D00, "Zadavuz", true, false, "A fixed equalizer that tightens the tone before a high-gain amp.", Pictogram::Equalizer, {
            num ("Level", 0, "100", 50, levelDesc) } },
        { 0x000B0C00, "Edgedrive", true, false, "A high-gain overdrive with a tight, cutting edge.", Pictogram::Drive, pedal (50, 50, 50) },
        { 0x000B0E00, "WickedRat", true, false, "A hard distortion pedal with a gritty, aggressive character.", Pictogram::Distortion, pedal (47, 80, 42) },
        { 0x000B0F00, "Zulus", true, false, "A thick, woolly fuzz pedal.", Pictogram::Fuzz, pedal (44, 80, 80) },
        { 0x00070000, "Volume", true, true, "A volume pedal with a pan control.", Pictogram::Volume, {
            num ("Pedal Pos.", 0, "100", 50, "Sets the position of the volume pedal."),
            num ("Pan", 1, "200", 100, "Sets the pan position.").shownFrom ("-100"),
        } },
    } };

    // Written out instead of using amp() because this head has no Output parameter and gets an
    // extra one in front.
    Effect cali { 0x000E0800, "Fourteen Cali", true, false, "A two-channel amp that switches between a clean and a lead channel.",
                  Pictogram::Amp, ampParams (false) };
    // Listed first, but with an idx far above the 0 to 7 of the shared amp list, so the indices of
    // the common controls stay the same as in the other heads. This must happen before the group
    // below is built, because the group takes a copy of cali.
    cali.params.insert (cali.params.begin(), num ("Channel", 1024, "1", 0, "Select the amp channel."));

    // The heads passed false are still written to the document, with vis="0", so their ids stay
    // defined there although they are not shown.
    Group amps { 2, "Amp", "Amp", "ffdd1111", {
        amp (0x000D0100, "JcClean", true, "A solid-state clean amp with a bright, sparkling tone."),
        amp (0x000E0200, "PvNum", true, "A high-gain amp with a tight low end and aggressive mids."),
        amp (0x000E0300, "Comet", true, "A modern high-gain amp with a smooth, saturated lead tone."),
        amp (0x000E0400, "Bogdan", false, "A boutique high-gain amp with rich harmonics."),
        amp (0x000E0500, "Pantera", true, "A high-gain amp voiced for scooped, heavy rhythm tones."),
        amp (0x000E0600, "FourteenB", false, "The clean channel of a versatile two-channel amp."),
        amp (0x000E0700, "FourteenR", false, "The lead channel of a versatile two-channel amp."),
        cali,
        amp (0x000E0C00, "Mega Black", true, "A very high-gain amp for dark, heavy tones."),
    } };

    // The values in a model list are what counts, not the positions. In the HD list the first
    // entry has value 6, and the default of 0 selects the last one, so entries may be moved but
    // not renumbered. The high cut counts in steps of 0.5 from 0.5, so raw 39 is shown as 0.5 + 39
    // * 0.5 = 20.0 kHz, the top of its range. The impulse response parameter holds a memory block
    // instead of a number; it is the only one here marked as not automatable, and its maximum is
    // hexadecimal text.
    Group cabinets { 3, "Cabinet", "Cab", "ff008080", {
        { 0x00120000, "Guitar IRs Cab", false, false, "Simulates a guitar cabinet recorded with a microphone.", Pictogram::Cabinet, {
            choice ("Model", 0, enumeration, "17", 0, modelDesc, cabinetChoices ({
                { 0, "Fender Deluxe Rev", "1x12" }, { 1, "Fender Twin Rev", "2x12" }, { 2, "Fender Bassman", "2x15" },
                { 3, "Vox AC30", "2x12" }, { 4, "Marshall 1960A", "4x12" }, { 5, "Marshall 1960b", "4x12" },
                { 6, "Marshall JCM2000", "4x12" }, { 7, "Orange PPC", "4x12" }, { 8, "Bogner Ecstasy", "4x12" },
                { 9, "Bogner Uberkab", "4x12" }, { 10, "Matchless DC30", "2x12" }, { 11, "Hiwatt Fane", "4x12" },
                { 12, "Mesa Boogie Mk3", "1x12" }, { 13, "Mesa Rectifier", "4x12" }, { 14, "Peavey 5150", "4x12" },
                { 15, "Soldano Slant", "4x12" }, { 16, "Engl Pro", "4x12" }, { 17, "Krank Rev1", "2x12" } })),
            choice ("Mic Position", 1, enumeration, "2", 1, micPositionDesc, micPositions),
            choice ("Mic Distance", 2, enumeration, "2", 0, micDistanceDesc, micDistances),
            num ("Low Cut (Hz)", 3, "250", 60, lowDesc),
            num ("Hi Cut (kHz)", 4, "39", 39, highDesc).shownFrom ("0.5").inSteps ("0.5"),
            num ("Mix", 5, "100", 100, cabMixDesc),
            num ("Level (dB)", 6, "40", 20, levelDesc).shownFrom ("-20"),
        } },
        { 0x00120100, "Guitar IRs Cab HD", true, false, "High-definition cabinet simulation with a choice of microphones.", Pictogram::Cabinet, {
            choice ("Model", 0, enumeration, "11", 0, modelDesc, cabinetChoices ({
                { 6, "Orange PPC", "4x12" }, { 2, "Mesa Rect", "2x12" }, { 4, "Marshall 1960A", "4x12" },
                { 5, "Marshall 1960B", "4x12" }, { 1, "Zilla Fatboy", "2x12" }, { 3, "Suhr", "2x12" },
                { 8, "5150", "4x12" }, { 10, "ENGL Pro", "4x12" }, { 0, "Roland JC120", "4x12" } })),
            choice ("Mic Model", 1, enumeration, "3", 1, "Selects the microphone model.",
                    { { 0, "Dynamic SM57" }, { 1, "Dynamic MD421" }, { 2, "Condenser C414" }, { 3, "Ribbon M160" } }),
            choice ("Mic Position", 2, enumeration, "2", 1, micPositionDesc, micPositions),
            choice ("Mic Distance", 3, enumeration, "2", 1, micDistanceDesc, micDistances),
            num ("Low Cut (Hz)", 4, "250", 80, lowDesc).unit ("Hz"),
            num ("Hi Cut (kHz)", 5, "39", 39, highDesc).shownFrom ("0.5").inSteps ("0.5").unit ("kHz"),
            num ("Mix", 6, "100", 100, cabMixDesc),
            levelDb (7),
        } },
        { 0x003E0000, "IR Processor", false, false, "This effect is a zero latency Impulse Response (IR) convolver.", Pictogram::Impulse, {
            Param { "IR", 0, memoryBlock, "FFFFFFFF", 0, "Impulse response." }.notAutomatable(),
            num ("Low Cut (Hz)", 1, "250", 0, lowDesc).unit ("Hz"),
            num ("Hi Cut (kHz)", 2, "39", 39, highDesc).shownFrom ("0.5").inSteps ("0.5").unit ("kHz"),
            num ("Mix", 3, "100", 100, "Adjusts the mix balance of the input signal and the signal after the IR convolver."),
            levelDb (4),
        } },
    } };

    // The delay time is shown from 3 ms, so raw 454 is 457 ms and the maximum of 2013 is 2016 ms.
    // Speeds count in steps of 0.1 from 0.1: raw 99 is 10.0 Hz and the delay's default of 15 is
    // 1.6 Hz. Some lists depart from the idx order here too: the phaser lists its model first
    // although it has idx 4, and the chorus puts the speed with idx 3 second.
    Group rack { 4, "Rack", "Mod", "ff0094e9", {
        { 0x00270000, "ModDly", true, true, "This models a digital delay. You can also use this to produce chorus or flanger-like effects.",
          Pictogram::Delay, {
            Param { "Time", 0, time, "2013", 454, "Sets the delay time (ms)." }.shownFrom ("3.0").unit ("ms").synced (16),
            num ("Feedback", 1, "100", 39, "Adjusts the amount of feedback."),
            num ("Tone", 2, "100", 70, "Adjusts the tone of the delay."),
            num ("Speed", 3, "99", 15, "Sets the delay speed (Hz).").shownFrom ("0.1").inSteps ("0.1").unit ("Hz"),
            num ("Mix", 4, "100", 70, effectMixDesc),
        } },
        reverb (0x00300000, "Spring Rvb", "This models the spring reverb system used in guitar amps.", 60, 0, 16, 26, 42),
        reverb (0x003A0000, "Arena Rvb", "This models an arena with smooth and dense reverberation.", 63, 23, 18, 21, 43),
        reverb (0x00320000, "Canyon Rvb", "This models the reverberation of a canyon.", 51, 42, 0, 32, 39),
        reverb (0x00330000, "Chamber Rvb", "This model simulates a mild-sounding echo chamber.", 44, 42, 18, 13, 39),
        reverb (0x00350000, "Hall Rvb", "This models the reverberation of a concert hall with numerous echoes.", 59, 0, 0, 17, 44),
        reverb (0x00360000, "Plate Rvb", "This reverberation is characterized by a rapid attack, and is suitable for percussive playing.", 33, 30, 17, 25, 42),
        reverb (0x00370000, "Room Rvb", "This models the reverberation of a typical room, with numerous early reflections.", 35, 0, 46, 25, 59),
        { 0x00160000, "Phase Machine", true, false, "A phaser with three classic pedal voicings.", Pictogram::Phaser, {
            choice ("Model", 4, enumeration, "2", 0, "Selects the phaser model.",
                    { { 0, "Boss PH-3" }, { 1, "MXR Phase 90" }, { 2, "MXR Phase 100" } }),
            num ("Speed", 0, "99", 49, "Sets the modulation speed (Hz).").shownFrom ("0.1").inSteps ("0.1").unit ("Hz"),
            num ("Depth", 1, "100", 100, "Adjusts the depth of the modulation."),
            num ("Reso", 2, "100", 26, "Adjusts the amount of resonance."),
            num ("Freq", 3, "90", 40, "Sets the center frequency of the sweep.").shownFrom ("1.0").inSteps ("0.1"),
        } },
        { 0x001B0000, "Dual Chorus", true, true, "Two choruses that run in series, in parallel or in opposite phase.", Pictogram::Chorus, {
            num ("Speed A", 0, "99", 31, "Sets the modulation speed of chorus A (Hz).").shownFrom ("0.1").inSteps ("0.1").unit ("Hz"),
            num ("Speed B", 3, "99", 39, "Sets the modulation speed of chorus B (Hz).").shownFrom ("0.1").inSteps ("0.1").unit ("Hz"),
            num ("Depth", 1, "100", 43, "Adjusts the depth of the modulation."),
            num ("Reso", 2, "100", 0, "Adjusts the amount of resonance."),
            choice ("Mode", 4, enumeration, "3", 1, "Selects how the two choruses are combined.",
                    { { 0, "Serial" }, { 1, "Parallel" }, { 2, "SncPhase" }, { 3, "OppPhase" } }),
            num ("Mix", 5, "100", 56, effectMixDesc),
        } },
    } };

    // The null colour makes the writer leave out the "colour" attribute for this group and the
    // next one. The gain default of 685 is shown as -64.0 + 68.5 = +4.5 dB.
    Group pre { 5, "PreEffects", "Pre", nullptr, {
        { 0x00500100, "QorHpf", false, false, "", Pictogram::None, {
            num ("HPF Fc", 0, "1999", 0, "").shownFrom ("1.0").unit ("Hz") } },
        { 0x00500300, "QorShelvingHighEqEmphasis", false, false, "", Pictogram::None, shelving (685) },
    } };

    // The de-emphasis default of 595 is -4.5 dB, the exact opposite of the +4.5 dB in the group
    // before, and both use the same default frequency. Change one of these defaults and the other
    // has to follow, or the two stages no longer mirror each other. For the loudness stage, raw
    // 303 and 3132 are shown as 304 Hz and 3232 Hz, since the two frequencies start at 1 and 100
    // Hz.
    Group post { 6, "PostEffects", "Pst", nullptr, {
        { 0x00500400, "QorShelvingHighEqDeEmphasis", false, false, "", Pictogram::None, shelving (595) },
        { 0x00500500, "QorLoudness", false, true, "", Pictogram::None, {
            num ("Mix", 0, "100", 0, ""),
            num ("LowEqFc", 1, "9999", 303, "").shownFrom ("1.0").unit ("Hz"),
            num ("LowEqMaxGain", 2, "240", 86, "").unit ("dB"),
            num ("HighEqFc", 3, "15900", 3132, "").shownFrom ("100.0").unit ("Hz"),
            num ("HighEqMaxGain", 4, "240", 93, "").unit ("dB"),
            num ("MaxTrim", 5, "240", 9, "").unit ("dB"),
            num ("Saturation", 6, "1", 0, ""),
        } },
    } };

    // This sequence matches the group ids 1 to 6 and sets the order of the group elements in the
    // document.
    return { stomp, amps, cabinets, rack, pre, post };
}
} // namespace

// Returns a reference to a table that lives until the program ends, so callers may keep pointers
// into it without copying.
const std::vector<Group>& groups()
{
    // A function-local static is built on the first call, and the language guarantees that this
    // happens once even if several threads call at the same time.
    static const auto all = makeGroups();
    return all;
}
} // namespace qor::resgen::catalogue
