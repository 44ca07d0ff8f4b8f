// The per-effect panels on a virtual display: an amplifier's face reaching the screen, the
// "Fourteen Cali" channel switch clicked with the real pointer and its lamp changing colour at once,
// and a knob's value bubble shown over the owner, outside the small panel.

#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorFourteenAmpEditor.h"
#include "ui/params/QorParamEditorNum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::test
{
namespace
{
/** The mean absolute difference per channel between two pictures of one size, over the pixels
    outside the given rectangles; -1 when no pixel is left. */
double meanDifferenceOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& skip)
{
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (skip.containsPoint ({ x, y }))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
            count += 3;
        }
    return count > 0 ? sum / (double) count : -1.0;
}

/** How many pixels differ between two pictures of one size. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

/** A panel of the registry in the test owner's parameters panel, in a window on the display. */
class EffectPanelsGuiTest : public OnScreenTest
{
protected:
    void SetUp() override
    {
        OnScreenTest::SetUp();
        window.setBounds (100, 100, 800, 300);
        window.addAndMakeVisible (owner.ownerComponent);
        owner.ownerComponent.setBounds (window.getLocalBounds());
        owner.paramsPanel.setBounds (10, 40, 780, 250);
        owner.onOff.setOn (true, juce::dontSendNotification);
        ASSERT_TRUE (xtest.isUsable());
    }

    void TearDown() override
    {
        if (panel != nullptr)
            owner.paramsPanel.removeChildComponent (panel.get());
        panel.reset();
        OnScreenTest::TearDown();
    }

    /** Shows the catalogue's effect of that id on a panel at the top left of the parameters
        panel, its size half its face's, and waits until the face reaches the screen. */
    void show (QorEffectTypeId id)
    {
        auto effect = QorEffectInfo::clone (*catalogue.getEffect (id));
        effect->on = 1.0f;
        shown = effect;
        panel = QorEffectEditorRegistry::getInstance().make (owner, effect);
        ASSERT_NE (panel, nullptr);
        panel->init();
        owner.paramsPanel.addAndMakeVisible (*panel);
        panel->toBack();
        const cmn::ResourceImage face (panel->getBackgroundImage());
        ASSERT_TRUE (face.hasImage());
        panel->setBounds (0, 0, face.getImage().getWidth() / 2, face.getImage().getHeight() / 2);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return isOnScreen(); }))
            << xtest.describeScreen();
    }

    /** Whether the panel's centre pixel on screen is the face's. */
    bool isOnScreen()
    {
        const auto area = panel->getScreenBounds();
        const auto grabbed = xtest.grabScreen (area);
        juce::Image expected (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (expected);
            panel->paintEntireComponent (g, false);
        }
        return grabbed.isValid() && countDifferentPixels (grabbed, expected) < area.getWidth() * area.getHeight() / 10;
    }

    const QorEffectFactory catalogue { nullptr };
    TestPanelOwner owner;
    XTestKeyboard xtest;
    std::shared_ptr<QorEffectInfo> shown;
    std::shared_ptr<QorEffectEditor> panel;
};

TEST_F (EffectPanelsGuiTest, TheAmplifiersFaceReachesTheScreenOutsideItsControls)
{
    show (0x0D0100);
    const auto area = panel->getScreenBounds();
    const auto grabbed = xtest.grabScreen (area);
    ASSERT_EQ (grabbed.getBounds(), area.withZeroOrigin());

    const cmn::ResourceImage face (1104);
    const auto scaled = face.getImage().rescaled (area.getWidth(), area.getHeight(), juce::Graphics::highResamplingQuality);
    juce::RectangleList<int> controls;
    for (auto* child : panel->getChildren())
        if (child->isVisible())
            controls.add (child->getBounds().expanded (2));
    for (auto* button : { owner.getEffectMenuButton(), owner.getMidiButton() })
        controls.add (button->getBounds().expanded (2) - panel->getPosition());
    EXPECT_LT (meanDifferenceOutside (grabbed, scaled, controls), 8.0);

    // A placeholder would not do: the face differs from a plain fill of its mean colour.
    juce::Image flat (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    flat.clear (flat.getBounds(), grabbed.getPixelAt (area.getWidth() / 2, area.getHeight() / 2));
    EXPECT_GT (meanDifferenceOutside (grabbed, flat, controls), 8.0);
}

TEST_F (EffectPanelsGuiTest, TheChannelSwitchTakesARealClickAndTheLampChangesColourAtOnce)
{
    show (0x0E0800);
    auto* fourteen = dynamic_cast<QorFourteenAmpEditor*> (panel.get());
    ASSERT_NE (fourteen, nullptr);
    auto* channel = fourteen->getChannelSwitch();
    auto* lamp = fourteen->getSpecialButton (QorEffectEditor::ledId);
    ASSERT_TRUE (channel->isShowing());
    ASSERT_TRUE (lamp->isShowing());
    ASSERT_TRUE (lamp->getToggleState()) << "the effect is on";
    ASSERT_FALSE (channel->getToggleState());
    const auto lampArea = lamp->getScreenBounds();
    const auto before = xtest.grabScreen (lampArea);

    const auto centre = channel->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.click (centre.x, centre.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return channel->getToggleState(); })) << xtest.describeScreen();
    EXPECT_EQ (shown->parameters.front()->value, 1.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.values.size() == 1; }));
    EXPECT_EQ (owner.values.back(), std::make_tuple (owner.selected, 0, 1));
    // The lamp shows the other channel's colour without anything else changing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return countDifferentPixels (before, xtest.grabScreen (lampArea)) > lampArea.getWidth(); }));

    ASSERT_TRUE (xtest.click (centre.x, centre.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! channel->getToggleState() && owner.values.size() == 2; }));
    EXPECT_EQ (owner.values.back(), std::make_tuple (owner.selected, 0, 0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return countDifferentPixels (before, xtest.grabScreen (lampArea)) == 0; }));
}

TEST_F (EffectPanelsGuiTest, AKnobsBubbleShowsOverTheOwnerUnclippedByThePanel)
{
    show (0x030000);
    auto& ownerComponent = owner.getOwnerComponent();
    const int childrenBefore = ownerComponent.getNumChildComponents();
    std::shared_ptr<QorParamEditorBase> gain;
    for (const auto& editor : owner.paramEditors)
        if (editor->getParamInfo()->number == 0)
            gain = editor;
    ASSERT_NE (gain, nullptr);
    const auto knob = gain->getScreenBounds();
    ASSERT_TRUE (xtest.press (knob.getCentreX(), knob.getCentreY()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ownerComponent.getNumChildComponents() > childrenBefore; })) << xtest.describeScreen();
    auto* bubble = ownerComponent.getChildComponent (ownerComponent.getNumChildComponents() - 1);
    ASSERT_NE (bubble, &owner.paramsPanel);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bubble->isShowing(); }));
    EXPECT_TRUE (bubble->getScreenBounds().intersects (window.getScreenBounds()));
    ASSERT_TRUE (xtest.release());
    pumpMessagesUntil ([&] { return ! gain->isMouseButtonDown (true); });
}
} // namespace
} // namespace qor::test
