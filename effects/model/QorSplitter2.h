#pragma once

#include "common/core/Ramp.h"
#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace qor
{
/**
    The parallel splitter: runs up to four branches of nodes side by side and mixes them back with
    a level, pan and bypass per branch, then a stereo width stage.

    The branches of one block run concurrently: the audio thread publishes a mix job to the
    process-wide mixer pool, wakes its threads and takes branches itself; every branch writes its
    own buffer, and once the last branch has finished the audio thread sums them in branch order
    (so the result does not depend on which thread ran which branch).

    Parameters: 0 "BypassL", 1 "PanL", 2 "LevelL", 3 "BypassR", 4 "PanR", 5 "LevelR", 6 "Width".
*/
class QorSplitter2 final : public QorEffectDsp
{
public:
    static constexpr std::int32_t typeId = 0x00500600;
    static constexpr int numParams = 7;

    explicit QorSplitter2 (double sampleRate);
    ~QorSplitter2() override;

    std::int32_t getTypeId() const noexcept override { return typeId; }
    void setParameter (int index, float value) override;
    /** Rebuilds the branch records from the branch lists and prepares every branch node. */
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override;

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

    /** One block's work, shared with the mixer threads; lives on the processing thread's stack. */
    struct MixJob
    {
        QorSplitter2* splitter = nullptr;
        void* context = nullptr;
        const float* key = nullptr;
        int numSamples = 0;
        MixJob* next = nullptr;
        std::atomic<int> nextBranch { 0 };
        std::atomic<int> branchesLeft { 0 };

        /** Hands out the next branch (from the last to the first), or nullptr when none is left. [any] */
        BranchRecord* takeBranch() noexcept;
        /** Processes one branch taken with takeBranch and signals the owner after the last. [any] */
        void runBranch (BranchRecord& record) noexcept;
    };

private:
    struct WidthStage;
    class DoneEvent;

    void processBranch (const MixJob& job, const BranchRecord& record) noexcept;
    void updateBranchGains() noexcept;
    void applyBypass() noexcept;

    std::vector<std::unique_ptr<BranchRecord>> branchJobs;
    juce::AudioBuffer<float> inputCopy;
    std::array<std::atomic<int>, maxBranches> bypass {};
    std::array<juce::AudioBuffer<float>, maxBranches> scratch;
    std::array<std::array<cmn::AtomicTargetRamp, 2>, maxBranches> branchGain;
    std::unique_ptr<WidthStage> width;
    std::unique_ptr<DoneEvent> done;
};
} // namespace qor
