#pragma once

#include "common/ui/views/WelcomeViewBase.h"

namespace qor
{
/** The product's welcome page base: the shared page that asks for the audio device once it
    shows, drawing nothing itself. */
class QorWelcomeViewBase : public cmn::WelcomeViewBase
{
public:
    void paint (juce::Graphics&) override {}
    void resized() override {}
};
} // namespace qor
