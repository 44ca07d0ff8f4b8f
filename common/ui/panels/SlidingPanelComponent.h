#pragma once

#include "common/core/ListenerList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A row of pages shown one at a time, with a row of dots under them (one per page). The pages
    sit side by side in a holder that slides to show the current page; clicking a dot slides to
    its page. Listeners hear of the page shown once a slide has ended. [message] */
class SlidingPanelComponent : public juce::Component, private juce::ChangeListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The page now shown; page is null when its component has gone. */
        virtual void slidingPageChanged (int pageIndex, juce::Component* page) = 0;
    };

    /** One dot of the row: filled for the page shown, outlined otherwise. */
    class DotButton : public juce::Button
    {
    public:
        DotButton (SlidingPanelComponent& owner, int index);

        void clicked() override;
        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        int getIndex() const noexcept { return index; }

    private:
        SlidingPanelComponent& owner;
        int index;

        JUCE_DECLARE_NON_COPYABLE (DotButton)
    };

    /** The record of a page: its component (which the panel deletes when it goes, if it still
        exists), its dot and its name. */
    struct Page
    {
        Page (SlidingPanelComponent& owner, int index, const juce::String& name, juce::Component* page);
        ~Page();

        juce::Component::SafePointer<juce::Component> component;
        std::unique_ptr<DotButton> dot;
        juce::String name;
        bool owned = true;

        JUCE_DECLARE_NON_COPYABLE (Page)
    };

    /** How long a slide takes by default. */
    static constexpr int defaultSlideMs = 600;

    SlidingPanelComponent();
    ~SlidingPanelComponent() override;

    /** Appends a page, which the panel then owns. A null page gets a dot and nothing to show. */
    void addPage (const juce::String& name, juce::Component* page);

    /** Shows the page at index, sliding there when animate is set. The index is not checked: an
        index past the pages moves the holder past them and tells no listener. */
    void setCurrentPage (int index, bool animate);

    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return pages.size(); }
    /** Set once the user has clicked a dot; never cleared. */
    bool isDotClicked() const noexcept { return dotClicked; }

    /** The page record at index, or null. */
    Page* getPage (int index) const noexcept { return pages[index]; }
    /** The component that holds the pages side by side. */
    juce::Component& getPageHolder() noexcept { return pageHolder; }

    /** The side of a dot and whether the dot row is laid out. */
    void setDotSize (int size);
    int getDotSize() const noexcept { return dotSize; }
    void setShowDots (bool show);
    bool getShowDots() const noexcept { return showDots; }

    /** How long a slide takes, in milliseconds. */
    void setSlideDuration (int milliseconds) noexcept { slideMs = milliseconds; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void notifyPageChanged();
    void stopSliding();

    ListenerList<Listener> listeners;
    juce::OwnedArray<Page> pages;
    juce::Component pageHolder;
    int currentPage = 0;
    int dotSize = 16;
    bool showDots = true;
    bool dotClicked = false;
    int slideMs = defaultSlideMs;
    bool listeningToAnimator = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlidingPanelComponent)
};
} // namespace cmn
