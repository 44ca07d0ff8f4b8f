/*
 * Builds the tabs of a docking bar that doubles as a switch between two screen modes. createPages
 * adds the tabs, and createTabButton supplies buttons that pair a tab's name with a screen mode
 * and a command. A click on a button whose mode is showing gets the usual tab handling; otherwise
 * the button posts its command. The online flag, fixed at construction, picks the settings key,
 * pins the bar to its strip and leaves out the second tab.
 */
#include "ui/main/QorLeftSideBar.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/TabbedPagesBar.h"
#include "ui/main/QorListPageMechanics.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "ui/main/QorPresetListOwner.h"

#include <cmath>

namespace qor
{
const char* const QorLeftSideBar::presetListTabName = "Preset List";
const char* const QorLeftSideBar::onlineTabName = "Online";

//==============================================================================
QorLeftSideBar::PageTabButton::PageTabButton (const juce::String& name, cmn::TabbedPagesBar& bar)
    : cmn::TabbedPagesButton (name, bar)
{
    // The name alone decides the pairing. Another name leaves both optionals empty, so the tab is
    // never active and a click does nothing.
    if (name == presetListTabName)
    {
        screenMode = QorEditorMode::Editor;
        command = QorCommandId::Editor;
        setTooltip (name);
    }
    else if (name == onlineTabName)
    {
        screenMode = QorEditorMode::OnlineBrowser;
        command = QorCommandId::OnlinePresets;
        setTooltip (name);
    }

    setWantsKeyboardFocus (false);
}

bool QorLeftSideBar::PageTabButton::isActiveTab() const
{
    // Looked up on each call, as the answer depends on where the button sits now. Without such a
    // parent the tab counts as inactive.
    const auto* screen = findParentComponentOfClass<QorPresetListOwner>();
    return screen != nullptr && screenMode.has_value() && screen->getEditorMode() == *screenMode;
}

void QorLeftSideBar::PageTabButton::clicked (const juce::ModifierKeys& modifiers)
{
    if (isActiveTab())
    {
        // Select the tab, collapse the bar when it is current, or the tab bar's popup hook.
        cmn::TabbedPagesButton::clicked (modifiers);
        return;
    }

    if (command.has_value())
        cmn::postAppCommand (toCommandID (*command), true);
}

//==============================================================================
QorLeftSideBar::QorLeftSideBar (juce::Component* parent, std::shared_ptr<juce::Component> first,
                                std::shared_ptr<juce::Component> second, bool isOnline)
    : cmn::BaseDockingPanel (parent),
      online (isOnline),
      settingsKey (isOnline ? "online.sidebar" : "left.sidebar"),
      firstPage (std::move (first)),
      secondPage (std::move (second))
{
    // setPanelState turns every request on an online bar into the collapsed state, so these
    // buttons would have no effect there.
    hasCollapseButtons = ! online;
}

QorLeftSideBar::~QorLeftSideBar()
{
    tabButton = nullptr;
    firstPage.reset();
    secondPage.reset();
}

int QorLeftSideBar::computeThickness()
{
    const auto w = cmn::getLookAndFeelUnitWidth();
    const auto S = cmn::BaseDockingPanel::getStripThickness();
    const auto font = QorListPageMechanics::getBaseFont();

    // Example with w = 8, S = 24 and names 90 wide together: A = 90 + 48 + 31 = 169, B = 200 and 9
    // * S = 216, so the result is 216.
    const auto A = (int) std::ceil (font.getStringWidthFloat (onlineTabName))
                   + (int) std::ceil (font.getStringWidthFloat (presetListTabName))
                   + 2 * juce::roundToInt (3.0 * w) + juce::roundToInt (1.3 * S);
    const auto B = juce::roundToInt (25.0 * w);
    return juce::jmax (A, B, 9 * S);
}

void QorLeftSideBar::setPanelState (int state, bool animate, bool notify)
{
    if (! online)
    {
        cmn::BaseDockingPanel::setPanelState (state, animate, notify);
        return;
    }

    // The browser's bar stays a strip, whatever is asked.
    if (getPanelState() == collapsed)
        return;

    // The first request collapses the bar without animation; later ones return above and notify no
    // one.
    cmn::BaseDockingPanel::setPanelState (collapsed, false, notify);
}

void QorLeftSideBar::loadState (int* state, int* tab)
{
    // The base must run first: it fills in both values, and only the tab is then overwritten.
    cmn::BaseDockingPanel::loadState (state, tab);
    *tab = 0;
}

void QorLeftSideBar::createPages()
{
    addTab (presetListTabName, firstPage.get(), false);

    // The way into the online browser, offered only while one can be made. Its button is active
    // only in the browser's mode, so on the editor screen a click posts the online command.
    if (! online && QorOnlineBrowserRegistry::hasFactory())
        addTab (onlineTabName, nullptr, false);
}

std::unique_ptr<cmn::TabbedPagesButton> QorLeftSideBar::createTabButton (cmn::TabbedPagesBar& bar,
                                                                         const juce::String& name)
{
    auto button = std::make_unique<PageTabButton> (name, bar);
    // Not owned: ownership goes to the caller with the return, so the pointer is good only while
    // that button lives.
    if (name == presetListTabName)
        tabButton = button.get();
    return button;
}
} // namespace qor
