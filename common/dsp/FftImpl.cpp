/*
 * Keeps the transform back end, the bin count and both work vectors at one common length.
 */
#include "common/dsp/FftImpl.h"

#include "common/dsp/PfFFT.h"

namespace cmn
{
FftImpl::FftImpl()
    : calc (std::make_unique<PfFFT>())
{
}

FftImpl::~FftImpl()
{
    real = {};
    imag = {};
    calc.reset();
}

void FftImpl::setSize (size_t n)
{
    size = n;
    calc->setSize (n);
    numBins = n / 2 + 1;
    real.resize (n);
    imag.resize (n);

    // resize (0) alone would keep the vectors' capacity.
    if (n == 0)
    {
        real.shrink_to_fit();
        imag.shrink_to_fit();
    }
}
} // namespace cmn
