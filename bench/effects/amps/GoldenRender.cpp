// Writes the reference renders of every amp model, cabinet, the user impulse, the reworked drive
// pedals and the modulation engines' models (see tests/effects/amps/GoldenRenders.h) as raw
// little-endian 32-bit float files into a folder, by default the one the tests read. Run it only
// when the sound is meant to change.
//
//     build/bench/golden_render [--out <folder>]
#include "tests/effects/amps/GoldenRenders.h"

#ifndef QOR_GOLDEN_DIR
#define QOR_GOLDEN_DIR "."
#endif

int main (int argc, char** argv)
{
    using namespace qor::golden;
    return qor::goldenfiles::writeAll ("golden_render", QOR_GOLDEN_DIR, argc, argv, cases(),
                                       [] (const Case& c) { return render (c); }, fileName);
}
