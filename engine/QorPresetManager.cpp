#include "engine/QorPresetManager.h"

#include "engine/QorFileManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include "common/app/AppBase.h"
#include "common/core/PresetConstants.h"
#include "common/core/ResourceStore.h"

namespace qor
{
const char* const QorPresetManager::numberFormatKey = "qor.preset.num.format";

namespace
{
juce::PropertiesFile* settingsOf (QorDevice& device)
{
    auto* manager = device.getManager();
    return manager != nullptr ? manager->getSettings() : nullptr;
}
} // namespace

QorPresetManager::QorPresetManager (QorDevice& d) : device (d)
{
    readNumberingSetting();
    watcher.addListener (this);
}

void QorPresetManager::attachToSettings()
{
    // The settings' listener list belongs to the message thread; the device is built on a worker.
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* settings = settingsOf (device))
        settings->addChangeListener (this);
}

QorPresetManager::~QorPresetManager()
{
    watcher.stop();
    watcher.removeListener (this);
    if (auto* settings = settingsOf (device))
        settings->removeChangeListener (this);
    masterReference.clear();
}

void QorPresetManager::readNumberingSetting()
{
    auto* settings = settingsOf (device);
    bankLetterNumbering = (settings == nullptr || settings->getIntValue (numberFormatKey, 1) > 0) ? 1 : 0;
}

juce::String QorPresetManager::formatPresetNumber (int cell, int format)
{
    if (format == 1)
        return juce::String (cell / 4 + 1).paddedLeft ('0', 2) + juce::String::charToString ((juce::juce_wchar) ('A' + cell % 4));
    return juce::String (cell).paddedLeft ('0', 3);
}

juce::File QorPresetManager::getCellFilePath (int cell) const
{
    if (presetsFolder == juce::File())
        return {};
    return presetsFolder.getChildFile ("patch_" + juce::String (cell).paddedLeft ('0', 3) + "." + presetFileExtension);
}

void QorPresetManager::reportError (const juce::String& message)
{
    if (message.isEmpty())
        return;

    juce::WeakReference<QorPresetManager> weak (this);
    auto show = [weak, message] {
        auto* self = weak.get();
        if (self != nullptr && self->showError)
            self->showError (message);
        else if (auto* app = cmn::AppBase::getInstance())
            app->showErrorMessage (juce::Result::fail (message));
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}

std::shared_ptr<QorPresetData> QorPresetManager::loadFactoryPreset (int cell)
{
    juce::MemoryBlock block;
    if (cell < 0 || cell >= numCells || ! cmn::loadResource (firstFactoryResource + cell, block))
        return device.createPresetData ({});

    juce::MemoryInputStream in (block, false);
    QorPresetInfoList records;
    const auto result = device.getFileManager()->readPresetsStream (&in, records, "factory." + presetFileExtension);
    if (result.failed() || records.empty())
        return device.createPresetData ({});

    return device.createPresetData (records.front()->rawData);
}

std::shared_ptr<QorPresetData> QorPresetManager::loadCell (int cell, bool showErrors)
{
    if (cell < 0 || cell >= numCells)
        return device.createPresetData ({});

    const auto file = getCellFilePath (cell);
    if (file == juce::File())
        return device.createPresetData ({});

    if (file.existsAsFile())
    {
        watcher.setWatchedFile (cell, file);

        QorPresetInfoList records;
        const auto result = device.getFileManager()->readPresetsFile (file, records);
        if (result.wasOk() && ! records.empty())
            return device.createPresetData (records.front()->rawData);

        // A damaged file is kept as it is: it may still be repaired by hand.
        if (showErrors)
            reportError (result.failed() ? result.getErrorMessage() : juce::String());
        return device.createPresetData ({});
    }

    auto preset = loadFactoryPreset (cell);
    saveCellFile (cell, file, preset);
    return preset;
}

bool QorPresetManager::saveCellFile (int cell, const juce::File& file, const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr || file == juce::File())
        return false;

    auto record = std::make_shared<QorPresetInfo>();
    record->deviceCodeA = device.deviceCodeA;
    record->deviceCodeB = device.deviceCodeB;
    record->deviceVersion = device.deviceVersion;
    record->cellIndex = 0;
    record->name = preset->name;
    record->description = preset->description;
    record->rawData = preset->toRawData();

    juce::Result result = juce::Result::ok();
    {
        const juce::ScopedLock sl (watcher.getLock());
        result = device.getFileManager()->writePresetsFile (file, { record }, false);
        watcher.setWatchedFile (cell, file);
    }

    reportError (result.failed() ? result.getErrorMessage() : juce::String());
    return result.wasOk();
}

void QorPresetManager::cellChanged (int cell)
{
    if (cell < 0 || cell >= numCells)
        return;

    const auto file = getCellFilePath (cell);
    if (file == juce::File())
        return;

    auto record = std::make_shared<QorPresetInfo>();
    record->setFromCell (device, cell);

    juce::Result result = juce::Result::ok();
    {
        const juce::ScopedLock sl (watcher.getLock());
        result = device.getFileManager()->writePresetsFile (file, { record }, false);
        watcher.setWatchedFile (cell, file);
    }
    reportError (result.failed() ? result.getErrorMessage() : juce::String());
}

void QorPresetManager::watchedFileChanged (int index)
{
    if (index < 0 || index >= numCells)
        return;

    if (auto preset = loadCell (index, true))
        device.setCellData (index, preset, nullptr, true);
}

void QorPresetManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* settings = settingsOf (device);
    if (settings == nullptr || source != settings)
        return;

    readNumberingSetting();
    settings->saveIfNeeded();
}

} // namespace qor
