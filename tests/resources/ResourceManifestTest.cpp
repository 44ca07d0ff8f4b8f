// Every resource number loads as the kind the manifest gives it, at the sizes the formats pin,
// stored by the store's rule.
#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <map>

namespace
{
// Expands the manifest's tab-separated rows (first number, last number, kind) into one entry per
// number. The map sorts its keys, so the tests can take the lowest and highest number from its two
// ends. A number met twice keeps the kind of the later row, and an unreadable file gives an empty
// map.
std::map<int, juce::String> manifestKinds()
{
    juce::StringArray lines;
    juce::File (QOR_SOURCE_DIR "/resources/manifest.tsv").readLines (lines);
    std::map<int, juce::String> kinds;
    for (const auto& line : lines)
    {
        // The hash sign counts only in the first column, because the line is tested untrimmed.
        if (line.trim().isEmpty() || line.startsWithChar ('#'))
            continue;
        juce::StringArray cells;
        // The empty third argument means that no character quotes, so quotation marks in a cell
        // stay plain text.
        cells.addTokens (line, "\t", "");
        // Both ends belong to the range: cells 3 and 5 fill 3, 4 and 5. A single number needs the
        // same value in both cells, and a last number below the first adds nothing.
        for (int n = cells[0].getIntValue(); n <= cells[1].getIntValue(); ++n)
            kinds[n] = cells[2];
    }
    return kinds;
}

bool startsWith (const juce::MemoryBlock& b, const void* prefix, size_t n)
{
    // The size is tested first so that memcmp does not read past the end of a block shorter than
    // the prefix.
    return b.getSize() >= n && std::memcmp (b.getData(), prefix, n) == 0;
}

bool startsWith (const juce::MemoryBlock& b, const char* text)
{
    // strlen leaves out the terminating null, so only the visible characters have to match.
    return startsWith (b, text, std::strlen (text));
}

// The kind as the first bytes tell it; an empty string when nothing matches.
juce::String kindOfContent (const juce::MemoryBlock& b)
{
    // These arrays have no terminator, so sizeof gives exactly the bytes to compare: 8 for PNG and
    // 3 for JPEG.
    const unsigned char png[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    const unsigned char jpeg[] = { 0xFF, 0xD8, 0xFF };
    if (startsWith (b, png, sizeof (png)))
        return "png";
    if (startsWith (b, jpeg, sizeof (jpeg)))
        return "jpeg";
    if (startsWith (b, "fLaC"))
        return "flac";
    if (startsWith (b, "MThd"))
        return "midi";
    if (startsWith (b, "VNIR"))
        return "vnir";
    if (startsWith (b, "DVO1"))
        return "dvo1";
    const auto text = b.toString();
    // SVG has to be tried before XML, because an SVG may open with an XML declaration. A
    // declaration followed by an svg element gives "svg"; one followed by an effects element falls
    // through to "xml".
    if (text.startsWith ("<svg") || (text.startsWith ("<?xml") && text.contains ("<svg")))
        return "svg";
    if (text.startsWith ("<?xml"))
        return "xml";
    if (text.startsWithIgnoreCase ("<!DOCTYPE html") || text.startsWithIgnoreCase ("<html"))
        return "html";
    return {};
}

// Sizes fixed by the layouts their consumers read (not by the content of any particular file).
int pinnedSize (int n)
{
    if (n >= 1414 && n <= 1439)
        return 1232;
    // Two layouts alternate through this range: 1440 has 340 bytes, 1441 has 80, and so on up to
    // 1463.
    if (n >= 1440 && n <= 1463)
        return n % 2 == 0 ? 340 : 80;
    if (n >= 1475 && n <= 1482)
        return 568;
    if (n == 1509)
        return 6 * 460;
    if (n == 1514)
        return 8 * 372;
    // Reverb images: one 380-byte record repeated a per-model number of times.
    const std::map<int, int> reverbCopies { { 1508, 4 }, { 1510, 8 }, { 1511, 15 }, { 1512, 8 }, { 1513, 8 }, { 1515, 5 },
                                            { 1516, 8 }, { 1517, 7 }, { 1518, 8 }, { 1519, 8 }, { 1520, 6 } };
    // For example, 1508 gives 4 * 380 = 1520 bytes and 1511 gives 15 * 380 = 5700. 1509 and 1514
    // are absent from the map because they have other record sizes and returned above.
    if (auto it = reverbCopies.find (n); it != reverbCopies.end())
        return 380 * it->second;
    const std::map<int, int> fixed { { 1483, 768 }, { 1484, 476 }, { 1485, 104 }, { 1486, 36 }, { 1487, 52 }, { 1488, 268 },
                                     { 1489, 36 }, { 1490, 184 }, { 1491, 184 }, { 1492, 176 }, { 1493, 204 }, { 1494, 204 },
                                     { 1495, 204 }, { 1496, 204 }, { 1497, 172 }, { 1498, 204 }, { 1499, 144 }, { 1500, 152 },
                                     { 1501, 116 }, { 1502, 116 }, { 1503, 100 }, { 1504, 76 }, { 1505, 124 }, { 1506, 204 },
                                     { 1507, 64 }, { 1521, 192 }, { 1522, 324 }, { 1523, 16040 }, { 1524, 16040 } };
    if (auto it = fixed.find (n); it != fixed.end())
        return it->second;
    // No pinned size, as for 1464 to 1474. The caller tests for a size above 0 and falls back to a
    // range check.
    return -1;
}

// The audio payload a consumer reads: the whole block, or what follows an impulse block's head.
std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::MemoryBlock& b)
{
    // An impulse block's head is 9 bytes: the 4-byte marker, one byte at offset 4 and a 4-byte
    // float gain at offset 5.
    const size_t start = startsWith (b, "VNIR") ? 9 : 0;
    juce::FlacAudioFormat flac;
    // The stream refers to the block's memory without copying it, so the block must outlive the
    // returned reader. The final true has the format delete the stream when it cannot open it.
    return std::unique_ptr<juce::AudioFormatReader> (flac.createReaderFor (
        new juce::MemoryInputStream (static_cast<const char*> (b.getData()) + start, b.getSize() - start, false), true));
}

TEST (ResourceManifest, EveryNumberIsListedOnce)
{
    const auto kinds = manifestKinds();
    // As many distinct keys as there are resources, with 1 the lowest and the count the highest,
    // leave no room for a gap.
    ASSERT_EQ (kinds.size(), (size_t) cmn::kResourceCount);
    EXPECT_EQ (kinds.begin()->first, 1);
    EXPECT_EQ (kinds.rbegin()->first, cmn::kResourceCount);
    EXPECT_EQ (kinds.at (1531), "empty");
}

TEST (ResourceManifest, EveryNumberLoadsAsItsKindAndIsStoredByTheRule)
{
    for (const auto& [n, kind] : manifestKinds())
    {
        SCOPED_TRACE (juce::String (n) + " " + kind);
        juce::MemoryBlock b;
        if (kind == "empty")
        {
            // An "empty" number exists in the manifest but must refuse to load, so none of the
            // later checks apply to it.
            EXPECT_FALSE (cmn::loadResource (n, b));
            continue;
        }
        // A fatal check, because everything below reads the block. It ends the whole test, not
        // just this number.
        ASSERT_TRUE (cmn::loadResource (n, b));
        ASSERT_EQ ((int) b.getSize(), cmn::getResourceSize (n));

        // The stored size is what the pack holds, while getResourceSize gives the size after
        // loading. The two differ only for compressed entries.
        const auto stored = cmn::getResourceStoredSize (n);
        const auto* data = static_cast<const unsigned char*> (cmn::getResourceData (n));
        ASSERT_NE (data, nullptr);
        if (kind == "png" || kind == "jpeg")
        {
            EXPECT_EQ (stored, (int) b.getSize()); // images: as they are, decodable in place
            EXPECT_EQ (std::memcmp (data, b.getData(), b.getSize()), 0);
        }
        else if (stored != (int) b.getSize())
        {
            EXPECT_EQ (data[0], 0x78); // zlib header: deflate, 32 KB window
            // The two header bytes, read as one big-endian number, must divide by 31. For example,
            // 0x78 0x9C is 30876 = 31 * 996.
            EXPECT_EQ (((data[0] << 8) | data[1]) % 31, 0);
        }

        // These kinds have no signature to recognise, so their size is the only thing checked
        // here.
        if (kind == "dsp" || kind == "tube")
        {
            if (const auto size = pinnedSize (n); size > 0)
                EXPECT_EQ ((int) b.getSize(), size);
            else
            {
                EXPECT_GE (b.getSize(), 36u);
                EXPECT_LE (b.getSize(), 5700u);
            }
        }
        else if (kind == "text")
            EXPECT_GT (b.getSize(), 0u);
        else
            EXPECT_EQ (kindOfContent (b), kind);
    }
}

TEST (ResourceManifest, ImagesDecode)
{
    for (const auto& [n, kind] : manifestKinds())
        if (kind == "png" || kind == "jpeg")
        {
            // Decodes straight from the stored bytes without loading first, which works only
            // because images are stored uncompressed.
            const auto image = juce::ImageFileFormat::loadFrom (cmn::getResourceData (n), (size_t) cmn::getResourceStoredSize (n));
            EXPECT_TRUE (image.isValid()) << n;
        }

    // Sizes the interface lays out.
    struct Size
    {
        int number, width, height;
    };
    for (const auto& s : { Size { 1, 96, 96 }, Size { 5, 96, 96 }, Size { 30, 96, 96 }, Size { 31, 64, 8128 },
                           Size { 1528, 20, 20 }, Size { 1529, 20, 20 }, Size { 1539, 256, 256 }, Size { 1542, 44, 26 },
                           Size { 1543, 800, 464 }, Size { 1550, 800, 464 } })
    {
        // An image that fails to decode has width and height 0, so it shows up here as a size
        // mismatch.
        const auto image = juce::ImageFileFormat::loadFrom (cmn::getResourceData (s.number), (size_t) cmn::getResourceStoredSize (s.number));
        EXPECT_EQ (image.getWidth(), s.width) << s.number;
        EXPECT_EQ (image.getHeight(), s.height) << s.number;
    }
}

TEST (ResourceManifest, AudioAndPresetAndCatalogueEntriesAreReadableByTheirConsumers)
{
    for (const auto& [n, kind] : manifestKinds())
    {
        juce::MemoryBlock b;
        if (kind == "flac" || kind == "vnir")
        {
            ASSERT_TRUE (cmn::loadResource (n, b));
            if (kind == "vnir")
            {
                EXPECT_EQ ((unsigned char) b[4], 4) << n;
                float gain;
                // Copied rather than read through a float pointer, because offset 5 is not aligned
                // for a float.
                std::memcpy (&gain, static_cast<const char*> (b.getData()) + 5, 4);
                EXPECT_GT (gain, 0.0f) << n;
            }
            const auto reader = openAudio (b);
            ASSERT_NE (reader, nullptr) << n;
            EXPECT_GT (reader->lengthInSamples, 0) << n;
            EXPECT_EQ (reader->sampleRate, 44100.0) << n;
        }
        else if (kind == "midi")
        {
            ASSERT_TRUE (cmn::loadResource (n, b));
            juce::MidiFile midi;
            juce::MemoryInputStream in (b, false);
            EXPECT_TRUE (midi.readFrom (in)) << n;
        }
        else if (kind == "dvo1")
        {
            ASSERT_TRUE (cmn::loadResource (n, b));
            juce::MemoryInputStream in (b, false);
            in.skipNextBytes (4);
            // The shift drops the lowest byte, which may hold anything: values from 0x7800 to
            // 0x78FF all give 120.
            EXPECT_EQ (in.readInt() >> 8, 120) << n; // factory presets carry version 120
            EXPECT_GE (in.readInt(), 1) << n;        // at least one record
        }
    }

    juce::MemoryBlock catalogue;
    // Fetched by its fixed number, since the manifest's kind alone does not tell the catalogue
    // from another XML entry.
    ASSERT_TRUE (cmn::loadResource (1525, catalogue));
    const auto xml = juce::XmlDocument::parse (catalogue.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("effects"));
}
} // namespace

namespace
{
// Running the generator again gives the pack the build made, byte for byte: no clock, no random
// seed, no machine setting reaches the resources.
TEST (ResourceManifest, GeneratingAgainGivesTheSameBytes)
{
    const juce::File built (QOR_PACK_FILE);
    ASSERT_TRUE (built.existsAsFile());
    // Removes its file when the test ends, also when an assertion leaves early.
    const juce::TemporaryFile again (".pack");

    juce::ChildProcess resgen;
    ASSERT_TRUE (resgen.start (juce::StringArray { QOR_RESGEN, QOR_SOURCE_DIR "/resources/manifest.tsv", QOR_SOURCE_DIR "/resources",
                                                   again.getFile().getFullPathName() }));
    // Reads until the generator closes its output, so it cannot stall on a full pipe, and the text
    // is there to explain a bad exit code.
    const auto output = resgen.readAllProcessOutput();
    ASSERT_EQ (resgen.getExitCode(), 0u) << output;

    juce::MemoryBlock first, second;
    ASSERT_TRUE (built.loadFileAsData (first));
    ASSERT_TRUE (again.getFile().loadFileAsData (second));
    // Compared apart from the bytes so that a difference in length is reported with both numbers.
    EXPECT_EQ (first.getSize(), second.getSize());
    EXPECT_TRUE (first == second);
}
} // namespace
