#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace qor
{
/** One built-in picture loaded on first use and kept for the rest of the run. A picture that
    cannot be loaded leaves the holder empty and is tried again at the next call.

    The first successful load hands the holder's release to the registry set with setRegistry()
    (the application's shut-down list); release() empties the holder, and a later load registers
    it again. [message] */
class QorImageHolder
{
public:
    using Registry = std::function<void (std::function<void()> release)>;

    QorImageHolder() = default;
    ~QorImageHolder() = default;

    QorImageHolder (const QorImageHolder&) = delete;
    QorImageHolder& operator= (const QorImageHolder&) = delete;

    /** The picture of the resource, loaded into the holder when it is empty; an empty image when
        it cannot be loaded. */
    const juce::Image& get (int resourceIndex);

    /** The picture held now, without loading anything. */
    const juce::Image& getImage() const noexcept { return image; }
    bool isEmpty() const noexcept { return ! image.isValid(); }

    /** Puts a picture into the holder (a generated one, or none), registering it for release as
        a load does. */
    void set (const juce::Image& newImage);

    /** Empties the holder. */
    void release();

    /** Where holders register their release; without one nothing is registered. */
    static void setRegistry (Registry registry);

private:
    void registerRelease();

    juce::Image image;
    bool registered = false;
};

/** The eight shared holders of the tool pages and the chain editor, by slot. */
enum class QorSharedImage
{
    CornerMarks,      // resource 42, the panels' corner images
    ImageSwitch,      // resource 1533, the two-frame switch
    AccentKnobStrip,  // resource 31, film-strip knobs of the tool pages
    PlainKnobStrip,   // resource 32, film-strip knobs of the tool pages
    BypassBranchOff,  // the chain editor's branch bypass button
    BypassBranchOn,   // the chain editor's branch bypass button
    ParamsPanel,      // the chain editor's parameters panel
    Spare,            // held for a page that has not claimed it yet
    NumImages
};

/** The process-wide holder of a slot. [message] */
QorImageHolder& getSharedImageHolder (QorSharedImage slot);

/** Empties all eight holders. [message] */
void releaseSharedImages();
} // namespace qor
