/*
 * Turns font data linked into the program into two typefaces, each created on first use. The
 * family name comes from the regular face, and findFaceFor uses it to recognise fonts that should
 * get an embedded face.
 */
#include "common/ui/lookandfeel/EmbeddedFonts.h"

// Symbols that mark the first byte of each font and the end of its data; their difference is the
// size. The C linkage keeps the names unmangled.
extern "C" const char qor_ui_font_regular_begin[];
extern "C" const char qor_ui_font_regular_end[];
extern "C" const char qor_ui_font_bold_begin[];
extern "C" const char qor_ui_font_bold_end[];

namespace cmn
{
namespace
{
juce::Typeface::Ptr loadFace (const char* begin, const char* end)
{
    auto face = juce::Typeface::createSystemTypefaceFor (begin, (size_t) (end - begin));
    jassert (face != nullptr);
    return face;
}

bool isPlainStyle (const juce::String& style)
{
    return style.isEmpty() || style == "Regular" || style == "Book" || style == "Normal";
}
} // namespace

juce::Typeface::Ptr EmbeddedFonts::getRegular()
{
    // A local static is initialised once, even with several threads.
    static const juce::Typeface::Ptr face = loadFace (qor_ui_font_regular_begin, qor_ui_font_regular_end);
    return face;
}

juce::Typeface::Ptr EmbeddedFonts::getBold()
{
    static const juce::Typeface::Ptr face = loadFace (qor_ui_font_bold_begin, qor_ui_font_bold_end);
    return face;
}

juce::String EmbeddedFonts::getFamilyName()
{
    return getRegular()->getName();
}

juce::Typeface::Ptr EmbeddedFonts::findFaceFor (const juce::Font& font)
{
    if (font.getTypefaceName() != getFamilyName())
        return nullptr;

    const auto style = font.getTypefaceStyle();
    // Accepts the name the face reports as well as "Bold". A style such as "Italic" matches
    // neither test and gives null.
    if (style == getBold()->getStyle() || style == "Bold")
        return getBold();
    if (isPlainStyle (style) || style == getRegular()->getStyle())
        return getRegular();
    return nullptr;
}

juce::Font EmbeddedFonts::makeFont (float height, bool bold)
{
    return juce::Font (bold ? getBold() : getRegular()).withHeight (height);
}
} // namespace cmn
