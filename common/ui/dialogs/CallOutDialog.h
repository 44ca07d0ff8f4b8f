#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A modal bubble with an arrow pointing at the control that opened it: a title strip with a
    "Dismiss" cross, the content below it, draggable by its body. It lives on the desktop (target
    in screen coordinates) or inside a parent (target in the parent's coordinates). The bubble's
    body, shadow and arrow lie in a transparent margin; a desktop bubble on a desktop that cannot
    show transparent windows (TranslucentWindows) is an opaque window of the body alone, without
    the margin, shadow and arrow, which would show as a black frame there. Callers never
    make one directly: they allocate a Callback with new, and the modal component manager deletes
    it (with the bubble and its content) when the modal state ends. [message] */
class CallOutDialog : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    // The frame this dialog shares with the full-client dialog: the close icon, the corner radius of
    // the body and the margin between the body's edge and its content.
    static constexpr int crossIconResource = 62;
    static constexpr float cornerSize = 9.0f;
    static constexpr float bodyMargin = 4.5f;

    /** Posting this command message to a call-out closes it with result 0. */
    static constexpr int callOutDismissCommandId = 0x3E83B04B;
    /** Margin round the content, and the arrow's length. */
    static constexpr int border = 20;
    static constexpr float defaultArrowSize = 16.0f;
    /** Margin round the content of an opaque bubble: the body's own margin, whole pixels. */
    static constexpr int opaqueMargin = 5;
    /** How long a desktop call-out ignores clicks outside after opening. */
    static constexpr int inputGraceMs = 500;
    /** How often an open call-out checks whether the main window was minimised. */
    static constexpr int minimiseCheckMs = 200;

    /** Owns the content and the bubble; create with new and keep no pointer. */
    class Callback;

    /** The bubble half of opening; only Callback calls it. */
    CallOutDialog (const juce::String& title, juce::Component& content, juce::Rectangle<int> targetArea,
                   juce::Component* parent);
    ~CallOutDialog() override;

    /** Stores both areas and places the bubble against the target inside the available area. */
    void updatePosition (juce::Rectangle<int> newAreaToPointTo, juce::Rectangle<int> newAreaToFitIn);
    /** Rebuilds the outline (and drops the cached shadow). */
    void refreshPath();

    //==============================================================================
    /** The call-outs among the modal components, topmost first. */
    static juce::Array<CallOutDialog*> getModalCallOuts();
    /** Posts the dismiss command to every modal call-out; returns how many were told. */
    static int dismissAllModalCallOuts();

    //==============================================================================
    /** Where a bubble goes: its bounds and the point its arrow touches (both in the coordinates
        of the available area); hasArrow is false for an empty target. */
    struct Placement
    {
        juce::Rectangle<int> bounds;
        juce::Point<float> targetPoint;
        bool hasArrow = false;
    };

    /** The placement rule: an empty target centres the bubble; otherwise the candidate below,
        right, left or above whose centre line comes nearest the target wins (the first on a tie).
        The margin round the content is max (border, arrowSize) unless one is given. */
    static Placement computePlacement (juce::Rectangle<int> target, juce::Rectangle<int> available,
                                       juce::Point<int> contentSize, int titleHeight,
                                       float arrowSize = defaultArrowSize, int margin = -1);

    /** Index of the display area with the largest overlap with the target (the later one on a
        tie); -1 for an empty list. */
    static int chooseDisplay (juce::Rectangle<int> target, const juce::Array<juce::Rectangle<int>>& displayAreas);

    /** Title strip height for a title: 0 when empty, else the bold font's height times 1.2. */
    static int titleHeightFor (const juce::String& title, const juce::Font& boldFont);

    //==============================================================================
    int getTitleHeight() const noexcept { return titleHeight; }
    float getArrowSize() const noexcept { return arrowSize; }
    /** False for an opaque desktop bubble, drawn without its transparent margin. */
    bool hasTransparentMargin() const noexcept { return transparentMargin; }
    /** The margin round the content: max (border, arrow size), or opaqueMargin. */
    int getMargin() const noexcept;
    juce::Component& getContent() const noexcept { return content; }
    juce::Button* getDismissButton() const noexcept { return dismissButton.get(); }
    juce::Rectangle<int> getTargetArea() const noexcept { return targetArea; }
    juce::Rectangle<int> getAvailableArea() const noexcept { return availableArea; }
    juce::Point<float> getTargetPoint() const noexcept { return targetPoint; }
    const juce::Path& getOutline() const noexcept { return outline; }
    bool isInputGraceActive() const noexcept { return inputGraceActive; }
    CallOutDialog* getPreviousCallOut() const noexcept { return previousCallOut.getComponent(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component* child) override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

private:
    friend class Callback;

    float arrowSize = defaultArrowSize;
    bool transparentMargin = true;
    juce::Component& content;
    juce::Path outline;
    juce::Point<float> targetPoint;
    juce::Rectangle<int> availableArea, targetArea;
    juce::Image background;
    int titleHeight = 0;
    std::unique_ptr<SvgDrawableButton> dismissButton;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    bool inputGraceActive = false;
    // The call-out that was modal when this one opened; it may close first, so it is held weakly.
    juce::Component::SafePointer<CallOutDialog> previousCallOut;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CallOutDialog)
    JUCE_DECLARE_NON_COPYABLE (CallOutDialog)
};

//==============================================================================
/** Owns the content and the bubble of a call-out; create with new and keep no pointer. */
class CallOutDialog::Callback : public juce::ModalComponentManager::Callback, public juce::Timer
{
public:
    /** Takes ownership of content (which may not be null), builds the bubble, shows it and
        makes it modal. parent may be null (a desktop call-out). */
    Callback (const juce::String& title, juce::Component* content, juce::Rectangle<int> targetArea,
              juce::Component* parent);
    ~Callback() override;

    void modalStateFinished (int returnValue) override;
    void timerCallback() override;

    CallOutDialog& getDialog() noexcept { return dialog; }

private:
    std::unique_ptr<juce::Component> content;
    CallOutDialog dialog;

    JUCE_DECLARE_NON_COPYABLE (Callback)
};

/** True when the target may receive mouse events while a call-out or full-client dialog is
    modal: anything inside an alert window or a call-out (the window itself included), and
    draggable chain items; never a null target. */
bool isModalPassThroughTarget (const juce::Component* target);
} // namespace cmn
