#pragma once

#include "effects/amps/AmpRegistry.h"
#include "effects/amps/QorAmpModelBase.h"
#include "effects/model/QorEffectDspRegistry.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace qor::test
{
/** The rate the amp tests run at unless a test says otherwise. */
inline constexpr double kRate = 44100.0;

/** The ids of the 26 engine-based amp models, then the dual-channel amp. */
inline const std::array<std::int32_t, 27>& ampTypeIds()
{
    static const std::array<std::int32_t, 27> ids {
        0x000D0100, 0x000D0200, 0x000D0300, 0x000D0400, 0x000D0500, 0x000D0600, 0x000D0700,
        0x000D0800, 0x000D0900, 0x000D0A00, 0x000D0B00, 0x000D0C00, 0x000D0E00, 0x000D0F00,
        0x000D1000, 0x000D1100, 0x000D1200, 0x000D1300, 0x000D1400, 0x000E0200, 0x000E0300,
        0x000E0400, 0x000E0500, 0x000E0600, 0x000E0700, 0x000E0C00, 0x000E0800 };
    return ids;
}

inline std::shared_ptr<QorEffectDsp> makeAmp (std::int32_t typeId, double rate = 44100.0)
{
    static const bool registered = [] {
        registerAmpModels();
        return true;
    }();
    (void) registered;
    return QorEffectDspRegistry::create (typeId, rate);
}

inline std::shared_ptr<QorAmpModelBase> makeEngine (std::int32_t typeId, double rate = 44100.0)
{
    return std::dynamic_pointer_cast<QorAmpModelBase> (makeAmp (typeId, rate));
}

/** Runs a signal through a model in blocks of the given size (in place, as the chain does). */
inline std::vector<float> runBlocks (QorEffectDsp& model, std::vector<float> signal, int blockSize)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        float* channel = signal.data() + start;
        const float* in[] = { channel, channel, nullptr };
        float* out[] = { channel, nullptr };
        model.process (nullptr, in, out, n);
    }
    return signal;
}
/** Runs a mono signal through a model in place, cycling through the given block sizes. */
inline std::vector<float> runCycling (QorEffectDsp& model, std::vector<float> signal, const std::vector<int>& sizes)
{
    size_t start = 0;
    for (size_t b = 0; start < signal.size(); ++b)
    {
        const int n = (int) std::min ((size_t) sizes[b % sizes.size()], signal.size() - start);
        float* channel = signal.data() + start;
        const float* in[] = { channel, channel, nullptr };
        float* out[] = { channel, nullptr };
        model.process (nullptr, in, out, n);
        start += (size_t) n;
    }
    return signal;
}
} // namespace qor::test
