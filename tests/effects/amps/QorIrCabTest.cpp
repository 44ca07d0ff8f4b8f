/*
 * Checks three cabinet effects that turn their selectors into an index, take a recording from a
 * fixed table and convolve the input with it. Prepare builds the convolver for the chosen entry; a
 * later change picks its entry at once, but is heard only after a switch becomes pending and fades
 * in. The guitar and bass tables give a gain with each resource, while the Ex table holds bare
 * resource ids and the gain sits in the head of the loaded block. Expected sound comes from
 * loading the same resource and convolving it directly.
 */
#include "common/core/ResourceStore.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorIrCabBassMono.h"
#include "effects/amps/QorIrCabGuitarMono.h"
#include "effects/amps/QorIrCabGuitarMonoEx.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace qor::test;
using qor::QorIrCabBase;
using qor::QorIrCabExBase;

TEST (QorIrCab, SelectorsPickTheirEntryResourceAndGain)
{
    qor::QorIrCabGuitarMono guitar (44100.0);
    qor::QorIrCabBassMono bass (44100.0);
    qor::QorIrCabGuitarMonoEx hd (44100.0);
    // Guitar has 18 models and bass 5, each with 3 x 3 entries: 18 x 9 = 162 and 5 x 9 = 45. The
    // Ex table has one more selector of three, so 16 x 27 = 432.
    ASSERT_EQ (guitar.getTable().size(), 162u);
    ASSERT_EQ (bass.getTable().size(), 45u);
    ASSERT_EQ (hd.getTable().size(), 432u);

    // The index is model x 9 + second x 3 + third, here 17 x 9 + 2 x 3 + 2 = 161.
    const int edgeFar = guitar.entryIndexFor (17, 2, 2);
    EXPECT_EQ (edgeFar, 161);
    EXPECT_EQ (guitar.getTable()[161].resourceId, 442);
    EXPECT_EQ (guitar.getTable()[161].gain, 0.73465f);
    // 20 x 9 + 1 x 3 + 1 = 184 lies past the end and becomes 161. Limiting the model alone would
    // give 157, so this pins down a limit on the finished index.
    EXPECT_EQ (guitar.entryIndexFor (20, 1, 1), 161);   // the top of the range: the last entry
    EXPECT_EQ (guitar.entryIndexFor (-3, 0, 0), 0);
    EXPECT_EQ (guitar.entryIndexFor (0.5f, 1.5f, 0.5f), 6);   // 0, 2, 0 after rounding to even

    EXPECT_EQ (bass.entryIndexFor (4, 0, 0), 36);
    EXPECT_EQ (bass.getTable()[36].resourceId, 378);
    EXPECT_EQ (bass.getTable()[36].gain, 0.68598f);

    EXPECT_EQ (hd.entryIndexFor (0, 0, 0, 0), 0);
    EXPECT_EQ (hd.getTable()[0], 899);
    // With four selectors the weights are 27, 9, 3 and 1, so 0, 1, 1, 1 gives 9 + 3 + 1 = 13.
    EXPECT_EQ (hd.entryIndexFor (0, 1, 1, 1), 13);   // the catalogue defaults
    EXPECT_EQ (hd.getTable()[13], 885);
    // For these models the base id sits at offset 2 x 9 + 0 x 3 + 2 = 20 within the model's 27
    // entries, not at the first. Model 7 is thus checked at 7 x 27 + 20 = 209.
    for (int model : { 7, 9, 11 })
        EXPECT_EQ (hd.getTable()[(size_t) hd.entryIndexFor ((float) model, 2, 0, 2)], qor::irtables::kHdBase[(size_t) model]);
}

TEST (QorIrCab, NothingIsBuiltBeforePrepare)
{
    qor::QorIrCabGuitarMono cab (44100.0);
    cab.setParameter (QorIrCabBase::Model, 5);
    EXPECT_EQ (cab.getLastEntry(), -1);
    cab.prepare (256, 44100.0);
    // The two selectors left alone start at 1, so the entry is 5 x 9 + 3 + 1 = 49.
    EXPECT_EQ (cab.getLastEntry(), cab.entryIndexFor (5, 1, 1));
    ASSERT_NE (cab.getLastConvolver(), nullptr);
    // The table gain goes into the impulse and the head gain onto the output. Keeping them apart
    // lets the two kinds of table share one convolver.
    EXPECT_EQ (cab.getLastConvolver()->getImpulseGain(), cab.getTable()[(size_t) cab.getLastEntry()].gain);
    EXPECT_EQ (cab.getLastConvolver()->getOutputGain(), 1.0f);   // a bare file has no head gain
}

TEST (QorIrCab, FullMixIsTheConvolutionTimesLevel)
{
    qor::QorIrCabGuitarMono cab (44100.0);
    cab.setParameterSteps (QorIrCabBase::Volume, 26);   // +6 dB
    cab.prepare (128, 44100.0);
    const int entry = cab.getLastEntry();
    juce::MemoryBlock file;
    ASSERT_TRUE (cmn::loadResource (cab.getTable()[(size_t) entry].resourceId, file));
    juce::FlacAudioFormat flac;
    const auto h = readChannel0 (flac, file.getData(), file.getSize());
    ASSERT_FALSE (h.empty());

    const auto input = noise (3000, 1, 0.3f);
    // Convolution is linear, so table gain and level can be joined into one factor: step 26 is +6
    // dB, or 10^(6/20) = 10^0.3.
    const auto expected = convolve (input, h, cab.getTable()[(size_t) entry].gain * std::pow (10.0, 0.3));
    const auto actual = runMono (cab, input, 128);
    EXPECT_LT (maxDifference (actual, expected), 1e-4f);
}

TEST (QorIrCab, HdBlocksPlayWithTheirHeadGainOnly)
{
    qor::QorIrCabGuitarMonoEx cab (44100.0);
    cab.setParameter (QorIrCabExBase::Mic, 1);   // the catalogue's defaults: model 0, MD421, middle, middle
    cab.prepare (64, 44100.0);
    ASSERT_EQ (cab.getLastEntry(), 13);
    EXPECT_EQ (cab.getTable()[13], 885);
    juce::MemoryBlock block;
    ASSERT_TRUE (cmn::loadResource (cab.getTable()[13], block));
    float headGain;
    // The gain starts at byte 5, after four magic bytes and the version. Copying it avoids reading
    // a float from an unaligned address, and the audio file follows at 5 + 4 = 9.
    std::memcpy (&headGain, static_cast<const char*> (block.getData()) + 5, 4);
    ASSERT_NE (cab.getLastConvolver(), nullptr);
    // The impulse itself stays unscaled, so the head gain is applied once only.
    EXPECT_EQ (cab.getLastConvolver()->getImpulseGain(), 1.0f);
    EXPECT_EQ (cab.getLastConvolver()->getOutputGain(), headGain);

    juce::FlacAudioFormat flac;
    const auto h = readChannel0 (flac, static_cast<const char*> (block.getData()) + 9, block.getSize() - 9);
    const auto input = noise (2000, 2, 0.3f);
    EXPECT_LT (maxDifference (runMono (cab, input, 64), convolve (input, h, headGain)), 1e-4f);
}

TEST (QorIrCab, MixZeroIsTheInputAndComesBackWithoutStaleAudio)
{
    qor::QorIrCabGuitarMono cab (44100.0);
    cab.prepare (256, 44100.0);
    // Loud noise fills the convolver's history, so that any of it left over would stand out in the
    // silence at the end.
    const auto loud = noise (8192, 3, 0.8f);
    runMono (cab, loud, 256);

    cab.setParameterSteps (QorIrCabBase::Mix, 0);
    // 2560 samples are ten blocks of 256 and outlast the 2205 samples of the ramp. Without them
    // the exact comparison below would meet a mix still moving.
    runMono (cab, noise (2560, 4, 0.3f), 256);   // the 50 ms ramp
    const auto input = noise (22050, 5, 0.3f);
    EXPECT_EQ (runMono (cab, input, 256), input);

    // Back to full mix on silence: nothing heard before may come back.
    cab.setParameterSteps (QorIrCabBase::Mix, 100);
    // The input was noise until just now. A history kept while the wet share was off would ring on
    // into this silence.
    const auto out = runMono (cab, std::vector<float> (4096, 0.0f), 256);
    for (float v : out)
        ASSERT_LT (std::abs (v), 1e-6f);
}

TEST (QorIrCab, CutsFilterTheWetShareOnly)
{
    const auto input = noise (8192, 6, 0.3f);
    auto highBand = [] (const std::vector<float>& x)
    {
        double e = 0;
        // Starts at 4096 so that the onset of filters and convolution stays out of the sum. The
        // difference scales a tone by 2 sin(pi f / 44100): about 0.07 at 500 Hz but 2 at 22050 Hz.
        for (size_t i = 4096; i + 1 < x.size(); ++i)
            e += std::pow ((double) x[i + 1] - x[i], 2.0);   // first difference: weighs the highs
        return e;
    };
    qor::QorIrCabGuitarMono open (44100.0), cut (44100.0);
    cut.setParameterSteps (QorIrCabBase::HiCut, 0);   // a low-pass at 500 Hz
    open.prepare (256, 44100.0);
    cut.prepare (256, 44100.0);
    const auto a = runMono (open, input, 256), b = runMono (cut, input, 256);
    EXPECT_LT (highBand (b), highBand (a) * 0.1);

    QorIrCabBase::Dsp_Hi_Cut hi (nullptr, 0.0f);
    hi.prepare (256, 44100.0);
    ASSERT_EQ (hi.getProcessor().getNumBands(), 1);
    hi.prepare (256, 44100.0);   // prepared again: still one band
    // A prepare that added a band each time would filter twice after a second call.
    EXPECT_EQ (hi.getProcessor().getNumBands(), 1);
    EXPECT_EQ (QorIrCabBase::hiCutHz (0.0f), 500.0f);
    // 38/39 is 38 steps of 500 Hz above the lowest cut: 500 + 38 x 500 = 19500.
    EXPECT_FLOAT_EQ (QorIrCabBase::hiCutHz (38.0f / 39.0f), 19500.0f);
    EXPECT_FLOAT_EQ (QorIrCabBase::lowCutHz (1.0f / 250.0f), 1.0f);
}

TEST (QorIrCab, LevelStepsSpanATenthToTen)
{
    qor::QorIrCabBassMono cab (44100.0);
    // One step is 1 dB and the factor is 10^((step - 20) / 20), so steps 0, 20 and 40 give 0.1, 1
    // and 10.
    cab.setParameterSteps (QorIrCabBase::Volume, 0);
    EXPECT_FLOAT_EQ (cab.getParamState (QorIrCabBase::Volume), 0.1f);
    cab.setParameterSteps (QorIrCabBase::Volume, 40);
    EXPECT_FLOAT_EQ (cab.getParamState (QorIrCabBase::Volume), 10.0f);
    cab.setParameterSteps (QorIrCabBase::Volume, 20);
    EXPECT_FLOAT_EQ (cab.getParamState (QorIrCabBase::Volume), 1.0f);
}

TEST (QorIrCab, FactoryBuildsTheThreeAndProcessAllocatesNothing)
{
    qor::registerCabinetModels();
    for (int id : { 0x00120000, 0x00130000, 0x00120100 })
    {
        auto dsp = qor::QorEffectDspRegistry::create (id, 44100.0);
        EXPECT_EQ (dsp->getTypeId(), id);
        dsp->prepare (256, 44100.0);
        std::vector<float> in (256, 0.1f), out (256);
        const float* ins[] { in.data() };
        float* outs[] { out.data() };
        // A fresh counter for each effect, made after its prepare and buffers, keeps the three
        // results apart.
        AllocationCounter counter;
        for (int n : { 256, 13, 1, 0 })
            dsp->process (nullptr, ins, outs, n);
        EXPECT_EQ (counter.count(), 0) << id;
    }
}
TEST (QorIrCab, ASelectorChangeWhilePreparedFadesToTheNewRecording)
{
    qor::QorIrCabGuitarMono cab (44100.0);
    cab.prepare (256, 44100.0);
    const auto input = noise (12288, 7, 0.3f);
    runMono (cab, input, 256);

    cab.setParameter (QorIrCabBase::Model, 12);
    // The entry is already the new one, 12 x 9 + 3 + 1 = 112, though the old recording still plays
    // until the fade.
    const int entry = cab.getLastEntry();
    EXPECT_EQ (entry, cab.entryIndexFor (12, 1, 1));
    ASSERT_TRUE (waitUntil ([&] { return cab.isSwitchPending(); }));
    const auto out = runMono (cab, input, 256);

    juce::MemoryBlock file;
    ASSERT_TRUE (cmn::loadResource (cab.getTable()[(size_t) entry].resourceId, file));
    juce::FlacAudioFormat flac;
    const auto h = readChannel0 (flac, file.getData(), file.getSize());
    // Once the 2205-sample fade has passed and the new block has heard a whole impulse of input,
    // only the new recording remains.
    const auto expected = convolve (input, h, cab.getTable()[(size_t) entry].gain);
    // 2205 samples round up to nine blocks of 256, which is 2304. The new convolver starts with an
    // empty history, so it needs h.size() samples more before it matches a convolution of the
    // whole input.
    EXPECT_LT (maxDifference (out, expected, 2304 + h.size()), 1e-4f);
    EXPECT_GT (maxDifference (out, expected), 1e-3f);   // the old recording was heard before
}

TEST (QorIrCab, FullScaleInputStaysFinite)
{
    std::vector<float> square (8192);
    // Flips between full positive and negative scale every 37 samples, a square wave of about 596
    // Hz.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 37) % 2 == 0 ? 1.0f : -1.0f;
    qor::QorIrCabGuitarMono guitar (44100.0);
    qor::QorIrCabBassMono bass (44100.0);
    qor::QorIrCabGuitarMonoEx hd (44100.0);
    // Step 40 is the loudest level, ten times. The output may well exceed 1 here; the test asks
    // only that it stays finite.
    guitar.setParameterSteps (QorIrCabBase::Volume, 40);
    bass.setParameterSteps (QorIrCabBase::Volume, 40);
    hd.setParameterSteps (QorIrCabExBase::Volume, 40);
    // The casts give the three effects one pointer type, which the braced list needs for its
    // element type to be deduced.
    for (qor::QorEffectDsp* dsp : { (qor::QorEffectDsp*) &guitar, (qor::QorEffectDsp*) &bass, (qor::QorEffectDsp*) &hd })
    {
        dsp->prepare (512, 44100.0);
        for (float v : runMono (*dsp, square, 512))
            ASSERT_TRUE (std::isfinite (v));
    }
}
} // namespace
