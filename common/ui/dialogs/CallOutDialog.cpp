/*
 * Shows a modal bubble beside a target rectangle and closes it on a click outside, Escape, the
 * cross, a dismiss command or a minimised main window. Callback builds the bubble, makes it modal
 * and watches the main window. updatePosition picks the bounds through computePlacement, and its
 * setBounds leads by way of resized and moved to refreshPath, which builds the outline that paint
 * draws. Stacked call-outs are linked by inputGraceActive: a newer one sets it in the one below
 * and clears it on destruction.
 */
#include "common/ui/dialogs/CallOutDialog.h"

#include "common/ui/UiServices.h"
#include "common/ui/dialogs/TranslucentWindows.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"
#include "common/ui/widgets/IDraggableComponent.h"

namespace cmn
{
namespace
{
// Far larger than a bubble's sides, so the constrainer keeps the whole bubble on screen during a
// drag, not just a strip of it.
constexpr int keepOnScreen = 65536;

struct BubbleStyle
{
    juce::Font titleFont, boldFont;
    juce::Colour shadow, panel, frame, text;
};

BubbleStyle currentStyle()
{
    if (auto* laf = getAppLookAndFeel())
        return { laf->baseFont, laf->boldFont, laf->shadowColour, laf->panelColour, laf->frameColour, laf->textColour };
    return { EmbeddedFonts::makeFont (15.0f, false), EmbeddedFonts::makeFont (15.0f, true),
             juce::Colour (0x80000000), juce::Colour (0xfff2f2f2), juce::Colour (0xffc2c2c2),
             juce::Colour (0xff101010) };
}

void setUpConstrainer (juce::ComponentBoundsConstrainer& constrainer)
{
    constrainer.setSizeLimits (0, 0, 0x3fffffff, 0x3fffffff);
    constrainer.setMinimumOnscreenAmounts (keepOnScreen, keepOnScreen, keepOnScreen, keepOnScreen);
}

// Whether any window of the application floats above the others; a desktop bubble must then
// float too, or it would open behind that window.
bool anyWindowAlwaysOnTop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isAlwaysOnTop())
            return true;
    return false;
}
} // namespace

bool isModalPassThroughTarget (const juce::Component* target)
{
    if (target == nullptr)
        return false;
    // Only the target itself is tested here, not its parents: a child inside a draggable item does
    // not pass by this test.
    if (dynamic_cast<const IDraggableComponent*> (target) != nullptr)
        return true;
    // The toolkit asks about the component under the pointer, such as an alert's button: a click
    // anywhere inside an alert or another call-out passes.
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::AlertWindow*> (c) != nullptr || dynamic_cast<const CallOutDialog*> (c) != nullptr)
            return true;
    return false;
}

//==============================================================================
CallOutDialog::Callback::Callback (const juce::String& title, juce::Component* ownedContent,
                                   juce::Rectangle<int> targetArea, juce::Component* parent)
    : content (ownedContent),
      dialog (title, *ownedContent, targetArea, parent)
{
    // The last argument stops the manager deleting the bubble by itself: it is a member of this
    // object, which the manager deletes as its callback. content is declared before dialog, so the
    // bubble is destroyed first and its reference to the content stays valid until then.
    dialog.enterModalState (true, this, false);
    content->setVisible (true);
    content->grabKeyboardFocus();
    dialog.setVisible (true);
    startTimer (minimiseCheckMs);
    if (auto* top = dialog.getTopLevelComponent())
        top->toFront (true);
}

CallOutDialog::Callback::~Callback() = default;

void CallOutDialog::Callback::modalStateFinished (int)
{
    stopTimer();
}

void CallOutDialog::Callback::timerCallback()
{
    if (isMainWindowMinimised())
        dialog.postCommandMessage (callOutDismissCommandId);
}

//==============================================================================
CallOutDialog::CallOutDialog (const juce::String& title, juce::Component& contentToShow,
                              juce::Rectangle<int> area, juce::Component* parent)
    : content (contentToShow)
{
    setUpConstrainer (constrainer);
    // A bubble inside a parent is drawn over it; one on a desktop that shows no transparent
    // windows is the body alone.
    transparentMargin = parent != nullptr || TranslucentWindows::areShown();
    if (! transparentMargin)
        arrowSize = 0.0f;

    // This bubble is not modal yet, so component 0 is the one opened before it. The grace flag
    // makes that one answer input attempts by bringing the modal components forward, not by
    // closing.
    if (auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating())
        previousCallOut = dynamic_cast<CallOutDialog*> (manager->getModalComponent (0));
    if (auto* previous = previousCallOut.getComponent())
        previous->inputGraceActive = true;

    const auto style = currentStyle();
    setName (title);
    // updatePosition reads titleHeight, so it is set before either branch below places the bubble.
    titleHeight = titleHeightFor (title, style.boldFont);

    addChildComponent (content);
    dismissButton = std::make_unique<SvgDrawableButton> (crossIconResource, juce::DrawableButton::ImageFitted, false,
                                                         0.25f, 1.0f);
    dismissButton->setTooltip (TRANS ("Dismiss"));
    dismissButton->addListener (this);
    dismissButton->setWantsKeyboardFocus (false);
    addAndMakeVisible (*dismissButton);
    setOpaque (! transparentMargin);

    if (parent != nullptr)
    {
        parent->addChildComponent (this);
        updatePosition (area, parent->getLocalBounds());
        setVisible (true);
    }
    else
    {
        setAlwaysOnTop (anyWindowAlwaysOnTop());

        const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
        juce::Array<juce::Rectangle<int>> totals;
        for (auto& d : displays)
            totals.add (d.totalArea);
        // The display is chosen by its total area, but the bubble is fitted into the user area,
        // which leaves out taskbars and docks. With no displays, a 1024 by 768 area at the origin
        // is used.
        const int chosen = chooseDisplay (area, totals);
        const auto userArea = chosen >= 0 ? displays.getReference (chosen).userArea : juce::Rectangle<int> (0, 0, 1024, 768);

        updatePosition (area, userArea);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        inputGraceActive = true;
        startTimer (inputGraceMs);
    }

    // Focus is asked for later, from the message loop, when the bubble may already be gone; hence
    // the weak reference.
    juce::WeakReference<juce::Component> self (this);
    juce::MessageManager::callAsync ([self] {
        if (auto* c = self.get())
            c->grabKeyboardFocus();
    });
}

CallOutDialog::~CallOutDialog()
{
    stopTimer();
    if (auto* previous = previousCallOut.getComponent())
        previous->inputGraceActive = false;
    if (dismissButton != nullptr)
        dismissButton->removeListener (this);
    dismissButton.reset();
    background = {};
    outline.clear();
}

//==============================================================================
int CallOutDialog::titleHeightFor (const juce::String& title, const juce::Font& boldFont)
{
    return title.isEmpty() ? 0 : juce::roundToInt (boldFont.getHeight() * 1.2f);
}

int CallOutDialog::chooseDisplay (juce::Rectangle<int> target, const juce::Array<juce::Rectangle<int>>& displayAreas)
{
    int chosen = -1;
    // Starting at -1 lets a zero overlap win, so a target outside both of two displays gives index
    // 1, not -1. The product is taken in long long so that large areas do not overflow int.
    long long best = -1;
    for (int i = 0; i < displayAreas.size(); ++i)
    {
        const auto overlap = displayAreas.getReference (i).getIntersection (target);
        const auto size = (long long) overlap.getWidth() * (long long) overlap.getHeight();
        if (size >= best)
        {
            best = size;
            chosen = i;
        }
    }
    return chosen;
}

CallOutDialog::Placement CallOutDialog::computePlacement (juce::Rectangle<int> target, juce::Rectangle<int> available,
                                                          juce::Point<int> contentSize, int titleStripHeight,
                                                          float arrow, int margin)
{
    const int b = margin >= 0 ? margin : juce::jmax (border, (int) arrow);
    const int w = contentSize.x + 2 * b;
    const int h = contentSize.y + titleStripHeight + 2 * b;
    const int hw = w / 2;
    const int hh = h / 2;

    Placement result;
    // Only a target with neither width nor height counts as empty; a zero-width target with some
    // height still gets an arrow.
    if (target.getWidth() == 0 && target.getHeight() == 0)
    {
        result.bounds = { available.getX() + available.getWidth() / 2 - hw, available.getY() + available.getHeight() / 2 - hh,
                          w, h };
        return result;
    }

    // Each line below holds the places for the bubble's centre on one side of the target. Its half
    // length stops 2 * b short of half the bubble's size, which keeps the arrow away from the
    // corners. arrowIndent is the part of the margin the arrow leaves free, 20 - 16 = 4 by
    // default; the bubble overlaps the target's edge by that much so that the tip touches it.
    const auto hwReduced = (float) (hw - 2 * b);
    const auto hhReduced = (float) (hh - 2 * b);
    const auto arrowIndent = (float) b - arrow;
    const auto fhw = (float) hw, fhh = (float) hh;

    const juce::Point<float> targets[4] = { { (float) target.getCentreX(), (float) target.getBottom() },
                                            { (float) target.getRight(), (float) target.getCentreY() },
                                            { (float) target.getX(), (float) target.getCentreY() },
                                            { (float) target.getCentreX(), (float) target.getY() } };

    const juce::Line<float> lines[4] = {
        { targets[0].translated (-hwReduced, fhh - arrowIndent), targets[0].translated (hwReduced, fhh - arrowIndent) },
        { targets[1].translated (fhw - arrowIndent, -hhReduced), targets[1].translated (fhw - arrowIndent, hhReduced) },
        { targets[2].translated (-(fhw - arrowIndent), -hhReduced), targets[2].translated (-(fhw - arrowIndent), hhReduced) },
        { targets[3].translated (-hwReduced, -(fhh - arrowIndent)), targets[3].translated (hwReduced, -(fhh - arrowIndent)) }
    };

    const auto centreArea = available.reduced (hw, hh).toFloat();
    const auto targetCentre = target.getCentre().toFloat();

    float nearest = 1.0e9f;
    result.hasArrow = true;
    result.bounds = { 0, 0, w, h };
    // Target (100, 100, 40, 20) in an 800 by 600 area at the origin, with 200 by 100 content and
    // no title, gives a 240 by 140 bubble. Below, the centre (120, 186) is 66 from the target's
    // edge point; right scores 116. Left and above measure only 20 and 30 after clamping but take
    // the penalty, so they score 1020 and 1030. Below wins and the bounds start at (0, 116).
    for (int i = 0; i < 4; ++i)
    {
        const juce::Line<float> clamped (centreArea.getConstrainedPoint (lines[i].getStart()),
                                         centreArea.getConstrainedPoint (lines[i].getEnd()));
        const auto centre = clamped.findNearestPointTo (targetCentre);
        auto distance = centre.getDistanceFrom (targets[i]);
        // A side whose line misses centreArea has no room for the bubble, and the penalty ranks it
        // behind sides that do, unless those are over 1000 further off. If no side fits, the
        // lowest score still gives a position.
        if (! centreArea.intersects (lines[i]))
            distance += 1000.0f;

        if (distance < nearest)
        {
            nearest = distance;
            result.targetPoint = targets[i];
            result.bounds.setPosition ((int) (centre.x - fhw), (int) (centre.y - fhh));
        }
    }
    return result;
}

//==============================================================================
int CallOutDialog::getMargin() const noexcept
{
    return transparentMargin ? juce::jmax (border, (int) arrowSize) : opaqueMargin;
}

void CallOutDialog::updatePosition (juce::Rectangle<int> newAreaToPointTo, juce::Rectangle<int> newAreaToFitIn)
{
    targetArea = newAreaToPointTo;
    availableArea = newAreaToFitIn;

    // An opaque bubble has no arrow: its edge itself touches the target (the placement's arrow
    // tip lies as deep inside the bubble as the margin then, at its edge).
    const auto placementArrow = transparentMargin ? arrowSize : (float) getMargin();
    const auto placement = computePlacement (targetArea, availableArea, { content.getWidth(), content.getHeight() },
                                             titleHeight, placementArrow, getMargin());
    // Stored before setBounds, whose moved and resized callbacks build the outline from it.
    if (placement.hasArrow)
        targetPoint = placement.targetPoint;

    setBounds (placement.bounds);
}

void CallOutDialog::refreshPath()
{
    repaint();
    background = {};
    outline.clear();

    const int b = getMargin();
    // Only the position changes, not the content's size, so a childBoundsChanged caused here
    // computes the same bounds again and the calls come to rest.
    content.setBounds (b, b + titleHeight, content.getWidth(), content.getHeight());

    if (! transparentMargin)
    {
        // The whole window is the body: its frame is drawn just inside its edge.
        outline.addRectangle (getLocalBounds().toFloat().reduced (1.0f));
        return;
    }

    const juce::Rectangle<float> body ((float) content.getX() - bodyMargin, (float) b - bodyMargin,
                                       juce::jmax (0.0f, (float) content.getWidth() + 2.0f * bodyMargin),
                                       juce::jmax (0.0f, (float) (titleHeight + content.getHeight()) + 2.0f * bodyMargin));
    // Without a target the tip is put where the outline cannot reach it, so no arrow is drawn.
    const bool pointsAtTarget = targetArea.getWidth() != 0 || targetArea.getHeight() != 0;
    // The target point is in the parent's or the screen's coordinates, so taking away the bubble's
    // position makes it local. After a drag the arrow is worked out anew this way.
    const auto tip = pointsAtTarget ? targetPoint - getPosition().toFloat() : juce::Point<float> (-1.0e6f, -1.0e6f);
    outline.addBubble (body, getLocalBounds().toFloat(), tip, cornerSize, arrowSize * 0.7f);
}

//==============================================================================
void CallOutDialog::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void CallOutDialog::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, &constrainer);
}

bool CallOutDialog::hitTest (int x, int y)
{
    if (! transparentMargin)
        return getLocalBounds().contains (x, y);
    return outline.contains ((float) x, (float) y);
}

void CallOutDialog::paint (juce::Graphics& g)
{
    const auto style = currentStyle();
    if (! transparentMargin)
        g.fillAll (style.panel);
    else if (! background.isValid() && getWidth() > 0 && getHeight() > 0)
    {
        // The shadow is drawn once and kept until refreshPath drops the image, which saves
        // blurring it on each repaint.
        background = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics shadowGraphics (background);
        juce::DropShadow (style.shadow, 8, { 0, 2 }).drawForPath (shadowGraphics, outline);
    }
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    g.setColour (style.panel);
    g.fillPath (outline);

    if (titleHeight > 0)
    {
        const int b = getMargin();
        juce::Rectangle<int> titleArea;
        if (dismissButton != nullptr)
        {
            const int left = juce::jmin (b, dismissButton->getX());
            titleArea = { left, b, dismissButton->getX() - left, titleHeight };
        }
        else
        {
            titleArea = { b, b, juce::jmax (0, getWidth() - 2 * b), titleHeight };
        }
        g.setColour (style.text);
        g.setFont (style.titleFont);
        g.drawText (getName(), titleArea, juce::Justification::centred, true);
    }

    g.setColour (style.frame);
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

bool CallOutDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        // Escape takes the same path as a click outside, so during the grace period it does not
        // close the bubble but still counts as handled.
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

void CallOutDialog::resized()
{
    const int b = getMargin();
    content.setBounds (b, b + titleHeight, content.getWidth(), content.getHeight());
    if (dismissButton != nullptr)
    {
        const int a = juce::jmax (0, getWidth() - 2 * b);
        // A title strip 18 high gives a cross 32 wide, its right edge in line with the content's.
        // Without a title the strip is 0 high and the cross has no size.
        const int bw = juce::roundToInt ((float) titleHeight * 1.8f);
        dismissButton->setBounds (b + a - juce::jmin (a, bw), b, juce::jmax (0, bw),
                                  juce::jmin (juce::jmax (0, getHeight() - 2 * b), titleHeight));
    }
    refreshPath();
}

void CallOutDialog::moved()
{
    refreshPath();
}

void CallOutDialog::childBoundsChanged (juce::Component*)
{
    // Placement starts from the stored target, so a bubble that was dragged away returns to it
    // when its content changes size.
    updatePosition (targetArea, availableArea);
}

void CallOutDialog::handleCommandMessage (int commandId)
{
    if (commandId == callOutDismissCommandId)
        exitModalState (0);
}

bool CallOutDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    return isModalPassThroughTarget (target);
}

void CallOutDialog::inputAttemptWhenModal()
{
    if (inputGraceActive)
    {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
        return;
    }

    // The sum is the mouse position in the coordinates of targetArea, whether those are the
    // parent's or the screen's.
    if (! targetArea.contains (getMouseXYRelative() + getPosition()))
    {
        exitModalState (0);
        setVisible (false);
    }
    else
    {
        // For a click on the target the dismissal comes later, so the bubble is still modal while
        // that click is handled and the control that opened it does not open it again at once.
        postCommandMessage (callOutDismissCommandId);
    }
}

void CallOutDialog::timerCallback()
{
    // The timer would repeat until stopped, and the grace period is needed once.
    inputGraceActive = false;
    stopTimer();
}

void CallOutDialog::buttonClicked (juce::Button* button)
{
    if (button == dismissButton.get())
        postCommandMessage (callOutDismissCommandId);
}

//==============================================================================
juce::Array<CallOutDialog*> CallOutDialog::getModalCallOuts()
{
    juce::Array<CallOutDialog*> found;
    if (auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating())
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            if (auto* callOut = dynamic_cast<CallOutDialog*> (manager->getModalComponent (i)))
                found.add (callOut);
    return found;
}

int CallOutDialog::dismissAllModalCallOuts()
{
    // The commands are only posted, so no bubble goes away during the loop and the call-outs are
    // still open on return.
    const auto callOuts = getModalCallOuts();
    for (auto* callOut : callOuts)
        callOut->postCommandMessage (callOutDismissCommandId);
    return callOuts.size();
}
} // namespace cmn
