// The chain editor's zoom slider on screen: its value pop-up while it is dragged.
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"

namespace qor::test
{
// Puts the editor on the desktop, presses the mouse at the centre of its zoom slider and checks
// that the value pop-up appears as a desktop window of its own, then releases.
TEST_F (ChainTreeTest, TheZoomSliderShowsItsValueOnTheDesktopWhileDragged)
{
    editor.setBounds (100, 100, 400, 300);
    editor.initialize();
    editor.addToDesktop (0);
    editor.setVisible (true);

    auto& slider = editor.viewport->getZoomSlider();
    // An empty slider would leave no real centre to press.
    ASSERT_FALSE (slider.getBounds().isEmpty());
    ASSERT_EQ (slider.getCurrentPopupDisplay(), nullptr);
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    sendMouseDown (slider, centre);
    auto* popup = slider.getCurrentPopupDisplay();
    // The slider owns the pop-up and may delete it after the release, so it is checked while the
    // button is down.
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isOnDesktop()) << "shown on the desktop, not inside the editor";
    EXPECT_EQ (popup->getParentComponent(), nullptr);
    sendMouseUp (slider, centre, centre);
    // Handles whatever the release posted while the editor is still on the desktop.
    deliverPosted();

    editor.removeFromDesktop();
}
} // namespace qor::test
