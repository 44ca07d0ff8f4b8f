// Writes the reference renders of every model of the shared reverb engine (see
// tests/effects/time/ReverbGoldenRenders.h) as raw little-endian 32-bit float files into a
// folder, by default the one the tests read. Run it only when the sound is meant to change.
//
//     build/bench/reverb_golden_render [--out <folder>]
#include "tests/effects/time/ReverbGoldenRenders.h"

#ifndef QOR_REVERB_GOLDEN_DIR
#define QOR_REVERB_GOLDEN_DIR "."
#endif

int main (int argc, char** argv)
{
    using namespace qor::reverbgolden;
    return qor::goldenfiles::writeAll ("reverb_golden_render", QOR_REVERB_GOLDEN_DIR, argc, argv, cases(),
                                       [] (const Case& c) { return render (c); }, fileName);
}
