#pragma once

#include "effects/model/QorEffectDspChain.h"
#include "effects/stomps/drive/QorStompBox.h"

#include <array>

namespace qor
{
/**
    A hard distortion pedal: one stomp-box circuit engine (circuit 2, 2x oversampled) as the
    chain's only sub-block. Mono.

    Parameters 0..100: Drive, Level, Tone. Drive and Tone build a complete new engine on the
    calling (chain-update) thread, fully set up before anyone else sees it; the chain prepares it
    on its own worker and the audio thread crossfades to it over 50 ms. So the audio thread never
    waits for a rebuild and never touches an engine whose parameters are changing. Level, with a
    make-up of up to 6 dB at low Drive, is the chain's output-gain ramp: it never touches the
    engine.

    Threads: setParameter and prepare run on non-audio threads and serialise among themselves
    with a lock that the audio thread never takes; process is the chain's and takes no lock.
*/
class QorWickedRat final : public QorEffectDspChain
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0E00;
    enum Param { Drive, Level, Tone, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** Make-up gain at Drive 0, in dB. */
    static constexpr float driveMakeUpDb = 6.0f;
    /** The engine's fixed set-up. */
    static constexpr float engineCircuit = 2.0f;
    static constexpr float engineShape7 = 25.0f;     // shape -0.5: subtracts half the low branch
    static constexpr float engineOversampling = 1.0f; // 2x, no integer latency
    static constexpr float engineOutputGainDb = -9.0f;
    static constexpr float engineLevel = 100.0f;

    /** The chain's sub-block: the engine, set up before it is handed over. */
    class StompBoxDsp final : public QorEffectDspChain::Dsp
    {
    public:
        explicit StompBoxDsp (QorEffectDspChain* owner) : Dsp (owner) {}

        /** Clears the engine's sections and restarts its clippers. */
        void reset() override { engine.reset(); }
        /** Sizes the engine for the chain's block and rate. Not [audio]. */
        void prepare (int blockSize, double sampleRate) override { engine.prepare (blockSize, sampleRate); }
        void process (void* context, const float* in, float* out, int numSamples) noexcept override;

        QorStompBox& getEngine() noexcept { return engine; }

    private:
        QorStompBox engine;
    };

    explicit QorWickedRat (double sampleRate);
    ~QorWickedRat() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }

    /** Drive (rebuild and output gain), Level (output gain), Tone (rebuild); values are stored
        raw and clamped where they are read; other indexes are ignored. Not [audio]. */
    void setParameter (int index, float value) override;

    /** Prepares the chain and installs the first engine at once. */
    void prepare (int blockSize, double sampleRate) override;

    /** The output gain that Drive and Level ask for. */
    static float outputGainFor (float drive, float level) noexcept;

    /** Builds an engine set up for the given Drive and Tone (not prepared). */
    static std::shared_ptr<StompBoxDsp> makeEngine (QorEffectDspChain* owner, float drive, float tone);

    /** [any] How many engines have been built for this model since it was made. */
    int getEnginesBuilt() const noexcept { return enginesBuilt.load(); }

    /** The engine's oversampling delay (fixed: every engine is set up alike). [any] */
    int getLatencySamples() const noexcept override { return latency.load(); }

private:
    void rebuildDspChain (bool async);
    void updateOutputGain();

    juce::CriticalSection setterLock; // [message / chain-update] never taken by the audio thread
    std::atomic<int> enginesBuilt { 0 };
    std::atomic<int> latency { 0 };
};
} // namespace qor
