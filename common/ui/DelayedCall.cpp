#include "common/ui/DelayedCall.h"

#include <memory>
#include <utility>
#include <vector>

namespace cmn
{
DelayedCall::~DelayedCall()
{
    stopTimer();
}

void DelayedCall::start (int milliseconds, std::function<void()> callToRun)
{
    call = std::move (callToRun);
    startTimer (milliseconds);
}

void DelayedCall::cancel()
{
    stopTimer();
    call = nullptr;
}

void DelayedCall::timerCallback()
{
    stopTimer();
    // Moved out first: the call may start another delayed call, or destroy this one's owner.
    if (auto toRun = std::move (call))
        toRun();
}

namespace
{
/** The owner of callAfterDelay's pending calls; deleted with the toolkit's other singletons. */
class PendingDelayedCalls final : private juce::DeletedAtShutdown
{
public:
    ~PendingDelayedCalls() override { clearSingletonInstance(); }

    void add (int milliseconds, std::function<void()> callToRun)
    {
        auto& slot = calls.emplace_back (std::make_unique<DelayedCall>());
        auto* delayed = slot.get();
        delayed->start (milliseconds, [this, delayed, toRun = std::move (callToRun)]() mutable {
            // Kept alive while it runs: the call may schedule another, which may grow the list.
            auto runNow = std::move (toRun);
            remove (delayed);
            runNow();
        });
    }

    int clear()
    {
        const auto dropped = (int) calls.size();
        calls.clear();
        return dropped;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingDelayedCalls)

private:
    void remove (DelayedCall* delayed)
    {
        for (auto it = calls.begin(); it != calls.end(); ++it)
            if (it->get() == delayed)
            {
                calls.erase (it);
                return;
            }
    }

    std::vector<std::unique_ptr<DelayedCall>> calls;
};

JUCE_IMPLEMENT_SINGLETON (PendingDelayedCalls)
} // namespace

void callAfterDelay (int milliseconds, std::function<void()> callToRun)
{
    JUCE_ASSERT_MESSAGE_THREAD
    PendingDelayedCalls::getInstance()->add (milliseconds, std::move (callToRun));
}

int cancelPendingDelayedCalls()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* pending = PendingDelayedCalls::getInstanceWithoutCreating();
    return pending != nullptr ? pending->clear() : 0;
}
} // namespace cmn
