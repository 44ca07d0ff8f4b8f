// The editor screen's right side bar (effects and impulses pages) and the item components that
// its pages hand to drags into the chain.
#include "ui/main/QorEditorManager.h"

#include "engine/device/QorDeviceManager.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorImpulsesListEditor.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorRightSideBar.h"

namespace qor
{
void QorEditorManager::buildRightSideBar()
{
    auto& dm = *deviceManager;
    effectsListEditor = std::make_shared<QorEffectsListEditor> (dm, [this] (int typeId) { return createChainItem (typeId); });

    std::shared_ptr<QorBaseEditor> impulsesPage;
    if (services.createImpulsesPage)
        impulsesPage = services.createImpulsesPage (*this);
    else
        impulsesPage = createImpulsesListEditor();
    if (impulsesPage == nullptr)
        impulsesPage = std::make_shared<QorRightSideBar::EmptyImpulsesPage> (dm);

    rightSideBar = std::make_shared<QorRightSideBar> (this);
    rightSideBar->setPages (effectsListEditor, std::move (impulsesPage));
    rightSideBar->dock (cmn::BaseDockingPanel::right);
    rightSideBar->addListener (this);
}

std::shared_ptr<QorBaseEditor> QorEditorManager::createImpulsesListEditor()
{
    auto page = std::make_shared<QorImpulsesListEditor> (this, *deviceManager);
    // A dragged slot becomes the same item the effects palette hands to the chain.
    page->createChainItem = [this] (int menuItemId) { return createChainItem (menuItemId); };
    page->setItemBeingDragged = [] (cmn::ChainItemComp& item, bool dragged) { item.setBeingDragged (dragged); };
    page->getSideBars = [this]
    {
        std::vector<cmn::BaseDockingPanel*> bars;
        for (cmn::BaseDockingPanel* bar : { static_cast<cmn::BaseDockingPanel*> (leftSideBar.get()),
                                            static_cast<cmn::BaseDockingPanel*> (rightSideBar.get()) })
            if (bar != nullptr)
                bars.push_back (bar);
        return bars;
    };
    return page;
}

std::shared_ptr<cmn::ChainItemComp> QorEditorManager::createChainItem (int menuId)
{
    // The centre's chain editor makes the entry, so that it is the item the chain takes in.
    auto* chain = centreEditor != nullptr ? centreEditor->getChainEditor() : nullptr;
    return chain != nullptr ? chain->createItem (menuId, true) : nullptr;
}

void QorEditorManager::collapseFloatingSideBars()
{
    for (cmn::BaseDockingPanel* bar : { static_cast<cmn::BaseDockingPanel*> (leftSideBar.get()),
                                        static_cast<cmn::BaseDockingPanel*> (rightSideBar.get()) })
        if (bar != nullptr && bar->isOverlapMode() && bar->getPanelState() != cmn::BaseDockingPanel::collapsed)
            bar->setPanelState (cmn::BaseDockingPanel::collapsed, true, true);
}

void QorEditorManager::showImpulsesPage()
{
    if (rightSideBar != nullptr)
        rightSideBar->showImpulsesPage();
}
} // namespace qor
