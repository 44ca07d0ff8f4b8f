/*
 * Checks which folder a file dialog starts in, using a temporary home folder so that the results
 * do not depend on the machine's own. HomeOfItsOwn points HOME at that folder, cmn::DialogFolder
 * is then asked for its default and for the start it derives from a given file or folder, and the
 * old value returns when the object goes.
 */
#include "common/core/DialogFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** A home folder of its own ($HOME) for the life of the object, with or without "Documents". */
struct HomeOfItsOwn
{
    explicit HomeOfItsOwn (bool withDocuments)
    {
        home.createDirectory();
        if (withDocuments)
            documents.createDirectory();
        // Read before setenv below, and kept as a juce::String, because the pointer getenv returns
        // may not survive a change of the variable.
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~HomeOfItsOwn()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // createTempFile just picks an unused name; the constructor makes the folder. documents is
    // built from home and so has to be declared after it.
    juce::File home = juce::File::createTempFile ("qor-home");
    juce::File documents = home.getChildFile ("Documents");
    juce::String previous;
};

TEST (DialogFolder, TheDefaultIsTheDocumentsFolderWhenItExistsElseTheHomeFolder)
{
    for (const bool withDocuments : { true, false })
    {
        SCOPED_TRACE (withDocuments ? "documents" : "no documents");
        HomeOfItsOwn own (withDocuments);
        const auto expected = withDocuments ? own.documents : own.home;
        EXPECT_EQ (cmn::DialogFolder::getDefault(), expected);
        EXPECT_TRUE (cmn::DialogFolder::getDefault().isDirectory());
        EXPECT_EQ (cmn::DialogFolder::existingOrDefault (own.home.getChildFile ("missing")), expected);
        EXPECT_EQ (cmn::DialogFolder::existingOrDefault ({}), expected);
    }
}

TEST (DialogFolder, EveryStartLiesInAFolderThatExists)
{
    HomeOfItsOwn own (false);
    const auto folder = own.home.getChildFile ("Takes");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto missingFolder = own.home.getChildFile ("Gone");

    struct Case
    {
        const char* what;
        juce::File start;
        bool forOpening;
        juce::File expected;
    };
    // When saving, a file name outlives its missing folder: Gone/mix.wav becomes mix.wav in the
    // home folder. When opening, the missing part is dropped, so Gone/Deeper leads to the home
    // folder itself.
    const Case cases[] = {
        { "an existing folder", folder, false, folder },
        { "an existing folder, opening", folder, true, folder },
        { "an existing file", file, true, file },
        { "a new name in an existing folder", folder.getChildFile ("mix.wav"), false, folder.getChildFile ("mix.wav") },
        { "a missing folder whose parent exists, opening", missingFolder, true, own.home },
        { "a name in a missing folder", missingFolder.getChildFile ("mix.wav"), false, own.home.getChildFile ("mix.wav") },
        { "a missing folder in a missing folder, opening", missingFolder.getChildFile ("Deeper"), true, own.home },
        { "nothing", juce::File(), true, own.home },
        { "nothing, saving", juce::File(), false, own.home },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (cmn::DialogFolder::existingStart (c.start, c.forOpening), c.expected);
    }
}
} // namespace
