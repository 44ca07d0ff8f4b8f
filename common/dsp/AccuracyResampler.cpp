/*
 * Resamples one channel block by block with libsamplerate, keeping input the converter did not
 * take for the next call. process puts those leftover samples in front of the new block, runs the
 * converter and lets keepLeftover store what is unused again. reserve makes room in the carry
 * buffer beforehand. Calls on one object share its converter and buffer, so they must not overlap.
 */
#include "common/dsp/AccuracyResampler.h"

#include <algorithm>

namespace cmn
{
namespace
{
constexpr int carrySlack = 64;
}

AccuracyResampler::AccuracyResampler (int converterType)
{
    state = src_new (converterType, 1, &error);
    carry.reserve (carrySlack);
}

AccuracyResampler::~AccuracyResampler()
{
    if (state != nullptr)
        src_delete (state);
}

void AccuracyResampler::reserve (int maxInputFrames)
{
    carry.reserve ((size_t) std::max (0, maxInputFrames) + carrySlack);
}

void AccuracyResampler::process (const float* in, float* out, int inFrames, int outFrames, double ratio) noexcept
{
    if (in == nullptr || out == nullptr)
        return;

    inFrames = std::max (0, inFrames);
    const float* source = in;
    int sourceFrames = inFrames;

    if (carried > 0)
    {
        // Grows only when reserve() was not told about blocks this long.
        carry.resize ((size_t) (carried + inFrames));
        std::copy (in, in + inFrames, carry.begin() + carried);
        source = carry.data();
        sourceFrames = carried + inFrames;
    }

    data.data_in = source;
    data.data_out = out;
    data.input_frames = sourceFrames;
    data.output_frames = outFrames;
    data.src_ratio = ratio;
    // The stream is not marked as ended, so the converter does not flush its tail.
    data.end_of_input = 0;
    data.input_frames_used = 0;
    data.output_frames_gen = 0;

    error = src_process (state, &data); // a null state is refused with an error code
    if (error != 0)
    {
        // After an error the leftover is dropped, and the next call starts with its new block
        // alone.
        carried = 0;
        return;
    }

    keepLeftover (source, sourceFrames);
}

void AccuracyResampler::keepLeftover (const float* source, int sourceFrames) noexcept
{
    const int used = static_cast<int> (std::clamp<long> (data.input_frames_used, 0, sourceFrames));
    // With 10 samples carried and 100 new, 104 used leave 6, which move to the front of carry.
    const int left = sourceFrames - used;
    if (left > 0)
    {
        if (source == carry.data())
        {
            std::copy (carry.begin() + used, carry.begin() + sourceFrames, carry.begin());
        }
        else
        {
            carry.resize ((size_t) left);
            std::copy (source + used, source + sourceFrames, carry.begin());
        }
    }
    carried = left;
}
} // namespace cmn
