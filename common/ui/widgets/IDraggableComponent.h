#pragma once

namespace cmn
{
/** Marks a component that the user can drag while a call-out or a full-client dialog is modal
    (the chain editor's palette items): the modal dialogs let mouse events through to it, so a
    drag can start inside the popup and end over the chain behind it. */
class IDraggableComponent
{
public:
    virtual ~IDraggableComponent() = default;
};
} // namespace cmn
