#pragma once

#include "effects/model/QorEffectDsp.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace qor::test
{
/** How loud a knob turn clicks: a 110 Hz sine at -12 dBFS plays through two copies of a model;
    at the turn one copy is sent the new value in one step, the other moves there in small steps
    (one per 32-sample block) over rampMs. Their difference is high-passed at 5 kHz (second-order
    Butterworth), so that the sine and its low harmonics drop out and what is left is the
    broadband burst of a step. Returns the peak of the filtered difference over the 100 ms after
    the turn (which comes 100 ms into the sine), in dBFS.

    makeModel returns a prepared model with everything but the knob at its start value. */
inline double knobClickDb (const std::function<std::shared_ptr<QorEffectDsp>()>& makeModel, int control,
                           float from, float to, double rate, double rampMs)
{
    constexpr int block = 32;
    const size_t turn = (size_t) (0.1 * rate) / block * block, length = turn + (size_t) (0.1 * rate);
    std::vector<float> x (length);
    for (size_t i = 0; i < length; ++i)
        x[i] = (float) (0.25 * std::sin (2.0 * std::numbers::pi * 110.0 * (double) i / rate));

    auto render = [&] (bool smooth) {
        auto model = makeModel();
        model->setParameter (control, from);
        std::vector<float> y (x);
        const auto rampBlocks = std::max<size_t> (1, (size_t) (rampMs * 0.001 * rate) / block);
        for (size_t start = 0; start < length; start += block)
        {
            if (start >= turn)
            {
                const size_t k = (start - turn) / block;
                if (! smooth && k == 0)
                    model->setParameter (control, to);
                else if (smooth && k < rampBlocks)
                    model->setParameter (control, from + (to - from) * (float) (k + 1) / (float) rampBlocks);
            }
            const int n = (int) std::min<size_t> (block, length - start);
            float* p = y.data() + start;
            const float* in[] { p, p, nullptr };
            float* out[] { p, nullptr };
            model->process (nullptr, in, out, n);
        }
        return y;
    };
    const auto stepped = render (false), reference = render (true);

    const double w = 2.0 * std::numbers::pi * 5000.0 / rate, alpha = std::sin (w) / std::sqrt (2.0), c = std::cos (w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, peak = 0.0;
    for (size_t i = turn - (size_t) (0.05 * rate); i < length; ++i)
    {
        const double d = (double) stepped[i] - (double) reference[i];
        const double yv = b0 * d + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = d; y2 = y1; y1 = yv;
        if (i >= turn)
            peak = std::max (peak, std::abs (yv));
    }
    return 20.0 * std::log10 (std::max (peak, 1e-10));
}
} // namespace qor::test
