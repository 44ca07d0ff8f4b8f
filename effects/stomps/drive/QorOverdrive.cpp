/*
 * Adapts a stereo overdrive core to the model interface by turning knob values into whole-number
 * core values. A value goes from setParameter through translate, is posted under its index from
 * coreIndexOf, and reaches the core when process next runs a block. The hand-over is the only link
 * between the two sides, so setParameter works whether or not a core exists. prepare must have run
 * before process can make sound, and it installs the new core only once that core is fully set.
 */
#include "effects/stomps/drive/QorOverdrive.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>

namespace qor
{
namespace
{
// Core parameters in the order a new core receives them.
constexpr std::array<int, QorOverdrive::NumParams> overdriveReplayOrder { 5, 3, 4, 2, 6, 7, 8, 10, 12 };

bool overdriveKnobIsScaled (int index) noexcept
{
    return index == QorOverdrive::Drive || index == QorOverdrive::Level || index == QorOverdrive::CrossMix
           || index == QorOverdrive::OctaveMix;
}
} // namespace

// Rows stand in Param order, because translate picks a row's limits by parameter index.
const std::array<ParamDesc, QorOverdrive::NumParams> QorOverdrive::kParams { {
    { ParamKind::Selector, "", "", 30.0f, 1.0f, 0.0f, 29.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 1001.0f, 1.0f, 0.0f, 1000.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 18001.0f, 1.0f, 0.0f, 18000.0f, 18000.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 0, 0, 0 } },
} };

QorOverdrive::QorOverdrive (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    initMemoryBlock (952, nullptr, 0);  // a block of the usual size that nothing reads
    setParameterTable (kParams.data(), NumParams);
}

QorOverdrive::~QorOverdrive() = default;

// Normalises by the row's limits, then picks one of two scales: a Level of 50 gives 0.5 * 127 =
// 63.5, which half-even rounding takes to 64, while a corner of 18000 Hz stays 18000.
int QorOverdrive::translate (int index, float value) noexcept
{
    if (index < 0 || index >= NumParams)
        return 0;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);
    if (overdriveKnobIsScaled (index))
        return std::clamp (kit::roundHalfEven (n * 127.0f), 0, 127);
    return kit::roundHalfEven (desc.min + n * (desc.max - desc.min));
}

void QorOverdrive::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    storeNormalised (index, value);
    handOver.post (coreIndexOf[(size_t) index], translate (index, value));
}

void QorOverdrive::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    // At least one sample, so that a block size of 0 still builds a core.
    auto fresh = std::make_unique<cmn::FilterOverdrive> (std::max (1, newBlockSize), static_cast<float> (newSampleRate));
    fresh->reset();
    handOver.replayAll (*fresh, overdriveReplayOrder);
    // A fresh core has no earlier sound to fade from: the replay's corner jumps take effect at
    // once instead of crossfading over whatever length the first block happens to have.
    fresh->reset();
    // The previous core is destroyed here, so process must not be running.
    core = std::move (fresh);
    latency = core->getLatencySamples();
}

void QorOverdrive::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    // This exit comes before applyPending, so a block that cannot run takes no posted values.
    if (core == nullptr || numSamples <= 0 || in == nullptr || out == nullptr || in[0] == nullptr || out[0] == nullptr)
        return;
    handOver.applyPending (*core, overdriveReplayOrder);
    processCoreInPieces (*core, in, out, numSamples);
}
} // namespace qor
