#pragma once

#include "resources/generator/Generator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <utility>
#include <vector>

// Shared by the generators of the interface art: the product palette, the size check and the
// encoders, the pinned font and our committed SVG icons.
namespace qor::resgen::art
{
inline constexpr float pi = juce::MathConstants<float>::pi;

/** The point at radius from centre at angle; angles run clockwise from 12 o'clock, as
    juce::Path's arcs take them. */
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// The product look-and-feel's palette, so that the art sits on the panels it is drawn for.
namespace palette
{
constexpr juce::uint32 accent = 0xffe68635;
constexpr juce::uint32 panel = 0xff16181d;
constexpr juce::uint32 panelRaised = 0xff1e2127;
constexpr juce::uint32 text = 0xffd2d5d9;
constexpr juce::uint32 frame = 0xff484848;
constexpr juce::uint32 button = 0xff292e36;
constexpr juce::uint32 buttonOutline = 0xffbfc5ce;
constexpr juce::uint32 buttonOver = 0xff3f4552;
constexpr juce::uint32 meter = 0xff06b025;
constexpr juce::uint32 warning = 0xfff34f48;
} // namespace palette

/** Throws the build's error for this resource: the message names the number. */
[[noreturn]] void fail (const Request& r, const juce::String& what);

/** A cleared image of the size the manifest row gives (arguments 0 and 1): ARGB for a PNG,
    RGB for a JPEG. A row without a size fails. */
juce::Image canvas (const Request& r);

/** Encodes a drawing as the row's kind after checking that it has the row's size exactly.
    PNG chunks given as (keyword, value) pairs are written as text chunks ahead of the image
    data, as "keyword=value" keywords with an empty text. JPEG uses a fixed quality. */
juce::MemoryBlock encode (const Request& r, const juce::Image& image,
                          const std::vector<std::pair<juce::String, int>>& pngFrameText = {});

/** DejaVu Sans (bold or book) loaded from its installed file, so text does not depend on the
    system's font configuration. */
juce::Font pinnedFont (float height, bool bold = false);

/** One of our icons, resources/src/icons/<name>.svg. */
juce::File iconFile (const Request& r, const juce::String& name);

/** An icon file drawn with its shapes recoloured as the buttons recolour them (an opaque colour);
    fails as readIconSource does, or when no drawing can be built. */
std::unique_ptr<juce::Drawable> icon (const Request& r, const juce::File& file, juce::Colour colour);

/** The icon file's parsed document; fails when the file is missing, does not parse, is not an
    SVG document or does not use the 24 x 24 icon grid. */
std::unique_ptr<juce::XmlElement> readIconSource (const Request& r, const juce::File& file);
} // namespace qor::resgen::art
