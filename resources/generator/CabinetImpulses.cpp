// Our own impulse responses for the impulse-response cabinets and the impulse store's samples.
// Each cabinet gets one voice; its recordings differ by microphone position (centre bright, edge
// darker), distance (near with proximity bass; farther with floor and wall reflections and, far,
// a short room tail) and, for the HD set, microphone type.
//  - 340..546: bare FLAC, levelled so that recording × its table gain has one loudness.
//  - 547..978: "VNIR" blocks whose head gain follows the importer's rule 0.5 · min (1, 1/√E).
//  - 1280..1285: four cabinet responses and two room tails, bare FLAC.
#include "resources/generator/CabinetResources.h"
#include "resources/generator/Generator.h"
#include "resources/generator/ImpulseSynth.h"

#include "effects/amps/QorIrCabTables.h"

#include <cmath>

namespace qor::resgen::cabinets
{
namespace
{
using namespace qor::irtables;
using synth::Mic;

struct Layout
{
    int speakers;
    bool fifteenInch;
};

// Speaker layouts of the cabinets, in model order.
constexpr Layout kGuitarLayouts[kGuitarModels] { { 1, false }, { 2, false }, { 2, true }, { 2, false }, { 4, false },
                                                 { 4, false }, { 4, false }, { 4, false }, { 4, false }, { 4, false },
                                                 { 2, false }, { 4, false }, { 1, false }, { 4, false }, { 4, false },
                                                 { 4, false }, { 4, false }, { 2, false } };
constexpr Layout kBassLayouts[kBassModels] { { 4, false }, { 8, false }, { 1, true }, { 2, false }, { 6, false } };
constexpr Layout kHdLayouts[kHdModels] { { 4, false }, { 2, false }, { 2, false }, { 2, false }, { 4, false }, { 4, false },
                                         { 4, false }, { 4, false }, { 4, false }, { 2, false }, { 4, false }, { 1, false } };

// Microphones in HD table order: SM57, MD421, C414, M160.
constexpr Mic kHdMics[kMics] { Mic::Dynamic57, Mic::Dynamic421, Mic::Condenser, Mic::Ribbon };

juce::MemoryBlock tableRecording (const RecordingPlace& place, int number)
{
    const bool bass = place.table == RecordingPlace::Table::Bass;
    const auto& layout = bass ? kBassLayouts[place.model] : kGuitarLayouts[place.model];
    const int firstResource = bass ? kBassBase[(size_t) place.model] : kGuitarBase[(size_t) place.model];
    const auto cabinet = synth::makeCabinet ((juce::uint32) firstResource, layout.speakers, bass, layout.fifteenInch);

    static constexpr int content[] { 1200, 1500, 4000 };
    const int m = place.model;
    const int frames[] { 1555 + 29 * (m % 8), 3780 - 41 * (m % 6), 7560 - 37 * (m % 9) };

    auto ir = synth::renderCabinet (cabinet, { place.position, place.distance, Mic::None }, bass,
                                    content[place.distance], (juce::uint32) number);
    const float gain = bass ? kBass[(size_t) place.entry].gain : kGuitar[(size_t) place.entry].gain;
    synth::scale (ir, kTableLoudness / (gain * std::sqrt (synth::energy (ir))));
    if (synth::peak (ir) >= 1.0)
        throw std::logic_error ("impulse " + std::to_string (number) + " would clip");
    return synth::encodeFlac (ir, frames[place.distance], 24);
}

juce::MemoryBlock hdRecording (const RecordingPlace& place, int number)
{
    const auto& layout = kHdLayouts[place.model];
    const auto cabinet = synth::makeCabinet ((juce::uint32) kHdBase[(size_t) place.model] * 3 + 1, layout.speakers,
                                             false, layout.fifteenInch);
    static constexpr int content[] { 2200, 3000, 7000 };
    const int m = place.model;
    const int frames[] { 11025 + 211 * (m % 6), 15435 + 97 * place.mic, 22050 - 149 * (m % 7) };

    auto ir = synth::renderCabinet (cabinet, { place.position, place.distance, kHdMics[place.mic] }, false,
                                    content[place.distance], (juce::uint32) number);
    // Recorded hot, as an import of a normalised file: its peak at 0.9 where the energy allows.
    const double rootEnergy = juce::jlimit (1.7, 3.2, 0.9 * std::sqrt (synth::energy (ir)) / synth::peak (ir));
    synth::scale (ir, rootEnergy / std::sqrt (synth::energy (ir)));
    if (synth::peak (ir) >= 1.0)
        throw std::logic_error ("impulse " + std::to_string (number) + " would clip");

    const auto gain = (float) (0.5 * juce::jmin (1.0, 1.0 / std::sqrt (synth::energy (ir))));
    juce::MemoryOutputStream out;
    out.write ("VNIR", 4);
    out.writeByte (4);
    out.writeFloat (gain);
    out << synth::encodeFlac (ir, frames[place.distance], 24);
    return out.getMemoryBlock();
}

juce::MemoryBlock cabinetImpulse (const Request& r) { return makeCabinetImpulse (r.number); }
juce::MemoryBlock impulseSample (const Request& r) { return makeImpulseSample (r.number); }

const Registration irReg ("cabinet-ir", cabinetImpulse);
const Registration sampleReg ("impulse-sample", impulseSample);
} // namespace

juce::MemoryBlock makeCabinetImpulse (int number)
{
    const auto place = findRecording (number);
    switch (place.table)
    {
        case RecordingPlace::Table::Guitar:
        case RecordingPlace::Table::Bass: return tableRecording (place, number);
        case RecordingPlace::Table::Hd: return hdRecording (place, number);
        case RecordingPlace::Table::None: break;
    }
    throw std::out_of_range ("not a cabinet impulse: " + std::to_string (number));
}

juce::MemoryBlock makeImpulseSample (int number)
{
    if (number < 1280 || number > 1285)
        throw std::out_of_range ("not an impulse sample: " + std::to_string (number));

    std::vector<double> ir;
    int frames = 0;
    if (number <= 1283)
    {
        static constexpr Layout layouts[] { { 1, false }, { 2, false }, { 4, false }, { 4, false } };
        const int i = number - 1280;
        const auto cabinet = synth::makeCabinet ((juce::uint32) number * 5 + 2, layouts[i].speakers, i == 3, false);
        ir = synth::renderCabinet (cabinet, { i % 2, i / 2, i == 2 ? Mic::Dynamic57 : Mic::None }, i == 3, 2500,
                                   (juce::uint32) number);
        frames = 4096;
    }
    else
    {
        ir = synth::renderReverbTail (number == 1284 ? 2.2 : 2.8, 44100.0, (juce::uint32) number);
        frames = (int) ir.size();
    }
    // A plain file plays with gain 1: level it as an import would be, 0.5 / √E.
    synth::scale (ir, 0.5 / std::sqrt (synth::energy (ir)));
    if (synth::peak (ir) >= 1.0)
        throw std::logic_error ("impulse sample would clip");
    return synth::encodeFlac (ir, frames, 24);
}
} // namespace qor::resgen::cabinets
