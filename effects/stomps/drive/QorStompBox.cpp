/*
 * Models a mono distortion circuit as a chain of filter sections and two clippers, with
 * engine-rate filters and gains around it. setParameter stores each value in a working field, then
 * redesigns the filters through updateFilters and applyControls. process cuts the host's block
 * into prepared chunks, and processChunk runs each through the low cut, the circuit (oversampled
 * if chosen), the dry mix, the gains and the shelves. setSampleRate ties these together: it sizes
 * the buffers and gives the sections their rate, so it must run with a block size set before any
 * sound comes out.
 */
#include "effects/stomps/drive/QorStompBox.h"

#include "effects/model/QorParamTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace qor
{
namespace
{
// Setting 0 turns oversampling off, 1 to 3 choose 2x, 4x and 8x, and 4 to 6 choose the same
// factors with a whole-sample latency.
constexpr int maxOversamplingSetting = 6;
constexpr int firstIntegerLatencySetting = 4;
constexpr float toneShelfScale = 0.1f; // gains and Q arrive in tenths

// -20 dB gives 0.1. From -100 dB down the result is exactly 0, so the bottom of the range is true
// silence.
float decibelsToGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
}
} // namespace

QorStompBox::QorStompBox (double rate)
    : QorEffectDsp (rate)
{
    initMemoryBlock (headerBytes, nullptr, 0);
    loadCircuit (2);
    // Section 7, the filter between the two clippers, takes its settings from a fixed set and not
    // from the circuit's table.
    sections[7].apply (fixedSection7);
    setParameterTable (paramtables::stompBox.data(), (int) paramtables::stompBox.size());
}

QorStompBox::~QorStompBox() = default;

// Relative tolerance of one float epsilon, plus a tiny absolute one that lets values at zero
// match. A NaN matches nothing, not even itself.
bool QorStompBox::approximatelyEqual (float a, float b) noexcept
{
    const float diff = std::fabs (a - b);
    return diff <= 1.1754944e-38f || diff <= 1.1920929e-7f * std::max (std::fabs (a), std::fabs (b));
}

// Maps 0..1 to -1..2 with zero at the middle and the upper half twice as steep: 0.25 gives -0.5,
// 0.75 gives 1 and 1 gives 2.
float QorStompBox::shape (float n) noexcept
{
    if (approximatelyEqual (n, 0.5f))
        return 0.0f;
    return n < 0.5f ? 2.0f * n - 1.0f : 4.0f * (n - 0.5f);
}

void QorStompBox::loadCircuit (int) noexcept
{
    // Circuit 2 is the only circuit there is; every selection loads it.
    circuitSections = circuit2.sections;
    legFactor1 = circuit2.legFactor1;
    legFactor2 = circuit2.legFactor2;
}

// Stores the normalised value first; parameters that are kept in their own units then overwrite it
// with the limited value v. Tone must stay normalised, because updateFilters reads it back as
// 0..1.
void QorStompBox::setParameter (int index, float value)
{
    if (index < 0 || index >= getParamCount())
        return;

    const auto& desc = getParamTable()[index];
    const float n = normalise (desc, value);
    const float v = std::clamp (value, desc.min, desc.max);
    setParamState (index, n);

    switch (index)
    {
        case Circuit:
            setParamState (index, v);
            circuit = (int) std::nearbyint (v);
            loadCircuit (circuit);
            updateFilters();
            break;
        case Oversampling:
            setParamState (index, v);
            setOversampling (std::clamp ((int) std::nearbyint (v), 0, maxOversamplingSetting));
            break;
        case Drive:
            // Spans -50 dB to 0 dB: n = 0 gives about 0.003, n = 0.5 about 0.056 and n = 1 gives
            // 1, so the legs are never fully off.
            driveGain = std::pow (10.0f, 0.05f * (50.0f * n - 50.0f));
            break;
        case Tone:
            break; // read back from the array by updateFilters
        case Level:
            setParamState (index, v);
            levelFactor = n;
            break;
        case Shape5:
        case Shape6:
        case Shape7:
            // Relies on Shape5, Shape6 and Shape7 being consecutive; they land in shapes[0], [1]
            // and [2].
            shapes[(size_t) (index - Shape5)] = shape (n);
            break;
        case ToneLevel: toneLevel = n; break;
        case Mix: mix = n; break;
        case OutputGain:
            setParamState (index, v);
            outputGain = decibelsToGain (v);
            break;
        case LowCutHz:      setParamState (index, v); lowCutHz = v; break;
        case ToneShelfHz:   setParamState (index, v); toneShelfHz = v; break;
        case LowShelfHz:    setParamState (index, v); lowShelfHz = v; break;
        case PeakHz:        setParamState (index, v); peakHz = v; break;
        case HighShelfHz:   setParamState (index, v); highShelfHz = v; break;
        // From here the depths, gains and Q arrive in tenths: a value of 120 becomes 12 dB.
        case ToneShelfDepth: setParamState (index, v); toneShelfDepthDb = toneShelfScale * v; break;
        case LowShelfGain:  setParamState (index, v); lowShelfDb = toneShelfScale * v; break;
        case PeakGain:      setParamState (index, v); peakDb = toneShelfScale * v; break;
        case PeakQ:         setParamState (index, v); peakQ = toneShelfScale * v; break;
        case HighShelfGain: setParamState (index, v); highShelfDb = toneShelfScale * v; break;
        default: break;
    }

    updateFilters();
    // Comes after updateFilters so that the corner shifted by Shape5 is the last design section 4
    // receives.
    applyControls();
}

// Replaces the oversampler, so it allocates and must not overlap process. Settings 4 to 6 drop by
// 3 to give the order: setting 5 is order 2, which is 4x with whole-sample latency.
void QorStompBox::setOversampling (int setting)
{
    const int order = setting < firstIntegerLatencySetting ? setting : setting - (firstIntegerLatencySetting - 1);
    oversampler.reset();
    oversamplingOrder = 0;
    integerLatency = false;
    if (order > 0)
    {
        integerLatency = setting >= firstIntegerLatencySetting;
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            1, (size_t) order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, integerLatency);
        oversamplingOrder = order;
    }
    // Runs the whole rate setup again at the unchanged rate: the new oversampler needs its
    // buffers, and the sections need designing for the new circuit rate.
    setSampleRate (sampleRate);
    updateFilters();
    applyControls();
}

void QorStompBox::setSampleRate (float newSampleRate)
{
    QorEffectDsp::setSampleRate (newSampleRate);
    reset();

    // A missing or negative block size becomes 0, which process answers with silence.
    preparedChunk = std::max (0, blockSize);
    if (preparedChunk > 0)
    {
        // Sized to the longest chunk process hands out, so that the dry copy in processChunk fits
        // without allocating on the audio path.
        dry.assign ((size_t) preparedChunk, 0.0f);
        if (oversampler != nullptr)
        {
            oversampler->initProcessing ((size_t) preparedChunk);
            oversampler->reset();
        }
    }

    // The sections run inside the oversampled part: 48000 Hz at order 2 gives them 192000 Hz. The
    // rate has to be in place before design uses it.
    const float circuitRate = (float) (1 << oversamplingOrder) * newSampleRate;
    for (auto& section : sections)
    {
        section.sampleRate = circuitRate;
        section.clearStates();
        section.design();
    }

    // The post stages run at the engine's own rate, so their corners stay where they are set.
    for (auto* item : { &inputHighPass, &toneShelf, &lowShelf, &peak, &highShelf })
        item->prepare ((double) newSampleRate, preparedChunk);
}

// Clears the memory of the circuit alone: its sections and both clippers.
void QorStompBox::reset() noexcept
{
    for (auto& section : sections)
        section.clearStates();
    clip1.reset();
    clip2.reset();
}

// The circuit's sections are reloaded, cleared and redesigned on every call. The engine-rate
// filters remember the values they were last designed for and are recomputed only when one of
// those has moved.
void QorStompBox::updateFilters()
{
    for (int i = 0; i < numCircuitSections; ++i)
    {
        auto& section = sections[(size_t) i];
        section.clearStates();
        section.apply (circuitSections[(size_t) i]);
        section.design();
    }

    if (! approximatelyEqual (inputHighPass.frequency, lowCutHz))
    {
        inputHighPass.frequency = lowCutHz;
        inputHighPass.updateCoefficients();
    }

    // Tone 100 removes the shelf, Tone 0 applies its whole depth.
    const float toneDb = toneShelfDepthDb * (1.0f - getParamState (Tone));
    if (! approximatelyEqual (toneShelf.gainDb, toneDb) || ! approximatelyEqual (toneShelf.frequency, toneShelfHz))
    {
        toneShelf.gainDb = toneDb;
        toneShelf.frequency = toneShelfHz;
        toneShelf.updateCoefficients();
    }

    // The tuples hold pointers, so writing through item changes the member filters themselves.
    for (auto [item, hz, db] : { std::tuple { &lowShelf, lowShelfHz, lowShelfDb }, std::tuple { &highShelf, highShelfHz, highShelfDb } })
    {
        if (! approximatelyEqual (item->gainDb, db) || ! approximatelyEqual (item->frequency, hz))
        {
            item->gainDb = db;
            item->frequency = hz;
            item->updateCoefficients();
        }
    }

    if (! approximatelyEqual (peak.gainDb, peakDb) || ! approximatelyEqual (peak.frequency, peakHz)
        || ! approximatelyEqual (peak.q, peakQ))
    {
        peak.gainDb = peakDb;
        peak.frequency = peakHz;
        peak.q = peakQ;
        peak.updateCoefficients();
    }
}

// Shape5 moves the output filter's corner around toneCornerHz: one span down at its lowest, none
// at the middle, two spans up at its highest.
void QorStompBox::applyControls() noexcept
{
    auto& f4 = sections[4];
    f4.frequency = toneCornerSpanHz * shapes[0] + toneCornerHz;
    f4.design();
}

// Processes in place at the circuit's rate, which is the oversampled one when an oversampler is
// active. The order of the stages matters, since the clippers are not linear.
void QorStompBox::runCircuit (float* data, int numSamples) noexcept
{
    auto& f0 = sections[0];
    auto& f1 = sections[1];
    auto& f2 = sections[2];
    auto& f4 = sections[4];
    auto& f5 = sections[5];
    auto& f6 = sections[6];
    auto& f7 = sections[7];

    f0.processBlock (data, numSamples);

    // Op-amp gain stage: two legs, each a high-passed copy of the stage's input.
    const float leg1 = legFactor1 * driveGain;
    const float leg2 = legFactor2 * driveGain;
    // The input passes at unity and the driven legs add to it, so low drive leaves the signal
    // nearly as it was. Taking the filters as arguments lets both paths below share one loop.
    const auto legs = [&] (auto&& leg1Filter, auto&& leg2Filter) {
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = data[i];
            data[i] = v + leg1Filter (leg1 * v) + leg2Filter (leg2 * v);
        }
    };
    const auto perSample = [] (StompSection& f) { return [&f] (float x) { return f.processSample (x); }; };
    const auto fromCopy = [] (auto& run) { return [&run] (float x) { return run.step (x); }; };

    using FirstOrder = StompSectionRun<1, false>;
    // Both sections must have the expected form; otherwise the general path filters through the
    // sections themselves.
    if (FirstOrder::fits (f1) && FirstOrder::fits (f2))
    {
        // The circuit's legs: one first-order section each, run from local copies.
        FirstOrder r1 (f1), r2 (f2);
        legs (fromCopy (r1), fromCopy (r2));
        // Writes the filter memory back to the sections. Without it the next block would start
        // from old states and click.
        r1.store();
        r2.store();
    }
    else
    {
        legs (perSample (f1), perSample (f2));
    }

    clip1.processBlock (data, numSamples, clip1Floor);
    f7.processBlock (data, numSamples);
    clip2.processBlock (data, numSamples, clip2Floor);

    // Passive tone network: low and mid branches around the output filter.
    const float s6 = shapes[1];
    const float s7 = shapes[2];
    const auto network = [&] (auto&& low, auto&& mid, auto&& output) {
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = data[i];
            const float c = low (v);
            const float d = mid (v);
            // The branches are summed with the direct signal before the output filter, so Shape5's
            // corner applies to all three.
            const float e = output ((c * s7 + v + d * s6) * toneLevel);
            data[i] = 0.5f * e;
        }
    };
    using Low = StompSectionRun<2, false>;
    using Mid = StompSectionRun<1, true>;
    using Out = StompSectionRun<1, false>;
    if (Low::fits (f6) && Mid::fits (f5) && Out::fits (f4))
    {
        // The circuit's network: a two-section low branch, a band-pass mid branch, a one-section
        // output filter, run from local copies.
        Low low (f6);
        Mid mid (f5);
        Out output (f4);
        network (fromCopy (low), fromCopy (mid), fromCopy (output));
        // As with the legs, the states must go back once the loop is done.
        low.store();
        mid.store();
        output.store();
    }
    else
    {
        network (perSample (f6), perSample (f5), perSample (f4));
    }
}

// Takes at most preparedChunk samples, the size the dry buffer and the oversampler were set up
// for. in and out may be the same buffer.
void QorStompBox::processChunk (const float* in, float* out, int numSamples) noexcept
{
    // The dry copy is taken before anything is written to out, which may be the input itself, and
    // before the low cut. At full mix it is not needed.
    const bool mixed = ! approximatelyEqual (mix, 1.0f);
    if (mixed)
        std::memcpy (dry.data(), in, sizeof (float) * (size_t) numSamples);
    if (in != out)
        std::memmove (out, in, sizeof (float) * (size_t) numSamples);

    // A corner at lowCutBypassHz means no low cut, so the filter is skipped.
    if (! approximatelyEqual (inputHighPass.frequency, lowCutBypassHz))
        inputHighPass.process (out, numSamples);

    if (oversampler != nullptr)
    {
        float* channels[] = { out };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
        auto up = oversampler->processSamplesUp (block);
        // The circuit works in the oversampler's own buffer, which is longer than the chunk: 64
        // samples at order 2 become 256. processSamplesDown then writes the result back to out.
        runCircuit (up.getChannelPointer (0), (int) up.getNumSamples());
        oversampler->processSamplesDown (block);
    }
    else
    {
        runCircuit (out, numSamples);
    }

    // Blending comes before the output gain, tone shelf, level and equaliser, so these act on the
    // dry part too. A mix of 0.25 is a quarter circuit and three quarters dry.
    if (mixed)
        for (int i = 0; i < numSamples; ++i)
            out[i] = mix * out[i] + (1.0f - mix) * dry[(size_t) i];

    if (! approximatelyEqual (outputGain, 1.0f))
        juce::FloatVectorOperations::multiply (out, outputGain, numSamples);

    // Tone at 100 leaves 0 dB, and the shelf is then skipped. The three filters at the end follow
    // the same rule.
    if (! approximatelyEqual (toneShelf.gainDb, 0.0f))
        toneShelf.process (out, numSamples);

    if (! approximatelyEqual (levelFactor, 1.0f))
        juce::FloatVectorOperations::multiply (out, levelFactor, numSamples);

    for (auto* item : { &lowShelf, &peak, &highShelf })
        if (! approximatelyEqual (item->gainDb, 0.0f))
            item->process (out, numSamples);
}

void QorStompBox::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    const float* src = in[0];
    float* dst = out[0];
    if (numSamples <= 0)
        return;

    if (preparedChunk <= 0)
    {
        // Never given a block size: the circuit has no rate and would output silence anyway.
        std::fill (dst, dst + numSamples, 0.0f);
        return;
    }

    // Hosts may send more than the prepared size: 600 samples with a chunk of 256 run as 256, 256
    // and 88. Filter states carry over from one chunk to the next.
    for (int start = 0; start < numSamples; start += preparedChunk)
    {
        const int n = std::min (preparedChunk, numSamples - start);
        processChunk (src + start, dst + start, n);
    }
}
} // namespace qor
