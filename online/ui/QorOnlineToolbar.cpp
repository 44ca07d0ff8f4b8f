/*
 * Builds the browser's toolbar by adding its items from left to right to the shared base, which
 * makes the buttons and then follows the device manager. The first constructor takes the manager,
 * transport and meter factory from the editor screen and hands them to the second, which does the
 * building.
 */
#include "online/ui/QorOnlineToolbar.h"

#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorEditorManager.h"

namespace qor
{
const std::vector<QorCommandId>& QorOnlineToolbar::getCommands()
{
    static const std::vector<QorCommandId> commands { QorCommandId::Options, QorCommandId::ShowTuner,
                                                      QorCommandId::GlobalOutputOnOff, QorCommandId::Help };
    return commands;
}

QorOnlineToolbar::QorOnlineToolbar (QorEditorManager& editorManager)
    : QorOnlineToolbar (*editorManager.getDeviceManager(), editorManager.getServices().transport,
                        editorManager.getServices().createMasterMeter)
{
}

QorOnlineToolbar::QorOnlineToolbar (QorDeviceManager& manager, std::shared_ptr<QorTransport> transportToUse,
                                    const MeterFactory& createMeter)
    : QorCommandToolbar (manager, std::move (transportToUse))
{
    gradientBackground = true;

    addSpacer (0.5f);
    addCommandButton (QorCommandId::Options, optionsResource);
    for (int i = 0; i < numBlankItems; ++i)
        addBlankItem();
    addSpacer (0.0f);
    addCommandButton (QorCommandId::ShowTuner, tunerResource);
    addSpacer (0.0f);
    addMasterMeter (createMeter);
    addSpacer (0.5f);
    addOutputButton();
    addSpacer (0.0f);
    addCommandButton (QorCommandId::Help, helpResource);
    addSpacer (0.5f);

    // The items are added before this, so that the tuner button, output switch and slider exist
    // when following starts.
    followDeviceManager();
    updateCommandTooltips();
}
} // namespace qor
