#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qor::bench
{
/** The zita convolver, mono, with its usual non-uniform partitions and background threads, for
    the side-by-side benchmark. Without it at build time, open() fails with a message. */
class PeerConvolver
{
public:
    PeerConvolver();
    ~PeerConvolver();

    /** Loads the impulse and starts the convolver for blocks of exactly block samples. */
    bool open (const float* impulse, int length, int block);

    /** Convolves one block in place (n is the block given to open). */
    void process (float* data, int n) noexcept;

    const std::string& getError() const noexcept { return error; }

private:
    struct Engine;
    static std::vector<std::unique_ptr<Engine>>& keptEngines();

    std::unique_ptr<Engine> engine;
    std::string error;
};
} // namespace qor::bench
