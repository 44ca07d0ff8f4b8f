#include "common/app/TestControlNames.h"

namespace cmn
{
namespace
{
const juce::Identifier nameProperty ("qor.test.control");
} // namespace

void TestControlNames::set (juce::Component& control, const juce::String& name)
{
    if (name.isEmpty())
        control.getProperties().remove (nameProperty);
    else
        control.getProperties().set (nameProperty, name);
}

juce::String TestControlNames::get (const juce::Component& control)
{
    return control.getProperties()[nameProperty].toString();
}

void TestControlNames::forEachShowing (juce::Component& root,
                                       const std::function<void (const juce::String&, juce::Component&)>& visitor)
{
    if (! root.isShowing())
        return;
    if (const auto name = get (root); name.isNotEmpty())
        visitor (name, root);
    for (auto* child : root.getChildren())
        forEachShowing (*child, visitor);
}
} // namespace cmn
