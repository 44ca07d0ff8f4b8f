#pragma once

#include <memory>
#include <string>

namespace qor::bench
{
/** An open-source peer (a mono LV2 plugin: the amp with its cabinet, or an effect) hosted
    through lilv at its default control values, for the side-by-side benchmark. Without lilv at
    build time, or without the plugin installed, open() fails with a message. */
class PeerPlugin
{
public:
    PeerPlugin();
    ~PeerPlugin();

    /** Loads and activates the plugin with this URI for this rate and largest block. */
    bool open (const std::string& uri, double sampleRate, int maxBlock);

    /** Processes n mono samples in place (n at most the block given to open). */
    void process (float* data, int n) noexcept;

    const std::string& getError() const noexcept { return error; }

private:
    struct Host;
    std::unique_ptr<Host> host;
    std::string error;
};
} // namespace qor::bench
