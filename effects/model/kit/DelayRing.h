#pragma once

#include <cstdint>

namespace qor::kit
{
/**
    A view of an interleaved delay line whose length is a power of two, living in storage the
    model owns (usually its memory block). A frame holds `lanes` floats; a 32-bit sample counter
    ANDed with the mask picks the frame, so the counter may wrap freely.
*/
class DelayRing
{
public:
    DelayRing() noexcept = default;
    DelayRing (float* storage, std::uint32_t numFrames, int numLanes) noexcept
        : data (storage), lanes (numLanes), frames (numFrames)
    {
    }

    bool isValid() const noexcept { return data != nullptr && frames > 0 && (frames & (frames - 1)) == 0; }
    std::uint32_t numFrames() const noexcept { return frames; }

    /** The sample of lane at counter & mask, with the ring's own mask. */
    float read (std::uint32_t counter, int lane = 0) const noexcept
    {
        return data[index (counter & (frames - 1), lane)];
    }

    void write (std::uint32_t counter, float v, int lane = 0) noexcept
    {
        data[index (counter & (frames - 1), lane)] = v;
    }

    /** Access with an explicit mask (some models keep a smaller mask per lane); the mask must
        not exceed the ring's own. */
    float readMasked (std::uint32_t counter, std::uint32_t mask, int lane = 0) const noexcept
    {
        return data[index (counter & mask & (frames - 1), lane)];
    }

private:
    std::uint32_t index (std::uint32_t frame, int lane) const noexcept
    {
        return frame * static_cast<std::uint32_t> (lanes) + static_cast<std::uint32_t> (lane);
    }

    float* data = nullptr;
    int lanes = 1;
    std::uint32_t frames = 0;
};

/**
    A read distance that moves by a cross-fade instead of a jump: when the wanted distance
    changes, the old and the new read position play together for fadeFrames samples, the new one
    rising linearly from 1/fadeFrames to 1. A jump of the read position cuts the delayed signal
    and clicks; a moving knob made a burst of clicks. One fade runs at a time: a distance wanted
    during a fade is taken up at the next setTarget after it ends. The first setTarget places the
    distance without a fade. [audio]
*/
struct ReadFade
{
    static constexpr int fadeFrames = 1024;

    std::uint32_t now = 0, from = 0;  // the distance played, and the one faded out
    int left = 0;                     // samples of the fade still to play
    bool placed = false;

    /** At block start: the distance wanted. */
    void setTarget (std::uint32_t target) noexcept
    {
        if (! placed)
        {
            now = from = target;
            placed = true;
        }
        else if (left == 0 && target != now)
        {
            from = now;
            now = target;
            left = fadeFrames;
        }
    }

    /** One sample read through at (a callable taking a distance), faded while a fade runs. */
    template <typename ReadAt>
    float read (ReadAt&& at) noexcept
    {
        if (left == 0)
            return at (now);
        const float w = static_cast<float> (fadeFrames - left + 1) / static_cast<float> (fadeFrames);
        --left;
        const float old = at (from);
        return old + w * (at (now) - old);
    }
};
} // namespace qor::kit
