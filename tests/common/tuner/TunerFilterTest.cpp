#include "common/tuner/TunerFilter.h"

#include "tests/common/tuner/TunerSignals.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using cmn::PitchCalculator;
using cmn::TunerFilter;

struct Shown
{
    float level;
    int note;
    int cents;
};

/** A display that records what it is told. The record outlives the display. */
class RecordingDisplay : public cmn::TunerInterface
{
public:
    explicit RecordingDisplay (std::shared_ptr<std::vector<Shown>> log = std::make_shared<std::vector<Shown>>())
        : shown (std::move (log))
    {
    }

    void setNote (float levelDb, int note, int cents) override { shown->push_back ({ levelDb, note, cents }); }
    bool shouldMuteOutput() override { return mute; }
    float getReferenceFrequency() override { return reference; }

    std::shared_ptr<std::vector<Shown>> shown;
    bool mute = false;
    float reference = 440.0f;
};

/** Delivers every message posted so far: a marker posted now runs after them. */
void deliverPosted()
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { done->store (true); });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([done] { return done->load(); }));
}

/** Runs the message loop until the filter has analysed `frames` frames in all. */
void analyseUntil (TunerFilter& filter, int frames)
{
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return filter.getNumFramesAnalysed() >= frames; }, 20000))
        << filter.getNumFramesAnalysed() << " of " << frames;
    deliverPosted();
}

void push (TunerFilter& filter, const std::vector<float>& signal, int block = 512)
{
    for (size_t i = 0; i < signal.size(); i += (size_t) block)
        filter.pushSamples (signal.data() + i, (int) std::min ((size_t) block, signal.size() - i));
}

std::vector<float> tone (double f, double rate, int n) { return qor::test::synthesise ({ { f, 0.5, 0.0, 0.0 } }, rate, n); }

TEST (TunerFilter, StartsDetachedAndIdle)
{
    TunerFilter filter;
    EXPECT_FALSE (filter.isRunning());
    EXPECT_FALSE (filter.isOutputMuted());
    EXPECT_FALSE (filter.isThreadRunning());
    EXPECT_EQ (filter.getTunerInterface(), nullptr);
    EXPECT_EQ (filter.getThreadName(), "TunerThread");
    EXPECT_EQ (filter.getReferenceFrequency(), 440.0f);
    const auto reading = filter.getReading();
    EXPECT_EQ (reading.level, -40.0f);
    EXPECT_EQ (reading.note, -1);
    EXPECT_EQ (reading.cents, -200);

    // Nothing is taken while it does not run.
    const float x[8] = {};
    filter.pushSamples (x, 8);
    EXPECT_EQ (filter.getNumPending(), 0);
}

TEST (TunerFilter, ATuneThroughTheThreadIsToldOnceAndItsEndOnce)
{
    RecordingDisplay display;
    TunerFilter filter;
    filter.setDeviceFormat (44100.0, 512);
    filter.setTunerInterface (&display);
    ASSERT_TRUE (filter.isRunning());
    EXPECT_TRUE (filter.isThreadRunning());

    // 12 frames of a steady A: one reading, nothing more while it stays.
    push (filter, tone (440.0, 44100.0, 12 * 4096));
    analyseUntil (filter, 12);
    ASSERT_EQ (display.shown->size(), 1u);
    EXPECT_EQ (display.shown->at (0).note, 0);
    EXPECT_EQ (display.shown->at (0).cents, 0);
    EXPECT_GT (display.shown->at (0).level, -40.0f);

    // It stops: exactly one "no note", however long the silence lasts.
    push (filter, std::vector<float> (3 * 4096, 0.0f));
    analyseUntil (filter, 15);
    ASSERT_EQ (display.shown->size(), 2u);
    EXPECT_EQ (display.shown->at (1).level, -40.0f);
    EXPECT_EQ (display.shown->at (1).note, -1);
    EXPECT_EQ (display.shown->at (1).cents, -200);

    filter.setTunerInterface (nullptr);
    EXPECT_FALSE (filter.isRunning());
    EXPECT_FALSE (filter.isThreadRunning());
}

TEST (TunerFilter, APluckedStringAtNinetySixKilohertzIsReadThroughTheDecimation)
{
    // A low E by Karplus-Strong: each new sample of its loop averages the sample one period back
    // and the one after it, so its true period is a whole number of samples less half a sample.
    const double rate = 96000.0;
    const auto period = (double) std::lround (rate / 82.41);
    const double f = rate / (period - 0.5);
    const auto truth = qor::test::trueNote (f);
    const auto signal = qor::test::PluckedString::generate (rate, (int) (0.6 * rate), 0.5f, { { 82.41, 0.0 } });

    RecordingDisplay display;
    TunerFilter filter;
    filter.setDeviceFormat (rate, 256);
    filter.setTunerInterface (&display);
    EXPECT_EQ (filter.getDecimation(), 2);
    push (filter, signal, 256);
    analyseUntil (filter, (int) signal.size() / (2 * 4096));
    ASSERT_FALSE (display.shown->empty());
    const auto last = display.shown->back();
    EXPECT_EQ (last.note, truth.note);
    EXPECT_LE (std::abs (last.cents - std::lround (truth.cents)), 1) << truth.cents;
    filter.setTunerInterface (nullptr);
}

TEST (TunerFilter, TheDisplaysChangeMessagesSetReferenceAndMute)
{
    RecordingDisplay display;
    TunerFilter filter;
    filter.setDeviceFormat (48000.0, 128);
    display.mute = true;
    display.reference = 445.0f;
    filter.setTunerInterface (&display);
    EXPECT_TRUE (filter.isOutputMuted());
    EXPECT_EQ (filter.getReferenceFrequency(), 445.0f);
    EXPECT_EQ (filter.getNoteTables().frequency[0], 445.0f);

    push (filter, tone (440.0, 48000.0, 4 * 4096));
    analyseUntil (filter, 4);
    ASSERT_GT (filter.getHistory().runLength, 0);

    // Another broadcaster's message changes nothing.
    juce::ChangeBroadcaster stranger;
    display.reference = 432.0f;
    display.mute = false;
    filter.changeListenerCallback (&stranger);
    EXPECT_EQ (filter.getReferenceFrequency(), 445.0f);
    EXPECT_GT (filter.getHistory().runLength, 0);
    EXPECT_TRUE (filter.isOutputMuted());

    // The display's own: new tables, a fresh history, the mute setting.
    display.sendSynchronousChangeMessage();
    EXPECT_EQ (filter.getReferenceFrequency(), 432.0f);
    EXPECT_EQ (filter.getNoteTables().frequency[0], 432.0f);
    EXPECT_EQ (filter.getNoteTables().logarithm[0], std::log (432.0f));
    EXPECT_EQ (filter.getHistory().runLength, 0);
    EXPECT_FALSE (filter.isOutputMuted());

    // A reference that is no frequency reads as 440 instead of stalling the note search.
    display.reference = std::numeric_limits<float>::quiet_NaN();
    display.sendSynchronousChangeMessage();
    EXPECT_EQ (filter.getReferenceFrequency(), 440.0f);

    filter.setTunerInterface (nullptr);
    EXPECT_FALSE (filter.isOutputMuted());
}

TEST (TunerFilter, APushThatDoesNotFitIsCutToTheFreeSpace)
{
    RecordingDisplay display;
    TunerFilter filter;
    filter.setDeviceFormat (44100.0, 512);
    filter.setTunerInterface (&display);

    // 70000 at once: 64000 are kept, which the thread then takes as 15 frames, leaving 2560
    // (70000 kept would have made 17 frames and left 288).
    const auto signal = tone (220.0, 44100.0, 70000);
    filter.pushSamples (signal.data(), (int) signal.size());
    EXPECT_LE (filter.getNumPending(), 64000);
    analyseUntil (filter, 15);
    EXPECT_EQ (filter.getNumFramesAnalysed(), 15);
    EXPECT_EQ (filter.getNumPending(), 64000 - 15 * 4096);
    filter.setTunerInterface (nullptr);
}

TEST (TunerFilter, ADisplayGoneBeforeItsUpdateRunsReceivesNothing)
{
    auto log = std::make_shared<std::vector<Shown>>();
    auto display = std::make_unique<RecordingDisplay> (log);
    TunerFilter filter;
    filter.setDeviceFormat (44100.0, 512);
    filter.setTunerInterface (display.get());
    push (filter, tone (440.0, 44100.0, 2 * 4096));

    // Wait for the update to be posted without running the message loop.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (filter.getNumFramesAnalysed() < 2 && juce::Time::getMillisecondCounter() < until)
        std::this_thread::yield();
    ASSERT_EQ (filter.getNumFramesAnalysed(), 2);

    display.reset();
    deliverPosted();
    EXPECT_TRUE (log->empty());

    // The filter notices the display has gone and detaches cleanly.
    filter.setTunerInterface (nullptr);
    EXPECT_FALSE (filter.isThreadRunning());
}

TEST (TunerFilter, AReattachedDisplayIsToldOnlyWhatChanged)
{
    RecordingDisplay first, second;
    TunerFilter filter;
    filter.setDeviceFormat (44100.0, 512);
    filter.setTunerInterface (&first);
    push (filter, tone (440.0, 44100.0, 3 * 4096));
    analyseUntil (filter, 3);
    ASSERT_EQ (first.shown->size(), 1u);

    // The reading survives the change of display: the same A is not told again.
    filter.setTunerInterface (&second);
    push (filter, tone (440.0, 44100.0, 3 * 4096));
    analyseUntil (filter, 6);
    EXPECT_TRUE (second.shown->empty());
    push (filter, tone (493.88, 44100.0, 3 * 4096));
    analyseUntil (filter, 9);
    ASSERT_FALSE (second.shown->empty());
    EXPECT_EQ (second.shown->back().note, 2);
    EXPECT_EQ (first.shown->size(), 1u);
    filter.setTunerInterface (nullptr);
}

TEST (TunerFilter, PushingWhileTheAnalysisRestartsIsSafe)
{
    RecordingDisplay a, b;
    TunerFilter filter;
    filter.setDeviceFormat (44100.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<long long> allocations { -1 };
    std::thread audio ([&]
    {
        const auto block = tone (330.0, 44100.0, 256);
        qor::test::AllocationCounter counter;
        while (! stop.load())
            filter.pushSamples (block.data(), (int) block.size());
        allocations.store (counter.count());
    });

    for (int i = 0; i < 40; ++i)
    {
        filter.setTunerInterface (i % 2 == 0 ? &a : &b);
        EXPECT_TRUE (filter.isRunning());
        filter.prepare();
        EXPECT_LE (filter.getNumPending(), TunerFilter::fifoSize - 1);
        if (i % 5 == 4)
        {
            filter.setTunerInterface (nullptr);
            EXPECT_FALSE (filter.isRunning());
            EXPECT_FALSE (filter.isThreadRunning());
        }
        if (i % 7 == 6)
        {
            filter.release();
            EXPECT_FALSE (filter.isRunning());
            filter.prepare();
        }
    }
    stop.store (true);
    audio.join();
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_LE (filter.getNumPending(), TunerFilter::fifoSize - 1);
    filter.setTunerInterface (nullptr);
    deliverPosted();
}
} // namespace
