// A slider on screen edits its value in the text box the look-and-feel gives it.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

using SliderOnScreen = qor::test::OnScreenTest;

// The same steps run for both styles, as each lays out its text box differently.
TEST_F (SliderOnScreen, TextBoxEditsWithTheDecimalKeyboardAndSetsTheValue)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition position;
    };
    for (const auto c : { Case { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft },
                          Case { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight } })
    {
        juce::Slider slider (c.style, c.position);
        slider.setRange (0.0, 10.0, 0.5);
        slider.setValue (2.0);
        slider.setBounds (10, 10, 240, 24);
        window.addAndMakeVisible (slider);

        slider.showTextBox();
        juce::TextEditor* editor = nullptr;
        // The open editor belongs to the slider's child label, so it is reached through that
        // label. The cast skips the other children, such as the increment and decrement buttons.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << (int) c.style;
        EXPECT_EQ (editor->getKeyboardType(), juce::TextInputTarget::decimalKeyboard);

        editor->setText ("7.5");
        // Passing false keeps the typed text instead of discarding it. 7.5 lies on the 0.5 grid,
        // so it comes back unchanged.
        slider.hideTextBox (false);
        EXPECT_DOUBLE_EQ (slider.getValue(), 7.5);
        window.removeChildComponent (&slider);
        // An open label editor is modal, so the next case waits until nothing is.
        EXPECT_TRUE (qor::test::pumpMessagesUntil (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    }
}
} // namespace
