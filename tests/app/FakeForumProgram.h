#pragma once

// The fake forum as a program beside the real one, for the end-to-end tests of the application:
// it serves a folder of fixtures (or nothing) on an ephemeral loopback port and logs one line
// per request.
#include "online/forum/ForumConfig.h"
#include "tests/app/EndToEndSandbox.h"
#include "tests/support/FakeForum.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>

namespace qor::test
{
/** The fake forum program on an ephemeral loopback port, logging one line per request. With a
    folder it serves that folder's "threads.json" and "attachments/" (tests/support/FakeForumMain.cpp). */
struct FakeForumProgram
{
    /** hostile names one of the fake forum's hostile ways (FakeForum::makeHostile); empty: none. */
    explicit FakeForumProgram (const Sandbox& sandbox, const juce::File& folder = {}, const juce::String& hostile = {})
        : log (sandbox.root.getChildFile ("forum.log")),
          program (QOR_FAKE_FORUM_BINARY, arguments (log, folder, hostile), {}, sandbox.root)
    {
        if (program.waitForLine ("port ", lineTimeoutMs, true))
            base = "http://127.0.0.1:" + program.getLines()[0].fromFirstOccurrenceOf ("port ", false, false).trim();
    }

    /** The lines logged so far ("GET /_check_online.txt", "POST /forums/api.php auth", ...). */
    juce::StringArray getRequests() const
    {
        juce::StringArray requests;
        requests.addLines (log.loadFileAsString().trim());
        requests.removeEmptyStrings();
        return requests;
    }

    /** True once a logged request ends with the text (an action such as "get_threads"). */
    bool hasRequestEndingWith (const juce::String& text) const
    {
        for (const auto& request : getRequests())
            if (request.endsWith (text))
                return true;
        return false;
    }

    /** Reads the program's lines until a request ending with the text is logged; false after the
        time-out. */
    bool waitForRequest (ChildProgram& app, const juce::String& text) const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (lineTimeoutMs);
        while (! hasRequestEndingWith (text) && juce::Time::getMillisecondCounter() < deadline)
            app.readFor (50);
        return hasRequestEndingWith (text);
    }

    /** Every request logged is the vendor site's probe; at least one was made. */
    void expectOnlyTheSiteProbe() const
    {
        const auto requests = getRequests();
        EXPECT_FALSE (requests.isEmpty()) << "the vendor site was never probed";
        for (const auto& request : requests)
            EXPECT_EQ (request, "GET /_check_online.txt") << "an API request was made";
    }

    /** Stores the fake forum's API key in the program's settings, where its forum client reads
        it at start (without it every request but the site probe is refused). */
    static bool storeApiKey (const Sandbox& sandbox)
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue (cmn::ForumConfig::apiKeySetting, FakeForum::apiKey);
        return stored.save();
    }

    int stop()
    {
        program.sendSignal (SIGTERM);
        return program.waitForExit (lineTimeoutMs);
    }

    static juce::StringArray arguments (const juce::File& logFile, const juce::File& folder, const juce::String& hostile)
    {
        juce::StringArray args { "--log", logFile.getFullPathName() };
        if (folder != juce::File())
            args.addArray ({ "--folder", folder.getFullPathName() });
        if (hostile.isNotEmpty())
            args.addArray ({ "--hostile", hostile });
        return args;
    }

    /** True when any request was logged whose line contains the text. */
    bool hasRequestContaining (const juce::String& text) const
    {
        for (const auto& request : getRequests())
            if (request.contains (text))
                return true;
        return false;
    }

    juce::File log;
    ChildProgram program;
    juce::String base; ///< empty when the program never told its port
};
} // namespace qor::test
