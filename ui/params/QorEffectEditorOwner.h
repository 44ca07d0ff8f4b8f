#pragma once

#include "ui/params/QorParamEditorBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qor
{
class QorChainEditor;
class QorEffectOnOffButton;

/** What an effect's picture panel (QorEffectEditor) uses of the centre editor that shows it: the
    three buttons of the parameters panel it places or switches through, the tooltip setting, the
    chain editor with its selection, the list of shown parameter editors it fills, who listens to
    those editors, and the centre editor's listeners, who hear the values the panel's own buttons
    set. The centre editor answers it; tests answer it with their own parts. The owner outlives
    every panel it shows. [message] */
class QorEffectEditorOwner
{
public:
    virtual ~QorEffectEditorOwner() = default;

    /** The owner as a component: the parent of the panel knobs' value bubbles, so that a bubble
        is not clipped by the small panel. */
    virtual juce::Component& getOwnerComponent() = 0;

    /** The selected effect's on/off switch; null when there is none. */
    virtual QorEffectOnOffButton* getEffectOnOffButton() const = 0;
    /** The parameters panel's three-dots button (the selected effect's item menu); null when
        there is none. */
    virtual juce::Component* getEffectMenuButton() const = 0;
    /** The parameters panel's "MIDI" button; null when there is none. */
    virtual juce::Component* getMidiButton() const = 0;
    /** Whether effect tooltips show ("qor.show.effect.tooltips"). */
    virtual bool getShowTooltips() const = 0;

    /** The chain editor (null when there is none) and its selected flat index (-1 for none). */
    virtual QorChainEditor* getChainEditor() const = 0;
    virtual int getSelectedItemIndex() const = 0;

    /** The shown effect's parameter editors, in the order they were made; a panel appends the
        editors it makes and lays out every one of them. */
    virtual std::vector<std::shared_ptr<QorParamEditorBase>>& getParamEditors() = 0;
    /** Who hears the edits of the shown parameter editors, and their change messages; null for
        nobody. */
    virtual QorParamEditorBase::Listener* getParamEditorListener() = 0;
    virtual juce::ChangeListener* getParamEditorChangeListener() = 0;

    /** Tells every listener of the owner that a parameter value was set: the effect's flat index,
        the parameter's position in the effect's list and the value. */
    virtual void sendEffectParamValue (int effectIndex, int paramPosition, int value) = 0;
};
} // namespace qor
