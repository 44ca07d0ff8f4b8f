#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
class TabbedPagesBar;

/** One tab of a TabbedPagesBar: flat, the front tab in the panel colour with an accent strip on
    its outer edge, the others in the second panel shade that lights up under the mouse. The
    text turns with the bar (bottom to top on a left bar, top to bottom on a right one).
    Screens derive their own tab buttons from it. [message] */
class TabbedPagesButton : public juce::Button
{
public:
    enum class ExtraComponentPlacement
    {
        BeforeText,
        AfterText
    };

    TabbedPagesButton (const juce::String& name, TabbedPagesBar& bar);
    ~TabbedPagesButton() override;

    /** When set, a click calls this instead of selecting the tab or asking to collapse. */
    std::function<void (TabbedPagesButton&, const juce::ModifierKeys&)> onTabClicked;

    TabbedPagesBar& owner;
    /** Pixels at each end that the hit test counts as the tab whatever its shape. */
    int overlapPixels = 0;
    std::unique_ptr<juce::Component> extraComponent;
    ExtraComponentPlacement extraComponentPlacement = ExtraComponentPlacement::AfterText;

    /** Hands a component to show inside the tab (it keeps its size) and lays the tab out. */
    void setExtraComponent (std::unique_ptr<juce::Component> component, ExtraComponentPlacement placement);

    /** The tab's position in its bar; -1 when the bar does not hold it. */
    int getIndex() const;
    /** The bounds less the look-and-feel's space around the tab image (none here). */
    juce::Rectangle<int> getActiveArea() const;

    bool hitTest (int x, int y) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    virtual void setFrontTab (bool front);
    virtual void drawTabButtonText (juce::Graphics& g, juce::Rectangle<float> area, bool isMouseOver,
                                    bool isMouseDown);
    virtual juce::Rectangle<int> getTextArea();
    virtual bool isFrontTab();
    /** 1.5 times the text width in the base font plus the extra component, within 2 to 8 depths. */
    virtual int getBestTabLength (int depth);
    virtual void createTabButtonShape (juce::Path& path, bool isMouseOver, bool isMouseDown);
    virtual int getTabOverlap (int depth);

    /** The extra component's area and the text area within the active area. */
    virtual void calcAreas (juce::Rectangle<int>& extraArea, juce::Rectangle<int>& textArea);

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesButton)
};
} // namespace cmn
