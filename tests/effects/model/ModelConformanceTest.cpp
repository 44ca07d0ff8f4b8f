// The shared conformance runner must catch the faults it is there for: a model that writes one
// of its inputs, or leaves an output sample it owns unwritten.
#include "tests/effects/model/ModelConformance.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace qor;

const ParamDesc gainTable[] = { { ParamKind::Plain, {}, {}, 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} } };

enum class Fault
{
    None,
    WritesLeftInput,
    WritesRightInput,
    WritesDryKey,
    SkipsLastLeftSample,
    SkipsRightOutput,
};

/** Copies its inputs to its outputs, with one deliberate fault. */
class FaultyModel final : public QorEffectDsp
{
public:
    FaultyModel (bool stereo, Fault f) : QorEffectDsp (44100.0), fault (f)
    {
        numInputChannels = numOutputChannels = stereo ? 2 : 1;
        setParameterTable (gainTable, 1);
    }

    std::int32_t getTypeId() const noexcept override { return 0x7e58; }
    void setParameter (int, float) override {}

    void process (void*, const float* const* in, float* const* out, int n) noexcept override
    {
        const int channels = getNumOutputChannels();
        for (int ch = 0; ch < channels; ++ch)
        {
            if (ch == 1 && fault == Fault::SkipsRightOutput)
                continue;
            const int written = (ch == 0 && fault == Fault::SkipsLastLeftSample) ? n - 1 : n;
            for (int i = 0; i < written; ++i)
                out[ch][i] = in[ch][i];
        }
        // A model using an input as working space.
        const int scratch = fault == Fault::WritesLeftInput ? 0 : fault == Fault::WritesRightInput ? 1
                          : fault == Fault::WritesDryKey    ? 2 : -1;
        if (scratch >= 0)
            const_cast<float*> (in[scratch])[n / 2] += 1.0f;
    }

private:
    Fault fault;
};

struct RunnerCase
{
    bool stereo;
    Fault fault;
    const char* message;  // part of the expected failure, empty when none is expected
};

class CheckedBlockRunnerCatches : public ::testing::TestWithParam<RunnerCase>
{
};

void runSomeBlocks (QorEffectDsp& model)
{
    test::CheckedBlockRunner runner (model, 256);
    std::vector<float> l (256, 0.25f), r (256, -0.25f), key (256, 0.5f);
    for (const int n : { 1, 7, 256, 96 })
        runner.process (l.data(), r.data(), key.data(), n);
}

TEST_P (CheckedBlockRunnerCatches, TheFaultOfTheModel)
{
    const auto c = GetParam();
    FaultyModel model (c.stereo, c.fault);
    if (std::string (c.message).empty())
        runSomeBlocks (model);  // any failure here fails the test
    else
        EXPECT_NONFATAL_FAILURE (runSomeBlocks (model), c.message);
}

INSTANTIATE_TEST_SUITE_P (
    Faults, CheckedBlockRunnerCatches,
    ::testing::Values (RunnerCase { false, Fault::None, "" }, RunnerCase { true, Fault::None, "" },
                       // A mono model owns out[0] only: the chain node fills out[1] itself.
                       RunnerCase { false, Fault::SkipsRightOutput, "" },
                       RunnerCase { false, Fault::WritesLeftInput, "wrote its input in[0]" },
                       RunnerCase { true, Fault::WritesRightInput, "wrote its input in[1]" },
                       RunnerCase { false, Fault::WritesDryKey, "wrote its input in[2]" },
                       RunnerCase { false, Fault::SkipsLastLeftSample, "left out[0] sample 0 of a 1-sample block" },
                       RunnerCase { true, Fault::SkipsRightOutput, "left out[1] sample 0" }));
} // namespace
