#pragma once

#include "common/core/Ramp.h"
#include "common/dsp/LatencyDelay.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace qor
{
/**
    The parallel splitter: runs up to four branches of nodes side by side and mixes them back with
    a level, pan and bypass per branch, then a stereo width stage.

    The branches of one block run concurrently: the splitter's mix job is published to the
    process-wide mixer pool for the splitter's life; per block the processing thread arms it,
    wakes idle mixer threads and takes branches itself. Every branch writes its own buffer, and
    once the last branch has finished the processing thread sums them in branch order (so the
    result does not depend on which thread ran which branch).

    Branches are handed over only when that pays, decided from measurements: every block's
    branches are timed, run here or handed over, and the splitter keeps to the way that measured
    faster, trying the other one for a few blocks now and then to follow the machine's load. Run
    here, the branches wake nobody: cheap branches cost no hand-off at all.

    The hand-over takes no lock. Once the processing thread finds no branch left to take, it
    spins (then yields) only for branches a mixer thread has already started, so its wait is
    bounded by the time of the longest single branch on a mixer thread (mixer threads run at
    real-time priority where the system allows it).

    Parameters: 0 "BypassL", 1 "PanL", 2 "LevelL", 3 "BypassR", 4 "PanR", 5 "LevelR", 6 "Width".
*/
class QorSplitter2 final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00500600;
    static constexpr int numParams = 7;

    explicit QorSplitter2 (double sampleRate);
    ~QorSplitter2() override;

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;
    /** Rebuilds the branch records from the branch lists and prepares every branch node. */
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;
    /** The longest branch's latency: shorter branches, and the input passed by an empty or
        bypassed branch, are delayed to meet it. */
    int getLatencySamples() const noexcept override { return latency; }

    /** The process-wide mixer threads. */
    struct MultiCPU
    {
        class SplitterThreadPool;
    };

    /** The gain a level position 0..1 gives a branch: +6 dB at full level, 0 at level 0. */
    static float levelToGain (float level) noexcept;

    /** One branch as the mixer threads see it. */
    struct BranchRecord
    {
        juce::Array<std::shared_ptr<QorFilter>> nodes;
        int index = 0;
    };

    /** The splitter's work for the mixer threads, re-armed for every block. The block fields are
        written before nextBranch is armed (release), and a thread that takes a branch reads them
        after its decrement of nextBranch (acquire). */
    struct MixJob
    {
        QorSplitter2* splitter = nullptr;
        void* context = nullptr;
        const float* key = nullptr;
        int numSamples = 0;
        std::atomic<int> nextBranch { 0 };
        std::atomic<int> branchesLeft { 0 };

        /** Hands out the next branch (from the last to the first), or nullptr when none is left. [any] */
        BranchRecord* takeBranch() noexcept;
        /** Processes one branch taken with takeBranch, then counts it done; the job and splitter
            are not touched after that. [any] */
        void runBranch (BranchRecord& record) noexcept;
    };

private:
    struct WidthStage;

    void processBranch (const MixJob& job, const BranchRecord& record) noexcept;
    /** Whether this block's branches are handed over. [audio] */
    bool handOverNow (const MultiCPU::SplitterThreadPool& pool) noexcept;
    /** Notes how long this block's branches took (scaled to the prepared block size), run here
        or handed over, and chooses the way for the blocks to come. [audio] */
    void noteBranchTime (bool handedOver, std::int64_t ns) noexcept;
    void updateBranchGains() noexcept;
    void applyBypass() noexcept;

    std::vector<std::unique_ptr<BranchRecord>> branchJobs;
    juce::AudioBuffer<float> inputCopy;
    std::array<std::atomic<int>, maxBranches> bypass {};
    std::array<juce::AudioBuffer<float>, maxBranches> scratch;
    std::array<std::array<cmn::AtomicTargetRamp, 2>, maxBranches> branchGain;
    std::unique_ptr<WidthStage> width;
    int latency = 0;
    cmn::LatencyDelay inputDelay;                        // the input, delayed by the longest branch
    juce::AudioBuffer<float> delayedInput;
    std::array<cmn::LatencyDelay, maxBranches> branchAlign;  // each branch, up to the longest
    MixJob job;
    bool jobPublished = false;
    // The measured choice of way [audio]: running estimates of the branches' time run here (0) and
    // handed over (1), the way chosen, and whether the other one is being tried.
    std::array<std::atomic<std::int64_t>, 2> wayNs {};
    bool handOverChosen = false;
    bool trying = false;
    int blocksThisWay = 0;
    int blocksBeforeTrial = 0;  // set by the constructor: a new splitter tries a hand-off soon
};
} // namespace qor
