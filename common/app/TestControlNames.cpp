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

namespace
{
/** Below a showing component a descendant shows exactly when it and its parents up to there are
    visible: asking each one whether it shows would ask the window system, once per component,
    whether the window is minimised. */
void forEachVisible (juce::Component& component,
                     const std::function<void (const juce::String&, juce::Component&)>& visitor)
{
    if (! component.isVisible())
        return;
    if (const auto name = TestControlNames::get (component); name.isNotEmpty())
        visitor (name, component);
    for (auto* child : component.getChildren())
        forEachVisible (*child, visitor);
}
} // namespace

void TestControlNames::forEachShowing (juce::Component& root,
                                       const std::function<void (const juce::String&, juce::Component&)>& visitor)
{
    if (root.isShowing())
        forEachVisible (root, visitor);
}
} // namespace cmn
