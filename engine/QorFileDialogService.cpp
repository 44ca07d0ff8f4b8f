/*
 * Holds the single dialog service in a function-local static, created on first use; install
 * deletes the previous service, and getInstalled lends a pointer without ownership.
 */
#include "engine/QorFileDialogService.h"

namespace qor
{
namespace
{
std::unique_ptr<QorFileDialogService>& installedService()
{
    static std::unique_ptr<QorFileDialogService> service;
    return service;
}
} // namespace

void QorFileDialogService::install (std::unique_ptr<QorFileDialogService> service)
{
    installedService() = std::move (service);
}

QorFileDialogService* QorFileDialogService::getInstalled() noexcept
{
    return installedService().get();
}
} // namespace qor
