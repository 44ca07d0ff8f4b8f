#include "effects/model/QorSplitter2.h"

#include "common/core/MathUtil.h"
#include "effects/model/QorSplitterThreadPool.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace qor
{
namespace
{
const ParamDesc splitterParams[QorSplitter2::numParams] = {
    { ParamKind::Plain, "BypassL", {}, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, {} },
    { ParamKind::Plain, "PanL", {}, 201.0f, 1.0f, 0.0f, 200.0f, 100.0f, {} },
    { ParamKind::Plain, "LevelL", {}, 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::Plain, "BypassR", {}, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, {} },
    { ParamKind::Plain, "PanR", {}, 201.0f, 1.0f, 0.0f, 200.0f, 100.0f, {} },
    { ParamKind::Plain, "LevelR", {}, 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { ParamKind::Plain, "Width", {}, 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, {} },
};

constexpr int memoryBlockBytes = 952;
constexpr int imageResource = 1486;
constexpr int initialInputSamples = 1024;
constexpr double fadeSeconds = 0.05;

/** The measured choice between running the branches here and handing them over: after
    chooseEvery blocks the way not chosen is tried for trialBlocks blocks, of which the first
    warmUpBlocks (a thread still asleep, caches still cold) are not counted. A trial that confirms
    the choice doubles the wait for the next one, up to maxChooseEvery blocks. A new splitter runs
    its branches here and tries a hand-off after trialBlocks blocks. */
constexpr int chooseEvery = 256;
constexpr int maxChooseEvery = 16 * chooseEvery;
constexpr int trialBlocks = 16;
constexpr int warmUpBlocks = 4;

/** The exponent frexp gives x (x = m 2^e, 0.5 <= |m| < 1), read from the bits where long double
    is the 80-bit extended format and x a normal number; zero, infinities and NaN take the
    library's answer. */
inline int frexpExponent (long double x) noexcept
{
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
    std::uint16_t signAndExponent = 0;
    std::memcpy (&signAndExponent, reinterpret_cast<const unsigned char*> (&x) + 8, sizeof (signAndExponent));
    const int field = signAndExponent & 0x7fff;
    if (field != 0 && field != 0x7fff)
        return field - 16382;
#endif
    int e = 0;
    std::frexp (x, &e);
    return e;
}

/** x 2^k, exactly as ldexp gives it: where a double holds 2^k (built from its bits), the product
    with it needs no rounding. */
inline long double scaledByPowerOfTwo (long double x, int k) noexcept
{
    if (k >= -1022 && k <= 1023)
        return x * static_cast<long double> (std::bit_cast<double> (static_cast<std::uint64_t> (k + 1023) << 52));
    return std::ldexp (x, k);
}

void ensureSize (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != numSamples)
        buffer.setSize (2, numSamples);
}
} // namespace

//==============================================================================
/** The stereo width stage on the mixed output: a soft shaping of the side signal (towards mono
    below the centre, wider above) with a short fractional delay of the side signal away from the
    centre, a denormal guard and a noise-shaped dither of about one float step. */
struct QorSplitter2::WidthStage
{
    static constexpr int lineLength = 4099;
    static constexpr int halfLine = 2048;

    double sampleRate = 44100.0;
    std::atomic<float> sideDensity { 0.5f };  // [any] written by setParameter
    float midDensity = 0.5f;
    float wetMix = 1.0f;
    std::array<long double, lineLength> delayLine {};
    int delayPos = 0;
    long double shapeLeft = 0, shapeRight = 0;
    std::int32_t noiseSeed = 0;
    std::uint64_t randomState = 0x9e3779b97f4a7c15ull;  // per splitter: no shared, locking generator

    /** 0 .. 2^31 - 1. */
    std::uint32_t nextRandom() noexcept
    {
        randomState ^= randomState >> 12;
        randomState ^= randomState << 25;
        randomState ^= randomState >> 27;
        return static_cast<std::uint32_t> ((randomState * 0x2545f4914f6cdd1dull) >> 33);
    }

    void guardDenormals (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            if (std::abs (samples[i]) >= 1.2e-38f)
                continue;
            noiseSeed = noiseSeed % 1700021 + 1;
            std::uint32_t r = static_cast<std::uint32_t> (noiseSeed);
            r = r * r;
            for (std::uint32_t m : { 170003u, 17011u, 1709u, 173u })
            {
                r %= m;
                r = r * r;
            }
            r %= 17u;
            samples[i] = static_cast<float> (static_cast<long double> (r) * 1e-8L * 1e-8L);
        }
    }

    static long double shape (long double x, long double density) noexcept
    {
        const long double a = std::min (std::fabs (x) * 1.5707963267948966L, 1.5707963267948966L);
        const long double b = density > 0 ? std::sin (a) : 1.0L - std::cos (a);
        const long double d = std::fabs (density);
        return x > 0 ? x * (1.0L - d) + b * d : x * (1.0L - d) - b * d;
    }

    long double dither (long double x, long double& previous) noexcept
    {
        const long double d = scaledByPowerOfTwo (static_cast<long double> (nextRandom()) / 2147483647.0L, frexpExponent (x) + 62 - 86);
        const long double shaped = x + d - previous;
        previous = d;
        return shaped;
    }

    void process (float* left, float* right, int n) noexcept
    {
        guardDenormals (left, n);
        guardDenormals (right, n);

        const long double sd = 2.0L * sideDensity.load (std::memory_order_relaxed) - 1.0L;
        const long double md = 2.0L * midDensity - 1.0L;
        const long double wet = wetMix;
        const long double dry = 1.0L - wet;
        const long double half = wet * 0.5L;
        const long double scale = sampleRate / 44100.0;
        long double o = (sd - md) / 2.0L;
        if (o > 0)
            o = std::sin (o);
        if (o < 0)
            o = -std::sin (-o);
        const long double offset = -(o * o * o * o * 20.0L * scale);
        const auto nearTap = static_cast<int> (std::floor (std::fabs (offset)));
        const int farTap = nearTap + 1;
        const long double farLevel = std::fabs (offset) - nearTap;
        const long double nearLevel = 1.0L - farLevel;

        for (int i = 0; i < n; ++i)
        {
            const long double inL = left[i], inR = right[i];
            long double mid = inL + inR;
            long double side = inL - inR;
            if (sd != 0)
                side = shape (side, sd);
            if (md != 0)
                mid = shape (mid, md);

            if (delayPos < 1 || delayPos > halfLine)
                delayPos = halfLine;
            auto delay = [&] (long double& x) {
                delayLine[(size_t) delayPos] = delayLine[(size_t) (delayPos + halfLine)] = x;
                x = delayLine[(size_t) (delayPos + nearTap)] * nearLevel + delayLine[(size_t) (delayPos + farTap)] * farLevel;
            };
            if (offset > 0)
                delay (mid);
            if (offset < 0)
                delay (side);
            --delayPos;

            const long double outL = (mid + side) * half + dry * inL;
            const long double outR = (mid - side) * half + dry * inR;
            left[i] = static_cast<float> (dither (outL, shapeLeft));
            right[i] = static_cast<float> (dither (outR, shapeRight));
        }
    }
};

//==============================================================================
QorSplitter2::BranchRecord* QorSplitter2::MixJob::takeBranch() noexcept
{
    // Looked at first, so that idle scans never drive the counter far below zero.
    if (nextBranch.load (std::memory_order_relaxed) <= 0)
        return nullptr;
    const int k = nextBranch.fetch_sub (1);
    if (k <= 0)
        return nullptr;
    return splitter->branchJobs[(size_t) (k - 1)].get();
}

void QorSplitter2::MixJob::runBranch (BranchRecord& record) noexcept
{
    splitter->processBranch (*this, record);
    branchesLeft.fetch_sub (1, std::memory_order_acq_rel);
}

//==============================================================================
QorSplitter2::QorSplitter2 (double rate)
    : QorEffectDsp (rate),
      width (std::make_unique<WidthStage>())
{
    job.splitter = this;
    blocksBeforeTrial = trialBlocks;
    jobPublished = MultiCPU::SplitterThreadPool::getOrCreate().addJob (job);
    numInputChannels = numOutputChannels = 2;

    initMemoryBlock (memoryBlockBytes, imageResource);

    setParameterTable (splitterParams, numParams);
    inputCopy.setSize (2, initialInputSamples);
}

QorSplitter2::~QorSplitter2()
{
    if (auto* pool = MultiCPU::SplitterThreadPool::getInstance(); pool != nullptr && jobPublished)
        pool->removeJob (job);
}

float QorSplitter2::levelToGain (float level) noexcept
{
    if (! (level > 0.0f))
        return 0.0f;
    // The natural logarithm is what the level curve uses: 1 gives +6 dB, 0.5 gives 0.40444.
    return static_cast<float> (std::pow (10.0, (20.0 * std::log (static_cast<double> (level)) + 6.0) * 0.05));
}

void QorSplitter2::setParameter (int index, float value)
{
    if (index < 0 || index >= getParamCount())
        return;

    const auto& desc = getParamTable()[index];
    switch (index)
    {
        case 1: case 2: case 4: case 5:
            setParamState (index, normalise (desc, value));
            updateBranchGains();
            break;
        case 6:
        {
            const float w = normalise (desc, value);
            setParamState (6, w);
            width->sideDensity.store (juce::jlimit (0.0f, 1.0f, w), std::memory_order_relaxed);
            break;
        }
        default:  // the bypass switches keep their raw value
            setParamState (index, value);
            applyBypass();
            break;
    }
}

void QorSplitter2::updateBranchGains() noexcept
{
    for (int branch = 0; branch < 2; ++branch)
    {
        const float pan = getParamState (1 + 3 * branch);
        const float g = levelToGain (getParamState (2 + 3 * branch));
        const float spread = (2.0f * pan - 1.0f) * g;
        branchGain[(size_t) branch][0].setTarget (g - spread);
        branchGain[(size_t) branch][1].setTarget (g + spread);
    }
}

void QorSplitter2::applyBypass() noexcept
{
    for (int branch = 0; branch < 2; ++branch)
    {
        const int value = cmn::roundHalfEvenToInt (getParamState (3 * branch));
        if (bypass[(size_t) branch].load() != value)
            bypass[(size_t) branch].exchange (value);
    }
}

void QorSplitter2::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    branchJobs.clear();

    const auto steps = static_cast<int> (std::floor (fadeSeconds * newSampleRate));
    std::array<int, maxBranches> branchLatency {};
    for (int i = 0; i < getNumBranches(); ++i)
    {
        for (auto& ramp : branchGain[(size_t) i])
            ramp.setRampLength (steps);
        ensureSize (scratch[(size_t) i], newBlockSize);

        auto record = std::make_unique<BranchRecord>();
        record->index = i;
        for (const auto& node : getBranch (i))
        {
            if (node == nullptr)
                continue;
            node->prepare (newBlockSize, newSampleRate);
            branchLatency[(size_t) i] += node->getLatencySamples();
            record->nodes.add (node);
        }
        branchJobs.push_back (std::move (record));
    }

    // Every branch leaves the splitter as late as the slowest one.
    latency = *std::max_element (branchLatency.begin(), branchLatency.end());
    for (int i = 0; i < maxBranches; ++i)
        branchAlign[(size_t) i].prepare (2, latency - branchLatency[(size_t) i]);
    inputDelay.prepare (2, latency);
    ensureSize (delayedInput, newBlockSize);

    ensureSize (inputCopy, newBlockSize);
    width->sampleRate = newSampleRate;
}

void QorSplitter2::processBranch (const MixJob& mix, const BranchRecord& record) noexcept
{
    auto& buffer = scratch[(size_t) record.index];
    const int n = mix.numSamples;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* inL = inputCopy.getReadPointer (0);
    const float* inR = inputCopy.getReadPointer (1);

    if (record.nodes.isEmpty() || bypass[(size_t) record.index].load() != 0)
    {
        // The input as late as the slowest branch.
        const float* passL = latency > 0 ? delayedInput.getReadPointer (0) : inL;
        const float* passR = latency > 0 ? delayedInput.getReadPointer (1) : inR;
        std::memcpy (left, passL, sizeof (float) * (size_t) n);
        std::memcpy (right, passR, sizeof (float) * (size_t) n);
    }
    else
    {
        bool first = true;
        for (const auto& node : record.nodes)
        {
            node->process (mix.context, first ? inL : left, first ? inR : right, mix.key, left, right, n);
            first = false;
        }
        auto& align = branchAlign[(size_t) record.index];
        align.process (0, left, left, n);
        align.process (1, right, right, n);
    }

    auto& gains = branchGain[(size_t) record.index];
    gains[0].update();
    gains[1].update();
    gains[0].applyGain (left, n);
    gains[1].applyGain (right, n);
}

bool QorSplitter2::handOverNow (const MultiCPU::SplitterThreadPool& pool) noexcept
{
    using Pool = MultiCPU::SplitterThreadPool;
    switch (pool.getHandOff())
    {
        case Pool::HandOff::always: return true;
        case Pool::HandOff::never: return false;
        case Pool::HandOff::measured: break;
    }
    return trying ? ! handOverChosen : handOverChosen;
}

void QorSplitter2::noteBranchTime (bool handedOver, std::int64_t ns) noexcept
{
    // Both ways are measured alike, from the start of the branches to the end of the last one
    // (scaled to a full block, so that short blocks compare with long ones), so whatever a hand-off costs on this machine under its present load (the wake-up, a thread
    // that comes late or shares this processor, caches on another core) is in the comparison.
    if (blocksThisWay++ >= warmUpBlocks)
        MultiCPU::SplitterThreadPool::track (wayNs[handedOver ? 1 : 0], ns);

    if (trying ? blocksThisWay >= trialBlocks : blocksThisWay >= blocksBeforeTrial)
    {
        if (trying)
        {
            const bool faster = wayNs[1] > 0 && (wayNs[0] == 0 || wayNs[1] < wayNs[0]);
            blocksBeforeTrial = faster == handOverChosen ? std::min (2 * blocksBeforeTrial, maxChooseEvery) : chooseEvery;
            handOverChosen = faster;
        }
        trying = ! trying;
        blocksThisWay = 0;
    }
}

void QorSplitter2::process (void* context, const float* const* in, float* const* out, int n) noexcept
{
    n = juce::jlimit (0, juce::jmax (0, blockSize), n);  // never past the prepared buffers
    if (n > 0)
    {
        std::memcpy (inputCopy.getWritePointer (0), in[0], sizeof (float) * (size_t) n);
        std::memcpy (inputCopy.getWritePointer (1), in[1], sizeof (float) * (size_t) n);
        std::memset (out[0], 0, sizeof (float) * (size_t) n);
        std::memset (out[1], 0, sizeof (float) * (size_t) n);
    }

    const int count = static_cast<int> (branchJobs.size());
    if (count > 0)
    {
        if (latency > 0)
        {
            inputDelay.process (0, inputCopy.getReadPointer (0), delayedInput.getWritePointer (0), n);
            inputDelay.process (1, inputCopy.getReadPointer (1), delayedInput.getWritePointer (1), n);
        }

        job.context = context;
        job.key = in[2];
        job.numSamples = n;

        using Pool = MultiCPU::SplitterThreadPool;
        auto* pool = jobPublished && count > 1 ? Pool::getInstance() : nullptr;
        const auto startNs = Pool::nowNs();
        const bool handOver = pool != nullptr && handOverNow (*pool);
        if (handOver)
        {
            const auto periodNs = static_cast<std::int64_t> (1.0e9 * n / juce::jmax (1.0f, getSampleRate()));
            job.branchesLeft.store (count, std::memory_order_relaxed);
            job.nextBranch.store (count, std::memory_order_release);
            pool->announce (periodNs, count - 1);

            while (auto* record = job.takeBranch())
                job.runBranch (*record);

            // Only branches that mixer threads have already started are left: wait for them
            // without a lock, spinning briefly and then yielding the processor (the thread may
            // share this one).
            for (int spins = 0; job.branchesLeft.load (std::memory_order_acquire) != 0; ++spins)
            {
                if (spins < 256)
                    Pool::pauseProcessor();
                else
                    std::this_thread::yield();
            }
        }
        else
        {
            for (const auto& record : branchJobs)
                processBranch (job, *record);
        }
        if (count > 1 && n > 0)
            noteBranchTime (handOver, (Pool::nowNs() - startNs) * blockSize / n);

        // Summed here in branch order, so the result is the same whichever thread ran a branch.
        for (const auto& record : branchJobs)
        {
            const auto& buffer = scratch[(size_t) record->index];
            juce::FloatVectorOperations::add (out[0], buffer.getReadPointer (0), n);
            juce::FloatVectorOperations::add (out[1], buffer.getReadPointer (1), n);
        }
    }

    width->process (out[0], out[1], n);
}
} // namespace qor
