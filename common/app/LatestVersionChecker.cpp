#include "common/app/LatestVersionChecker.h"

namespace cmn
{
LatestVersionChecker::LatestVersionChecker (AddressProvider provider)
    : addressProvider (std::move (provider))
{
}

LatestVersionChecker::~LatestVersionChecker() = default;

void LatestVersionChecker::checkNow()
{
    completed = false;
    newerVersionAvailable = false;

    // The address is asked for only now: finding it may probe the network.
    lastAddress = addressProvider ? addressProvider() : juce::String();

    // The listeners are taken out first: one that starts a new check from its callback
    // registers for that check only.
    auto toTell = listeners.getListeners();
    listeners.clear();
    for (auto* listener : toTell)
        listener->latestVersionCheckFinished (*this);
}
} // namespace cmn
