#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace cmn
{
/** An owned, 16-byte aligned array of samples for the convolver: aligned so that spectrum
    products can run four bins at a time. Every resize leaves the array zeroed. */
template <typename SampleType>
class ConvolverBuffer
{
public:
    static constexpr size_t alignment = 16;

    ConvolverBuffer() = default;
    virtual ~ConvolverBuffer() { clear(); }

    ConvolverBuffer (const ConvolverBuffer&) = delete;
    ConvolverBuffer& operator= (const ConvolverBuffer&) = delete;

    /** Resizes to n elements, all zero (also when n equals the current size). Returns false, and
        leaves the buffer empty, when the memory cannot be obtained. Allocates when n changes. */
    bool resize (size_t n) noexcept
    {
        if (n != size)
        {
            clear();

            if (n == 0)
                return true;

            void* memory = nullptr;

            if (posix_memalign (&memory, alignment, n * sizeof (SampleType)) != 0)
                return false;

            data = static_cast<SampleType*> (memory);
            size = n;
        }

        zero();
        return true;
    }

    /** Releases the array: no data, size 0. */
    void clear() noexcept
    {
        std::free (data);
        data = nullptr;
        size = 0;
    }

    /** Sets every element to zero; never allocates. */
    void zero() noexcept
    {
        if (data != nullptr)
            std::fill (data, data + size, SampleType {});
    }

    /** Becomes a copy of other; false when the memory cannot be obtained. */
    bool copyFrom (const ConvolverBuffer& other) noexcept
    {
        if (! resize (other.size))
            return false;

        if (size > 0)
            std::copy (other.data, other.data + size, data);

        return true;
    }

    SampleType* getData() noexcept { return data; }
    const SampleType* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }

    SampleType& operator[] (size_t i) noexcept { return data[i]; }
    const SampleType& operator[] (size_t i) const noexcept { return data[i]; }

private:
    SampleType* data = nullptr;
    size_t size = 0;
};
} // namespace cmn
