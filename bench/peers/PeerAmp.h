#pragma once

#include <memory>
#include <string>

namespace qor::bench
{
/** The open-source peer's amp with its cabinet (an LV2 plugin) hosted through lilv at its
    default settings, for the side-by-side benchmark. Without lilv at build time, or without the
    plugin installed, open() fails with a message. */
class PeerAmp
{
public:
    PeerAmp();
    ~PeerAmp();

    /** Loads and activates the plugin for this rate and largest block. */
    bool open (double sampleRate, int maxBlock);

    /** Processes n mono samples in place (n at most the block given to open). */
    void process (float* data, int n) noexcept;

    const std::string& getError() const noexcept { return error; }

private:
    struct Host;
    std::unique_ptr<Host> host;
    std::string error;
};
} // namespace qor::bench
