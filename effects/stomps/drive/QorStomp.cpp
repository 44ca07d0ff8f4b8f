/*
 * Runs a stereo stomp core behind the model interface and removes the offset from its output. Knob
 * changes are translated to whole numbers and posted, and process gives them to the core before it
 * renders, so one set of values holds from the start of the block. The audio then passes through
 * the core in pieces and through one DC blocker per channel, in place. prepare has to come first,
 * since it creates the core and sets the blockers for the same rate.
 */
#include "effects/stomps/drive/QorStomp.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>

namespace qor
{
namespace
{
// Core parameters in the order a new core receives them.
constexpr std::array<int, QorStomp::NumParams> stompReplayOrder { 5, 4, 3, 2, 1, 0 };
} // namespace

// Rows stand in Param order, because translate picks a row's limits by parameter index.
const std::array<ParamDesc, QorStomp::NumParams> QorStomp::kParams { {
    { ParamKind::Selector, "", "", 8.0f, 1.0f, 0.0f, 7.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
} };

QorStomp::QorStomp (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (952, nullptr, 0);  // a block of the usual size that nothing reads
    setParameterTable (kParams.data(), NumParams);
}

QorStomp::~QorStomp() = default;

// Normalises by the row's limits, then scales by kind of parameter. A band is centred on zero: 0
// gives -64, 50 gives 0 and 75 gives 0.75 * 128 - 64 = 32. Drive and Level at 50 give 63.5, which
// half-even rounding takes to 64.
int QorStomp::translate (int index, float value) noexcept
{
    if (index < 0 || index >= NumParams)
        return 0;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);
    switch (index)
    {
        case PedalModel:
            return kit::roundHalfEven (desc.min + n * (desc.max - desc.min));
        case LowBand:
        case MidBand:
        case HighBand:
            return std::clamp (kit::roundHalfEven (n * 128.0f - 64.0f), -64, 64);
        default:
            return std::clamp (kit::roundHalfEven (n * 127.0f), 0, 127);
    }
}

void QorStomp::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    storeNormalised (index, value);
    handOver.post (coreIndexOf[(size_t) index], translate (index, value));
}

void QorStomp::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    auto fresh = std::make_unique<cmn::FilterStomp> (std::max (1, newBlockSize), static_cast<float> (newSampleRate));
    fresh->reset();
    handOver.replayAll (*fresh, stompReplayOrder);
    // A fresh core has no earlier sound to fade from: the replay's corner jumps take effect at
    // once instead of crossfading over whatever length the first block happens to have.
    fresh->reset();
    // The previous core is destroyed here, so process must not be running.
    core = std::move (fresh);
    latency = core->getLatencySamples();
    for (auto& coupling : outputCoupling)
        coupling.prepare (newSampleRate);
}

void QorStomp::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    // This exit comes before applyPending, so a block that cannot run takes no posted values.
    if (core == nullptr || numSamples <= 0 || in == nullptr || out == nullptr || in[0] == nullptr || out[0] == nullptr)
        return;
    handOver.applyPending (*core, stompReplayOrder);
    processCoreInPieces (*core, in, out, numSamples);
    // Must follow the core, as it filters what the core has just written. Only the right output
    // can still be null here.
    for (size_t ch = 0; ch < outputCoupling.size(); ++ch)
        if (out[ch] != nullptr)
            outputCoupling[ch].process (out[ch], numSamples);
}
} // namespace qor
