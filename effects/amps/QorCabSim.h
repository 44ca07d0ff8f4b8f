#pragma once

#include "effects/model/QorEffectDspChain.h"

#include <array>
#include <atomic>
#include <memory>

namespace qor
{
/**
    The cabinet simulator: hosts one of the twelve cabinet filter models, chosen by parameter 0
    (rounded, ties to even; 12 and above or below 0 build no cabinet and pass the signal), and
    scales the result by a level of -20..+20 dB (parameter 1, 0..40). A new cabinet is built on the
    calling thread and crossfaded in by the chain over 50 ms; the level ramps over 50 ms. The
    cabinets always run with their own defaults.
*/
class QorCabSim final : public QorEffectDspChain
{
public:
    static constexpr std::int32_t kTypeId = 0x00140000;
    static constexpr int numCabinets = 12;
    enum Param { Selector = 0, Level = 1 };
    static const std::array<ParamDesc, 2> kParams;

    /** A chain sub-block owning one cabinet model, or none (then it passes its input). */
    class Dsp_CabModel final : public Dsp
    {
    public:
        Dsp_CabModel (QorEffectDspChain* owner, std::unique_ptr<QorEffectDsp> model) noexcept;
        void reset() override {}
        void prepare (int blockSize, double sampleRate) override;
        void process (void* context, const float* in, float* out, int numSamples) noexcept override;
        QorEffectDsp* getModel() const noexcept { return model.get(); }

    private:
        std::unique_ptr<QorEffectDsp> model;
    };

    explicit QorCabSim (double sampleRate);
    ~QorCabSim() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;
    void prepare (int blockSize, double sampleRate) override;

    /** The model for a selector value, or nullptr outside 0..11. */
    static std::unique_ptr<QorEffectDsp> createCabinet (int selector, double sampleRate);

    /** The rounded selector of the latest build, -1 before the first. [chain-update thread] */
    int getLastBuiltSelector() const noexcept { return lastBuiltSelector; }
    /** The block built last. [chain-update thread] */
    const std::shared_ptr<Dsp_CabModel>& getCurrentCabinet() const noexcept { return currentCabinet; }

    /** The latency of the cabinet built last (0 for none): as it stood when the chain last asked.
        [any] */
    int getLatencySamples() const noexcept override { return latency.load(); }

private:
    void rebuildDspChain (bool crossfade);

    int lastBuiltSelector = -1;
    std::shared_ptr<Dsp_CabModel> currentCabinet;
    std::atomic<int> latency { 0 };
};
} // namespace qor
