#pragma once

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace qor::test
{
/** Runs everything posted to the message thread so far (command messages included) before
    returning; fails the calling test if the loop does not get there. */
inline void deliverPosted()
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { done->store (true); });
    ASSERT_TRUE (pumpMessagesUntil ([done] { return done->load(); }));
}
} // namespace qor::test
