// The look-and-feels as JUCE's default: stock widgets, message boxes and progress windows keep
// working and take the scheme's colours.
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/MessagePump.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using qor::test::LookAndFeelKind;

// Joins the fixture that owns the look-and-feels with the kind as test parameter, so each TEST_P
// below runs once per kind.
class DefaultLookAndFeel : public qor::test::LookAndFeelTest,
                           public ::testing::WithParamInterface<LookAndFeelKind>
{
};

// Returns the front-most modal component, or null when there is none, which lets the tests use it
// as the condition of a message pump.
juce::Component* firstModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
}

TEST_P (DefaultLookAndFeel, BecomesTheAppLookAndFeelAndIsRestoredAfterwards)
{
    // Taken before the inner block, whose end destroys the scope; the last check then compares the
    // restored default by address.
    auto& before = juce::Desktop::getInstance().getDefaultLookAndFeel();
    {
        qor::test::ScopedDefaultLookAndFeel scope (get (GetParam()));
        EXPECT_EQ (cmn::getAppLookAndFeel(), &get (GetParam()));
        EXPECT_EQ (cmn::getLookAndFeelUnitHeight(), get (GetParam()).unitHeight);
    }
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &before);
}

TEST_P (DefaultLookAndFeel, StockWidgetsPaintWithTheSchemesColours)
{
    // The widgets below are given no look-and-feel of their own, so they pick up the default set
    // here.
    auto& lf = makeDefault (GetParam());
    const auto name = juce::String ("stock-") + qor::test::nameOf (GetParam()) + "-";

    juce::ListBox list;
    list.setBounds (0, 0, 120, 80);
    // The list has no rows, so its centre shows the plain background.
    EXPECT_TRUE (qor::test::pixelIs (qor::test::renderComponent (list, name + "list"), 60, 40, lf.buttonColour));

    juce::TextEditor editor;
    editor.setBounds (0, 0, 120, 24);
    EXPECT_TRUE (qor::test::pixelIs (qor::test::renderComponent (editor, name + "editor"), 60, 12, lf.fieldColour));

    // The rest only have to paint without trouble.
    juce::DocumentWindow window ("Window", juce::Colours::black, 0, false);
    window.removeColour (juce::ResizableWindow::backgroundColourId); // ask the look-and-feel
    // The progress bar keeps a reference to this variable, so it is declared first and outlives
    // the bar.
    double progress = 0.4;
    juce::TextButton textButton ("Text");
    juce::ToggleButton toggle ("Toggle");
    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    juce::ComboBox combo;
    combo.addItemList ({ "One", "Two" }, 1);
    combo.setSelectedId (1);
    juce::Label label ({}, "Label");
    // Horizontal: at 160 x 60 the thumb, at least twice the bar's thickness long, still fits.
    juce::ScrollBar scrollBar (false);
    scrollBar.setRangeLimits (0.0, 100.0);
    scrollBar.setCurrentRange (10.0, 20.0);
    juce::ProgressBar progressBar (progress);
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    // The final argument hands the new component to the tabs, which delete it.
    tabs.addTab ("One", lf.panelColour, new juce::Component(), true);
    tabs.addTab ("Two", lf.panelColour, new juce::Component(), true);
    juce::GroupComponent group ({}, "Group");
    juce::TreeView tree;
    juce::TableHeaderComponent header;
    header.addColumn ("Column", 1, 80);
    // The keyboard component refers to this state and must be destroyed before it, hence the order
    // of declaration.
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    juce::HyperlinkButton link ("Link", {});
    juce::PropertyPanel properties;

    // Pairs a widget with the suffix of its picture's name and with whether an empty picture
    // counts as a failure. The full name includes the kind, for example "stock-dark-toggle".
    struct Widget
    {
        const char* name;
        juce::Component* component;
        bool drawsSomething; // an empty tree or property panel shows nothing at all
    };
    const Widget widgets[] = {
        { "text-button", &textButton, true }, { "toggle", &toggle, true },     { "rotary", &rotary, true },
        { "linear", &linear, true },          { "combo", &combo, true },       { "label", &label, true },
        { "scroll-bar", &scrollBar, true },   { "progress", &progressBar, true }, { "tabs", &tabs, true },
        { "group", &group, true },            { "tree", &tree, false },        { "table-header", &header, true },
        { "keyboard", &keyboard, true },      { "link", &link, true },         { "properties", &properties, false },
        { "window", &window, true },
    };
    for (const auto& w : widgets)
    {
        w.component->setBounds (0, 0, 160, 60);
        const auto image = qor::test::renderComponent (*w.component, name + w.name);
        // Pixels with any opacity count as drawn, whatever their colour. The tree and property
        // panel are still rendered, but nothing is asked of their pixels.
        const auto inked = qor::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
        if (w.drawsSomething)
        {
            EXPECT_GT (inked, 0) << w.name;
        }
    }
}

TEST_P (DefaultLookAndFeel, MessageBoxShowsAndCloses)
{
    makeDefault (GetParam());
    // Starts below any button result, so a value of 0 or more shows that the callback has run.
    int result = -1;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Title", "Something happened", "OK",
                                            nullptr, juce::ModalCallbackFunction::create ([&] (int r) { result = r; }));

    // The box opens asynchronously, so messages have to be pumped before it can be found. ASSERT
    // ends the test here if it does not appear.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return firstModal() != nullptr; }));
    auto* box = dynamic_cast<juce::AlertWindow*> (firstModal());
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isOnDesktop());
    EXPECT_EQ (&box->getLookAndFeel(), &get (GetParam()));

    juce::TextButton* ok = nullptr;
    // Finds the button by its text, so the test does not depend on the order of the box's
    // children.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "OK")
            ok = button;
    ASSERT_NE (ok, nullptr);
    // triggerClick() only posts a message; the click itself happens during the pump below.
    ok->triggerClick();

    // Waits for both the callback and the end of the modal state, since nothing here relies on
    // which comes first. It also keeps the captured result alive until the callback has used it.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return result >= 0 && firstModal() == nullptr; }));
}

TEST_P (DefaultLookAndFeel, ProgressWindowRunsItsJob)
{
    makeDefault (GetParam());

    // A job that stays busy until the test lets it go. run() works on the background thread, so
    // the release flag it polls is atomic. threadComplete() is called on the message thread, which
    // is also where the test reads the plain completed flag.
    struct Job final : juce::ThreadWithProgressWindow
    {
        Job() : juce::ThreadWithProgressWindow ("Working", true, false) {}

        void run() override
        {
            // The exit check lets the thread stop even if a failed ASSERT leaves the test before
            // release is set.
            while (! release && ! threadShouldExit())
                wait (5);
        }

        void threadComplete (bool) override { completed = true; }

        std::atomic<bool> release { false };
        bool completed = false;
    };

    Job job;
    job.setProgress (0.5); // on the message thread, where the window's bar reads it
    job.launchThread();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return firstModal() != nullptr; }));
    auto* window = dynamic_cast<juce::AlertWindow*> (firstModal());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isOnDesktop());

    // Released only after the window has been examined; a job that ended at once could take its
    // window away before the pump saw it.
    job.release = true;
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return job.completed && firstModal() == nullptr; }));
}

TEST (LookAndFeelFocusOutline, FramesTheComponentInTranslucentYellow)
{
    const auto lf = qor::test::makeLookAndFeel (LookAndFeelKind::Product);
    juce::Component parent, child;
    parent.setBounds (100, 100, 200, 150);
    parent.addAndMakeVisible (child);
    child.setBounds (20, 30, 80, 40);
    parent.addToDesktop (0);
    parent.setVisible (true);

    const auto outline = lf->createFocusOutlineForComponent (child);
    outline->setOwner (&child);
    // The outline is a sibling of the framed component, added to the same parent. Index 1 is
    // therefore the frame, in front of the child at index 0.
    ASSERT_EQ (parent.getNumChildComponents(), 2);
    auto* frame = parent.getChildComponent (1);
    EXPECT_EQ (frame->getBounds(), child.getBounds());

    const auto image = qor::test::renderComponent (*frame, "focus-outline");
    // The frame is 80 x 40 in its own coordinates. (0, 20) lies on the left edge, (40, 39) on the
    // bottom edge and (40, 20) in the middle, which has to stay clear so that the component shows
    // through.
    EXPECT_TRUE (qor::test::pixelIs (image, 0, 20, juce::Colour (0x99ffff00), 3));
    EXPECT_TRUE (qor::test::pixelIs (image, 40, 39, juce::Colour (0x99ffff00), 3));
    EXPECT_TRUE (qor::test::pixelIs (image, 40, 20, juce::Colours::transparentBlack));
    outline->setOwner (nullptr);
}

TEST (LookAndFeelDropShadower, CastsTheSchemesShadowTwelvePixelsDeep)
{
    // Radius 10 and a 2 px downward offset make a 12 px band below a floating component.
    std::vector<int> nearAlpha;
    for (auto kind : { LookAndFeelKind::Standard, LookAndFeelKind::Dark })
    {
        const auto lf = qor::test::makeLookAndFeel (kind);
        juce::Component parent, child;
        parent.setBounds (100, 100, 300, 200);
        parent.addAndMakeVisible (child);
        child.setBounds (50, 50, 100, 60);
        parent.addToDesktop (0);
        parent.setVisible (true);

        const auto shadower = lf->createDropShadowerForComponent (child);
        shadower->setOwner (&child);
        // The child itself plus four shadow strips, one for each side.
        ASSERT_EQ (parent.getNumChildComponents(), 5);

        juce::Component* below = nullptr;
        // The strip is recognised by its bounds: the child ends at y = 50 + 60 = 110, and the
        // strip continues from there with the child's x and width, 12 px deep.
        for (auto* c : parent.getChildren())
            if (c->getBounds() == juce::Rectangle<int> (50, 110, 100, 12))
                below = c;
        ASSERT_NE (below, nullptr);

        const auto image = qor::test::renderComponent (*below, juce::String ("drop-shadow-") + qor::test::nameOf (kind));
        // Row 1 is close to the component and row 11 is the strip's last, so the alpha has to fall
        // from one to the other.
        const auto near = image.getPixelAt (50, 1);
        const auto far = image.getPixelAt (50, 11);
        EXPECT_EQ (near.getRed(), 0);
        EXPECT_GT (near.getAlpha(), far.getAlpha());
        nearAlpha.push_back (near.getAlpha());
        shadower->setOwner (&parent);
    }

    // The dark scheme's opaque shadow colour against the light scheme's half-transparent one.
    ASSERT_EQ (nearAlpha.size(), 2u);
    // Entry 0 is the standard look and entry 1 the dark one, in loop order. Without this check two
    // invisible shadows would satisfy the ratio below, which expects about twice the alpha: 20
    // would call for 39.8, give or take 4.
    EXPECT_GT (nearAlpha[0], 0);
    EXPECT_NEAR (nearAlpha[1], nearAlpha[0] * 255.0 / 128.0, 4.0);
}

INSTANTIATE_TEST_SUITE_P (Schemes, DefaultLookAndFeel, ::testing::ValuesIn (qor::test::allLookAndFeelKinds),
                          [] (const auto& info) { return std::string (qor::test::nameOf (info.param)); });
} // namespace
