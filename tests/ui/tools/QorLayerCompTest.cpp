// The loop station's layer strips: their layout, their buttons and what a click on them does to
// the layer, on a looper that restored its layers.
#include "common/app/TestControlNames.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "tests/ui/tools/LooperPageFixture.h"
#include "ui/tools/QorLayerComp.h"

namespace qor
{
namespace
{
using test::LooperPageTest;

// Covers normal, low, narrow and nearly flat strips. At height 60 the 22 pixel header, the 34
// pixel knob and a 4 pixel margin use everything up, so the meter gets height 0 and is hidden. At
// width 30 the mute and solo buttons keep 9 pixels from either edge and share the remaining 12, 6
// each. Some areas may start at negative coordinates, since narrow strips keep the knob centred at
// full width.
TEST_F (LooperPageTest, StripSizesFollowItsWidthAndHeight)
{
    storeLayerCount (1);
    auto& p = build();
    auto strip = p.getStrips().at (0);
    using R = juce::Rectangle<int>;
    const struct
    {
        int width, height;
        R icon, name, remove, pan, meter, mute, solo;
        bool meterShown;
    } cases[] = {
        { 101, 150, { 0, 0, 22, 22 }, { 22, 0, 57, 22 }, { 83, 4, 14, 14 }, { 29, 104, 42, 42 }, { 17, 22, 50, 74 }, { 9, 91, 19, 19 }, { 73, 91, 19, 19 }, true },
        { 101, 60, { 0, 0, 22, 22 }, { 22, 0, 57, 22 }, { 83, 4, 14, 14 }, { 29, 22, 42, 34 }, { 17, 22, 50, 0 }, { 9, 13, 19, 19 }, { 73, 13, 19, 19 }, false },
        { 30, 150, { 0, 0, 22, 22 }, { 22, 0, 0, 22 }, { 26, 4, 0, 14 }, { -6, 104, 42, 42 }, { -6, 22, 50, 74 }, { 9, 91, 6, 19 }, { 15, 91, 6, 19 }, true },
        { 101, 3, { 0, 0, 0, 0 }, { 0, 0, 101, 0 }, { 105, 4, 0, 0 }, { 29, 0, 42, 0 }, { 17, 0, 50, 0 }, { 9, -9, 19, 19 }, { 73, -9, 19, 19 }, false },
    };
    for (const auto& c : cases)
    {
        // One strip goes through all sizes, so each layout must depend on the current size alone.
        // The meter hidden by the second case has to come back in the third.
        strip->setBounds (0, 0, c.width, c.height);
        const auto size = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_EQ (strip->getIconArea(), c.icon) << size;
        EXPECT_EQ (strip->getNameArea(), c.name) << size;
        EXPECT_EQ (strip->getRemoveButton().getBounds(), c.remove) << size;
        EXPECT_EQ (strip->getPanSlider().getBounds(), c.pan) << size;
        ASSERT_NE (strip->getMeter(), nullptr);
        EXPECT_EQ (strip->getMeter()->getBounds(), c.meter) << size;
        EXPECT_EQ (strip->getMeter()->isVisible(), c.meterShown) << size;
        EXPECT_EQ (strip->getMuteButton().getBounds(), c.mute) << size;
        EXPECT_EQ (strip->getSoloButton().getBounds(), c.solo) << size;
    }
}

TEST_F (LooperPageTest, StripButtonsMeterAndKnobShowTheLayer)
{
    // The values are name, colour, mute, solo, level in dB and pan. Pan is stored from -1 to 1 but
    // the knob works in percent, so -0.5 is expected as -50 further down.
    storeLayers ({ { "take", "ff2080ff", false, false, -6.0, -0.5 } });
    auto& p = build();
    auto& strip = *p.getStrips().at (0);
    const struct
    {
        cmn::SvgDrawableButton* button;
        int resource, style;
        float opacity;
        const char* tooltip;
        juce::Colour on;
    } buttons[] = {
        { &strip.getRemoveButton(), 1582, juce::DrawableButton::ImageFitted, 0.5f, "Remove", juce::Colours::transparentBlack },
        { &strip.getMuteButton(), 1583, juce::DrawableButton::ImageOnButtonBackground, 0.65f, "Mute", juce::Colour (0xFFA8120B) },
        { &strip.getSoloButton(), 1584, juce::DrawableButton::ImageOnButtonBackground, 0.65f, "Solo", juce::Colour (0xFF673A9B) },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button->resourceIndex, b.resource);
        EXPECT_EQ (b.button->getStyle(), b.style) << b.tooltip;
        EXPECT_FLOAT_EQ (b.button->imageOpacity, b.opacity) << b.tooltip;
        EXPECT_FLOAT_EQ (b.button->imageMargin, 0.25f) << b.tooltip;
        EXPECT_EQ (b.button->getTooltip(), b.tooltip);
        EXPECT_EQ (b.button->customColour, b.on) << b.tooltip;
        EXPECT_FALSE (b.button->contrastOnImage);
        EXPECT_FALSE (b.button->getWantsKeyboardFocus()) << b.tooltip;
        // A click must not flip the button by itself: its toggle state shows what the layer holds,
        // and mute and solo can change each other.
        EXPECT_FALSE (b.button->getClickingTogglesState()) << b.tooltip;
    }
    ASSERT_NE (strip.getMeter(), nullptr);
    EXPECT_EQ (strip.getMeter()->getLevelWatcher(), strip.getLayer()->getLevelWatcher().get());
    EXPECT_NEAR (strip.getMeter()->getGainSliderValueDB(), -6.0f, 0.01f);
    EXPECT_DOUBLE_EQ (strip.getPanSlider().getValue(), -50.0);
    EXPECT_TRUE (strip.isOpaque());
}

TEST_F (LooperPageTest, MuteAndSoloClicksSetTheLayerAndTheButtonsFollow)
{
    storeLayers ({ { "a" }, { "b", "ff00ff00", false, true }, { "c", "ff0000ff", true } });
    auto& p = build();
    auto& strips = p.getStrips();
    ASSERT_EQ (strips.size(), 3u);
    // The two names describe the restored state only. After the clicks below, the layer called
    // soloed is muted and the one called muted is soloed.
    auto& soloed = *strips[1];
    auto& muted = *strips[2];

    // Mute on a soloed layer: muted, its solo cleared at once.
    soloed.getMuteButton().triggerClick();
    // triggerClick() only posts the click, so nothing has changed until the queue is run.
    deliverPosts();
    EXPECT_TRUE (soloed.getLayer()->isMuted());
    EXPECT_FALSE (soloed.getLayer()->isSoloed());
    EXPECT_TRUE (soloed.getMuteButton().getToggleState());
    EXPECT_FALSE (soloed.getSoloButton().getToggleState());

    // Solo on a muted layer: soloed and unmuted, and every other layer falls silent.
    muted.getSoloButton().triggerClick();
    deliverPosts();
    EXPECT_TRUE (muted.getLayer()->isSoloed());
    EXPECT_FALSE (muted.getLayer()->isMuted());
    EXPECT_TRUE (muted.getSoloButton().getToggleState());
    EXPECT_FALSE (muted.getMuteButton().getToggleState());
    EXPECT_TRUE (muted.getLayer()->isAudible());
    EXPECT_FALSE (strips[0]->getLayer()->isAudible());
    EXPECT_FALSE (soloed.getLayer()->isAudible());
    EXPECT_EQ (strips[0]->getLayer()->getTargetGainLeft(), 0.0f);

    // A second click on solo takes it back: everything unmuted plays again.
    muted.getSoloButton().triggerClick();
    deliverPosts();
    EXPECT_FALSE (muted.getSoloButton().getToggleState());
    EXPECT_TRUE (strips[0]->getLayer()->isAudible());
    EXPECT_GT (strips[0]->getLayer()->getTargetGainLeft(), 0.0f);
}

TEST_F (LooperPageTest, LevelAndPanAreStoredLimited)
{
    storeLayerCount (1);
    auto& p = build();
    auto& strip = *p.getStrips().at (0);
    const auto& layer = *strip.getLayer();
    // The level is limited at -100 dB, not at silence. That is a factor of 0.00001, which the
    // tolerance of 0.0001 accepts as zero.
    strip.meterGainChanged (strip.getMeter(), -150.0f);
    EXPECT_DOUBLE_EQ (layer.getLevelDb(), -100.0);
    EXPECT_NEAR (layer.getTargetGainLeft(), 0.0f, 1.0e-4f);
    // Back at 0 dB, so that the gains checked after the pan change reflect the pan and not a
    // lowered level.
    strip.meterGainChanged (strip.getMeter(), 0.0f);
    EXPECT_DOUBLE_EQ (layer.getLevelDb(), 0.0);

    // The synchronous notification reaches the strip before setValue() returns, so no messages
    // need pumping. The knob's 100 becomes a pan of 1.
    strip.getPanSlider().setValue (100.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (layer.getPan(), 1.0);
    EXPECT_NEAR (layer.getTargetGainLeft(), 0.0f, 1.0e-4f);
    EXPECT_GT (layer.getTargetGainRight(), 0.5f);

    // A meter other than the strip's changes nothing.
    cmn::GainLevelMeter other (2, juce::Colours::black);
    strip.meterGainChanged (&other, -20.0f);
    EXPECT_DOUBLE_EQ (layer.getLevelDb(), 0.0);
}

TEST_F (LooperPageTest, RemoveReachesTheLooperAndTheStripsAreRebuilt)
{
    storeLayerCount (2);
    auto& p = build();
    ASSERT_EQ (p.getStrips().size(), 2u);
    // A weak pointer watches the layer without keeping it alive. It expires only when the looper
    // and the strip have both let go of it.
    std::weak_ptr<QorLooperLayer> first = p.getStrips()[0]->getLayer();

    // Strips are fetched from the page again for each use, because a removal rebuilds them and a
    // kept reference would dangle.
    p.getStrips()[0]->getRemoveButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getStrips().size() == 1u; }));
    EXPECT_EQ (looper().getLayers().size(), 1u);
    EXPECT_EQ (p.getStrips()[0]->getLayer()->name, "2");
    EXPECT_TRUE (first.expired()) << "freed with its strip";
    // Control names count strip positions, not layer names: the layer named 2 is now the first
    // strip and answers to number 1.
    EXPECT_EQ (cmn::TestControlNames::get (p.getStrips()[0]->getMuteButton()), "looper layer 1 mute");

    // The last one stops the playing looper.
    looper().start();
    ASSERT_EQ (looper().getState(), 2);
    p.getStrips()[0]->getRemoveButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.getStrips().empty(); }));
    EXPECT_EQ (looper().getState(), 0);
    EXPECT_TRUE (looper().getLayers().empty());
    EXPECT_EQ (p.getLayersViewport().getViewedComponent()->getWidth(), 0);
}

TEST_F (LooperPageTest, AStripGoneBeforeItsRemoveRunsRemovesNothing)
{
    storeLayerCount (2);
    auto& p = build();
    p.getStrips()[0]->getRemoveButton().triggerClick();
    // The click is delivered, its removal posted; the strips are rebuilt before it runs.
    bool clicked = false;
    // Messages run in the order they were posted. The click is first, this callback second, and
    // the removal, posted only while the click is handled, comes third and finds its strip gone.
    // The captures are references, so the wait below must finish before the test leaves this
    // scope.
    juce::MessageManager::callAsync ([&] { clicked = true; p.rebuildStrips(); });
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return clicked; }));
    // Runs the removal that is still queued. Without it the two layers counted below would prove
    // nothing, as the removal might merely be pending.
    deliverPosts();
    EXPECT_EQ (looper().getLayers().size(), 2u);
    EXPECT_EQ (p.getStrips().size(), 2u);
}

TEST_F (LooperPageTest, TheNameIsDrawnInTheLayersColourUnlessEmpty)
{
    // Both layers get the same red, so only the empty name can explain a strip without red pixels.
    storeLayers ({ { "riff", "ffff0000" }, { "", "ffff0000" } });
    auto& p = build();
    ASSERT_EQ (p.getStrips().size(), 2u);
    // Counts clearly red pixels inside the name area. Red must exceed twice green plus 40 and
    // twice blue plus 40: (200, 60, 60) passes with 200 over 160, while white fails with 255
    // against 550. Greys fail for the same reason, so a neutral background or text is not counted.
    const auto redPixels = [] (QorLayerComp& strip)
    {
        const auto image = LooperPageTest::render (strip);
        int count = 0;
        const auto area = strip.getNameArea();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 2 * c.getGreen() + 40 && c.getRed() > 2 * c.getBlue() + 40)
                    ++count;
        return count;
    };
    // The unnamed layer sorts first.
    ASSERT_EQ (p.getStrips()[0]->getLayer()->name, "");
    ASSERT_EQ (p.getStrips()[1]->getLayer()->name, "riff");
    EXPECT_EQ (redPixels (*p.getStrips()[0]), 0);
    // Asks for more than a few pixels, so a stray one does not pass for a drawn name.
    EXPECT_GT (redPixels (*p.getStrips()[1]), 10);
}
} // namespace
} // namespace qor
