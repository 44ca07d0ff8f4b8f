#pragma once

#include "ui/params/QorControlImageStrip.h"
#include "ui/params/QorEffectEditorOwner.h"
#include "ui/params/QorParamEditorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace cmn
{
class ResourceImage;
}

namespace qor
{
class QorEffectInfo;
class QorParamInfo;

/** The picture panel of one effect: a background picture of the pedal, amplifier or rack unit
    stretched over the panel, with the effect's parameter editors drawn from film strips at fixed
    places on it, and up to four picture buttons drawn the same way: the footswitch and the lamp,
    which switch the effect through the centre editor's on/off switch and follow that switch
    whatever set it, the controller-assign button and the effect menu button.

    Each effect type with a panel has a subclass that names its background, the strip and place of
    every control (createControlImageStrip, by control id: a parameter's index, or one of the four
    button ids) and which editors to make (createControls, with the makers below). The panel does
    not own its parameter editors: the makers hand them to its owner, the centre editor, which
    keeps them in its list, listens to them and carries their edits to the device; the panel places
    every editor of that list. It also places the owner's three-dots menu button and "MIDI" button
    at the top right of its parent, the parameters panel, and gives the owner's on/off switch no
    size while it shows.

    Made as a shared object from its owner and the effect; the parameters panel then calls init
    once, adds it as a visible child behind the other children and sizes it. [message]

    With QOR_TEST_EVENTS set, every layout of a showing panel writes "panel <type id> x y w h" and
    "bounds <name> x y w h" for each of its picture buttons that shows ("footswitch", "panel led",
    "controller assign", "effect menu", then the subclass's own), in screen pixels. */
class QorEffectEditor : public juce::Component,
                        public juce::ChangeListener
{
public:
    /** Control ids of the four picture buttons (a parameter's control id is its index). */
    static constexpr int footswitchId = 8192;
    static constexpr int ledId = 8193;
    static constexpr int controllerAssignId = 8194;
    static constexpr int effectMenuId = 8195;
    /** The command the controller-assign button posts: the controller configuration window. */
    static constexpr int controllerAssignCommand = 10047;
    /** The outline of a panel knob's value bubble. */
    static constexpr juce::uint32 bubbleOutlineColour = 0xffe28234;
    static constexpr float bubbleOutlineThickness = 2.0f;

    /** A picture button of the panel: one frame of its strip, chosen by the panel's
        getStripFrame. It has no toggling of its own; what a click does is its onClick. Shown and
        placed only when its strip's picture loaded. */
    class ImageStripeButton : public juce::Button
    {
    public:
        /** Takes the strip over (null is allowed: the button then never draws). */
        ImageStripeButton (QorEffectEditor& panel, std::unique_ptr<QorControlImageStrip> strip);
        ~ImageStripeButton() override;

        QorControlImageStrip* getStrip() const noexcept { return strip.get(); }
        /** Whether the strip's picture loaded. */
        bool hasPicture() const noexcept { return strip != nullptr && strip->hasImage(); }
        /** Places the button from its strip on its panel. */
        void updateBounds();

    protected:
        /** Nothing without strip or picture; a disabled button (or panel) draws frame 0 at half
            opacity; otherwise the panel's getStripFrame, a little transparent under the mouse. */
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    private:
        QorEffectEditor& panel;
        std::unique_ptr<QorControlImageStrip> strip;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageStripeButton)
    };

    QorEffectEditor (QorEffectEditorOwner& owner, std::shared_ptr<QorEffectInfo> effect);
    ~QorEffectEditor() override;

    /** Builds the panel once, right after construction: the four picture buttons (each made even
        without a strip, shown only with a picture), the background, the links to the owner's
        on/off switch, menu button and "MIDI" button, the footswitch and lamp set from the switch,
        the controls, and the owner's three buttons brought to the front. */
    void init();

    /** For a panel's own buttons that set a parameter: on a later turn of the message loop, if the
        panel still exists, the owner's listeners hear the value for the selected effect and the
        parameter at that position of the effect's list. */
    void sendChangeParamMessageAsync (int paramPosition, int value);

    /** The footswitch and then the lamp take the on/off switch's state, without notification. */
    virtual void updateOnOffButtons();
    /** The resource number of the background picture. */
    virtual int getBackgroundImage() = 0;
    /** A new strip for the control id, or null when the panel has no picture for it. */
    virtual std::unique_ptr<QorControlImageStrip> createControlImageStrip (int controlId) = 0;
    /** Makes the panel's parameter editors with the makers below; called by init only. */
    virtual void createControls() = 0;
    /** The strip frame a picture button shows: 1 when down or on, else 0. */
    virtual int getStripFrame (ImageStripeButton& button, bool isDown, bool isToggledOn);

    /** The makers: each makes the editor of its kind for the parameter, gives it the strip of the
        parameter's index, registers the owner's listeners with it, adds it as a visible child and
        appends it to the owner's list. A knob shows its value in a bubble over the owner. The
        flag of createNumEditor is not read. */
    virtual std::shared_ptr<QorParamEditorBase> createNumEditor (const std::shared_ptr<QorParamInfo>& param, bool flag);
    virtual std::shared_ptr<QorParamEditorBase> createBoolEditor (const std::shared_ptr<QorParamInfo>& param);
    virtual std::shared_ptr<QorParamEditorBase> createEnumEditor (const std::shared_ptr<QorParamInfo>& param);
    virtual std::shared_ptr<QorParamEditorBase> createMemBlockEditor (const std::shared_ptr<QorParamInfo>& param);
    /** The placeholder of a memory-block parameter that has no selector on the panel: nothing
        shows of it but its controller lamp. */
    virtual std::shared_ptr<QorParamEditorBase> createMemotyBlockEditor (const std::shared_ptr<QorParamInfo>& param);

    /** The background stretched over the whole panel; nothing (transparent) without one. */
    void paint (juce::Graphics& g) override;
    /** Places the owner's on/off switch (no size), the picture buttons, every editor of the
        owner's list and the owner's menu and "MIDI" buttons, then the subclass's own controls
        (resizedExtras). */
    void resized() override;
    /** The on/off switch changed: the footswitch and lamp follow it. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    const std::shared_ptr<QorEffectInfo>& getEffect() const noexcept { return effect; }
    QorEffectEditorOwner& getOwner() const noexcept { return owner; }
    /** The background's holder; null when its picture did not load (or before init). */
    const cmn::ResourceImage* getBackground() const noexcept { return background.get(); }
    /** The picture button of a control id 8192 .. 8195; null for any other id or before init. */
    ImageStripeButton* getSpecialButton (int controlId) const noexcept;

protected:
    /** Where a subclass places its own controls; called at the end of every layout. */
    virtual void resizedExtras() {}
    /** Names a control of the subclass for the layout's test-event lines ("prev", "next",
        "open", "channel switch"); reported while it shows. */
    void addReportedControl (const juce::String& name, juce::Component& control);

    QorEffectEditorOwner& owner;
    std::shared_ptr<QorEffectInfo> effect;
    std::unique_ptr<cmn::ResourceImage> background;
    /** The background scaled to the panel's size, kept between paints (a panel fills at most the
        screen; a new size replaces the old). */
    cmn::TransformedImageCache scaledBackground { 8u * 1024u * 1024u };
    std::unique_ptr<ImageStripeButton> ledButton;
    std::unique_ptr<ImageStripeButton> controllerAssignButton;
    std::unique_ptr<ImageStripeButton> effectMenuButton;
    std::unique_ptr<ImageStripeButton> footswitchButton;
    juce::WeakReference<juce::Component> onOffLink;
    juce::WeakReference<juce::Component> menuButtonLink;
    juce::WeakReference<juce::Component> midiButtonLink;

private:
    /** The linked on/off switch, when the link still holds one. */
    QorEffectOnOffButton* getLinkedOnOffButton() const;
    /** Footswitch and lamp: the switch loses its hover look, then flips with notification. */
    void toggleEffect();
    void openControllerAssignments();
    void openEffectMenu();
    /** Common steps of the makers after the editor has its strip and look. */
    void adoptEditor (const std::shared_ptr<QorParamEditorBase>& editor);
    void reportLayout();

    std::vector<std::pair<juce::String, juce::Component::SafePointer<juce::Component>>> reportedControls;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorEffectEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEffectEditor)
};
} // namespace qor
