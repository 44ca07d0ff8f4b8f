/*
 * Hosts one mono LV2 plugin through lilv and runs audio through it in place. Opening finds the
 * plugin by URI, instantiates it with the host's features, connects each port to a buffer or value
 * owned by Host, activates it and runs it on silence for about a second. Processing then copies a
 * block in, runs the plugin together with the work it scheduled, and copies the block out. The
 * plugin keeps raw pointers into Host, so Host stays at one heap address and its buffers are not
 * resized after they are connected. Without lilv, Host is empty and opening only sets the error.
 */
#include "bench/peers/PeerPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#if QOR_HAVE_LILV
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#endif

namespace qor::bench
{
#if QOR_HAVE_LILV
// The features below hold this object's own address, so a Host must not be copied or moved;
// PeerPlugin keeps it behind a unique_ptr.
struct PeerPlugin::Host
{
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;

    // The ids given out so far. It is declared before the features that lead to it, and lives as
    // long as the instance, since a plugin may map a URI at any time.
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map map { this, &Host::mapUri };
    LV2_Worker_Schedule schedule { this, &Host::scheduleWork };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    // Members rather than locals, because the options carry pointers to these two values and not
    // the values themselves.
    std::int32_t blockLength = 0;
    float rate = 0.0f;
    LV2_Options_Option options[5] {};
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    // Must run before the plugin is instantiated, as the options are passed to it there. The
    // largest, smallest and nominal block lengths point at the same integer, which announces one
    // fixed block size.
    void setOptions (double sampleRate, int maxBlock)
    {
        blockLength = maxBlock;
        rate = (float) sampleRate;
        const auto intType = mapUri (this, LV2_ATOM__Int), floatType = mapUri (this, LV2_ATOM__Float);
        options[0] = { LV2_OPTIONS_INSTANCE, 0, mapUri (this, LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), intType, &blockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, mapUri (this, LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), intType, &blockLength };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, mapUri (this, LV2_BUF_SIZE__nominalBlockLength), sizeof (std::int32_t), intType, &blockLength };
        options[3] = { LV2_OPTIONS_INSTANCE, 0, mapUri (this, LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate };
        // The zeroed entry marks the end of the array, which has no separate count.
        options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    }

    // One inner vector per port. The plugin holds the address of each one's data, so the inner
    // vectors keep their size once connected.
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    std::vector<std::vector<std::uint8_t>> atomIn, atomOut;
    std::vector<std::vector<std::uint8_t>> pendingWork, responses;

    // Gives a URI the same id each time it is asked for. Ids start at 1, since 0 is reserved in
    // LV2 for no URI: with three URIs known, a new one gets 4.
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& u = static_cast<Host*> (handle)->uris;
        const auto it = u.find (uri);
        if (it != u.end())
            return it->second;
        const auto id = (LV2_URID) u.size() + 1;
        u.emplace (uri, id);
        return id;
    }

    // Work is done in the host's own thread right after run, as a synchronous host does.
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto* self = static_cast<Host*> (handle);
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        // The bytes are copied, because the plugin may reuse its memory as soon as this call
        // returns, while the job waits until the run is over.
        self->pendingWork.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto* self = static_cast<Host*> (handle);
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        self->responses.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    // Needed before each run, because the plugin overwrites the output headers. An input becomes
    // an empty sequence: its size covers the sequence body header and no events. An output's size
    // tells the plugin how much room it has: 8192 bytes less the 8-byte atom header leaves 8184.
    void resetAtoms()
    {
        const auto sequence = mapUri (this, LV2_ATOM__Sequence);
        for (auto& a : atomIn)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (a.data());
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = sequence;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (auto& a : atomOut)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (a.data());
            seq->atom.size = (uint32_t) (a.size() - sizeof (LV2_Atom));
            seq->atom.type = 0;
        }
    }

    // One cycle in the order the worker extension asks for: run, then the scheduled work, then the
    // answers to it, then end_run if the plugin has one. The answers are thus delivered before the
    // next block starts.
    void run (int n)
    {
        resetAtoms();
        lilv_instance_run (instance, (uint32_t) n);
        if (worker != nullptr)
        {
            // The list is moved out before the loop, so that a job scheduled from inside one of
            // these calls joins the emptied list and waits for the next run instead of changing
            // the list being walked.
            auto jobs = std::move (pendingWork);
            pendingWork.clear();
            for (auto& job : jobs)
                worker->work (lilv_instance_get_handle (instance), &Host::respond, this, (uint32_t) job.size(), job.data());
            auto answers = std::move (responses);
            responses.clear();
            for (auto& answer : answers)
                worker->work_response (lilv_instance_get_handle (instance), (uint32_t) answer.size(), answer.data());
            if (worker->end_run != nullptr)
                worker->end_run (lilv_instance_get_handle (instance));
        }
    }

    // The instance goes before the world it was made from. Both go before the members, so the
    // connected buffers still exist while the plugin shuts down.
    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        if (world != nullptr)
            lilv_world_free (world);
    }
};
#else
struct PeerPlugin::Host
{
};
#endif

PeerPlugin::PeerPlugin() = default;
// Defaulted here and not in the header, because the unique_ptr needs the complete Host to delete
// it.
PeerPlugin::~PeerPlugin() = default;

bool PeerPlugin::open (const std::string& pluginUri, double sampleRate, int maxBlock)
{
#if QOR_HAVE_LILV
    // A second open() replaces the earlier Host, and with it the earlier plugin instance.
    host = std::make_unique<Host>();
    auto& h = *host;
    h.world = lilv_world_new();
    lilv_world_load_all (h.world);
    LilvNode* uri = lilv_new_uri (h.world, pluginUri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (h.world), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
    {
        error = "peer plugin not installed: " + pluginUri;
        return false;
    }

    h.setOptions (sampleRate, maxBlock);
    // The list ends with a null pointer, as LV2 requires.
    const LV2_Feature* features[] { &h.mapFeature, &h.scheduleFeature, &h.optionsFeature, &h.boundedFeature, nullptr };
    h.instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (h.instance == nullptr)
    {
        error = "peer plugin failed to instantiate: " + pluginUri;
        return false;
    }
    // Null when the plugin has no worker interface; run() then skips the work steps.
    h.worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (h.instance, LV2_WORKER__interface));

    LilvNode* audioClass = lilv_new_uri (h.world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (h.world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (h.world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (h.world, LV2_CORE__InputPort);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // Sized in full before the ports are connected: the plugin gets the address of single
    // elements, which later growth would move.
    h.controls.assign (numPorts, 0.0f);
    h.audioIn.reserve (numPorts);
    h.audioOut.reserve (numPorts);
    h.atomIn.reserve (numPorts);
    h.atomOut.reserve (numPorts);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = input ? h.audioIn : h.audioOut;
            buffers.emplace_back ((size_t) maxBlock, 0.0f);
            lilv_instance_connect_port (h.instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto& buffers = input ? h.atomIn : h.atomOut;
            buffers.emplace_back (8192, (std::uint8_t) 0);
            lilv_instance_connect_port (h.instance, i, buffers.back().data());
        }
        else
        {
            // Ports that are neither audio nor atom each get one float, outputs included. lilv
            // reports a missing default as NaN, which becomes 0 here.
            h.controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (h.instance, i, &h.controls[i]);
        }
    }
    (void) controlClass;
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);

    // process() uses only the first audio buffer on each side, so any other layout is refused.
    if (h.audioIn.size() != 1 || h.audioOut.size() != 1)
    {
        error = "peer plugin is not mono in, mono out: " + pluginUri;
        return false;
    }

    // The ports are connected before this point. At 44100 Hz and 64 samples the silence below
    // takes 690 runs, and the work scheduled in them is done within those runs.
    lilv_instance_activate (h.instance);

    // A second of silence first, so that what it loads at start (an amp's cabinet) is in place.
    for (int done = 0; done < (int) sampleRate; done += maxBlock)
        h.run (maxBlock);
    return true;
#else
    (void) pluginUri;
    (void) sampleRate;
    (void) maxBlock;
    error = "lilv not installed at build time";
    return false;
#endif
}

// Needs a successful open() first. n may not exceed the block given there, which is the size of
// both audio buffers.
void PeerPlugin::process (float* data, int n) noexcept
{
#if QOR_HAVE_LILV
    auto& h = *host;
    std::memcpy (h.audioIn[0].data(), data, (size_t) n * sizeof (float));
    h.run (n);
    std::memcpy (data, h.audioOut[0].data(), (size_t) n * sizeof (float));
#else
    (void) data;
    (void) n;
#endif
}
} // namespace qor::bench
