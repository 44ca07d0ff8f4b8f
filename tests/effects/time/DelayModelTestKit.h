#pragma once

#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/time/TimeModelFactory.h"

#include <memory>

namespace qor::test
{
/** A model of the time registry built at rate, as the factory builds it. */
template <class Model>
std::shared_ptr<Model> makeDelayModel (double sampleRate = 44100.0)
{
    ensureTimeModelsRegistered();
    auto model = std::dynamic_pointer_cast<Model> (QorEffectDspRegistry::create (Model::kTypeId, sampleRate));
    if (model != nullptr)
        model->prepare (4096, sampleRate);
    return model;
}

/** Half a second of silence at 44.1 kHz lets every glided control settle before the signal starts. */
inline constexpr size_t settle = 22050;

/** The rate a model runs at and the block size the chain hands it. */
struct RateAndBlock
{
    double rate;
    int block;
};

inline const RateAndBlock kRatesAndBlocks[] = { { 44100.0, 1 }, { 44100.0, 64 }, { 48000.0, 235 }, { 48000.0, 4096 } };

inline std::string rateAndBlockName (const ::testing::TestParamInfo<RateAndBlock>& info)
{
    return std::to_string ((int) info.param.rate) + "Hz_" + std::to_string (info.param.block);
}

/** What the model added to one channel: output minus input. */
inline std::vector<float> wetOf (const std::vector<float>& out, const std::vector<float>& in, size_t from = 0)
{
    std::vector<float> wet (out.size() - from);
    for (size_t i = from; i < out.size(); ++i)
        wet[i - from] = out[i] - in[i];
    return wet;
}

/** Indices whose magnitude exceeds threshold. */
inline std::vector<size_t> indicesAbove (const std::vector<float>& x, float threshold)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            at.push_back (i);
    return at;
}
} // namespace qor::test
