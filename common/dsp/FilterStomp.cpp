/*
 * Distorts mono or stereo blocks with one of eight circuits, which route the same seven filter
 * stages, a smoothing low-pass and two wave shapers per channel in different ways. A parameter
 * write stores the raw value, derives gains from it and retunes the stages for the current model.
 * For each block, process copies the inputs to work buffers, fills one set of gliding gain runs
 * shared by both channels, and sends each channel through runChain. Parameter writes and process
 * use the same model, stages and gains without a lock, so their calls must not overlap.
 */
#include "common/dsp/FilterStomp.h"

#include "common/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
namespace
{
// Rows in the tables are filled by position, so the field order matters: { 4, 0, 1000, 2 } means
// type 4, order 0, 1000 Hz and a Q of 2.
struct StageSetting
{
    int type;
    int order;
    float hz;
    float q;
};

using ModelStages = std::array<StageSetting, FilterStomp::numStages>;

// Settings the stages are initialised with, in force until setUpModel first replaces them. A row's
// position is the stage number that runChain uses.
constexpr ModelStages constructionStages { { { 1, 0, 80, 1 }, { 1, 0, 630, 1 }, { 1, 0, 220, 1 }, { 0, 0, 720, 1 },
                                             { 1, 0, 1500, 1 }, { 4, 0, 1000, 1 }, { 0, 0, 500, 1 } } };

// Indexed by model, then by stage. In models 0 to 6, stages 4, 5 and 6 serve treble, middle and
// bass. Some frequencies here are only starting points, because updateTone moves them right after
// set-up: stage 4 in models 0 to 6, stage 1 in models 4 and 7, and stage 0 in model 7.
constexpr ModelStages modelStages[FilterStomp::numModels] = {
    { { { 1, 0, 80, 1 }, { 1, 0, 630, 1 }, { 1, 0, 220, 1 }, { 0, 0, 720, 1 }, { 1, 0, 1500, 1 }, { 4, 0, 720, 1 },
        { 0, 0, 500, 1 } } },
    { { { 4, 0, 1000, 2.95f }, { 0, 2, 6000, 0.707f }, { 4, 0, 324.5f, 4.5f }, { 4, 0, 6000, 1.77f },
        { 1, 0, 4000, 1 }, { 4, 0, 1000, 2 }, { 4, 0, 128, 3.8f } } },
    { { { 0, 3, 5000, 1 }, { 1, 0, 60, 1 }, { 1, 0, 1539, 1 }, { 0, 0, 6000, 1.77f }, { 0, 0, 1000, 1 },
        { 4, 0, 700, 2 }, { 0, 1, 328, 0.5f } } },
    { { { 0, 3, 5000, 1 }, { 1, 0, 33, 1 }, { 1, 0, 861, 1 }, { 0, 0, 6000, 1.77f }, { 0, 0, 1000, 1 },
        { 4, 0, 700, 2 }, { 0, 1, 328, 0.5f } } },
    { { { 0, 3, 5000, 1 }, { 1, 0, 33, 1 }, { 1, 0, 861, 1 }, { 0, 0, 6000, 1.77f }, { 0, 0, 1000, 1 },
        { 4, 0, 700, 2 }, { 0, 1, 328, 0.5f } } },
    { { { 4, 0, 6735.4f, 0.43f }, { 0, 2, 6000, 0.707f }, { 4, 0, 517, 7.17f }, { 4, 0, 48, 6.68f },
        { 1, 0, 4000, 1 }, { 4, 0, 1017, 1.15f }, { 4, 0, 107, 3.16f } } },
    { { { 4, 0, 952.53f, 2.8f }, { 0, 2, 6000, 0.707f }, { 4, 0, 4894, 2.16f }, { 4, 0, 105, 14.62f },
        { 1, 0, 4000, 1 }, { 4, 0, 1017, 1.15f }, { 4, 0, 105.5f, 3.11f } } },
    { { { 1, 0, 80, 1 }, { 0, 1, 4500, 1 }, { 1, 0, 40, 1 }, { 0, 0, 2, 1 }, { 1, 0, 397, 1 }, { 4, 0, 515, 4 },
        { 0, 0, 295, 1 } } },
};

// Turned into samples at construction: 240 at 48 kHz.
constexpr double stageJumpFadeSeconds = 0.005;
constexpr float pedalOneTrim = 0.44668359f; // -7 dB

// Parameters 0..5 (level, treble, middle, bass, drive, model) of each program.
constexpr int stompPrograms[FilterStomp::numPrograms][6] = {
    { 80, 32, 0, 32, 10, 0 },   { 48, 10, -6, 55, 85, 1 }, { 48, -22, -6, 38, 12, 1 }, { 48, -20, 0, 0, 70, 2 },
    { 50, 64, 0, 0, 110, 4 },   { 38, 6, 6, 6, 105, 5 },   { 48, 0, -12, 0, 127, 6 },  { 48, 0, 0, 0, 127, 7 },
};

// Positive tone values reach 1 at 32, negative ones -1 at -64.
float toneAmount (int value) noexcept
{
    // There is no upper limit: 64 gives 2. Cuts use the gentler divisor so that -64 gives -1,
    // which in a mix of the form v + amount * band subtracts the whole band.
    if (value > 0)
        return static_cast<float> (value) / 32.0f;
    if (value < 0)
        return static_cast<float> (value) / 64.0f;
    return 0.0f;
}
} // namespace

// The order of the steps matters: the stages need init before a model can retune them, and
// setSampleRate gives the drive ramps their length before setProgram sets their target.
FilterStomp::FilterStomp (int newBlockSize, float newSampleRate)
    : FilterBase (newBlockSize, newSampleRate),
      shaper1R (WaveShaper::x2, newSampleRate),
      shaper1L (WaveShaper::x2, newSampleRate),
      shaper2R (WaveShaper::x2, newSampleRate),
      shaper2L (WaveShaper::x2, newSampleRate)
{
    // A stage's large jump fades over a fixed time rather than over whatever block comes next, so
    // that a tone or drive change sounds the same at every block size.
    const int jumpFade = std::max (1, static_cast<int> (std::lround (stageJumpFadeSeconds * newSampleRate)));
    for (auto* stages : { &stagesL, &stagesR })
        for (size_t k = 0; k < stages->size(); ++k)
        {
            const auto& s = constructionStages[k];
            (*stages)[k].init (s.type, s.order, newSampleRate, s.hz, s.q);
            (*stages)[k].setCrossfadeLength (jumpFade);
        }
    // This low-pass sits between the two shapers in every circuit. setUpModel leaves it alone, so
    // its 6 kHz setting holds for all models.
    smoothL.init (CascadeFilter::onePoleLowPass, 1, newSampleRate, 6000.0f, 0.707f);
    smoothR.init (CascadeFilter::onePoleLowPass, 1, newSampleRate, 6000.0f, 0.707f);

    driveRampL.setCurrentAndTargetValue (0.0f);
    driveRampR.setCurrentAndTargetValue (0.0f);

    reserveBuffers (newBlockSize);
    setSampleRate (newSampleRate);
    setProgram (1);
    reset();

    // A new core starts at its program's drive instead of gliding up to it.
    driveRampL.setCurrentAndTargetValue (driveRampL.getTargetValue());
    driveRampR.setCurrentAndTargetValue (driveRampR.getTargetValue());
}

// Grows the storage and never shrinks the work buffers. Called from the constructor and
// setBlockSize, and from process when a block is longer than expected.
void FilterStomp::reserveBuffers (int numSamples)
{
    numSamples = std::max (1, numSamples);
    // workL stands for all three buffers, which are resized together; resizing one elsewhere would
    // break this test.
    if (workL.getNumSamples() < numSamples)
    {
        workL.setSize (1, numSamples);
        workR.setSize (1, numSamples);
        gainRuns.setSize (numGlidingGains, numSamples);
    }
    for (auto* stages : { &stagesL, &stagesR })
        for (auto& f : *stages)
            f.reserve (numSamples);
    smoothL.reserve (numSamples);
    smoothR.reserve (numSamples);
    for (auto* s : { &shaper1R, &shaper1L, &shaper2R, &shaper2L })
        s->prepare (numSamples);
}

void FilterStomp::setSampleRate (float sr)
{
    FilterBase::setSampleRate (sr);
    // The coefficient that leaves 0.001 of the distance after 40 ms: at 48 kHz that is 1920
    // samples and about 0.9964 per sample. With a rate of zero or less it is 0, which makes every
    // gain jump straight to its target.
    gainGlide = sr > 0.0f ? static_cast<float> (std::pow (0.001, 1.0 / (0.040 * (double) sr))) : 0.0f;
    // The drive ramps last 50 ms, 2400 steps at 48 kHz.
    const int steps = static_cast<int> (std::floor (0.05 * sr));
    driveRampL.reset (steps); // also jumps to the target
    driveRampR.reset (steps);
}

void FilterStomp::setBlockSize (int numSamples)
{
    FilterBase::setBlockSize (numSamples);
    reserveBuffers (numSamples);
}

// Silences the filters and shapers and ends gain glides, but leaves the drive ramps where they
// are; the constructor settles those itself.
void FilterStomp::reset()
{
    for (auto* stages : { &stagesL, &stagesR })
        for (auto& f : *stages)
            f.clear();
    smoothL.clear();
    smoothR.clear();
    for (auto* s : { &shaper1R, &shaper1L, &shaper2R, &shaper2L })
        s->reset();
    // The order must match GlidingGain and the targets in glideGains.
    gainsNow = { bass, middle, treble, level, driveGain };
}

// Must run once per block, before either channel's chain: a second call would advance the glide
// again, and sharing one run keeps left and right at equal gains.
void FilterStomp::glideGains (int n) noexcept
{
    const std::array<float, numGlidingGains> targets { bass, middle, treble, level, driveGain };
    const double g = gainGlide;
    for (size_t k = 0; k < targets.size(); ++k)
    {
        float* run = gainRuns.getWritePointer ((int) k);
        float now = gainsNow[k];
        const float target = targets[k];
        // A gain at rest skips the recursion, but its run is still filled because runChain reads n
        // values from it.
        if (now == target)
        {
            std::fill (run, run + n, target);
            continue;
        }
        // Lands on the target once within a float step of it, so that a resting gain is exactly
        // its value again.
        const float tolerance = std::max (std::abs (target), 0.01f) * 1.0e-6f;
        for (int i = 0; i < n; ++i)
        {
            // Each sample keeps g of the old value and takes the rest from the target, so at 48
            // kHz about 0.36 % of the remaining distance is covered per step.
            now = static_cast<float> (g * (double) now + (1.0 - g) * (double) target);
            if (std::abs (now - target) <= tolerance)
                now = target;
            run[i] = now;
        }
        // Carried into the next block, so a glide continues across block borders and its speed
        // does not depend on the block size.
        gainsNow[k] = now;
    }
}

// Keeps the raw value for getParameter and for later rescaling, then lets updateTone adapt gains
// and stages to the model. An unknown index returns before updateTone and changes nothing.
void FilterStomp::setParameter (int index, int value)
{
    switch (index)
    {
        case levelParam:
            levelRaw = value;
            level = static_cast<float> (value) / 127.0f;
            break;
        case trebleParam:
            trebleRaw = value;
            treble = toneAmount (value);
            break;
        case middleParam:
            middleRaw = value;
            middle = toneAmount (value);
            break;
        case bassParam:
            bassRaw = value;
            bass = toneAmount (value);
            break;
        case driveParam:
        {
            driveRaw = value;
            // Only the ramp target is clamped; driveGain below follows the raw value.
            const float target = std::clamp (static_cast<float> (value) / 127.0f, 0.0f, 1.0f);
            driveRampL.setTargetValue (target);
            driveRampR.setTargetValue (target);
            // Spreads 0..127 over -50 dB to 0 dB, so drive 0 still leaves a small gain and 127
            // gives exactly 1.
            driveGain = decibelsToGain (static_cast<float> (value) * 50.0f / 127.0f - 50.0f);
            break;
        }
        case modelParam:
            // An out-of-range model is stored too, but sets up no circuit; process then returns
            // without writing its outputs.
            model = value;
            if (model >= 0 && model < numModels)
                setUpModel();
            break;
        default: return;
    }

    updateTone();
}

int FilterStomp::getParameter (int index) const
{
    switch (index)
    {
        case levelParam: return levelRaw;
        case trebleParam: return trebleRaw;
        case middleParam: return middleRaw;
        case bassParam: return bassRaw;
        case driveParam: return driveRaw;
        case modelParam: return model;
        default: return 0;
    }
}

void FilterStomp::setProgram (int index)
{
    // Choosing the current program again does nothing, so parameter edits made since it was loaded
    // stay.
    if (index < 0 || index >= numPrograms || index == program)
        return;

    // Column p is parameter p, so the model comes last and setUpModel runs once, after the
    // program's raw tone values are in place.
    for (int p = 0; p < 6; ++p)
        setParameter (p, stompPrograms[index][p]);
    program = index;
    reset();
}

// Needs a model within range, which setParameter checks, since it indexes the table directly.
// updateTone must follow, as it supplies the frequencies that depend on tone and drive.
void FilterStomp::setUpModel() noexcept
{
    const auto& settings = modelStages[model];
    for (auto* stages : { &stagesL, &stagesR })
        for (size_t k = 0; k < settings.size(); ++k)
        {
            auto& f = (*stages)[k];
            f.setType (settings[k].type);
            f.setQ (settings[k].q);
            f.setFrequency (settings[k].hz);
            f.setOrder (settings[k].order); // also clears the stage
        }

    // Only constants the model's chain or tone update reads are of use here; the others keep the
    // values of an earlier model. Models 0 and 7 read none of them.
    switch (model)
    {
        case 1:
            bandMixA = 10.0f;
            bandMixB = 3.0f;
            sideDrive = 110.0f;
            break;
        case 2:
            sideGainA = 268.0f;
            sideGainB = 3000.0f;
            break;
        case 3:
        case 4:
            sideGainA = 100.0f;
            sideGainB = 1700.0f;
            break;
        case 5:
            bassScale = 22.0f;
            middleScale = 11.0f;
            trebleScale = 11.0f;
            bandMixA = 1.0f;
            bandMixB = 10.0f;
            sideDrive = 110.0f;
            break;
        case 6:
            bassScale = 3.33f;
            middleScale = 11.0f;
            trebleScale = 10.0f;
            bandMixA = 3.3f;
            bandMixB = 7.0f;
            sideDrive = 100.0f;
            break;
        default: break;
    }
}

void FilterStomp::moveStage (int index, float hz) noexcept
{
    stagesL[(size_t) index].setFrequency (hz);
    stagesR[(size_t) index].setFrequency (hz);
}

// Runs after each accepted parameter write. Boosts are recomputed from the raw value with the
// model's own scale, so repeated runs do not compound the gain, while cuts mostly keep their value
// / 64. In model 0 a raw treble of 32 becomes a gain of 4, but -32 stays at -0.5.
void FilterStomp::updateTone() noexcept
{
    // Each stage frequency is taken from the tone amount as it stood before this update rescales it.
    const float g = driveGain;
    switch (model)
    {
        case 0:
            moveStage (4, 1733.0f * treble + 2533.0f);
            if (treble > 0.0f)
                treble = static_cast<float> (trebleRaw) / 8.0f;
            break;
        case 1:
            moveStage (4, 2500.0f * treble + 3333.0f);
            if (treble > 0.0f)
                treble = static_cast<float> (trebleRaw) / 16.0f;
            if (bass > 0.0f)
                bass = static_cast<float> (bassRaw) / 18.0f;
            break;
        case 2:
        // Treble acts through this frequency alone in models 2 to 4: an amount of -1 gives 480 Hz,
        // 0 gives 3653 Hz and 2 gives 9999 Hz.
        case 3: moveStage (4, 3173.0f * treble + 3653.0f); break;
        case 4:
            // More drive raises the stage as well as its gain: full drive, with g at 1, puts it at
            // 720 Hz.
            moveStage (1, 700.0f * g + 20.0f);
            // Replaces the 100 from setUpModel, so model 4 always plays with 212 and only model 3
            // keeps the lower value.
            sideGainA = 212.0f;
            moveStage (4, 3173.0f * treble + 3653.0f);
            break;
        case 5:
        case 6:
            moveStage (4, 3173.0f * treble + 3653.0f);
            // The scale is the gain reached at 64: in model 5 a raw treble of 32 gives 32 * 11 /
            // 64 = 5.5, and a raw bass of 32 gives 11.
            if (treble > 0.0f)
                treble = static_cast<float> (trebleRaw) * trebleScale / 64.0f;
            if (bass > 0.0f)
                bass = static_cast<float> (bassRaw) * bassScale / 64.0f;
            if (middle > 0.0f)
                middle = static_cast<float> (middleRaw) * middleScale / 64.0f;
            break;
        case 7:
            // Here treble is a blend position instead of a band gain: -64 gives 0, 0 gives about
            // 0.5 and 63 gives 1.
            treble = static_cast<float> (trebleRaw + 64) / 127.0f;
            moveStage (0, 200.0f * g + 40.0f);
            if (middle > 0.0f)
                middle = static_cast<float> (middleRaw) / 8.0f;
            bass = static_cast<float> (bassRaw) / 64.0f;
            // Uses the bass amount just rescaled above: raw 0 gives 1085 Hz, 32 gives 585 Hz and
            // -64 gives 2085 Hz.
            moveStage (1, 1085.0f - 1000.0f * bass);
            break;
        default: break;
    }
}

// Processes one channel in place. It relies on glideGains having filled the runs for at least n
// samples and on a model within range.
void FilterStomp::runChain (Chain c, float* x, int n) noexcept
{
    auto& s = c.stages;
    // These pointers hide the members of the same names: the chain must read the gliding value of
    // each sample, not the target held in the member.
    const float* bass = gainRuns.getReadPointer (bassGain);
    const float* middle = gainRuns.getReadPointer (middleGain);
    const float* treble = gainRuns.getReadPointer (trebleGain);
    const float* level = gainRuns.getReadPointer (levelGain);
    const float* g = gainRuns.getReadPointer (driveGainRun);

    switch (model)
    {
        case 0:
            s[2].processBlock (x, n);
            c.first.process (x, n, 28, fixedDrive20, true);
            c.smooth.processBlock (x, n);
            s[1].processBlock (x, n);
            c.second.process (x, n, 28, c.ramp, true);
            s[3].processBlock (x, n);
            for (int i = 0; i < n; ++i)
            {
                // The three tone stages all take the same v and are summed with it, so with every
                // tone at 0 the signal passes unchanged apart from the level. They are run even at
                // zero gain, which keeps their state following the signal.
                const float v = x[i];
                x[i] = (v + bass[i] * s[6].processSample (v) + middle[i] * s[5].processSample (v)
                        + treble[i] * s[4].processSample (v))
                       * level[i] * 0.5f;
            }
            break;

        case 1:
        case 5:
        case 6:
        {
            s[0].processBlock (x, n);
            // Model 1 lifts a guitar's level far more than its siblings: it plays 7 dB lower.
            const float outputScale = model == 1 ? 0.1f * pedalOneTrim : 0.1f;
            // Drive raises a filtered copy added to the direct signal. The 0.01 keeps that path
            // slightly open: model 1 goes from a factor of about 0.36 at drive 0 to 110.01 at full
            // drive.
            for (int i = 0; i < n; ++i)
                x[i] += s[1].processSample ((g[i] * sideDrive + 0.01f) * x[i]);
            c.first.process (x, n, 24, fixedDrive1, true);
            c.smooth.processBlock (x, n);
            c.second.process (x, n, 23, c.ramp, true);
            for (int i = 0; i < n; ++i)
            {
                float v = x[i];
                // The two fixed bands work in series, stage 3 hearing what stage 2 added. The tone
                // bands below then work in parallel on the result.
                v += bandMixA * s[2].processSample (v);
                v += bandMixB * s[3].processSample (v);
                x[i] = (v + bass[i] * s[6].processSample (v) + middle[i] * s[5].processSample (v)
                        + treble[i] * s[4].processSample (v))
                       * level[i] * outputScale;
            }
            break;
        }

        case 2:
        case 3:
        case 4:
        {
            s[0].processBlock (x, n);
            if (model == 4)
            {
                for (int i = 0; i < n; ++i)
                    x[i] += s[1].processSample (sideGainA * g[i] * x[i]);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    // Both side paths start from x0, so the second one does not amplify what the
                    // first one added.
                    const float x0 = x[i];
                    float v = x0 + s[1].processSample (sideGainA * g[i] * x0);
                    v += s[2].processSample (sideGainB * g[i] * x0);
                    x[i] = v;
                }
            }
            c.first.process (x, n, 24, fixedDrive1, true);
            c.smooth.processBlock (x, n);
            // Both shapers run at a fixed drive in these models; the drive parameter is heard
            // through the side paths ahead of them, not through the ramp.
            c.second.process (x, n, model == 4 ? 29 : 23, fixedDrive1, false);
            for (int i = 0; i < n; ++i)
            {
                const float v = x[i];
                // Stage 4 filters the finished sum, level included, so the treble run is not used
                // here.
                x[i] = s[4].processSample ((v + bass[i] * s[6].processSample (v) + middle[i] * s[5].processSample (v)) * level[i])
                       * 0.5f;
            }
            break;
        }

        case 7:
            s[1].processBlock (x, n);
            s[0].processBlock (x, n);
            c.first.process (x, n, 19, fixedDrive25, true);
            for (int i = 0; i < n; ++i)
            {
                // Stage 3, a 2 Hz low-pass of the rectified signal, follows the envelope.
                const float v = x[i];
                // Bass adds the envelope itself, which moves the second shaper's input up or down
                // with the loudness instead of boosting a band.
                x[i] = v + bass[i] * s[3].processSample (std::abs (v)) + middle[i] * s[5].processSample (v);
            }
            c.smooth.processBlock (x, n);
            c.second.process (x, n, 25, c.ramp, true);
            s[2].processBlock (x, n);
            for (int i = 0; i < n; ++i)
            {
                const float v = x[i];
                // Blends between stages 6 and 4 with weights that add up to 1: treble 0 leaves
                // only stage 6, treble 1 only stage 4.
                x[i] = ((1.0f - treble[i]) * s[6].processSample (v) + treble[i] * s[4].processSample (v)) * level[i];
            }
            break;

        default: break;
    }
}

void FilterStomp::process (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // Without a valid model, left input, left output or sample count, the outputs are left as they
    // were and no glide advances.
    if (model < 0 || model >= numModels || inL == nullptr || outL == nullptr || n <= 0)
        return;

    if (workL.getNumSamples() < n)
        reserveBuffers (n); // only for blocks longer than the prepared size

    // Work on copies so that inputs and outputs may alias in any way.
    auto* left = workL.getWritePointer (0);
    auto* right = workR.getWritePointer (0);
    // Both inputs are copied before any output is written, so outL may even be the same memory as
    // inR.
    std::copy (inL, inL + n, left);
    if (inR != nullptr)
        std::copy (inR, inR + n, right);

    glideGains (n);

    // Model 7 swaps the shaper pairs between the sides.
    const bool swapped = model == 7;
    // Only the shapers trade sides; stages, smoothing filter and drive ramp stay with their own
    // channel. Without a right input the right chain does not run and its filters keep their
    // state.
    runChain ({ stagesL, smoothL, swapped ? shaper1R : shaper1L, swapped ? shaper2R : shaper2L, driveRampL }, left, n);
    if (inR != nullptr)
        runChain ({ stagesR, smoothR, swapped ? shaper1L : shaper1R, swapped ? shaper2L : shaper2R, driveRampR }, right,
                  n);

    std::copy (left, left + n, outL);
    if (outR != nullptr)
        std::copy (inR != nullptr ? right : left, (inR != nullptr ? right : left) + n, outR);
}
} // namespace cmn
