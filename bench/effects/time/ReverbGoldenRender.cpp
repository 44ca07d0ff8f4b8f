// Writes the reference renders of every model of the shared reverb engine (see
// tests/effects/time/ReverbGoldenRenders.h) as raw little-endian 32-bit float files into a
// folder, by default the one the tests read. Run it only when the sound is meant to change.
//
//     build/bench/reverb_golden_render [--out <folder>]
#include "common/core/WriteDataToFile.h"
#include "tests/effects/time/ReverbGoldenRenders.h"

#include <bit>
#include <cstdio>
#include <cstring>

#ifndef QOR_REVERB_GOLDEN_DIR
#define QOR_REVERB_GOLDEN_DIR "."
#endif

static_assert (std::endian::native == std::endian::little, "the renders are stored little-endian");

int main (int argc, char** argv)
{
    juce::File folder (juce::String (QOR_REVERB_GOLDEN_DIR));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], "--out") == 0)
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "reverb_golden_render: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    int written = 0;
    for (const auto& c : qor::reverbgolden::cases())
    {
        const auto samples = qor::reverbgolden::render (c);
        if (samples.empty())
        {
            std::fprintf (stderr, "reverb_golden_render: no model for %08x\n", (unsigned) c.typeId);
            return 1;
        }
        const auto file = folder.getChildFile (qor::reverbgolden::fileName (c));
        if (! cmn::writeDataToFile (file, samples.data(), samples.size() * sizeof (float)))
        {
            std::fprintf (stderr, "reverb_golden_render: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        ++written;
    }
    std::printf ("reverb_golden_render: %d renders written to %s\n", written, folder.getFullPathName().toRawUTF8());
    return 0;
}
