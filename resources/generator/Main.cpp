// resgen: builds the resource pack from the manifest.
//   resgen <manifest.tsv> <source dir> <output pack>
// Every number from 1 to the resource count must be covered by exactly one manifest row.
#include "common/core/ResourcePack.h"
#include "common/core/ResourceStore.h"
#include "resources/generator/Generator.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <vector>

namespace
{
using namespace qor::resgen;

// One manifest line: it covers the resources first to last, both included. line counts from 1 and
// serves the error messages.
struct Row
{
    int first = 0, last = 0;
    juce::String kind, generator;
    juce::StringArray args;
    int line = 0;
};

std::vector<Row> readManifest (const juce::File& file)
{
    std::vector<Row> rows;
    juce::StringArray lines;
    file.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Trailing tabs go too, so empty cells at the end of a line are not counted or passed on
        // as arguments.
        const auto line = lines[i].trimEnd();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        juce::StringArray cells;
        cells.addTokens (line, "\t", "");
        if (cells.size() < 4)
            throw std::runtime_error ("manifest line " + std::to_string (i + 1) + ": expected first, last, kind, generator");
        Row row;
        // Text that is not a number reads as 0, which main's range check then rejects for either
        // column.
        row.first = cells[0].getIntValue();
        row.last = cells[1].getIntValue();
        row.kind = cells[2];
        row.generator = cells[3];
        for (int c = 4; c < cells.size(); ++c)
            row.args.add (cells[c]);
        row.line = i + 1;
        rows.push_back (row);
    }
    return rows;
}

bool isImage (const juce::String& kind) { return kind == "png" || kind == "jpeg"; }

juce::MemoryBlock zlibCompress (const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, 9); // window bits 0: zlib format, with header
        z.write (data.getData(), data.getSize());
        // Flushing ends the zlib stream in JUCE, so it must follow the last write.
        z.flush();
    }
    return out.getMemoryBlock();
}

void writeInt (juce::MemoryOutputStream& out, std::int32_t v) { out.writeInt (v); } // little-endian
} // namespace

// Returns 2 for a wrong argument count, 1 for a failure and 0 on success. The whole pack is
// assembled in memory first, so an error in the manifest or a generator leaves an existing output
// file untouched.
int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: resgen <manifest.tsv> <source dir> <output pack>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce; // image and audio writers need the framework's statics

    try
    {
        // An absolute argument is taken as it is, a relative one from the working directory.
        const juce::File manifest (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        const juce::File sourceDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

        const auto rows = readManifest (manifest);
        // Indexed by resource number, so entry 0 stays unused. The pointers refer into rows, which
        // must not grow or go away while they are used.
        std::vector<const Row*> rowFor (cmn::kResourceCount + 1, nullptr);
        for (const auto& row : rows)
        {
            // Checked before the numbers serve as indexes. A row for 5 to 7 followed by one for 7
            // to 9 passes here but fails below at 7.
            if (row.first < 1 || row.last > cmn::kResourceCount || row.first > row.last)
                throw std::runtime_error ("manifest line " + std::to_string (row.line) + ": bad range");
            for (int n = row.first; n <= row.last; ++n)
            {
                if (rowFor[(size_t) n] != nullptr)
                    throw std::runtime_error ("resource " + std::to_string (n) + " is listed twice");
                rowFor[(size_t) n] = &row;
            }
        }

        // Three parallel lists in resource order: index i describes resource i + 1, so every path
        // through the loop has to append to all of them.
        std::vector<std::int32_t> unpacked, stored;
        std::vector<juce::MemoryBlock> blobs;
        for (int n = 1; n <= cmn::kResourceCount; ++n)
        {
            const auto* row = rowFor[(size_t) n];
            if (row == nullptr)
                throw std::runtime_error ("resource " + std::to_string (n) + " is not in the manifest");

            // The table marks an empty resource with two sizes of -1 and offset 0; its empty blob
            // keeps the lists in step and adds no bytes.
            if (row->kind == "empty")
            {
                unpacked.push_back (-1);
                stored.push_back (-1);
                blobs.emplace_back();
                continue;
            }

            const auto fn = findGenerator (row->generator);
            if (fn == nullptr)
                throw std::runtime_error ("resource " + std::to_string (n) + ": unknown generator " + row->generator.toStdString());

            Request request { n, row->kind, row->args, sourceDir };
            auto content = fn (request);

            // Images are stored as they are; everything else as a zlib stream, unless that stream
            // is exactly as long as the content (equal sizes mean "stored as it is").
            auto form = content;
            if (! isImage (row->kind))
            {
                auto z = zlibCompress (content);
                // For 500 bytes of content, a stream of 480 or 512 bytes is stored as zlib, even
                // though the latter is longer; at exactly 500 the content itself is stored,
                // because a reader tells the forms apart by comparing the sizes.
                if (z.getSize() != content.getSize())
                    form = std::move (z);
            }
            unpacked.push_back ((std::int32_t) content.getSize());
            stored.push_back ((std::int32_t) form.getSize());
            blobs.push_back (std::move (form));
        }

        juce::MemoryOutputStream out;
        out.write (cmn::pack::kMagic, 4);
        writeInt (out, cmn::kResourceCount);
        // Offsets count from the start of the file, so the first blob begins right after the
        // header and the full table.
        auto offset = cmn::pack::kHeaderSize + cmn::pack::kEntrySize * (size_t) cmn::kResourceCount;
        for (size_t i = 0; i < blobs.size(); ++i)
        {
            writeInt (out, unpacked[i]);
            writeInt (out, stored[i]);
            writeInt (out, unpacked[i] < 0 ? 0 : (std::int32_t) offset);
            // The blobs are written below in this same order and without padding; the offsets hold
            // only as long as both loops agree.
            offset += blobs[i].getSize();
        }
        for (const auto& b : blobs)
            out << b;

        output.getParentDirectory().createDirectory();
        // JUCE writes to a temporary file and then swaps it in, so a failed write does not leave
        // half a pack.
        if (! output.replaceWithData (out.getData(), out.getDataSize()))
            throw std::runtime_error ("cannot write " + output.getFullPathName().toStdString());
    }
    catch (const std::exception& e)
    {
        std::cerr << "resgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
