#pragma once

namespace qor
{
/**
    What the editor screen asks of the online browser that its registered factory made, besides
    being a component: the browser implements it (the editor screen cannot see the online
    library). Message thread only.
*/
class QorOnlineBrowserInterface
{
public:
    virtual ~QorOnlineBrowserInterface() = default;

    /** Sets the command tooltips of the browser toolbar's buttons (options, tuner, global output
        and help: each command's description and its keys), so that remapped keys show. */
    virtual void updateCommandTooltips() = 0;

    /** Called once the browser has slid in and come to the front with the keyboard: a table whose
        page was listed while it slid hands the keyboard on to its rows. */
    virtual void broughtToFront() {}
};
} // namespace qor
