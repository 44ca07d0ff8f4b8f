/*
 * Checks an effect that convolves its input with an impulse handed over as a shared memory block.
 * The block is set first and taken up by prepare, which builds the convolver and reads the head
 * gain; a block set later waits for another prepare. Results are compared with a direct
 * convolution of the same impulse, or with the plain input where the wet share is off or no
 * impulse is set. Level and cuts act on the wet share, and the mix sets it against the dry input.
 */
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorImpulseResponse.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor::test;
using qor::QorImpulseResponse;

/** A short decaying impulse; a second channel, when asked, is different. */
juce::AudioBuffer<float> impulse (int channels = 1)
{
    // By sample 300 the envelope has fallen to exp(-7.5), about 0.0006, so the cut end hardly
    // matters. The second channel is -1.5 times the first, so using it, or an average of both,
    // would change the result clearly.
    juce::AudioBuffer<float> b (channels, 300);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 300; ++i)
            b.setSample (c, i, (c == 0 ? 0.6f : -0.9f) * std::exp (-i / 40.0f) * std::cos (0.3f * (float) i));
    return b;
}

std::vector<float> channel0 (const juce::AudioBuffer<float>& b)
{
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
}

// Sets the block before prepare, because a block set afterwards would not be heard until the next
// prepare.
std::unique_ptr<QorImpulseResponse> withBlock (const juce::MemoryBlock& data, int blockSize = 128)
{
    auto ir = std::make_unique<QorImpulseResponse> (44100.0);
    ir->setSharedObject (QorImpulseResponse::Impulse, std::make_shared<qor::QorNamedMemBlock> ("ir", data));
    ir->prepare (blockSize, 44100.0);
    return ir;
}

TEST (QorImpulseResponse, HeadGainScalesTheConvolvedShare)
{
    const auto wav = encodeWav (impulse(), 44100.0);
    const auto input = noise (2000, 1, 0.3f);
    const auto h = channel0 (impulse());
    struct Case { juce::MemoryBlock block; float headGain; };
    // A version 3 head has no gain field, so the 0.0f passed here must not mute the sound: the
    // expected gain is 1.
    const Case cases[] { { wav, 1.0f }, { withHead (3, 0.0f, wav), 1.0f }, { withHead (4, 0.5f, wav), 0.5f } };
    for (const auto& c : cases)
    {
        auto ir = withBlock (c.block);
        EXPECT_EQ (ir->getHeadGain(), c.headGain);
        EXPECT_LT (maxDifference (runMono (*ir, input, 128), convolve (input, h, c.headGain)), 1e-5f);
    }
}

TEST (QorImpulseResponse, UnreadableBlocksGiveASilentWetShare)
{
    juce::MemoryBlock garbage (3000);
    // A fixed formula gives the same bytes on each run.
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 7919 % 251);
    // Three ways to fail: bytes that are no audio file, a head that ends inside its gain, and a
    // good head over a bad payload.
    for (const auto& block : { garbage, juce::MemoryBlock ("VNIR\x04\x01", 6), withHead (4, 0.5f, garbage) })
    {
        auto ir = withBlock (block);
        // An unreadable block still yields a convolver, and its output is silence. With no block
        // at all there is none, and the input passes through instead.
        ASSERT_NE (ir->getConvolver(), nullptr);
        for (float v : runMono (*ir, noise (1000, 2, 0.3f), 128))
            ASSERT_EQ (v, 0.0f);
    }
}

TEST (QorImpulseResponse, WithoutAnImpulseTheWetShareIsTheInputThroughCutsAndLevel)
{
    QorImpulseResponse ir (44100.0);
    // Step 0 is -20 dB, and 10^(-20/20) = 0.1. The float comparison below also shows that the cuts
    // at their defaults leave the input as it is.
    ir.setParameterSteps (QorImpulseResponse::Volume, 0);   // a tenth
    ir.prepare (64, 44100.0);
    EXPECT_EQ (ir.getConvolver(), nullptr);
    const auto input = noise (500, 3, 0.3f);
    const auto out = runMono (ir, input, 64);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (out[i], input[i] * 0.1f);
}

TEST (QorImpulseResponse, AStereoImpulseConvolvesItsLeftChannel)
{
    auto ir = withBlock (encodeWav (impulse (2), 44100.0));
    const auto input = noise (1500, 4, 0.3f);
    EXPECT_LT (maxDifference (runMono (*ir, input, 128), convolve (input, channel0 (impulse (2)), 1.0)), 1e-5f);
}

TEST (QorImpulseResponse, MixZeroIsTheInputWhateverLevelAndCuts)
{
    auto ir = withBlock (encodeWav (impulse(), 44100.0));
    ir->setParameterSteps (QorImpulseResponse::Volume, 40);
    ir->setParameterSteps (QorImpulseResponse::HiCut, 3);
    ir->setParameterSteps (QorImpulseResponse::Mix, 0);
    // These parameters were changed after prepare, so they glide. 4096 samples, about 93 ms, let
    // them settle before the exact comparison.
    runMono (*ir, noise (4096, 5, 0.3f), 128);   // the ramps
    const auto input = noise (3000, 6, 0.3f);
    // Exact equality means that the wet share adds nothing at all, whatever its level and cut.
    EXPECT_EQ (runMono (*ir, input, 128), input);
}

TEST (QorImpulseResponse, AnotherBlockWaitsForTheNextPrepare)
{
    auto ir = withBlock (encodeWav (impulse(), 44100.0));
    const auto first = ir->getConvolver();
    ir->setSharedObject (QorImpulseResponse::Impulse,
                         std::make_shared<qor::QorNamedMemBlock> ("other", withHead (4, 0.25f, encodeWav (impulse(), 44100.0))));
    // Convolver and head gain both stay as they were until prepare and then change together, so
    // the old impulse is not played with the new gain.
    EXPECT_EQ (ir->getConvolver(), first);
    EXPECT_EQ (ir->getHeadGain(), 1.0f);
    ir->prepare (128, 44100.0);
    EXPECT_NE (ir->getConvolver(), first);
    EXPECT_EQ (ir->getHeadGain(), 0.25f);
}

TEST (QorImpulseResponse, ParameterRowsAndSteps)
{
    QorImpulseResponse ir (44100.0);
    EXPECT_EQ (ir.getParamCount(), 5);
    EXPECT_EQ (ir.getParameterSteps (QorImpulseResponse::Impulse), 0);   // no step: no division
    ir.setParameterSteps (QorImpulseResponse::Volume, 40);
    // Steps 0 to 40 span -20 to +20 dB, so step 40 is 10^(20/20) = 10. Reading the step back must
    // undo that conversion.
    EXPECT_FLOAT_EQ (ir.getParamState (QorImpulseResponse::Volume), 10.0f);
    EXPECT_EQ (ir.getParameterSteps (QorImpulseResponse::Volume), 40);
    EXPECT_FLOAT_EQ (ir.getWetTarget(), 1.0f);
    EXPECT_FLOAT_EQ (ir.getDryTarget(), 0.0f);
}

TEST (QorImpulseResponse, FactoryBuildsItAndProcessAllocatesNothing)
{
    qor::registerCabinetModels();
    auto dsp = qor::QorEffectDspRegistry::create (QorImpulseResponse::kTypeId, 44100.0);
    ASSERT_NE (dynamic_cast<QorImpulseResponse*> (dsp.get()), nullptr);
    dsp->setSharedObject (0, std::make_shared<qor::QorNamedMemBlock> ("ir", encodeWav (impulse(), 44100.0)));
    dsp->prepare (256, 44100.0);
    std::vector<float> in (256, 0.1f), out (256);
    const float* ins[] { in.data() };
    float* outs[] { out.data() };
    // Counting starts once setup is done, so the decoding and building in prepare do not count.
    AllocationCounter counter;
    for (int n : { 256, 7, 1, 0 })
        dsp->process (nullptr, ins, outs, n);
    EXPECT_EQ (counter.count(), 0);
}
TEST (QorImpulseResponse, InPlaceProcessingMixesTheUntouchedInput)
{
    // Two effects with the same impulse and the same history, so shared input and output memory is
    // the only difference between the runs.
    auto separate = withBlock (encodeWav (impulse(), 44100.0));
    auto inPlace = withBlock (encodeWav (impulse(), 44100.0));
    // At half mix both shares are heard. If the wet result overwrote the buffer before the dry
    // input was taken, the outputs would differ.
    for (auto* ir : { separate.get(), inPlace.get() })
        ir->setParameterSteps (QorImpulseResponse::Mix, 50);
    // 4096 is 32 whole blocks of 128, so the in-place loop below ends exactly at the end of the
    // buffer.
    const auto input = noise (4096, 8, 0.3f);
    const auto expected = runMono (*separate, input, 128);
    auto buffer = input;
    for (size_t pos = 0; pos < buffer.size(); pos += 128)
    {
        const float* in[] { buffer.data() + pos };
        float* out[] { buffer.data() + pos };
        inPlace->process (nullptr, in, out, 128);
    }
    EXPECT_EQ (buffer, expected);
}
} // namespace
