#pragma once

#include "app/QorAppAdapter.h"
#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/QorDravoLookAndFeel.h"

#include <memory>

namespace qor
{
/**
    The product's service object and the one process-wide instance of it: the service base with
    the product's identity (vendor folder, settings file, language-file suffix, defaults), the
    product look-and-feel, the application adapter and the MIDI controller manager. It ties the
    foreground state to the audio device, counts busy phases and builds the main window with the
    audio engine. Message thread only, except getInstance.
*/
class QorMain : public cmn::AppBase
{
public:
    /** The process-wide instance, created on first use (null to a re-entrant call made while it
        is being built; after deleteInstance the next call builds a new one). [any] */
    static QorMain* getInstance();
    /** The instance when one is published, without creating it. [any] */
    static QorMain* getInstanceWithoutCreating() noexcept;
    /** The adapter of getInstance(). */
    static QorAppAdapter* getAdapter();
    /** The adapter when an instance is published, without creating one; else null. */
    static QorAppAdapter* getAdapterWithoutCreating();

    QorMain();
    ~QorMain() override;

    void initialise() override;
    void shutdown() override;
    void foregroundStateChanged (bool isForeground) override;
    void configureLocalization (cmn::Localization&) override;
    juce::String getEditionCode() const override { return "dvo"; }
    juce::String getBuildSuffix() const override { return {}; }
    void anotherInstanceStarted (const juce::String& commandLine) override;
    juce::String getVendorFolderName() const override { return "Morvik"; }
    juce::String getSettingsFileName() const override { return "_app"; }
    void registerDefaultSettings (juce::PropertiesFile& settings) override;
    void settingsLoaded (juce::PropertiesFile&) override {}
    void welcomeViewShown() override;
    void beginBusy() override;
    void endBusy() override;
    std::unique_ptr<juce::Component> createMainWindow (const juce::String& commandLine) override;
    bool hasUnsavedChanges() const override;

    QorDravoLookAndFeel& getProductLookAndFeel() noexcept { return lookAndFeel; }

private:
    std::unique_ptr<QorAppAdapter> adapter;
    QorDravoLookAndFeel lookAndFeel;
};
} // namespace qor
