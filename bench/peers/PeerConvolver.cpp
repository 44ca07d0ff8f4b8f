#include "bench/peers/PeerConvolver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if QOR_HAVE_ZITA_CONVOLVER
#include <sched.h>
#include <thread>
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

    ~Engine()
    {
        if (started)
        {
            // Stopping is asynchronous: the partition threads finish their cycle first.
            proc.stop_process();
            while (! proc.check_stop())
                std::this_thread::yield();
            proc.cleanup();
        }
    }
};
#else
struct PeerConvolver::Engine
{
};
#endif

PeerConvolver::PeerConvolver() = default;
PeerConvolver::~PeerConvolver() = default;

bool PeerConvolver::open (const float* impulse, int length, int block)
{
#if QOR_HAVE_ZITA_CONVOLVER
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
    std::memcpy (engine->proc.inpdata (0), data, (size_t) n * sizeof (float));
    engine->proc.process (true);
    std::memcpy (data, engine->proc.outdata (0), (size_t) n * sizeof (float));
#else
    (void) data;
    (void) n;
#endif
}
} // namespace qor::bench
