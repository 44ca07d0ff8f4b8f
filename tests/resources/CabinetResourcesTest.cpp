/*
 * Checks the packed cabinet recordings, impulse samples and voicing images against their
 * generators, lookup tables and acoustic expectations. Helpers load a resource by number, decode
 * its FLAC data to samples and total energy, and read single values at byte offsets. Resources 340
 * to 978 are recordings reached through the guitar, bass and HD tables, 1280 to 1285 are
 * standalone samples, and 1440 to 1463 alternate between an image and its taps. The tests tie
 * these together: gains must match decoded energy, selectors must lead to the right resource and
 * back, and the sound must change with position, distance and microphone as expected.
 */
#include "common/core/ResourceStore.h"
#include "effects/amps/QorCabVoicing.h"
#include "effects/amps/QorIrCabTables.h"
#include "resources/generator/CabinetResources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace qor::irtables;
namespace cab = qor::resgen::cabinets;
namespace img = qor::cabvoicing::image;

// Result of decoding one recording. The energy is the sum of squared samples of the first channel,
// so its square root is the gain the response applies to white noise in RMS terms. Data that
// cannot be decoded leaves every field at zero, which the format checks then report.
struct Decoded
{
    double rate = 0;
    int channels = 0, bits = 0, frames = 0;
    std::vector<double> samples;
    double energy = 0;
};

Decoded decodeFlac (const void* data, size_t size)
{
    juce::FlacAudioFormat flac;
    // The false flag means the bytes are not copied, so the caller's block must outlive the
    // reader.
    auto* stream = new juce::MemoryInputStream (data, size, false);
    // The reader takes over the stream, and the true flag has it deleted if no reader can be made,
    // so it is not freed here.
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (stream, true));
    Decoded d;
    if (reader == nullptr)
        return d;
    d.rate = reader->sampleRate;
    d.channels = (int) reader->numChannels;
    d.bits = (int) reader->bitsPerSample;
    d.frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (d.channels, d.frames);
    reader->read (&buffer, 0, d.frames, 0, true, true);
    for (int i = 0; i < d.frames; ++i)
    {
        const double s = buffer.getSample (0, i);
        d.samples.push_back (s);
        d.energy += s * s;
    }
    return d;
}

// A failed load is recorded without ending the test, since a fatal assertion cannot be used in a
// function that returns a value. Callers that read fixed offsets therefore check the size
// themselves.
juce::MemoryBlock packed (int number)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (cmn::loadResource (number, block)) << number;
    return block;
}

// Copies the bytes instead of casting the pointer, because an offset may be unaligned, as the gain
// at byte 5 of an HD block is. There is no bounds check: offset + 4 must lie within the block.
float floatAt (const juce::MemoryBlock& b, int offset)
{
    float f;
    std::memcpy (&f, static_cast<const char*> (b.getData()) + offset, 4);
    return f;
}

int intAt (const juce::MemoryBlock& b, int offset)
{
    std::int32_t v;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + offset, 4);
    return v;
}

// Compares whole blocks, so a generator whose output varies between runs fails here as well as one
// that has changed since the pack was built. The fatal assertion stops at the first differing
// number instead of reporting hundreds.
TEST (CabinetResources, ThePackHoldsExactlyWhatTheGeneratorsMakeAgain)
{
    // A fresh generation in this process equals the build's pack, byte for byte, for every number.
    for (int n = 340; n <= 978; ++n)
        ASSERT_EQ (cab::makeCabinetImpulse (n), packed (n)) << n;
    for (int n = 1280; n <= 1285; ++n)
        ASSERT_EQ (cab::makeImpulseSample (n), packed (n)) << n;
    for (int n = 1440; n <= 1463; ++n)
        ASSERT_EQ (cab::makeCabinetImage (n), packed (n)) << n;
}

// Tries the impulse range just below and just above its ends, and the other two ranges just above
// their upper ends.
TEST (CabinetResources, NumbersOutsideTheirRangesAreRefused)
{
    EXPECT_THROW (cab::makeCabinetImpulse (339), std::out_of_range);
    EXPECT_THROW (cab::makeCabinetImpulse (979), std::out_of_range);
    EXPECT_THROW (cab::makeImpulseSample (1286), std::out_of_range);
    EXPECT_THROW (cab::makeCabinetImage (1464), std::out_of_range);
}

TEST (CabinetResources, TableRecordingsAreMono24BitFlacLevelledByTheirTableGain)
{
    // A generic lambda, so that the guitar and bass tables can share one check although their
    // types may differ.
    auto check = [] (const auto& table, const char* name)
    {
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto block = packed (table[i].resourceId);
            const auto d = decodeFlac (block.getData(), block.getSize());
            SCOPED_TRACE (std::string (name) + " entry " + std::to_string (i));
            EXPECT_EQ (d.channels, 1);
            EXPECT_EQ (d.bits, 24);
            EXPECT_EQ (d.rate, 44100.0);
            // At 44.1 kHz, 1555 to 7560 frames is about 35 to 171 ms.
            EXPECT_GE (d.frames, 1555);
            EXPECT_LE (d.frames, 7560);
            // Recording × table gain has one loudness (white-noise RMS gain) for every entry.
            EXPECT_NEAR (table[i].gain * std::sqrt (d.energy), cab::kTableLoudness, 1e-3);
        }
    };
    check (kGuitar, "guitar");
    check (kBass, "bass");
}

// Layout of an HD block: four tag bytes, one byte holding 4, a float gain at offset 5, then the
// FLAC data from offset 9.
TEST (CabinetResources, HdBlocksCarryTheImportersGainInFrontOfAFlacFile)
{
    for (int n = 547; n <= 978; ++n)
    {
        SCOPED_TRACE (n);
        const auto block = packed (n);
        // Needed before the reads below: with fewer than 9 bytes the unsigned size - 9 would wrap
        // to a huge length.
        ASSERT_GT (block.getSize(), 9u);
        const auto* bytes = static_cast<const char*> (block.getData());
        EXPECT_EQ (std::memcmp (bytes, "VNIR", 4), 0);
        EXPECT_EQ (bytes[4], 4);
        const float gain = floatAt (block, 5);
        EXPECT_GE (gain, 0.148f);
        EXPECT_LE (gain, 0.323f);

        const auto d = decodeFlac (bytes + 9, block.getSize() - 9);
        EXPECT_EQ (d.channels, 1);
        EXPECT_EQ (d.bits, 24);
        EXPECT_EQ (d.rate, 44100.0);
        EXPECT_GE (d.frames, 11025);
        EXPECT_LE (d.frames, 22050);
        // A recording with energy 4 has RMS gain 2 and gets 0.5 × 1/2 = 0.25. The inner minimum
        // caps the gain at 0.5 for energies of 1 or less; the range checked above, 0.148 to 0.323,
        // stays below that cap.
        EXPECT_NEAR (gain, 0.5 * std::min (1.0, 1.0 / std::sqrt (d.energy)), 1e-5);
    }
}

TEST (CabinetResources, StoreSamplesAreFourCabinetsAndTwoRoomTails)
{
    for (int n = 1280; n <= 1285; ++n)
    {
        SCOPED_TRACE (n);
        const auto block = packed (n);
        const auto d = decodeFlac (block.getData(), block.getSize());
        EXPECT_EQ (d.channels, 1);
        EXPECT_EQ (d.rate, 44100.0);
        // The level matches an HD block with its gain applied: energy 4 with gain 0.25 gives 2 ×
        // 0.25 = 0.5. Here it is already in the samples, as these files have no gain in front.
        EXPECT_NEAR (std::sqrt (d.energy), 0.5, 1e-3);   // as loud as an import
        const double seconds = d.frames / d.rate;
        if (n <= 1283)
            EXPECT_LT (seconds, 0.2);
        else
        {
            EXPECT_GE (seconds, 2.0);
            EXPECT_LE (seconds, 3.0);
            // A tail decays: the last tenth holds far less than the first.
            double head = 0, tail = 0;
            // Walks inwards from both ends at once, so both sums cover the same number of samples
            // and can be compared directly. A 2 s tail has 88200 frames, so each sum takes 8820.
            for (int i = 0; i < d.frames / 10; ++i)
            {
                head += d.samples[(size_t) i] * d.samples[(size_t) i];
                tail += d.samples[(size_t) (d.frames - 1 - i)] * d.samples[(size_t) (d.frames - 1 - i)];
            }
            // A ratio of 1e-4 in energy is 40 dB.
            EXPECT_LT (tail, head * 1e-4);
        }
    }
}

TEST (CabinetResources, GainTablesKeepTheirGivenRowsAndRanges)
{
    // Nine gains per model, three positions by three distances. Model 17 therefore starts at entry
    // 17 × 9 = 153.
    const float model0[] { 1.18074f, 1.59737f, 1.85567f, 1.09270f, 1.53323f, 1.81267f, 1.01376f, 1.37601f, 1.70238f };
    const float model17[] { 0.94878f, 0.99076f, 0.86058f, 0.83450f, 0.87484f, 0.78810f, 0.67070f, 0.73380f, 0.73465f };
    const float bass0[] { 0.84299f, 1.06485f, 1.11312f, 0.79770f, 1.05328f, 1.09309f, 0.71076f, 1.01648f, 1.06891f };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (kGuitar[(size_t) i].gain, model0[i]);
        EXPECT_EQ (kGuitar[(size_t) (153 + i)].gain, model17[i]);
        EXPECT_EQ (kBass[(size_t) i].gain, bass0[i]);
    }
    // Starting values lie outside the range of the gains, so the first entry replaces both. The
    // comparisons are exact because the table values are meant to be kept digit for digit.
    float lo = 10, hi = 0;
    for (const auto& e : kGuitar)
        lo = std::min (lo, e.gain), hi = std::max (hi, e.gain);
    EXPECT_EQ (lo, 0.62194f);
    EXPECT_EQ (hi, 1.85567f);
    lo = 10, hi = 0;
    for (const auto& e : kBass)
        lo = std::min (lo, e.gain), hi = std::max (hi, e.gain);
    EXPECT_EQ (lo, 0.55568f);
    EXPECT_EQ (hi, 1.11312f);
}

TEST (CabinetResources, TablesCoverEveryRecordingOnce)
{
    // Counts uses by resource id, so it needs 979 slots for ids up to 978. A recording missing
    // from the three tables shows as 0 and one listed twice as 2.
    std::vector<int> seen (979, 0);
    for (const auto& e : kGuitar)
        ++seen[(size_t) e.resourceId];
    for (const auto& e : kBass)
        ++seen[(size_t) e.resourceId];
    for (int r : kHd)
        ++seen[(size_t) r];
    for (int n = 340; n <= 978; ++n)
        EXPECT_EQ (seen[(size_t) n], 1) << n;
}

// One selector setting with the entry, resource and gain it must lead to. The microphone is not
// used for guitar and bass rows, and the gain is not checked for HD rows, whose table holds
// resource numbers alone.
struct MappingCase
{
    RecordingPlace::Table table;
    int model, mic, position, distance;
    int index, resource;
    float gain;
};

TEST (CabinetResources, SelectorsMapToTheirEntryResourceAndGain)
{
    // Worked indices: guitar model 17 at position 2, distance 2 is 17 × 9 + 2 × 3 + 2 = 161, and
    // HD microphone 1 at position 1, distance 1 is 9 + 3 + 1 = 13.
    const MappingCase cases[] {
        { RecordingPlace::Table::Guitar, 17, 0, 2, 2, 161, 442, 0.73465f },   // Edge Far
        { RecordingPlace::Table::Bass, 4, 0, 0, 0, 36, 378, 0.68598f },       // Center Near
        { RecordingPlace::Table::Hd, 0, 0, 0, 0, 0, 899, 0.0f },              // SM57 Center Near
        { RecordingPlace::Table::Hd, 0, 1, 1, 1, 13, 885, 0.0f },             // catalogue defaults
        { RecordingPlace::Table::Guitar, 0, 0, 0, 0, 0, 414, 1.18074f },
    };
    for (const auto& c : cases)
    {
        if (c.table == RecordingPlace::Table::Hd)
        {
            EXPECT_EQ (hdIndex (c.model, c.mic, c.position, c.distance), c.index);
            EXPECT_EQ (kHd[(size_t) c.index], c.resource);
        }
        else
        {
            const auto& entry = c.table == RecordingPlace::Table::Guitar ? kGuitar[(size_t) c.index] : kBass[(size_t) c.index];
            EXPECT_EQ (baseIndex (c.model, c.position, c.distance), c.index);
            EXPECT_EQ (entry.resourceId, c.resource);
            EXPECT_EQ (entry.gain, c.gain);
        }
        // The reverse lookup must return to the same table and entry. It has a single answer
        // because each recording is listed once across the tables.
        const auto place = findRecording (c.resource);
        EXPECT_EQ (place.table, c.table);
        EXPECT_EQ (place.entry, c.index);
    }
    // Models the catalogue does not offer still have recordings.
    EXPECT_EQ (kHd[(size_t) hdIndex (7, 2, 0, 2)], 691);
    EXPECT_EQ (kHd[(size_t) hdIndex (9, 2, 0, 2)], 583);
    EXPECT_EQ (kHd[(size_t) hdIndex (11, 2, 0, 2)], 655);
}

TEST (CabinetResources, CabinetImagesHoldTheirVoicingWithinBounds)
{
    // Reflections in use per selector.
    const int reflections[] { 1, 1, 1, 0, 1, 1, 1, 2, 2, 2, 1, 2 };
    for (int s = 0; s < qor::cabvoicing::kNumModels; ++s)
    {
        SCOPED_TRACE (s);
        const auto image = packed (qor::cabvoicing::kImageResource[(size_t) s]);
        // The taps follow their image directly, for example 1441 after 1440.
        const auto taps = packed (qor::cabvoicing::kImageResource[(size_t) s] + 1);
        // Fatal, because the fixed offsets read below are valid only for blocks of these sizes.
        ASSERT_EQ (image.getSize(), (size_t) img::kSize);
        ASSERT_EQ (taps.getSize(), (size_t) img::kTapsSize);

        const int d1 = intAt (image, img::kDelay1), d2 = intAt (image, img::kDelay2);
        const float g1 = floatAt (image, img::kGain1), g2 = floatAt (image, img::kGain2);
        EXPECT_GE (d1, 0);
        EXPECT_LE (d1, 48);
        EXPECT_GE (d2, 0);
        EXPECT_LE (d2, 25);
        EXPECT_LT (std::abs (g1), 0.34f);
        EXPECT_LT (std::abs (g2), 0.34f);
        // A reflection with gain 0 counts as unused. Gains such as 0.151520 and -0.166657 count as
        // two, since the sign does not matter.
        EXPECT_EQ ((g1 != 0.0f) + (g2 != 0.0f), reflections[s]);
        const float inputGain = floatAt (image, img::kInputGain);
        EXPECT_GE (inputGain, 0.0097f);
        EXPECT_LE (inputGain, 0.032f);
        EXPECT_EQ (intAt (image, img::kMask), 1023);

        // Finds the tap with the largest magnitude; on a tie the earlier one is kept. Taps are
        // packed floats, so tap t starts at byte 4 × t.
        int top = 0;
        for (int t = 0; t < img::kNumTaps; ++t)
            if (std::abs (floatAt (taps, 4 * t)) > std::abs (floatAt (taps, 4 * top)))
                top = t;
        EXPECT_TRUE (top == 2 || top == 3) << top;
        // Compared with its sign, so the strongest tap must be positive and the others are
        // relative to it, like the -0.452120 of tap 9 in resource 1441.
        EXPECT_EQ (floatAt (taps, 4 * top), 1.0f);
    }

    // Exact values for two of the images. They also reach the upper delay bounds used above, 25
    // for the second delay here and 48 for the first delay in resource 1460.
    const auto ad = packed (1440);
    EXPECT_EQ (intAt (ad, img::kDelay1), 32);
    EXPECT_EQ (intAt (ad, img::kDelay2), 25);
    EXPECT_EQ (floatAt (ad, img::kGain1), 0.151520f);
    EXPECT_EQ (floatAt (ad, img::kGain2), -0.166657f);
    EXPECT_EQ (floatAt (ad, img::kInputGain), 0.0134583f);
    EXPECT_EQ (floatAt (packed (1441), 4 * 9), -0.452120f);
    const auto vox = packed (1460);
    EXPECT_EQ (intAt (vox, img::kDelay1), 48);
    EXPECT_EQ (floatAt (vox, img::kInputGain), 0.0227280f);
    EXPECT_EQ (floatAt (packed (1461), 4 * 7), -0.742235f);
}
/** High-frequency weight of a response: energy of its first difference over its energy. */
double brightness (const std::vector<double>& h)
{
    // Both sums start at the second sample, so the first counts only through its difference. A
    // constant {1, 1, 1} gives 0 and an alternating {1, -1, 1} gives 8 / 2 = 4. Overall level
    // cancels out, so recordings with different gains can be compared.
    double e = 0, d = 0;
    for (size_t i = 1; i < h.size(); ++i)
    {
        e += h[i] * h[i];
        d += (h[i] - h[i - 1]) * (h[i] - h[i - 1]);
    }
    return d / e;
}

/** Share of the energy arriving later than 5 ms after the first 2 ms. */
double lateShare (const std::vector<double>& h)
{
    double early = 0, late = 0;
    // Sample 300 is about 6.8 ms at 44.1 kHz. An empty or silent response gives 0 / 0, and the
    // resulting NaN makes the comparisons in the test fail rather than pass.
    for (size_t i = 0; i < h.size(); ++i)
        (i < 300 ? early : late) += h[i] * h[i];
    return late / (early + late);
}

// Accepts both kinds of recording: with the HD tag the FLAC data starts at byte 9, otherwise at
// byte 0. The HD gain is dropped, which does no harm because both measures are ratios.
std::vector<double> recording (int resource)
{
    const auto block = packed (resource);
    // The size is tested first so that memcmp() does not read past a very short block.
    const bool head = block.getSize() > 4 && std::memcmp (block.getData(), "VNIR", 4) == 0;
    return decodeFlac (static_cast<const char*> (block.getData()) + (head ? 9 : 0), block.getSize() - (head ? 9 : 0)).samples;
}

TEST (CabinetResources, RecordingsDarkenTowardsTheEdgeAndGainRoomWithDistance)
{
    for (int m = 0; m < kGuitarModels; ++m)
    {
        SCOPED_TRACE (m);
        // The three brightness values share the nearest distance, so position is the one thing
        // that differs.
        const double centre = brightness (recording (kGuitar[(size_t) baseIndex (m, 0, 0)].resourceId));
        const double middle = brightness (recording (kGuitar[(size_t) baseIndex (m, 1, 0)].resourceId));
        const double edge = brightness (recording (kGuitar[(size_t) baseIndex (m, 2, 0)].resourceId));
        EXPECT_GT (centre, middle);
        EXPECT_GT (middle, edge);
        // Here the position stays at the centre and the distance goes from 0 to 2, so the extra
        // late energy comes from distance alone.
        const double near = lateShare (recording (kGuitar[(size_t) baseIndex (m, 0, 0)].resourceId));
        const double far = lateShare (recording (kGuitar[(size_t) baseIndex (m, 0, 2)].resourceId));
        EXPECT_GT (far, near);
    }
    for (int m = 0; m < kHdModels; ++m)
    {
        // The ribbon is the darkest microphone, the condenser the most extended.
        const double ribbon = brightness (recording (kHd[(size_t) hdIndex (m, 3, 0, 0)]));
        // Microphone 2 is the condenser and 3 the ribbon, both taken at the centre and nearest
        // distance of the same model.
        const double condenser = brightness (recording (kHd[(size_t) hdIndex (m, 2, 0, 0)]));
        EXPECT_LT (ribbon, condenser) << m;
    }
}
} // namespace
