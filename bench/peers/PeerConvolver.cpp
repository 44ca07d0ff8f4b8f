#include "bench/peers/PeerConvolver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if QOR_HAVE_ZITA_CONVOLVER
#include <sched.h>
#include <zita-convolver.h>
#endif

namespace qor::bench
{
#if QOR_HAVE_ZITA_CONVOLVER
struct PeerConvolver::Engine
{
    Convproc proc;
    int block = 0;
    bool started = false;
};

/** Started engines are never stopped or freed. The library starts a level's thread without
    waiting for it to run, and judges a level whose thread has not run yet as stopped: an engine
    stopped and freed soon after its start (a short case on a loaded machine) left such a thread to
    start later on freed memory, or on the next engine's memory at the same address, and crash
    there. Kept engines cost memory only: their threads wait on their semaphores until the program
    ends. */
std::vector<std::unique_ptr<PeerConvolver::Engine>>& PeerConvolver::keptEngines()
{
    static auto* kept = new std::vector<std::unique_ptr<Engine>>();
    return *kept;
}
#else
struct PeerConvolver::Engine
{
};
#endif

PeerConvolver::PeerConvolver() = default;
PeerConvolver::~PeerConvolver()
{
#if QOR_HAVE_ZITA_CONVOLVER
    if (engine != nullptr && engine->started)
        keptEngines().push_back (std::move (engine));
#endif
}

bool PeerConvolver::open (const float* impulse, int length, int block)
{
#if QOR_HAVE_ZITA_CONVOLVER
    if (engine != nullptr && engine->started)
        keptEngines().push_back (std::move (engine));
    engine = std::make_unique<Engine>();
    engine->block = block;
    const auto minPart = (uint32_t) std::max (block, (int) Convproc::MINPART);
    if (engine->proc.configure (1, 1, (uint32_t) length, (uint32_t) block, minPart, Convproc::MAXPART, 0.0f) != 0)
    {
        error = "zita convolver: configure failed";
        return false;
    }
    std::vector<float> copy (impulse, impulse + length);
    engine->proc.impdata_create (0, 0, 1, copy.data(), 0, length);
    if (engine->proc.start_process (0, SCHED_OTHER) != 0)
    {
        error = "zita convolver: start failed";
        return false;
    }
    engine->started = true;
    return true;
#else
    (void) impulse;
    (void) length;
    (void) block;
    error = "zita convolver not installed at build time";
    return false;
#endif
}

void PeerConvolver::process (float* data, int n) noexcept
{
#if QOR_HAVE_ZITA_CONVOLVER
    // The library takes exactly one block per call: a shorter last block is padded with silence.
    const auto taken = std::min (n, engine->block);
    float* input = engine->proc.inpdata (0);
    std::memcpy (input, data, (size_t) taken * sizeof (float));
    std::fill (input + taken, input + engine->block, 0.0f);
    engine->proc.process (true);
    std::memcpy (data, engine->proc.outdata (0), (size_t) taken * sizeof (float));
#else
    (void) data;
    (void) n;
#endif
}
} // namespace qor::bench
