/*
 * Builds look-and-feels by kind and controls which one is JUCE's default while a test runs.
 * makeDefault() opens a scope that remembers the earlier default, and TearDown() closes it. The
 * on-screen variant adds a desktop window and clears modal components before the window and then
 * the default go.
 */
#include "tests/common/ui/LookAndFeelFixture.h"

#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"
#include "common/ui/lookandfeel/QorDravoLookAndFeel.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"

namespace qor::test
{
const char* nameOf (LookAndFeelKind kind)
{
    switch (kind)
    {
        case LookAndFeelKind::Base: return "base";
        case LookAndFeelKind::Standard: return "standard";
        case LookAndFeelKind::Dark: return "dark";
        case LookAndFeelKind::Product: return "product";
    }
    return "?";
}

std::unique_ptr<cmn::BaseLookAndFeel> makeLookAndFeel (LookAndFeelKind kind)
{
    std::unique_ptr<cmn::BaseLookAndFeel> lf;
    switch (kind)
    {
        case LookAndFeelKind::Base: lf = std::make_unique<cmn::BaseLookAndFeel>(); break;
        case LookAndFeelKind::Standard: lf = std::make_unique<cmn::StandardLookAndFeel>(); break;
        case LookAndFeelKind::Dark: lf = std::make_unique<cmn::DarkGrayLookAndFeel>(); break;
        case LookAndFeelKind::Product: lf = std::make_unique<qor::QorDravoLookAndFeel>(); break;
    }
    lf->updateColourScheme();
    return lf;
}

ScopedDefaultLookAndFeel::ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)
    : previous (&juce::Desktop::getInstance().getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

ScopedDefaultLookAndFeel::~ScopedDefaultLookAndFeel()
{
    // The weak reference reads as null if the earlier look-and-feel has since been deleted; JUCE
    // then falls back to its built-in default.
    juce::LookAndFeel::setDefaultLookAndFeel (previous.get());
}

cmn::BaseLookAndFeel& LookAndFeelTest::get (LookAndFeelKind kind)
{
    // The enumerator's value is the index, so the array must keep the order of the enum.
    return *lookAndFeels[(size_t) kind];
}

cmn::BaseLookAndFeel& LookAndFeelTest::makeDefault (LookAndFeelKind kind)
{
    // The old scope must end first. Otherwise the new one would record the outgoing test look as
    // the previous default.
    defaultScope.reset();
    defaultScope = std::make_unique<ScopedDefaultLookAndFeel> (get (kind));
    return get (kind);
}

void LookAndFeelTest::TearDown()
{
    defaultScope.reset();
}
void OnScreenTest::SetUp()
{
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
}

void OnScreenTest::TearDown()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    window.removeFromDesktop();
    LookAndFeelTest::TearDown();
}
} // namespace qor::test
