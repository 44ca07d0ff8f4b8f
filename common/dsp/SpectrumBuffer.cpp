#include "common/dsp/SpectrumBuffer.h"

namespace cmn
{
bool SpectrumBuffer::resize (size_t n) noexcept
{
    if (! re.resize (n) || ! im.resize (n))
    {
        clear();
        return false;
    }

    size = n;
    return true;
}

void SpectrumBuffer::clear() noexcept
{
    re.clear();
    im.clear();
    size = 0;
}

void SpectrumBuffer::zero() noexcept
{
    re.zero();
    im.zero();
}

bool SpectrumBuffer::copyFrom (const SpectrumBuffer& other) noexcept
{
    if (! re.copyFrom (other.re) || ! im.copyFrom (other.im))
    {
        clear();
        return false;
    }

    size = other.size;
    return true;
}
} // namespace cmn
