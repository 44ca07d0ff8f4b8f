#include "common/audio/DeviceLevelMeter.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace
{
using cmn::DeviceLevelMeter;

std::atomic<std::int64_t> fakeNowMs { 0 };
std::int64_t fakeClock() noexcept { return fakeNowMs.load(); }

/** A meter as the chain owns it, plus the reference a level watcher would hold. */
struct WatchedMeter
{
    DeviceLevelMeter::Ptr owner { new DeviceLevelMeter (&fakeClock) };
    DeviceLevelMeter::Ptr watcher { owner };

    DeviceLevelMeter& operator*() const { return *owner; }
    DeviceLevelMeter* operator->() const { return owner.get(); }
};

void feed (DeviceLevelMeter& meter, std::vector<float> left, std::vector<float> right = {})
{
    const float* channels[2] = { left.data(), right.data() };
    meter.update (channels, right.empty() ? 1 : 2, (int) left.size());
}
} // namespace

TEST (DeviceLevelMeter, MeasuresOnlyWhileSomeoneBesidesItsOwnerHoldsIt)
{
    DeviceLevelMeter::Ptr owner (new DeviceLevelMeter (&fakeClock));
    feed (*owner, { 0.5f }, { 0.25f });
    EXPECT_EQ (owner->getLeftLevel(), 0.0f);
    EXPECT_FALSE (owner->isWatched());

    {
        DeviceLevelMeter::Ptr watcher (owner);
        EXPECT_TRUE (owner->isWatched());
        feed (*owner, { 0.5f }, { 0.25f });
        EXPECT_EQ (owner->getLeftLevel(), 0.5f);
        EXPECT_EQ (owner->getRightLevel(), 0.25f);
    }
    feed (*owner, { 0.9f }, { 0.9f });
    EXPECT_EQ (owner->getLeftLevel(), 0.5f);
}

TEST (DeviceLevelMeter, PeakDecaysGeometricallyThenDropsToExactlyZero)
{
    WatchedMeter meter;
    feed (*meter, { 0.5f });
    ASSERT_EQ (meter->getLeftLevel(), 0.5f);

    // 1000 silent samples: 0.5 * 0.99992^1000 in exact arithmetic; float steps stay close.
    feed (*meter, std::vector<float> (1000, 0.0f));
    EXPECT_NEAR (meter->getLeftLevel(), 0.5 * std::pow (0.99992, 1000.0), 1.0e-5);

    // It falls to 0.001 after about ln(0.002) / ln(0.99992) = 77 680 samples, and the next
    // silent sample makes it exactly 0.
    const auto toFloor = (int) std::ceil (std::log (0.001 / (0.5 * std::pow (0.99992, 1000.0))) / std::log (0.99992));
    feed (*meter, std::vector<float> ((size_t) (toFloor - 200), 0.0f));
    EXPECT_GT (meter->getLeftLevel(), DeviceLevelMeter::silenceFloor);
    feed (*meter, std::vector<float> (400, 0.0f));
    EXPECT_EQ (meter->getLeftLevel(), 0.0f);
}

TEST (DeviceLevelMeter, ChannelShapes)
{
    WatchedMeter meter;
    feed (*meter, { 0.3f, -0.7f }, { 0.2f, -0.4f });
    EXPECT_EQ (meter->getLeftLevel(), 0.7f);
    EXPECT_EQ (meter->getRightLevel(), 0.4f);

    // No samples: both stay.
    feed (*meter, {}, {});
    EXPECT_EQ (meter->getLeftLevel(), 0.7f);

    // One channel: the right level is 0.
    feed (*meter, { 0.1f });
    EXPECT_GT (meter->getLeftLevel(), 0.69f);
    EXPECT_EQ (meter->getRightLevel(), 0.0f);

    // No channels: both 0.
    feed (*meter, { 0.9f }, { 0.9f });
    meter->update (nullptr, 0, 64);
    EXPECT_EQ (meter->getLeftLevel(), 0.0f);
    EXPECT_EQ (meter->getRightLevel(), 0.0f);
}

TEST (DeviceLevelMeter, GainRampsLinearlyOver2205SamplesAndClipsOnTheWay)
{
    WatchedMeter meter;
    const float target = std::pow (10.0f, 12.0f * 0.05f); // +12 dB
    meter->setGainTarget (target);
    EXPECT_EQ (meter->getGainTarget(), target);

    // A constant 0.5: the peak follows the rising gain, 0.5 * (1 + k * (target - 1) / 2205).
    int crossed = -1;
    for (int k = 1; k <= 3000; ++k)
    {
        feed (*meter, { 0.5f });
        const double gain = k < 2205 ? 1.0 + k * (target - 1.0) / 2205.0 : target;
        // Rising, every sample is a new peak; once the gain stands, a constant input alternates
        // between the peak and one decay step below it.
        ASSERT_NEAR (meter->getLeftLevel(), 0.5 * gain, 0.5 * gain * 1.0e-4) << k;
        if (crossed < 0 && meter->getLeftLevel() > 1.0f)
        {
            crossed = k;
            EXPECT_EQ (meter->getLeftClip(), 1);
        }
    }
    // 0.5 * g passes 1.0 where g = 2: k = 2205 / (target - 1), about 740.
    EXPECT_NEAR (crossed, 2205.0 / (target - 1.0), 1.5);
    EXPECT_EQ (meter->getRightClip(), 0);
}

TEST (DeviceLevelMeter, ClipFlagHoldsUntilAnUpdateFindsMoreThan2000Ms)
{
    WatchedMeter meter;
    fakeNowMs = 10'000;
    feed (*meter, { 1.5f }, { 0.5f });
    EXPECT_EQ (meter->getLeftClip(), 1);
    EXPECT_EQ (meter->getRightClip(), 0);

    // Quiet from now on; the level decays below 1.0 at once.
    fakeNowMs = 11'000;
    feed (*meter, std::vector<float> (6000, 0.0f), std::vector<float> (6000, 0.0f));
    ASSERT_LT (meter->getLeftLevel(), 1.0f);
    EXPECT_EQ (meter->getLeftClip(), 1);
    fakeNowMs = 12'000; // exactly 2000 ms: still held
    feed (*meter, { 0.0f }, { 0.0f });
    EXPECT_EQ (meter->getLeftClip(), 1);
    fakeNowMs = 12'001;
    feed (*meter, { 0.0f }, { 0.0f });
    EXPECT_EQ (meter->getLeftClip(), 0);

    // A new clip restarts the hold from its own time.
    fakeNowMs = 20'000;
    feed (*meter, { 0.0f }, { 2.0f });
    fakeNowMs = 21'000;
    feed (*meter, std::vector<float> (30000, 0.0f), std::vector<float> (30000, 0.0f));
    fakeNowMs = 21'500;
    feed (*meter, { 0.0f }, { 1.2f });
    fakeNowMs = 21'600;
    feed (*meter, std::vector<float> (6000, 0.0f), std::vector<float> (6000, 0.0f));
    ASSERT_LT (meter->getRightLevel(), 1.0f);
    fakeNowMs = 23'001; // 3001 ms after the first clip, 1501 after the second
    feed (*meter, { 0.0f }, { 0.0f });
    EXPECT_EQ (meter->getRightClip(), 1);
    fakeNowMs = 23'501;
    feed (*meter, { 0.0f }, { 0.0f });
    EXPECT_EQ (meter->getRightClip(), 0);
}

TEST (DeviceLevelMeter, UpdateAllocatesNothing)
{
    WatchedMeter meter;
    std::vector<float> l (4096, 0.25f), r (4096, -0.25f);
    const float* channels[2] = { l.data(), r.data() };
    const qor::test::AllocationCounter counter;
    for (int n : { 1, 17, 512, 4096 })
        meter->update (channels, 2, n);
    EXPECT_EQ (counter.count(), 0);
}
