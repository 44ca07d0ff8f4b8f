#pragma once

#include <memory>

namespace cmn
{
class ChainItemComp;

/** A palette of chain items: told when the chain takes one of its entries, so that it can put a
    fresh entry of the same type in its place. [message] */
class IChainItemsPalette
{
public:
    virtual ~IChainItemsPalette() = default;

    virtual void itemTaken (std::shared_ptr<ChainItemComp> item) = 0;
};
} // namespace cmn
