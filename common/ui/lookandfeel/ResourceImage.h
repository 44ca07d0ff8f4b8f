#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** One holder of a built-in picture. Every holder of the same resource number shares one decoded
    image (decoded in place from the stored bytes, without a copy) and its film-strip frame size;
    the decoded image is freed with the last holder of the number and decoded again by the next.

    A PNG may name the frame size of a film strip in two "tEXt" chunks ahead of its first "IDAT"
    chunk ("frame_w=84", "frame_h=84"); otherwise the whole picture is one frame. A resource without
    data or with bytes no image format recognises gives a holder without image, frame size -1 x -1,
    and is not cached, so the next holder tries again.

    The process-wide cache has no lock: holders are made and destroyed on the message thread only. */
class ResourceImage
{
public:
    explicit ResourceImage (int index);
    ~ResourceImage();

    ResourceImage (const ResourceImage&) = delete;
    ResourceImage& operator= (const ResourceImage&) = delete;

    /** The shared picture, or an empty image when the holder has none. */
    const juce::Image& getImage() const noexcept;
    bool hasImage() const noexcept { return image != nullptr; }

    juce::int64 getIndex() const noexcept { return index; }

    /** The size of one frame of the strip; -1 when the holder has no image. */
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    //==============================================================================
    /** The frame size a PNG's text chunks give, each -1 where no chunk names it (also for data
        that is not a PNG). Walks the chunks after the signature up to the first "IDAT" chunk, the
        end of the data or a chunk that runs past it, and stops once both values are above 0. */
    static juce::Point<int> readFrameSizeChunks (const void* data, size_t numBytes);

    /** The run of decimal digits that ends the text, negative when a '-' stands just before it;
        0 when the text does not end in a digit. */
    static int parseTrailingInteger (const juce::String& text);

    /** Cache state, for diagnostics and tests: whether a decoded image is cached for the number,
        the number of holders made for it, and the sizes of the two maps. [message] */
    static bool isCached (juce::int64 index);
    static int getUseCount (juce::int64 index);
    static size_t getNumCachedImages();
    static size_t getNumUseCounts();

private:
    const juce::int64 index;
    std::shared_ptr<juce::Image> image;
    int frameWidth = -1;
    int frameHeight = -1;
};

/** Decodes a built-in picture (PNG or JPEG) without caching it; an empty image when the resource
    is missing or no image format recognises it. */
juce::Image loadResourceImage (int index);

/** Draws `source` (a part of the image; an empty rectangle means the whole image) scaled to fit
    `area` with its aspect ratio kept, centred in it. Draws nothing for an empty image, an empty
    area or an empty source. */
void drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                      juce::Rectangle<int> source = {});
} // namespace cmn
