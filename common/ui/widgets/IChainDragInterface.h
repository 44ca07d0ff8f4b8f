#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A drag source that carries a chain item: the chain editor asks a drag's source component for
    this interface to obtain the item that a drop into the chain inserts. [message] */
class IChainDragInterface
{
public:
    virtual ~IChainDragInterface() = default;

    /** The chain item component the drag carries; null when there is none (any more). */
    virtual std::shared_ptr<juce::Component> getDragItem() = 0;

    /** The carried item was dropped on the component. */
    virtual void itemDroppedOn (juce::Component* target) = 0;
};
} // namespace cmn
