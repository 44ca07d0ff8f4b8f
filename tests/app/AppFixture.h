#pragma once

#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorMain.h"
#include "tests/support/MessagePump.h"
#include "transport/QorTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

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

    /** Stores the settings that switch the first-run steps off (the quick start, the audio-device
        question, the update check) and the extra ones, starts the service and waits for the
        editor page; with waitForUnmute also for the end of the first showing's mute, which is
        posted. Returns the main window's client. */
    QorClientWnd* startToEditor (std::initializer_list<std::pair<const char*, bool>> extraSettings = {},
                                 bool waitForUnmute = true)
    {
        EXPECT_TRUE (settingsFile().getParentDirectory().createDirectory());
        {
            juce::PropertiesFile stored (settingsFile(), {});
            stored.setValue ("qor.dont.show.quick-start", true);
            stored.setValue ("qor.audio.device.selected", true);
            stored.setValue ("qor.check.updates.on.startup", false);
            for (const auto& [key, value] : extraSettings)
                stored.setValue (key, value);
            EXPECT_TRUE (stored.save());
        }
        auto& app = *QorMain::getInstance();
        app.initialise();
        app.start ({});
        auto* client = dynamic_cast<QorClientWnd*> (app.getMainClient());
        EXPECT_NE (client, nullptr);
        if (client == nullptr)
            return nullptr;
        EXPECT_TRUE (pumpMessagesUntil ([client, waitForUnmute] {
            if (client->getEditorScreen() == nullptr)
                return false;
            auto transport = QorMain::getAdapter()->getTransport();
            return ! waitForUnmute || (transport != nullptr && ! transport->isOutputMuted());
        }, 20000));
        return client;
    }

    juce::File root = juce::File::createTempFile ("qor-main");
};
} // namespace qor::test
