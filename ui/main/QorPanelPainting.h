#pragma once

#include "ui/main/QorImageHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
/** Resources the shared routines draw. */
namespace paintResources
{
constexpr int cornerMarks = 42;
} // namespace paintResources

/** The frame colour of the program's look-and-feel, or the default look-and-feel's group
    outline while a plain one is the default. [message] */
juce::Colour panelFrameColour();

/** Four 10 x 10 corner marks inside the panel r, in the frame colour at alpha 0xe6; nothing when
    the marks cannot be loaded or the clip region is empty. [message] */
void drawPanelCornerImages (juce::Graphics& g, const juce::Rectangle<float>& r);

/** A dark rounded panel with a shadow to the right and below; the framed form adds a 1-pixel
    frame and the corner marks. [message] */
void drawRoundedDarkPanel (juce::Graphics& g, const juce::Rectangle<int>& area, bool framed);
} // namespace qor
