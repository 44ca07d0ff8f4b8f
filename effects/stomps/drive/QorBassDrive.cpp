/*
 * Distorts a bass signal one sample block at a time, with an optional driven stage in front of a
 * saturator that runs on every path. Parameter changes are turned into ramp targets and a filter
 * frequency, which process picks up at the start of a block before it cuts the block into pieces
 * that fit the work buffers. Each ramp that a stage uses advances one step per sample, so the
 * loops must call getNext exactly once for each. Filter histories and the random state carry over
 * from piece to piece, so samples must go through in order.
 */
#include "effects/stomps/drive/QorBassDrive.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
constexpr long double bassDriveHalfPi = 1.57079633L;
constexpr long double bassDriveTiny = 1.18e-37L;
constexpr float bassDriveRampSeconds = 0.05f;

// Wave-shaper curves of the first stage.
constexpr int bassDriveCurveA = 24;
constexpr int bassDriveCurveB = 29;

/** sin(min(v, pi/2)) for v >= 0, mirrored: negative when x <= 0. */
long double bassDriveSignedSine (long double magnitude, bool negative) noexcept
{
    const long double s = std::sin (std::min (magnitude, bassDriveHalfPi));
    return negative ? -s : s;
}

/** 2 m n below the middle, m + s (n - 0.5) above it. */
float bassDriveBandShape (float n, float m, float s) noexcept
{
    // Both sides meet at m, so the control has no jump at its middle. With m = 0.5 and s = 0.6, n
    // = 0.25 gives 0.25, n = 0.5 gives 0.5 and n = 1 gives 0.8.
    if (n < 0.5f)
        return 2.0f * m * n;
    if (n > 0.5f)
        return m + s * (n - 0.5f);
    return m;
}

int bassDriveRampLength (double sampleRate) noexcept
{
    // The float 0.05 lies slightly above 0.05, so the floor does not lose a sample: 44100 Hz gives
    // 2205.
    return static_cast<int> (std::floor (bassDriveRampSeconds * sampleRate));
}
} // namespace

const std::array<ParamDesc, QorBassDrive::NumParams> QorBassDrive::kParams { {
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 25.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
} };

// Fixed at these values whatever the sample rate: the bands' peaks sit where they sit at 44.1 kHz.
const std::array<QorBassDrive::BandFilter, 4> QorBassDrive::bandFilters { {
    { 1.9152966321, -3.8305932641, 0.5387164389, -0.8628193852, 0.2613069963, -0.2828214615 },
    { -0.5141967433, 1.0283934866, 2.1020162751, -1.9633013869, 1.0195930909, -0.2828214615 },
    { -1.179025779, 2.358051558, 3.5142515802, -4.6638295236, 2.7785843605, -0.6292082828 },
    { -1.9193504547, 3.8387009093, 3.9145559258, -5.7487775603, 3.7538173833, -0.9195964462 },
} };

QorBassDrive::QorBassDrive (double sampleRate) : QorEffectDsp (sampleRate)
{
    initMemoryBlock (memoryBlockBytes, imageResource);
    setParameterTable (kParams.data(), NumParams);
}

QorBassDrive::~QorBassDrive() = default;

// The order is that of bandFilters and bands, which differs from the order of the bands in Param.
std::array<float, 4> QorBassDrive::getBandDriveTargets() const noexcept
{
    return { highDrive.getRequestedTarget(), upperDrive.getRequestedTarget(), midDrive.getRequestedTarget(),
             lowDrive.getRequestedTarget() };
}

void QorBassDrive::updateReducer() noexcept
{
    reducer.setSensitivity (getParamState (Sensitivity), getParamState (Curve) > 0.5f);
}

void QorBassDrive::applyDrive() noexcept
{
    const float n = getParamState (Drive);
    // Full drive gives c = 1 and a corner of 720 Hz, n = 0.5 gives about 59 Hz and n = 0 about 22
    // Hz. More drive thus keeps more of the low end out of the boost.
    const float c = std::pow (10.0f, (50.0f * n - 50.0f) / 20.0f);
    driveNow.setTarget (n);
    boostFrequencyHz.store (std::max (0.1f, 20.0f + 700.0f * c), std::memory_order_relaxed);
    // The drive also sets the reducer until the sensitivity is set again.
    setParamState (Sensitivity, n);
    updateReducer();
}

// Renews all four targets from the stored states, whichever band changed. At the top of their
// travel the high, upper and mid drives reach 0.65, 0.8 and 0.75, while the low drive follows its
// control directly.
void QorBassDrive::updateBandDrives() noexcept
{
    highDrive.setTarget (bassDriveBandShape (getParamState (HighBand), 0.4f, 0.49999994f));
    upperDrive.setTarget (bassDriveBandShape (getParamState (UpperBand), 0.5f, 0.6f));
    midDrive.setTarget (bassDriveBandShape (getParamState (MidBand), 0.5f, 0.5f));
    lowDrive.setTarget (getParamState (LowBand));
}

void QorBassDrive::setParameter (int index, float value)
{
    // An index outside the table is dropped before anything is stored.
    if (index < 0 || index >= NumParams)
        return;
    const float n = storeNormalised (index, value);

    switch (index)
    {
        case Sensitivity:
        case Curve:
            updateReducer();
            break;
        case Drive:
            applyDrive();
            break;
        case Mix:
            mix.setTarget (n);
            break;
        case HighBand:
        case LowBand:
        case MidBand:
        case UpperBand:
            updateBandDrives();
            break;
        case Level:
        {
            float gainDb = 0.0f;
            if (n < 0.5f)
                gainDb = -80.0f * (0.5f - n);
            else if (n > 0.5f)
                gainDb = 12.0f * (n - 0.5f);
            // The lower half spans 40 dB and the upper half 6 dB: n = 0.25 gives -20 dB, or 0.1,
            // and n = 1 gives about 2.0. At n = 0 the result is exactly -40 dB, which fails the
            // test and becomes a true zero.
            level.setTarget (gainDb > -40.0f ? std::pow (10.0f, 0.05f * gainDb) : 0.0f);
            break;
        }
        default:
            break;
    }
}

void QorBassDrive::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    const float rate = getSampleRate();
    const int rampLength = bassDriveRampLength (newSampleRate);
    // At least one, because process steps by this capacity and a step of zero would never end its
    // loop.
    const int capacity = std::max (1, newBlockSize);

    driveNow.setRampLength (rampLength);

    inputHighPass.init (cmn::CascadeFilter::onePoleHighPass, 0, rate, 80.0f, 1.0f);
    // Built straight at the drive's frequency: a crossfade away from a filter that never ran
    // would only make the first block depend on its length.
    boostHighPass.init (cmn::CascadeFilter::onePoleHighPass, 0, rate, boostFrequencyHz.load (std::memory_order_relaxed), 1.0f);
    toneHighPass.init (cmn::CascadeFilter::onePoleHighPass, 0, rate, 1500.0f, 1.0f);
    shaperLowPass.init (cmn::CascadeFilter::onePoleLowPass, 1, rate, 6000.0f, 0.707f);
    for (auto* f : { &inputHighPass, &boostHighPass, &toneHighPass, &shaperLowPass })
        f->reserve (capacity);
    shaperA = std::make_unique<cmn::WaveShaper> (shaperOversampling, rate);
    shaperB = std::make_unique<cmn::WaveShaper> (shaperOversampling, rate);
    shaperA->prepare (capacity);
    shaperB->prepare (capacity);

    // The boost restarts from nothing and ramps up to the drive over 50 ms.
    driveNow.setCurrentAndTarget (0.0f);
    driveNow.setTarget (getParamState (Drive));

    for (auto* ramp : { &mix, &highDrive, &upperDrive, &midDrive, &lowDrive, &level })
        ramp->setRampLength (rampLength);

    glideCoefficient = kit::controlGlideCoefficient (newSampleRate);
    dry.assign ((size_t) capacity, 0.0f);
    boostLeg.assign ((size_t) capacity, 0.0f);
    workCapacity = capacity;
    // Set last, once the shapers and both work buffers exist, since this flag is what lets
    // processChunk enter the first stage.
    prepared = true;
}

void QorBassDrive::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || in[0] == nullptr || out[0] == nullptr)
        return;

    for (auto* ramp : { &driveNow, &mix, &highDrive, &upperDrive, &midDrive, &lowDrive, &level })
        ramp->update();
    if (prepared)
    {
        const float hz = boostFrequencyHz.load (std::memory_order_relaxed);
        // The frequency is passed on only when it differs from the one in use, so an unchanged
        // drive starts no new move of the filter.
        if (hz != boostHighPass.getFrequency())
            boostHighPass.setFrequency (hz);
    }

    // Without a prepare there is nothing to run the first stage with: the saturator alone plays.
    const int chunk = prepared ? workCapacity : numSamples;
    for (int start = 0; start < numSamples; start += chunk)
        processChunk (in[0] + start, out[0] + start, std::min (chunk, numSamples - start));
}

void QorBassDrive::processChunk (const float* in, float* out, int n) noexcept
{
    // A ramp still falling towards zero keeps the first stage running, so the driven sound fades
    // out fully before the stage is skipped.
    const bool driveOff = ! driveNow.isRamping() && driveNow.getTarget() <= 0.0f;
    const bool mixOff = ! mix.isRamping() && mix.getTarget() <= 0.0f;
    if (! prepared || driveOff || mixOff)
    {
        runSaturator (in, out, n);
        return;
    }
    runFirstStage (in, out, n);
    // Works in place: the saturator reads each input sample before it writes the output sample at
    // the same index.
    runSaturator (out, out, n);
}

void QorBassDrive::runFirstStage (const float* in, float* out, int n) noexcept
{
    float* dryCopy = dry.data();
    // The copy is taken before anything writes to out, so in and out may be the same buffer. It
    // also serves as the dry side of the mix, which is therefore the input before noise reduction.
    std::copy (in, in + n, dryCopy);

    // The reducer's detector follows the input itself.
    reducer.process (dryCopy, nullptr, dryCopy, out, nullptr, n, getParamState (Curve) > 0.5f, glideCoefficient);

    inputHighPass.processBlock (out, n);

    // Boost leg: out + highpass (d * 100 * out), the high-pass run over the block so that a large
    // frequency move crossfades.
    float* leg = boostLeg.data();
    for (int i = 0; i < n; ++i)
        leg[i] = driveNow.getNext() * 100.0f * out[i];
    boostHighPass.processBlock (leg, n);
    for (int i = 0; i < n; ++i)
        out[i] += leg[i];

    shaperA->process (out, n, bassDriveCurveA, shaperDrive, true);
    shaperLowPass.processBlock (out, n);
    shaperB->process (out, n, bassDriveCurveB, shaperDrive, false);

    toneHighPass.processBlock (out, n);
    if (mix.isRamping())
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = mix.getNext();
            // The driven side is scaled by a quarter before the blend: m = 0.5 gives half the dry
            // sample plus an eighth of the driven one.
            out[i] = (1.0f - m) * dryCopy[i] + m * (0.25f * out[i]);
        }
    }
    else
    {
        const float m = mix.getTarget();
        for (int i = 0; i < n; ++i)
            out[i] = (1.0f - m) * dryCopy[i] + m * (0.25f * out[i]);
    }
}

void QorBassDrive::runSaturator (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        long double x = in[i];
        // Digital silence is replaced by a tiny positive value, at most about 5e-28, so the band
        // filters are not fed exact zeros. The generator's state cannot become zero, as it starts
        // nonzero and its shift steps are reversible.
        if (std::abs (x) < bassDriveTiny)
            x = static_cast<long double> (random) * bassDriveTiny;

        const double k = highDrive.getNext();
        const double j = upperDrive.getNext();
        const double iDrive = midDrive.getNext();
        const double h = lowDrive.getNext();
        // The powers make the lower part of each control gentle: k = 0.4 gives p of about 0.082,
        // and j = 0.5 gives a = 0.5 while j = 0.8 gives about 2.05.
        const long double p = 8.0 * k * k * k * k * k;
        const long double a = 4.0 * j * j * j;
        const long double f = iDrive * iDrive;
        const long double hh = 0.25 * h;

        const long double ax = std::abs (x);
        const bool negative = x <= 0.0L;
        // The high band enters its filter unshaped and meets the sine only afterwards. The other
        // three apply their drive both inside and outside the sine, so a quiet signal is scaled by
        // its square: a = 0.5 gives 0.25.
        const std::array<long double, 4> u { p * x, a * bassDriveSignedSine (a * ax, negative),
                                             f * bassDriveSignedSine (f * ax, negative),
                                             hh * bassDriveSignedSine (hh * ax, negative) };

        long double sum = 0.0L;
        for (size_t band = 0; band < 4; ++band)
        {
            const auto& c = bandFilters[band];
            auto& s = bands[band];
            // The histories still hold only past samples here, so they must be shifted after this
            // sum, not before.
            const long double y = u[band] + s.u[5] + c.b * ((long double) s.u[0] + s.u[4]) - ((long double) s.u[1] + s.u[3])
                                  + c.c3 * (long double) s.u[2] + c.a1 * (long double) s.y[0]
                                  + c.a2 * (long double) s.y[1] + c.a3 * (long double) s.y[2] + c.a4 * (long double) s.y[3];
            // Shifting runs from the oldest slot down; the other direction would copy the newest
            // value into every slot.
            for (size_t t = 5; t > 0; --t)
                s.u[t] = s.u[t - 1];
            s.u[0] = static_cast<double> (u[band]);
            for (size_t t = 3; t > 0; --t)
                s.y[t] = s.y[t - 1];
            // The value before limiting is kept, so the sine limit stays outside the recursion and
            // the filter itself remains linear.
            s.y[0] = static_cast<double> (y);

            // The two upper bands are limited before the sum.
            sum += band < 2 ? bassDriveSignedSine (std::abs (y), y <= 0.0L) : y;
        }

        // A sum of 1 gives about 0.479, and from a magnitude of pi upwards the result stays at
        // full scale.
        long double o = bassDriveSignedSine (0.5L * std::abs (sum), sum <= 0.0L);

        // Dither of about one single-precision unit of o.
        int exponent = 0;
        std::frexp (static_cast<float> (o), &exponent);
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        const long double offset = 5.5e-36L * (static_cast<long double> (random) - 2147483647.0L);
        // For o = 0.479 the exponent is -1, so the offset reaches about 2.7e-8 either way, against
        // a float step of about 3.0e-8 at that size.
        o += offset * std::ldexp (1.0L, exponent + 62);

        // The level comes after the dither, so a level of zero gives exact silence.
        out[i] = static_cast<float> (o * static_cast<long double> (level.getNext()));
    }
}
} // namespace qor
