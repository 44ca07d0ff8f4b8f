#pragma once

#include <memory>

namespace cmn
{
class ChainItemComp;

/** A drag source that carries a chain item: a drop target casts the drag's source component to
    this interface to obtain the item it takes in. [message] */
class IChainDragInterface
{
public:
    /** The chain item the drag carries; null when there is none (any more). */
    virtual std::shared_ptr<ChainItemComp> getDragItem() = 0;

    /** The chain took the carried item in (a palette puts a fresh entry in its place). */
    virtual void dragItemTaken (std::shared_ptr<ChainItemComp> item) = 0;

protected:
    ~IChainDragInterface() = default;
};
} // namespace cmn
