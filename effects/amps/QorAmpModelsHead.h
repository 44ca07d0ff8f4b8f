#pragma once

#include "common/core/Ramp.h"
#include "effects/amps/QorAmpModelBase.h"
#include "effects/model/QorEffectDspChain.h"

#include <array>
#include <atomic>
#include <memory>

namespace qor
{
/**
    An amp head that hosts one of the nineteen D-series amp models at a time, chosen by its model
    number (parameter 0, rounded, ties to even), and forwards six knobs to it: gain, bass, middle,
    treble, presence and master. The hosted model's own output, level and engine settings keep
    its table defaults. A new model number builds that model on the calling thread, exactly as
    the factory builds it for its own id (same rate, image, tone parts and table), hands it the
    head's last knob settings and lets the chain crossfade to it over 50 ms. A number outside
    0..18 (a damaged preset) hosts nothing and passes the signal through.

    Level (parameter 7, 0..40) is -20..+20 dB on the chain's output ramp. The head's own output
    gain follows the hosted model's output level (1.0 for every model of the family).
*/
class QorAmpModelsHead final : public QorEffectDspChain
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0100;
    static constexpr int kNumModels = 19;
    enum Param { ModelNumber = 0, Gain, Bass, Middle, Treble, Presence, Master, Level, kNumParams };
    static const std::array<ParamDesc, kNumParams> kParams;

    /** The chain block that owns the hosted model, or none (then it passes its input). */
    class Dsp_AmpModel final : public Dsp
    {
    public:
        Dsp_AmpModel (QorEffectDspChain* owner, std::unique_ptr<QorAmpModelBase> model) noexcept;
        void reset() override {}
        /** Prepares the model, unless prepareAhead already did for this size and rate. */
        void prepare (int blockSize, double sampleRate) override;
        void process (void* context, const float* in, float* out, int numSamples) noexcept override;
        QorAmpModelBase* getModel() const noexcept { return model.get(); }

        /** Prepares the model on the building thread before the block is submitted. The chain's
            update job then leaves the model alone (its own prepare for the same size and rate
            does nothing), so the knobs the building thread forwards meanwhile never meet a
            prepare on the pool thread. [chain-update] */
        void prepareAhead (int blockSize, double sampleRate);

    private:
        std::unique_ptr<QorAmpModelBase> model;
        // The size and rate of prepareAhead, taken by the next prepare call: written before the
        // submission and read once by the update job (or the submitting thread).
        std::atomic<int> aheadBlockSize { 0 };
        std::atomic<double> aheadSampleRate { 0.0 };
    };

    explicit QorAmpModelsHead (double sampleRate);
    ~QorAmpModelsHead() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;                                    // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;
    /** Every hosted model runs the one amp engine and its oversampling round trips. */
    int getLatencySamples() const noexcept override { return QorAmpModelBase::oversamplingLatency; }

    /** The model of a model number, built for that rate as the factory builds it for its own
        id; nullptr outside 0..18. */
    static std::unique_ptr<QorAmpModelBase> createModel (int modelNumber, double sampleRate);
    /** The effect id of a model number, 0 outside 0..18. */
    static std::int32_t modelTypeId (int modelNumber) noexcept;

    /** The engine parameter each knob (Gain .. Master) reaches on the hosted model. */
    static int hostedParameter (Param knob) noexcept;

    // Inspection, for the owner and for tests.  // [chain-update]
    int getModelNumber() const noexcept { return modelNumber; }
    const std::shared_ptr<Dsp_AmpModel>& getAmpBlock() const noexcept { return ampBlock; }
    QorAmpModelBase* getHostedModel() const noexcept { return ampBlock != nullptr ? ampBlock->getModel() : nullptr; }
    float getOutputGainTarget() const noexcept { return outputGain.getRequestedTarget(); }
    float getLevelGainTarget() noexcept { return getRamp (outputGainRamp).getRequestedTarget(); }

private:
    void rebuildDspChain (bool async);
    void forwardKnob (Param knob, float position);

    int modelNumber = -1;                           // [chain-update]
    bool built = false;                             // [chain-update] a block was built once
    std::shared_ptr<Dsp_AmpModel> ampBlock;         // [chain-update]
    cmn::AtomicTargetRamp outputGain;               // target [chain-update], ramp [audio]
};
} // namespace qor
