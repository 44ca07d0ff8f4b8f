/*
 * Keeps the single factory in a function-local static, which is constructed at first use and so
 * does not depend on the order in which other files' statics are initialised.
 */
#include "ui/main/QorOnlineBrowserRegistry.h"

namespace qor
{
QorOnlineBrowserRegistry::Factory& QorOnlineBrowserRegistry::factoryStorage()
{
    static Factory factory;
    return factory;
}

void QorOnlineBrowserRegistry::setFactory (Factory factory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    factoryStorage() = std::move (factory);
}

const QorOnlineBrowserRegistry::Factory& QorOnlineBrowserRegistry::getFactory()
{
    return factoryStorage();
}

bool QorOnlineBrowserRegistry::hasFactory()
{
    return static_cast<bool> (factoryStorage());
}
} // namespace qor
