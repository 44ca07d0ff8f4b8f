/*
 * Shows one page of a row by moving a holder as wide as all the pages together. Dot clicks and
 * callers both go through setCurrentPage(), which updates the index first and then moves the
 * holder, at once or through the desktop's shared animator. The panel listens to that animator
 * only from the start of a slide until it ends or is stopped. resized() derives the holder, page
 * and dot bounds from the index and the page count.
 */
#include "common/ui/panels/SlidingPanelComponent.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}
} // namespace

//==============================================================================
SlidingPanelComponent::DotButton::DotButton (SlidingPanelComponent& ownerToUse, int indexToUse)
    : juce::Button ({}),
      owner (ownerToUse),
      index (indexToUse)
{
}

void SlidingPanelComponent::DotButton::clicked()
{
    // Set before the page change, so a click on the current page's dot counts too, although
    // setCurrentPage() then does nothing.
    owner.dotClicked = true;
    owner.setCurrentPage (index, true);
}

void SlidingPanelComponent::DotButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto* lf = getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->accentColour : findColour (juce::TextButton::buttonOnColourId));

    // The inset comes from the width on both axes, so a wide dot keeps its roundness at the top.
    const auto q = getWidth() / 4;
    const juce::Rectangle<float> box ((float) q, (float) q, (float) juce::jmax (0, getWidth() - 2 * q),
                                      (float) juce::jmax (0, getHeight() - 2 * q));
    // Read at paint time, which is why setCurrentPage() ends by repainting the panel.
    if (index == owner.currentPage)
        g.fillEllipse (box);
    else
        g.drawEllipse (box, 1.0f);
}

//==============================================================================
SlidingPanelComponent::Page::Page (SlidingPanelComponent& owner, int index, const juce::String& nameToUse,
                                   juce::Component* page)
    : component (page),
      dot (std::make_unique<DotButton> (owner, index)),
      name (nameToUse)
{
}

SlidingPanelComponent::Page::~Page()
{
    // The safe pointer is null if the component was deleted elsewhere, and deleting null does
    // nothing, so a page isn't deleted twice.
    if (owned)
        delete component.getComponent();
    dot.reset();
}

//==============================================================================
SlidingPanelComponent::SlidingPanelComponent()
{
    dotSize = getLookAndFeelUnitHeight();
    addAndMakeVisible (pageHolder);
}

SlidingPanelComponent::~SlidingPanelComponent()
{
    // The animator belongs to the desktop, not to the panel, so it must let go of this listener
    // and of the holder before they are destroyed.
    stopSliding();
    // The holder goes before the pages (members are destroyed in reverse order), and the pages go
    // from the last to the first.
}

void SlidingPanelComponent::stopSliding()
{
    if (listeningToAnimator)
    {
        animator().removeChangeListener (this);
        listeningToAnimator = false;
    }
    // Passing false leaves the holder where it is instead of jumping it to the end of the slide.
    if (animator().isAnimating (&pageHolder))
        animator().cancelAnimation (&pageHolder, false);
}

void SlidingPanelComponent::addPage (const juce::String& name, juce::Component* page)
{
    // The size is read before the record is added, so the index passed in is the record's place in
    // the array.
    auto* record = pages.add (new Page (*this, pages.size(), name, page));
    addAndMakeVisible (record->dot.get());
    if (page != nullptr)
        pageHolder.addAndMakeVisible (page);
    // Another page widens the holder and shifts the centred dots, though the panel's own size
    // hasn't changed.
    resized();
}

void SlidingPanelComponent::setCurrentPage (int index, bool animate)
{
    if (index == currentPage)
        return;
    currentPage = index;

    // On a panel 400 wide, page 2 puts the holder at x = -800.
    const auto target = pageHolder.getBounds().withX (-(index * getWidth()));
    if (animate)
    {
        // Cancelled without a jump, so the new slide starts from wherever the old one had got to.
        if (animator().isAnimating (&pageHolder))
            animator().cancelAnimation (&pageHolder, false);
        if (! listeningToAnimator)
        {
            animator().addChangeListener (this);
            listeningToAnimator = true;
        }
        animator().animateComponent (&pageHolder, target, 1.0f, slideMs, false, 0.0, 0.0);
    }
    else
    {
        // A slide still running would carry the holder on to its old target afterwards.
        stopSliding();
        pageHolder.setBounds (target);
        notifyPageChanged();
    }
    repaint();
}

void SlidingPanelComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator is shared, so the message may concern another component, or a slide that a
    // newer one has replaced. Either way the holder's own slide, if still running, will bring a
    // later message.
    if (animator().isAnimating (&pageHolder))
        return;
    stopSliding();
    notifyPageChanged();
}

void SlidingPanelComponent::notifyPageChanged()
{
    // setCurrentPage() accepts any index, and one outside the array has no record to read a
    // component from.
    if (currentPage < 0 || currentPage >= pages.size())
        return;
    auto* page = pages[currentPage]->component.getComponent();
    // Captured by value, so a listener that changes the page during the call doesn't alter what
    // the others are told in this round.
    const auto index = currentPage;
    listeners.call ([index, page] (Listener& l) { l.slidingPageChanged (index, page); });
}

void SlidingPanelComponent::setDotSize (int size)
{
    dotSize = size;
    resized();
}

void SlidingPanelComponent::setShowDots (bool show)
{
    showDots = show;
    resized();
}

void SlidingPanelComponent::addListener (Listener* listener)
{
    listeners.add (listener);
}

void SlidingPanelComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void SlidingPanelComponent::paint (juce::Graphics& g)
{
    const auto* lf = getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->altPanelColour : findColour (juce::ResizableWindow::backgroundColourId));
}

void SlidingPanelComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto n = pages.size();

    pageHolder.setBounds (-(w * currentPage), pageHolder.getY(), w * n, h);

    auto pageHeight = h;
    if (showDots)
    {
        const auto u = getLookAndFeelUnitHeight();
        // With a dot size and unit height of 20 and a panel 300 high, the strip is 40 and half is
        // 10: dots sit at y = 270, 20 high, and pages get 260. A panel lower than the strip leaves
        // the pages no height.
        const auto strip = juce::jmin (dotSize + u, h);
        const auto half = juce::roundToInt (0.5 * u);
        const auto dotY = h - strip + half;
        const auto dotH = juce::jmax (0, strip - 2 * half);
        pageHeight = h - strip;
        if (n == 0)
            return;

        // The row is centred; on a panel narrower than the row it starts left of the panel.
        auto x = (w - n * dotSize) / 2;
        // Three dots of 20 on a panel 100 wide start at x = 20 with 60 to share. On one 40 wide
        // they start at -10, again with 60, so the row overhangs both edges equally.
        auto spaceLeft = juce::jmax (0, w - 2 * x);
        for (auto* page : pages)
        {
            const auto dotW = juce::jmin (spaceLeft, dotSize);
            page->dot->setBounds (x, dotY, dotW, dotH);
            x += dotW;
            spaceLeft -= dotW;
        }
    }

    for (int i = n; --i >= 0;)
        if (auto* page = pages[i]->component.getComponent())
            page->setBounds (i * w, 0, w, pageHeight);
}
} // namespace cmn
