/*
 * Keeps the translation function in one atomic pointer, which translate loads once per call, so
 * the pointer tested is the pointer called.
 */
#include "effects/model/QorTranslation.h"

#include <atomic>

namespace qor
{
namespace
{
std::atomic<QorTranslation::Function> installed { nullptr };
}

void QorTranslation::install (Function fn) noexcept
{
    installed.store (fn);
}

juce::String QorTranslation::translate (const juce::String& text)
{
    if (const auto fn = installed.load())
        return fn (text);
    return text;
}
} // namespace qor
