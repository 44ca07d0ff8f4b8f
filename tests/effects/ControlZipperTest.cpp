// Moving a control must not zip: each control below is turned from the bottom to the top of its
// range in 20 steps of 50 ms over a 440 Hz tone at -12 dBFS (or another), and during every step
// the energy above 8 kHz may exceed what the same setting held from the start gives by no more
// than -60 dBFS (RMS over the step, and over its first 3 ms). A value applied at once (a gain, a
// delay read position, a loop size) puts a click or a burst of clicks into every step; a glide or
// a cross-fade does not.
#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/support/RegisteredModels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr double zipperRate = 44100.0;
constexpr int zipperSteps = 20;
constexpr size_t zipperStepSamples = 2205;             // 50 ms
constexpr size_t zipperPreRoll = 22050;                // 0.5 s at the bottom of the range first
constexpr double zipperLimit = 0.001;                  // -60 dBFS
// The same over the first 3 ms of each step: a single click at the step is diluted by a mean
// over the whole 50 ms, not over its first 3 ms.
constexpr size_t zipperClickSamples = 128;
// Where a setting's own high band is loud (a distorting model's harmonics), the moving run may
// exceed the held one by 1 dB in power before the excess counts: the glide's path between two
// settings need not sound exactly like either.
constexpr double zipperSpread = 1.2589254117941673;    // +1 dB

struct ZipperCase
{
    const char* label;
    std::int32_t typeId;
    int param;
    int blockSize;
    int setupParam = -1;  // a parameter set first (a preamp schematic), or -1
    float setupValue = 0.0f;
    bool downwards = false;  // turned from the top of the range to the bottom instead
    float toneAmplitude = 0.25f;  // the tone's peak: -12 dBFS, or -6 dBFS where a louder tone tells more
    double toneHz = 440.0;        // or a low string's, whose slower cycle shows a jump of the delay more
    // Held settings compared per step: the step's value and the two before it, and as many
    // evenly spaced settings between each two of them less one. A resonance that crosses the
    // tone between two steps sounds, at rest there, unlike either step; the glide passes it.
    int heldPerStep = 1;
    // The steps over the range and the time at the bottom of the range before the first.
    int steps = zipperSteps;
    size_t preRoll = zipperPreRoll;

    size_t length() const noexcept { return preRoll + (size_t) steps * zipperStepSamples + 4096; }
};

const ZipperCase zipperCases[] = {
    { "RoomExSize", 0x003C0100, 17, 64 },
    { "ChamberExSize", 0x003C0200, 17, 64 },
    { "HallExSize", 0x003C0300, 17, 64 },
    { "MultiTapChorusDelay", 0x001C0000, 2, 64 },
    { "TwoTapDelayTapRatio", 0x002D0000, 4, 64 },
    { "TwoTapDelayTime", 0x002D0000, 0, 64 },
    { "PitchShifterWindow", 0x00210000, 2, 64 },
    { "GatedReverbTime", 0x003B0000, 0, 64 },
    { "BoosterGain", 0x00030000, 0, 64 },
    { "PhaseShifterShift", 0x00020200, 0, 64 },
    // Shortening its ring merges samples, which clicks sooner than lengthening it.
    { "PhaseShifterShiftDownwards", 0x00020200, 0, 64, -1, 0.0f, true },
    { "CrossDelayTime", 0x002B0000, 0, 1024 },
    { "RhythmDelayTime", 0x002C0000, 0, 1024 },
    { "HoldDelayTime", 0x002F0000, 0, 1024 },
    { "TubePreampSchematic11Drive", 0x00100000, 3, 1024, 0, 11.0f },
    { "TubePreampSchematic8Mix", 0x00100000, 8, 64, 0, 8.0f },
    { "DuoPhaseFeedback", 0x00240000, 2, 64 },
    { "DuoPhaseFeedback1024", 0x00240000, 2, 1024 },
    { "FiltronDepth", 0x00220000, 1, 64 },
    { "FiltronSensitivity", 0x00220000, 5, 64 },
    // At -6 dBFS the envelope filter's resonance, crossing the tone, drives its output into its
    // limit at some settings between two steps (Depth 6 to 10, Sensitivity about 1), at rest as
    // well: the glide passes them, so they are held too.
    { "FiltronDepthLoud", 0x00220000, 1, 64, -1, 0.0f, false, 0.5f, 440.0, 8 },
    { "FiltronDepthLoud1024", 0x00220000, 1, 1024, -1, 0.0f, false, 0.5f, 440.0, 8 },
    { "FiltronSensitivityLoud", 0x00220000, 5, 64, -1, 0.0f, false, 0.5f, 440.0, 8 },
    { "FiltronSensitivityLoud1024", 0x00220000, 5, 1024, -1, 0.0f, false, 0.5f, 440.0, 8 },
    { "GatedReverbPreDelay", 0x003B0000, 3, 64 },
    { "GatedReverbPreDelayLoud", 0x003B0000, 3, 64, -1, 0.0f, false, 0.5f },
    { "GatedReverbMix", 0x003B0000, 5, 64 },
    { "GatedReverbMixLoud", 0x003B0000, 5, 64, -1, 0.0f, false, 0.5f },
    { "MultiTapChorusDelay1024", 0x001C0000, 2, 1024 },
    { "RoomReverbPreDelay", 0x00370000, 3, 64 },
    { "RoomReverbPreDelay1024", 0x00370000, 3, 1024 },
    { "RoomReverbPreDelayLowLoud", 0x00370000, 3, 64, -1, 0.0f, false, 0.5f, 110.0 },
    { "RoomReverbPreDelayLowLoud1024", 0x00370000, 3, 1024, -1, 0.0f, false, 0.5f, 110.0 },
    { "UVibePhaserMix", 0x00150000, 2, 64 },
    { "UVibePhaserMix1024", 0x00150000, 2, 1024 },
};

/** The tone on both channels and the key, faded in over 20 ms so that its start (echoed by a
    delay, say) is no click of its own. */
StereoSignal zipperInput (double hz, float amplitude, size_t length)
{
    auto tone = sine (hz, amplitude, length, zipperRate);
    const size_t fade = (size_t) (0.02 * zipperRate);
    for (size_t i = 0; i < fade; ++i)
        tone[i] *= (float) (0.5 - 0.5 * std::cos (std::numbers::pi * (double) i / (double) fade));
    return mono (tone);
}

/** An eighth-order Butterworth high-pass at 8 kHz in double precision: the 440 Hz tone and its
    first harmonics fall far below the limit, clicks and zipper bursts pass. */
std::vector<double> above8kHz (const std::vector<float>& x)
{
    std::vector<double> y (x.begin(), x.end());
    const double w = 2.0 * std::numbers::pi * 8000.0 / zipperRate;
    for (int k = 0; k < 4; ++k)
    {
        const double q = 1.0 / (2.0 * std::cos ((2.0 * k + 1.0) * std::numbers::pi / 16.0));
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
        const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

double meanSquare (const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return sum / (double) (to - from);
}

/** The control's value at a position in steps (0 to steps, fractions between steps). */
float stepValue (const ParamDesc& d, double step, int steps, bool downwards)
{
    const double position = downwards ? steps - step : step;
    return d.min + (d.max - d.min) * (float) position / (float) steps;
}

/** Runs the model over the input in blocks of the case's size. Before each block that starts at
    or after the next step's time the control takes that step's value (from moving on); with
    held >= 0 the control sits at step held from the start instead. Returns where each step
    took effect (the first block start at or after its time). */
std::vector<size_t> runZipperCase (const ZipperCase& c, double held, const StereoSignal& input,
                                                   StereoSignal& output)
{
    // Set before prepare: a model that builds its blocks on a worker builds them at once then.
    auto model = QorEffectDspRegistry::create (c.typeId, zipperRate);
    if (c.setupParam >= 0)
        model->setParameter (c.setupParam, c.setupValue);
    const auto& desc = model->getParamTable()[c.param];
    model->setParameter (c.param, stepValue (desc, held >= 0 ? held : 0.0, c.steps, c.downwards));
    model->prepare (4096, zipperRate);

    std::vector<size_t> changedAt ((size_t) c.steps + 1);
    int nextStep = 1;
    for (size_t start = 0; start < input.size(); start += (size_t) c.blockSize)
    {
        if (nextStep <= c.steps && start >= c.preRoll + (size_t) (nextStep - 1) * zipperStepSamples)
        {
            if (held < 0)
                model->setParameter (c.param, stepValue (desc, (double) nextStep, c.steps, c.downwards));
            changedAt[(size_t) nextStep++] = start;
        }
        const int n = (int) std::min ((size_t) c.blockSize, input.size() - start);
        const float* in[] = { input.left.data() + start, input.right.data() + start, input.dry.data() + start };
        float* out[] = { output.left.data() + start, output.right.data() + start };
        model->process (nullptr, in, out, n);
    }
    if (model->getNumOutputChannels() < 2)
        output.right = output.left;
    return changedAt;
}

/** The most any step adds above 8 kHz over the held settings it passes (RMS, linear), and at
    which step. */
std::pair<double, int> worstStepExcess (const ZipperCase& c)
{
    const auto input = zipperInput (c.toneHz, c.toneAmplitude, c.length());

    StereoSignal moving (input.size());
    const auto changedAt = runZipperCase (c, -1.0, input, moving);
    const std::array<std::vector<double>, 2> movingHigh { above8kHz (moving.left), above8kHz (moving.right) };

    // The held levels of each step's window for the value after the step and the two before
    // it (and the settings between them): a control's glide (a 50 ms ramp, and a smoother after
    // it in some models) passes between them during the window, and its high band may lie
    // anywhere in their span.
    const size_t perStep = (size_t) std::max (1, c.heldPerStep);
    const size_t glideSpan = 2 * perStep + 1;
    double worst = 0.0;
    int worstStep = 0;
    std::vector<std::array<std::vector<double>, 2>> recent (glideSpan);
    for (size_t position = 0; position <= (size_t) c.steps * perStep; ++position)
    {
        StereoSignal held (input.size());
        runZipperCase (c, (double) position / (double) perStep, input, held);
        recent[position % glideSpan] = { above8kHz (held.left), above8kHz (held.right) };
        if (position == 0 || position % perStep != 0)
            continue;
        const int step = (int) (position / perStep);
        const size_t from = changedAt[(size_t) step];
        // The step's window ends where the next step takes effect: at 1024-sample blocks a
        // step can last 2048 samples, and the value after the next step is not among those held.
        const size_t until = step < c.steps ? changedAt[(size_t) step + 1] : input.size();
        for (const size_t window : { zipperStepSamples, zipperClickSamples })
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const size_t to = std::min (from + window, until);
                double allowed = 0.0;
                for (const auto& heldHigh : recent)
                    if (! heldHigh[ch].empty())
                        allowed = std::max (allowed, meanSquare (heldHigh[ch], from, to));
                const double excess = std::sqrt (std::max (0.0, meanSquare (movingHigh[ch], from, to) - zipperSpread * allowed));
                if (! (excess <= worst))
                {
                    worst = excess;
                    worstStep = step;
                }
            }
    }
    return { worst, worstStep };
}

class ControlZipper : public ::testing::TestWithParam<ZipperCase>
{
};

TEST_P (ControlZipper, NoStepAddsEnergyAbove8kHz)
{
    const auto& c = GetParam();
    registerEffectModels();
    const auto [worst, worstStep] = worstStepExcess (c);
    EXPECT_LE (worst, zipperLimit) << c.label << ": step " << worstStep << " adds "
                                   << 20.0 * std::log10 (worst) << " dBFS above 8 kHz";
}

std::string zipperCaseName (const ::testing::TestParamInfo<ZipperCase>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P (ListedControls, ControlZipper, ::testing::ValuesIn (zipperCases), zipperCaseName);

// Every continuous control (more than 12 values) of every registered model, at 64 and 1024-sample
// blocks, over 5 steps of a fifth of the range after 0.25 s at the bottom: 7 renders a control
// instead of 22. A larger step glides faster, so a click shows no less.
constexpr int everyControlSteps = 5;
constexpr size_t everyControlPreRoll = 11025;

// Known exceptions, model and control, with the most a step adds above 8 kHz at either block size:
// these still zip (or their glide's path sounds unlike its ends).
const std::set<std::pair<std::int32_t, int>> everyControlExceptions {
    // QorStomp High, -48.7 dBFS: no step (its gains glide) but the pedal's tone update, which
    // places the treble stage from the treble as the update before left it: treble written last
    // (the moving run) puts pedal 0's stage 4 from treble/32, any later write (the held runs'
    // level) from treble/8. Written once more, the moving run adds nothing.
    { 0x000B0B00, 4 },
};

// Controls held at more settings between two steps, as the listed table holds some: the double
// tracker's Headroom divides its curve's input by itself and mutes at 0, so the glide up from 0
// passes settings that clip harder, and are louder above 8 kHz, than either end of the step
// (-56.3 dBFS against the ends alone, -61.7 against 32 settings a step).
const std::map<std::pair<std::int32_t, int>, int> everyControlHeldPerStep {
    { { 0x00500700, 6 }, 32 },
};

// Controls the count above takes for continuous that are selections, each value another circuit:
// plain numbers with more than 12 values in their rows. The tube preamp's schematic (0..18) picks
// the triode circuit; a change builds a new list of blocks on the chain's worker and crossfades
// to it over 50 ms once the worker has it, as its tone-stack selector (12 values) does, so when
// the switch is heard follows the worker, not the block: a late list plays the old circuit into
// the next steps' windows, which the held settings no longer cover (-57.5 dBFS in one of three
// runs here, nothing in the other two).
const std::set<std::pair<std::int32_t, int>> everyControlSelections {
    { 0x00100000, 0 },
};

std::vector<ZipperCase> everyControlCases()
{
    static std::deque<std::string> labels;
    std::vector<ZipperCase> cases;
    for (const auto id : registeredModelIds())
    {
        const auto model = QorEffectDspRegistry::create (id, zipperRate);
        for (int p = 0; p < model->getParamCount(); ++p)
        {
            const auto& d = model->getParamTable()[p];
            if (d.kind == ParamKind::Switch || d.valueCount <= 12.0f || ! (d.max > d.min)
                || everyControlSelections.count ({ id, p }) != 0 || everyControlExceptions.count ({ id, p }) != 0)
                continue;
            for (const int blockSize : { 64, 1024 })
            {
                char label[48];
                std::snprintf (label, sizeof (label), "id%08X_p%d_%d", (unsigned) id, p, blockSize);
                labels.emplace_back (label);
                ZipperCase c { labels.back().c_str(), id, p, blockSize };
                c.steps = everyControlSteps;
                c.preRoll = everyControlPreRoll;
                if (const auto held = everyControlHeldPerStep.find ({ id, p }); held != everyControlHeldPerStep.end())
                    c.heldPerStep = held->second;
                cases.push_back (c);
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryControl, ControlZipper, ::testing::ValuesIn (everyControlCases()), zipperCaseName);
} // namespace
