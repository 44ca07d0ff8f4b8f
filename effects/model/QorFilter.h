#pragma once

#include "common/core/Ramp.h"
#include "common/dsp/LatencyDelay.h"
#include "effects/model/QorEffectDsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qor
{
class QorEffectFactory;
class QorEffectInfo;
class QorPedalState;

/**
    One node of the audio graph: a stereo node that owns the model of one effect record, feeds a
    mono model the mix (L + R) / 2 and copies its output to both sides, and switches the effect
    on and off with a 50 ms crossfade between the dry input and the model's output.

    Built and prepared on the chain-update thread (with the internal rate and block length),
    then played on the audio thread (a splitter's branch nodes also on its mixer threads).
*/
class QorFilter
{
public:
    static constexpr double fadeSeconds = 0.05;
    /** Every effect runs at this rate, whatever the device's. */
    static constexpr double internalSampleRate = 44100.0;

    /** Builds the node of an effect record, and recursively the nodes of its branches: the model
        from the effect DSP factory at the internal rate, its memory blocks and parameter steps
        from the record (tempo-synced values for tempo, in beats per minute), and its on/off
        state without a fade. The block size comes from the catalogue's owner (512 without one).
        With pedals, a volume or wah pedal whose command has a controller takes the controller's
        last value (and the record keeps it). The node is not prepared. Allocates: chain-update
        thread only. */
    static std::shared_ptr<QorFilter> buildFilterNode (const QorEffectFactory* catalogue,
                                                       const std::shared_ptr<QorEffectInfo>& effect, double tempo,
                                                       const QorPedalState* pedals = nullptr);

    /** True when the node cannot take the record's values in place: another type, another branch
        structure, or another memory block (by hash, then by content). Differences in ordinary
        values, the switch and controller bindings need no rebuild. [chain-update thread] */
    static bool needsRebuild (const QorEffectInfo& effect, const QorFilter& node);

    /** A node for an effect type, made with the rate and block size it will be prepared with. */
    QorFilter (std::int32_t typeId, double sampleRate, int blockSize);
    virtual ~QorFilter();

    QorFilter (const QorFilter&) = delete;
    QorFilter& operator= (const QorFilter&) = delete;

    /** The effect DSP factory: a new, complete model for typeId at this node's sample rate (the
        registered class, or the placeholder for an id without one). Never empty. Allocates:
        chain-update thread only. */
    std::shared_ptr<QorEffectDsp> createEffectDsp (std::int32_t typeId) const;

    /** Sizes the buffers and ramps and prepares the model. Not concurrent with process. */
    void prepare (int blockSize, double sampleRate);

    /** [audio] One block of numSamples (0..prepared size); outputs may be the inputs. key may be
        null. */
    void process (void* context, const float* inLeft, const float* inRight, const float* key,
                  float* outLeft, float* outRight, int numSamples) noexcept;

    /** [any] The requested state; the audio thread follows it at the end of the next block that
        is not crossfading. */
    void setOn (bool shouldBeOn) noexcept { isOn.store (shouldBeOn, std::memory_order_relaxed); }
    bool getOn() const noexcept { return isOn.load (std::memory_order_relaxed); }

    /** Sets the requested and the played state at once, without a crossfade: for a node that is
        not playing yet. */
    void setInitialState (bool shouldBeOn) noexcept;

    /** [audio] The state the node plays now: true while bypassed. */
    bool isBypassed() const noexcept { return isOff; }
    /** [audio] True while an on/off crossfade runs. */
    bool isCrossfading() const noexcept { return dryLeft.isRamping(); }

    /** The model's latency as it stood at prepare; the node delays its own dry path (bypass and
        the on/off crossfade) by the same amount, so its latency holds whether it is on or off.
        [any] */
    int getLatencySamples() const noexcept { return latency; }

    std::int32_t getTypeId() const noexcept { return typeId; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    const std::shared_ptr<QorEffectDsp>& getModel() const noexcept { return model; }
    void setModel (std::shared_ptr<QorEffectDsp> newModel) { model = std::move (newModel); }

private:
    void runModel (void* context, const float* inLeft, const float* inRight, const float* key,
                   float* outLeft, float* outRight, int numSamples) noexcept;
    void startCrossfade() noexcept;

    std::int32_t typeId;
    std::atomic<bool> isOn { true };
    std::shared_ptr<QorEffectDsp> model;
    juce::AudioBuffer<float> monoBuffer;
    double sampleRate;
    int blockSize;
    bool isOff = false;
    cmn::LinearRamp dryLeft, dryRight, wetLeft, wetRight;
    juce::AudioBuffer<float> dryBlock;
    cmn::LatencyDelay dryDelay;
    int latency = 0;
};
} // namespace qor
