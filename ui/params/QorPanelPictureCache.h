#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>

namespace cmn
{
class ResourceImage;
}

namespace qor
{
class QorEffectEditor;

/** Keeps the decoded pictures of the panels shown last alive after their panels are gone, so that
    going back to a recent effect finds its background and strips decoded instead of decoding them
    again (a panel's pictures run to several megabytes and take a visible moment to decode).

    It holds a picture holder of its own for each kept resource number, the most recently kept
    first, and drops the oldest ones while they hold more than its limit in decoded bytes; a
    dropped picture is then freed by the picture holders' own rule, with the last panel that still
    holds it. The application's cache is freed with JUCE's shutdown objects. [message] */
class QorPanelPictureCache
{
public:
    /** Room for the previous panel's pictures and a few more: the largest panel decodes to
        about 13 MB. */
    static constexpr juce::int64 defaultLimitBytes = (juce::int64) 32 << 20;

    explicit QorPanelPictureCache (juce::int64 limitBytes = defaultLimitBytes);
    virtual ~QorPanelPictureCache();

    /** The application's cache, made on first use. */
    static QorPanelPictureCache& getInstance();

    /** Keeps a loaded picture (nothing for a holder without image), as the most recent one. */
    void keep (const cmn::ResourceImage& picture);
    /** Keeps every picture of an initialised panel: its background and the strips of its picture
        buttons and of the editors it shows. */
    void keepPicturesOf (const QorEffectEditor& panel);

    /** Lets every kept picture go. */
    void clear();
    /** Changes the limit, dropping the oldest pictures beyond it at once. */
    void setLimitBytes (juce::int64 limitBytes);

    juce::int64 getLimitBytes() const noexcept { return limit; }
    /** The decoded bytes of the kept pictures. */
    juce::int64 getBytesHeld() const noexcept { return held; }
    int getNumPictures() const noexcept { return (int) pictures.size(); }
    bool holds (juce::int64 resourceIndex) const;

    /** The decoded bytes of a holder's picture; 0 without one. */
    static juce::int64 decodedBytesOf (const cmn::ResourceImage& picture);

private:
    struct Kept
    {
        juce::int64 index;
        std::unique_ptr<cmn::ResourceImage> holder;
        juce::int64 bytes;
    };

    void trim();

    std::list<Kept> pictures; // the most recently kept first
    juce::int64 limit;
    juce::int64 held = 0;

    JUCE_DECLARE_NON_COPYABLE (QorPanelPictureCache)
};
} // namespace qor
