/*
 * Turns a manifest row into finished image bytes. A generator asks for a cleared canvas of the
 * row's size, draws on it and hands it to encode, which checks the size again and writes PNG or
 * JPEG according to the row's kind. Icons take a side path: the SVG is read and checked,
 * recoloured in its XML and only then built into a drawable. Problems with a row or its icon end
 * in fail, which throws. The only state kept between calls is the typeface cache in pinnedFont.
 */
#include "resources/generator/ArtSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <zlib.h>

#include <map>

namespace qor::resgen::art
{
namespace
{
constexpr float jpegQuality = 0.9f;
// The file name is appended directly, so the trailing slash has to stay.
constexpr const char* fontFolder = "/usr/share/fonts/truetype/dejavu/";

// Big-endian 32-bit, as PNG writes its lengths.
void appendBigEndian (juce::MemoryOutputStream& out, juce::uint32 v)
{
    // Each cast keeps the low eight bits of the shifted value, so 11 goes out as 00 00 00 0b.
    out.writeByte ((char) (v >> 24));
    out.writeByte ((char) (v >> 16));
    out.writeByte ((char) (v >> 8));
    out.writeByte ((char) v);
}

// Inserts text chunks after IHDR, the first chunk; readers of the frame size stop at IDAT.
juce::MemoryBlock withTextChunks (const Request& r, const juce::MemoryBlock& png,
                                  const std::vector<std::pair<juce::String, int>>& text)
{
    constexpr size_t afterHeader = 8 + 4 + 4 + 13 + 4; // signature, IHDR length, type, data, CRC
    // The size test comes first so that the comparison stays inside the block. Offset 12 is the
    // chunk type, after the 8-byte signature and the 4-byte length.
    if (png.getSize() <= afterHeader || std::memcmp (static_cast<const char*> (png.getData()) + 12, "IHDR", 4) != 0)
        fail (r, "the PNG encoder wrote no header chunk first");

    juce::MemoryOutputStream out;
    out.write (png.getData(), afterHeader);
    for (const auto& [key, value] : text)
    {
        const auto keyword = key + "=" + juce::String (value);
        juce::MemoryBlock chunk;
        chunk.append ("tEXt", 4);
        // The byte count excludes the terminating zero, which is why the next append supplies it.
        chunk.append (keyword.toRawUTF8(), keyword.getNumBytesAsUTF8());
        chunk.append ("", 1); // the keyword's terminator; the text part stays empty
        // PNG counts only a chunk's data in its length, so the four type bytes come off:
        // "frame_w=64" plus its zero byte makes a 15-byte block and a length of 11.
        appendBigEndian (out, (juce::uint32) chunk.getSize() - 4);
        out << chunk;
        // The checksum covers type and data but not the length, which is why those two are
        // gathered in a block first.
        appendBigEndian (out, (juce::uint32) crc32 (0L, static_cast<const Bytef*> (chunk.getData()), (uInt) chunk.getSize()));
    }
    out.write (static_cast<const char*> (png.getData()) + afterHeader, png.getSize() - afterHeader);
    return out.getMemoryBlock();
}

// The recolouring the SVG buttons apply, for opaque colours: direct children of the root whose
// fill or stroke is absent, empty or plain black take the colour.
void recolour (juce::XmlElement& svg, juce::Colour colour)
{
    // The display string leaves out alpha: 0xffe68635 becomes "#e68635".
    const auto text = "#" + colour.toDisplayString (false).toLowerCase();
    for (auto* child : svg.getChildIterator())
    {
        for (const auto* attribute : { "fill", "stroke" })
        {
            // An absent attribute reads as an empty string. A value of "none" matches neither
            // test, so outline icons stay unfilled.
            const auto value = child->getStringAttribute (attribute);
            if (value.isEmpty() || value == "#000000")
                child->setAttribute (attribute, text);
        }
    }
}
} // namespace

void fail (const Request& r, const juce::String& what)
{
    // Throwing on every path is what lets callers end on this call without returning a value.
    throw std::runtime_error (("resource " + juce::String (r.number) + ": " + what).toStdString());
}

juce::Image canvas (const Request& r)
{
    // Missing arguments and text without a number both become 0, so the one test below catches
    // them.
    const int width = r.args.size() >= 2 ? r.args[0].getIntValue() : 0;
    const int height = r.args.size() >= 2 ? r.args[1].getIntValue() : 0;
    if (width <= 0 || height <= 0)
        fail (r, "the manifest row gives no image size");
    // The software image type draws with JUCE's own renderer instead of the platform's native one.
    return juce::Image (r.kind == "jpeg" ? juce::Image::RGB : juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::MemoryBlock encode (const Request& r, const juce::Image& image, const std::vector<std::pair<juce::String, int>>& pngFrameText)
{
    const int width = r.args.size() >= 2 ? r.args[0].getIntValue() : 0;
    const int height = r.args.size() >= 2 ? r.args[1].getIntValue() : 0;
    if (image.getWidth() != width || image.getHeight() != height)
        fail (r, "drawn " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) + ", the manifest fixes "
                     + juce::String (width) + " x " + juce::String (height));

    juce::MemoryOutputStream out;
    if (r.kind == "png")
    {
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, out))
            fail (r, "the PNG encoder failed");
        // The frame text applies to PNG only; the JPEG branch ignores it.
        return pngFrameText.empty() ? out.getMemoryBlock() : withTextChunks (r, out.getMemoryBlock(), pngFrameText);
    }
    if (r.kind == "jpeg")
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (jpegQuality);
        if (! jpeg.writeImageToStream (image, out))
            fail (r, "the JPEG encoder failed");
        return out.getMemoryBlock();
    }
    fail (r, "an image generator cannot make kind " + r.kind);
}

juce::Font pinnedFont (float height, bool bold)
{
    static std::map<bool, juce::Typeface::Ptr> loaded;
    // This is a reference into the map, so the assignment below fills the cache. A failed load
    // leaves the entry null and the next call tries again.
    auto& typeface = loaded[bold];
    if (typeface == nullptr)
    {
        const juce::File file (juce::String (fontFolder) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"));
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.isEmpty())
            throw std::runtime_error (("cannot read the font " + file.getFullPathName() + " (package fonts-dejavu-core)").toStdString());
        typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (typeface == nullptr)
            throw std::runtime_error (("cannot load the font " + file.getFullPathName()).toStdString());
    }
    return juce::Font (typeface).withHeight (height);
}

std::unique_ptr<juce::XmlElement> readIconSource (const Request& r, const juce::File& file)
{
    juce::String text;
    // The text is read inside the condition, so a missing file and an empty one give the same
    // error.
    if (! file.existsAsFile() || (text = file.loadFileAsString()).isEmpty())
        fail (r, "cannot read " + file.getFullPathName());

    juce::XmlDocument document (text);
    auto svg = document.getDocumentElement();
    if (svg == nullptr)
        fail (r, file.getFileName() + " does not parse: " + document.getLastParseError());
    if (! svg->hasTagName ("svg"))
        fail (r, file.getFileName() + " is not an SVG document");
    // The comparison is on the exact text; the same box written with commas is refused.
    if (svg->getStringAttribute ("viewBox") != "0 0 24 24")
        fail (r, file.getFileName() + " is not drawn on the 24 x 24 icon grid");
    return svg;
}

juce::File iconFile (const Request& r, const juce::String& name)
{
    return r.sourceDir.getChildFile ("src/icons/" + name + ".svg");
}

std::unique_ptr<juce::Drawable> icon (const Request& r, const juce::File& file, juce::Colour colour)
{
    auto svg = readIconSource (r, file);
    // The integer cast picks the 0 to 255 overload of withAlpha; the float one expects 0 to 1.
    recolour (*svg, colour.withAlpha ((juce::uint8) 255));
    auto drawable = juce::Drawable::createFromSVG (*svg);
    if (drawable == nullptr)
        fail (r, file.getFileName() + " makes no drawing");
    return drawable;
}
} // namespace qor::resgen::art
