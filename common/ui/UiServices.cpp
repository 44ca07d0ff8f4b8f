/*
 * Holds one pointer to the application's service object and routes the kit's free functions
 * through it. The object is not owned here, so it has to be unpublished before it is destroyed, or
 * get would hand out a dangling pointer. Each free function loads the pointer once and tests that
 * copy for null.
 */
#include "common/ui/UiServices.h"

#include <atomic>

namespace cmn
{
namespace
{
std::atomic<UiServices*> published { nullptr };
} // namespace

UiServices* UiServices::get() noexcept
{
    return published.load (std::memory_order_acquire);
}

void UiServices::publish (UiServices* services) noexcept
{
    published.store (services, std::memory_order_release);
}

void UiServices::unpublish (UiServices* services) noexcept
{
    // On a mismatch the exchange overwrites only the by-value parameter, which the caller never
    // sees.
    published.compare_exchange_strong (services, nullptr, std::memory_order_acq_rel);
}

bool UiServices::isMainWindowMinimised() const
{
    auto* window = getMainWindow();
    // Without a peer, as for a window not on the desktop, the answer is false.
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    return peer != nullptr && peer->isMinimised();
}

juce::PropertiesFile* getUiSettings()
{
    auto* services = UiServices::get();
    return services != nullptr ? services->getSettings() : nullptr;
}

void beginUiBusy()
{
    if (auto* services = UiServices::get())
        services->beginBusy();
}

void endUiBusy()
{
    if (auto* services = UiServices::get())
        services->endBusy();
}

bool isMainDocumentWindow (const juce::Component* component)
{
    auto* services = UiServices::get();
    return component != nullptr && services != nullptr && services->getMainWindow() == component;
}
} // namespace cmn

namespace cmn
{
bool isMainWindowMinimised()
{
    auto* services = UiServices::get();
    return services != nullptr && services->isMainWindowMinimised();
}

bool canDismissModal (juce::Component* component)
{
    auto* services = UiServices::get();
    return services == nullptr || services->canDismissModal (component);
}
} // namespace cmn
