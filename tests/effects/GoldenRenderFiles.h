#pragma once

#include "common/core/WriteDataToFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The file side of the reference renders, shared by the programs that write them and the tests
// that compare against them: one raw little-endian 32-bit float file a case, named after the
// effect's type id and the setting.
namespace qor::goldenfiles
{
static_assert (std::endian::native == std::endian::little, "the renders are stored little-endian");

/** "000d0100_default.f32": the type id as eight hex digits, the setting's name. */
inline std::string fileName (std::int32_t typeId, const char* setting)
{
    return juce::String::toHexString (typeId).paddedLeft ('0', 8).toStdString() + "_" + setting + ".f32";
}

/** The file name without its ".f32", as a test case's name. */
inline std::string caseName (const std::string& file) { return file.substr (0, file.size() - 4); }

/** The samples of a render file; empty when it is missing or not a whole number of floats. */
inline std::vector<float> read (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() % sizeof (float) != 0)
        return {};
    std::vector<float> samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), data.getSize());
    return samples;
}

/** The largest difference in dB against full scale or, with abovePeak and a reference that goes
    above full scale, against the reference's own peak (a hot signal's rounding is hot too);
    -400 for none. */
inline double peakErrorDb (const std::vector<float>& rendered, const std::vector<float>& reference, bool abovePeak)
{
    double error = 0.0, level = 1.0;
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        error = std::max (error, std::abs ((double) rendered[i] - (double) reference[i]));
        if (abovePeak)
            level = std::max (level, std::abs ((double) reference[i]));
    }
    return error > 0.0 ? 20.0 * std::log10 (error / level) : -400.0;
}

/** The main of a writing program: renders every case into the folder (`--out <folder>`, relative
    to the working directory, else the default), through the safe-write routine. Returns the exit
    code; says on stderr what failed. */
template <typename Cases, typename Render, typename Name>
int writeAll (const char* program, const char* defaultFolder, int argc, char** argv, const Cases& cases,
              Render render, Name name)
{
    juce::File folder { juce::String (defaultFolder) };
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], "--out") == 0)
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "%s: cannot create %s\n", program, folder.getFullPathName().toRawUTF8());
        return 1;
    }

    int written = 0;
    for (const auto& c : cases)
    {
        const auto samples = render (c);
        if (samples.empty())
        {
            std::fprintf (stderr, "%s: no model for %08x\n", program, (unsigned) c.typeId);
            return 1;
        }
        const auto file = folder.getChildFile (name (c));
        if (! cmn::writeDataToFile (file, samples.data(), samples.size() * sizeof (float)))
        {
            std::fprintf (stderr, "%s: cannot write %s\n", program, file.getFullPathName().toRawUTF8());
            return 1;
        }
        ++written;
    }
    std::printf ("%s: %d renders written to %s\n", program, written, folder.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace qor::goldenfiles
