#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

// Software renders of components and drawing routines, and probes on the pixels. Set
// QOR_UI_RENDER_DIR to a folder to keep every render there as a PNG for people to look at.
namespace qor::test
{
/** The component painted with its children into a transparent ARGB software image of its size. */
juce::Image renderComponent (juce::Component& component, const juce::String& name = {});

/** A drawing routine run on a width x height ARGB software image filled with `background`. */
juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                           const juce::String& name = {}, juce::Colour background = juce::Colours::transparentBlack);

/** Writes the image as <name>.png into QOR_UI_RENDER_DIR when that names a folder. */
void keepRender (const juce::Image& image, const juce::String& name);

/** The two images have the same size and the same pixels. */
bool sameImages (const juce::Image& a, const juce::Image& b);

/** Every channel (alpha included) within `tolerance` of the other. */
bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance = 0);

/** The pixel at (x, y) matches `expected` within `tolerance` per channel. */
::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0);

/** The span from the first to the last pixel matching `colour` along row y (or column x);
    empty when none matches. */
juce::Range<int> extentAlongRow (const juce::Image& image, int y, juce::Colour colour, int tolerance = 0);
juce::Range<int> extentAlongColumn (const juce::Image& image, int x, juce::Colour colour, int tolerance = 0);

/** Every pixel that differs from `background` lies inside `area`. */
::testing::AssertionResult everyNonBackgroundPixelInside (const juce::Image& image, juce::Rectangle<int> area,
                                                          juce::Colour background = juce::Colours::transparentBlack,
                                                          int tolerance = 0);

/** The smallest rectangle holding every pixel that satisfies the predicate; empty when none does. */
juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);

/** How many pixels satisfy the predicate. */
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);
} // namespace qor::test
