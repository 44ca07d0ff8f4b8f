#pragma once

#include "app/QorMain.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qor::test
{
/** The product's service object on a fresh configuration folder, with only the null audio
    device; deleted (and the folder removed) at the end of the test. */
class QorMainFixture : public ::testing::Test
{
protected:
    QorMainFixture()
    {
        root.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("QOR_NULL_AUDIO", "1", 1);
        // The start-up vendor probe and any update check stay on the loopback (a closed port).
        ::setenv ("QOR_VENDOR_SITES", "http://127.0.0.1:1", 1);
        ::setenv ("QOR_PUBLIC_SITES", "http://127.0.0.1:1", 1);
    }

    ~QorMainFixture() override
    {
        if (auto* app = QorMain::getInstanceWithoutCreating())
        {
            app->closeAllWindows();
            app->shutdown();
        }
        cmn::AppBase::deleteInstance();
        // A service that was never initialised has nothing to shut down; the audio devices it
        // opened go here, not at exit.
        cmn::AppBase::deleteAudioDeviceManager();
        root.deleteRecursively();
    }

    juce::File settingsFile() const { return root.getChildFile ("Morvik/Vantrel Dravo/_app.cfg"); }

    juce::File root = juce::File::createTempFile ("qor-main");
};
} // namespace qor::test
