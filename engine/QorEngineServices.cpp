/*
 * Keeps the installed services twice: an owning pointer controls their lifetime, while an atomic
 * raw pointer lets getInstalled read without a lock.
 */
#include "engine/QorEngineServices.h"

#include <atomic>

namespace qor
{
namespace
{
std::atomic<QorEngineServices*> installedEngineServices { nullptr };

std::unique_ptr<QorEngineServices>& ownedEngineServices()
{
    static std::unique_ptr<QorEngineServices> services;
    return services;
}
} // namespace

void QorEngineServices::install (std::unique_ptr<QorEngineServices> services)
{
    // Published first, so that getInstalled stops returning the old object before the next line
    // deletes it.
    installedEngineServices.store (services.get());
    ownedEngineServices() = std::move (services);
}

QorEngineServices* QorEngineServices::getInstalled() noexcept
{
    return installedEngineServices.load();
}
} // namespace qor
