#pragma once

#include "common/core/Ramp.h"
#include "effects/model/QorEffectDsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace qor
{
/**
    A mono model whose signal path is a series of sub-blocks, for models whose structure depends
    on a parameter (amp heads, cabinet simulator, impulse cabinets, graphic equaliser, preamp...).

    A derived model builds a fresh list of sub-blocks for its current parameters and hands it to
    submitDspBank. Once prepared, an asynchronous submission is prepared on the chain's own
    one-thread pool and published into the bank the audio thread is not playing; the audio thread
    then crossfades from the old list to the new one over 50 ms. A newer submission cancels a job
    that has not published yet, so only the latest list is heard. Nothing is allocated or freed on
    the audio thread: replaced lists die on the pool thread (or the submitting thread).

    Contract for a derived model:
      - prepare: call QorEffectDspChain::prepare first, then rebuild with async = false;
      - setParameter: rebuild with async = true when the structure changes;
      - if it uses this class's process, set the target of the output ramp (index 6), which starts
        at 0: a model that never sets it is silent;
      - ramps 0..5 are the model's own 50 ms parameter ramps. Their targets may be set from any
        thread; the audio thread takes them over in updateRamps(), which process calls first;
      - if its sub-blocks reach back into the model's own members while they are prepared, its
        destructor calls cancelPendingUpdates() first (this base stops the pool only after the
        derived part is gone).
*/
class QorEffectDspChain : public QorEffectDsp
{
public:
    static constexpr std::int32_t chainTypeId = 0x176;
    static constexpr int numRamps = 7;
    static constexpr int outputGainRamp = 6;
    static constexpr double fadeSeconds = 0.05;

    /** One mono sub-block of the chain. */
    class Dsp
    {
    public:
        explicit Dsp (QorEffectDspChain* ownerChain = nullptr) noexcept : owner (ownerChain) {}
        virtual ~Dsp() = default;

        /** Clears the signal state (filters, delay lines). */
        virtual void reset() = 0;
        /** May allocate; runs on the pool thread or the preparing thread, never on the audio thread. */
        virtual void prepare (int blockSize, double sampleRate) = 0;
        /** One channel; in and out may be the same buffer. [audio] */
        virtual void process (void* context, const float* in, float* out, int numSamples) noexcept = 0;

        QorEffectDspChain* owner;
        double gain = 1.0;
    };

    // Shared sub-blocks, each in its own file pair.
    class DspEq;        // a cascade of biquad bands (effects/model/DspEq.h)
    class DspConvolver; // zero-latency impulse convolution (effects/model/DspConvolver.h)

    using DspList = std::vector<std::shared_ptr<Dsp>>;

    explicit QorEffectDspChain (double sampleRate);
    ~QorEffectDspChain() override;

    std::int32_t getTypeId() const noexcept override { return chainTypeId; }
    void setParameter (int, float) override {}

    /** Sizes the scratch and ramps, prepares the current lists, cancels a pending switch and
        makes bank 0 current. Removes pending jobs first. Never concurrent with process. */
    void prepare (int blockSize, double sampleRate) override;

    /** [audio] Plays the current list, switching to a published one with a crossfade. */
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

    /** Hands a new list to the chain. Before the first prepare, or with async false, the list is
        prepared here and installed at once (no crossfade; not concurrent with process).
        Otherwise it is prepared and published on the pool; this call may block up to 50 ms
        while a running job notices it has been replaced. */
    void submitDspBank (const DspList& list, bool async);

    /** [any] True once prepare has run. */
    bool isPrepared() const noexcept { return prepared.load() != 0; }

    /** [any] True while a published list waits for the audio thread, or its crossfade runs. */
    bool isSwitching() const noexcept { return bankReady.load() != 0 || crossfading.load() != 0; }

    /** [any] True while a published list waits for the audio thread to switch to it. */
    bool isSwitchPending() const noexcept { return bankReady.load() != 0; }

    /** [any] True while a submission is still being prepared on the pool. */
    bool hasPendingJob() const { return pool.getNumJobs() > 0; }

protected:
    /** Tells a running update job to stop, waits for it and drops queued ones. Not [audio]. */
    void cancelPendingUpdates() { cancelJobs (-1); }

    cmn::AtomicTargetRamp& getRamp (int index) noexcept { return ramps[(size_t) index]; }

    /** [audio] Takes over the targets set since the last block; process calls it first. */
    void updateRamps() noexcept;

private:
    class UpdateFilterChainJob;

    struct Bank
    {
        DspList oldList;
        DspList newList;
    };

    void cancelJobs (int timeoutMs);
    void play (void* context, const float* src, float* dst, int numSamples) noexcept;
    void crossfade (void* context, const float* src, float* dst, int numSamples) noexcept;
    static void runList (const DspList& list, void* context, const float* src, float* dst, int numSamples) noexcept;

    std::atomic<int> prepared { 0 };
    std::array<cmn::AtomicTargetRamp, numRamps> ramps;
    juce::ThreadPool pool { 1, 0, juce::Thread::Priority::low };
    std::array<Bank, 2> banks;
    std::atomic<int> bankIndex { 0 };
    std::atomic<int> bankReady { 0 };
    std::atomic<int> crossfading { 0 };
    juce::AudioBuffer<float> oldBuffer, newBuffer;
    cmn::LinearRamp fadeOut, fadeIn;
};
} // namespace qor
