/*
 * Exercises the forum manager's avatar and attachment downloads against a fake forum on a loopback
 * server. A test first sets the server's replies, or plants files in the cache folder, then makes
 * a manager, runs a download and checks the returned data together with what reached the server or
 * the disk. The attachment tests share a fixture that builds cache files as the manager writes
 * them: an eight-byte time stamp followed by the payload. The last test works on the process
 * environment instead, and puts it back when it is done.
 */
#include "tests/online/forum/ForumFixtures.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using qor::test::FakeForum;
using qor::test::ForumTestBase;
using qor::test::LoopbackHttpServer;

//==============================================================================
struct AvatarCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* contentType;
    bool png;          ///< the fake forum's PNG; otherwise the body below
    // Ignored when png is true. It is copied as a C string, so a body ends at its first zero byte.
    const char* body;
    bool expectImage;
};

class ForumAvatar : public ForumTestBase, public ::testing::WithParamInterface<AvatarCase>
{
};

TEST_P (ForumAvatar, IsTakenOnlyFromAnImageReplyOfAtLeastFiveBytes)
{
    const auto& c = GetParam();
    // The explicit std::string gives both arms of the choice one type. The reply has to be in
    // place before the manager asks for the path.
    forum.getServer().setReply ("/a.png", LoopbackHttpServer::Reply (200, c.png ? forum.getAvatarBytes() : std::string (c.body)).withContentType (c.contentType));
    auto manager = makeManager();
    const auto avatar = manager.downloadAvatar (nullptr, forum.getBase() + "/a.png");
    // A refused picture still counts as opened: opened tells that a reply came, and the validity
    // of the image tells whether it was accepted.
    EXPECT_TRUE (avatar.opened);
    EXPECT_EQ (avatar.image.isValid(), c.expectImage);
    if (c.expectImage)
    {
        EXPECT_EQ (avatar.image.getWidth(), 4);
    }
}

// Each refused row fails for its own reason. PngCalledHtml has good bytes under the wrong type,
// FourBytes has the right type but is one byte short of five, and NoImageBytes passes both checks
// and fails at decoding. MixedCaseType shows that the type is compared without regard to case.
INSTANTIATE_TEST_SUITE_P (
    Replies, ForumAvatar,
    ::testing::Values (AvatarCase { "Png", "image/png", true, "", true },
                       AvatarCase { "MixedCaseType", "Image/PNG", true, "", true },
                       AvatarCase { "HtmlPage", "text/html", false, "<html><body>sign in</body></html>", false },
                       AvatarCase { "PngCalledHtml", "text/html", true, "", false },
                       AvatarCase { "FourBytes", "image/png", false, "\x89PNG", false },
                       AvatarCase { "NoImageBytes", "image/png", false, "these are not the bytes of a picture", false }),
    [] (const auto& info) { return std::string (info.param.name); });

// Pictures from the forum are decoded only when the size their header declares can be shown: a
// hostile one is left out before a decoder allocates for it, and the default avatar stays.
struct DeclaredAvatarCase
{
    const char* name;
    // A std::string rather than a C string, because a PNG header contains zero bytes that would
    // cut the data short.
    std::string bytes;
    bool expectImage;
};

class ForumDeclaredAvatar : public ForumTestBase, public ::testing::WithParamInterface<DeclaredAvatarCase>
{
};

TEST_P (ForumDeclaredAvatar, IsDecodedOnlyWhenItsDeclaredSizeFits)
{
    const auto& c = GetParam();
    // The type is a valid one in every row, so the declared size is what separates the rows.
    forum.getServer().setReply ("/big.png", LoopbackHttpServer::Reply (200, c.bytes).withContentType ("image/png"));
    auto manager = makeManager();
    const auto avatar = manager.downloadAvatar (nullptr, forum.getBase() + "/big.png");
    EXPECT_TRUE (avatar.opened);
    EXPECT_EQ (avatar.image.isValid(), c.expectImage);
}

// OneWideRow declares just 1025 pixels in all and is refused, while TheLargestShown declares 1024
// x 16 = 16384 and is accepted: the limit is on the length of a side, not on the area. The width
// limit therefore lies exactly between 1024 and 1025.
INSTANTIATE_TEST_SUITE_P (
    Pictures, ForumDeclaredAvatar,
    ::testing::Values (DeclaredAvatarCase { "AMillionPixelsASide", FakeForum::makeDeclaredPng (1000000, 1000000), false },
                       DeclaredAvatarCase { "ThirtyThousandASide", FakeForum::makeDeclaredPng (30000, 30000), false },
                       DeclaredAvatarCase { "OneWideRow", FakeForum::makeDeclaredPng (1025, 1), false },
                       DeclaredAvatarCase { "TheLargestShown", FakeForum::makeDeclaredPng (1024, 16), true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ForumTestBase, AnAvatarOnAnotherHostIsNeverAskedForAndTheLoginGoesOn)
{
    // The user-info reply names a picture elsewhere: nothing is requested from there, not even of
    // the network layer, and the login ends signed in with the default avatar.
    juce::StringArray asked;
    // The observer is shared by the whole process and holds a reference to the local list, so it
    // has to be removed before this test returns.
    cmn::NetworkProbes::setRequestObserver ([&asked] (const juce::URL& address) { asked.add (address.getDomain()); });
    forum.getServer().setActionReply ("user_info",
                                      { 200, R"({"user": {"user_id": "7", "username": "p", "links": {"avatar": "https://avatars.example.com/7.png"}}})", false });
    auto manager = makeManager();
    const auto error = manager.login (nullptr);
    cmn::NetworkProbes::setRequestObserver (nullptr);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (manager.isLoggedIn());
    // An invalid image is how the manager reports that no picture of the user's own was loaded.
    EXPECT_FALSE (manager.getAvatar().isValid());
    EXPECT_FALSE (asked.contains ("avatars.example.com")) << asked.joinIntoString (" ");
}

TEST_F (ForumTestBase, AnAvatarFollowsRedirectsOnlyToSecureOrLoopbackAddresses)
{
    // The three targets differ in where they lead: a path on the same loopback server, a local
    // file, and plain http on another host. The first alone may yield a picture.
    forum.getServer().setReply ("/moved.png", LoopbackHttpServer::Reply (302).redirectingTo (FakeForum::avatarPath));
    forum.getServer().setReply ("/file.png", LoopbackHttpServer::Reply (302).redirectingTo ("file:///etc/passwd"));
    forum.getServer().setReply ("/away.png", LoopbackHttpServer::Reply (302).redirectingTo ("http://avatars.example.com/7.png"));
    auto manager = makeManager();
    EXPECT_TRUE (manager.downloadAvatar (nullptr, forum.getBase() + "/moved.png").image.isValid());
    EXPECT_FALSE (manager.downloadAvatar (nullptr, forum.getBase() + "/file.png").image.isValid());
    EXPECT_FALSE (manager.downloadAvatar (nullptr, forum.getBase() + "/away.png").image.isValid());
}

TEST_F (ForumTestBase, AFileAvatarAddressReadsNothing)
{
    const auto picture = scratch.getChildFile ("avatar.png");
    ASSERT_TRUE (picture.getParentDirectory().createDirectory());
    // The file holds a picture that would decode, so a refusal can come from the kind of address
    // but not from the contents.
    ASSERT_TRUE (picture.replaceWithData (forum.getAvatarBytes().data(), forum.getAvatarBytes().size()));
    auto manager = makeManager();
    const auto avatar = manager.downloadAvatar (nullptr, juce::URL (picture).toString (false));
    // Unlike a reply with the wrong type or size, this address does not even count as opened. The
    // same holds for the empty address below.
    EXPECT_FALSE (avatar.opened);
    EXPECT_FALSE (avatar.image.isValid());
    EXPECT_FALSE (manager.downloadAvatar (nullptr, {}).opened);
}

//==============================================================================
// The attachment cache.
class ForumCache : public ForumTestBase
{
protected:
    // Must agree with the number in the file name that cacheFile() returns.
    static constexpr int attachmentId = 4711;
    static constexpr juce::int64 postUpdateMs = 1600000000000LL;

    // The manager fills in the data member of the attachment it is given, so each test makes a
    // fresh one. The update time is what a cached stamp is measured against.
    cmn::ForumAttachment makeAttachment() const
    {
        cmn::ForumAttachment attachment;
        attachment.attachmentId = attachmentId;
        attachment.postUpdateTime = postUpdateMs;
        return attachment;
    }

    // Builds the content of a cache file: the stamp in eight bytes, lowest byte first whatever the
    // machine's byte order, then the payload. For postUpdateMs, which is 0x174876E8000, the stamp
    // bytes are 00 80 6E 87 74 01 00 00. The cast to unsigned keeps the shift well defined for a
    // negative stamp.
    static std::string stamped (juce::int64 stamp, const std::string& bytes)
    {
        std::string content (8, '\0');
        for (int i = 0; i < 8; ++i)
            content[(size_t) i] = (char) ((juce::uint64) stamp >> (8 * i));
        return content + bytes;
    }

    juce::File cacheFile() const { return cacheFolder().getChildFile ("4711.web_tmp"); }

    // Returns void because the ASSERT macros need it. A failure in here ends this helper but not
    // the calling test.
    void plant (const std::string& content) const
    {
        ASSERT_TRUE (cacheFolder().createDirectory());
        ASSERT_TRUE (cacheFile().replaceWithData (content.data(), content.size()));
    }

    // A missing file and an empty one both read as an empty string, so tests that expect no file
    // ask exists() instead.
    std::string cacheContent() const
    {
        juce::MemoryBlock block;
        cacheFile().loadFileAsData (block);
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    // Counts what reached the server. Zero after a successful call means that the data came from
    // the cache.
    size_t attachmentRequests() const { return forum.getServer().requestsWithAction ("attachment_data").size(); }

    static std::string asString (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }
};

TEST_F (ForumCache, ADownloadIsCachedWithItsStampInAnOwnerOnlyFolder)
{
    forum.setAttachment (attachmentId, "preset bytes");
    auto manager = makeManager();
    auto attachment = makeAttachment();
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", attachment).wasOk());
    EXPECT_EQ (asString (attachment.data), "preset bytes");
    // The stamp is the post's update time, not the time of the download.
    EXPECT_EQ (cacheContent(), stamped (postUpdateMs, "preset bytes"));

    struct stat info {};
    ASSERT_EQ (::stat (cacheFolder().getFullPathName().toRawUTF8(), &info), 0);
    // st_mode also carries the file type, and the mask leaves the permission bits alone. 0700
    // gives the owner full access and everybody else none.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, ::getuid());
}

struct CacheCase
{
    const char* name;
    juce::int64 stampOffsetMs;  ///< the planted stamp relative to the post's update time
    const char* plantedBytes;
    bool stampOnly;             ///< plant a stamp without bytes
    bool expectDownload;
};

class ForumCacheFreshness : public ForumCache, public ::testing::WithParamInterface<CacheCase>
{
};

TEST_P (ForumCacheFreshness, AFreshFileIsUsedWithoutARequestAndAStaleOneIsReplaced)
{
    const auto& c = GetParam();
    plant (c.stampOnly ? stamped (postUpdateMs + c.stampOffsetMs, "").substr (0, 8)
                       : stamped (postUpdateMs + c.stampOffsetMs, c.plantedBytes));
    // Differs from every planted payload, so the bytes that come back tell which source they were
    // taken from.
    forum.setAttachment (attachmentId, "new bytes");

    auto manager = makeManager();
    auto attachment = makeAttachment();
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", attachment).wasOk());
    EXPECT_EQ (attachmentRequests(), c.expectDownload ? 1u : 0u);
    EXPECT_EQ (asString (attachment.data), c.expectDownload ? "new bytes" : c.plantedBytes);
    // A hit leaves the file as it was, so NewerStamp keeps its stamp of 5000 ms past the post's
    // time. A download writes the post's own time and replaces the whole content: the 20 old bytes
    // of OlderStamp must leave no tail behind the 9 new ones.
    EXPECT_EQ (cacheContent(), c.expectDownload ? stamped (postUpdateMs, "new bytes")
                                                : stamped (postUpdateMs + c.stampOffsetMs, c.plantedBytes));
}

// An equal stamp is already fresh enough. StampOnly has a current stamp but no payload, and is
// downloaded again rather than taken for an empty attachment.
INSTANTIATE_TEST_SUITE_P (
    Files, ForumCacheFreshness,
    ::testing::Values (CacheCase { "SameStamp", 0, "cached", false, false },
                       CacheCase { "NewerStamp", 5000, "cached", false, false },
                       CacheCase { "OlderStamp", -1000, "old and longer bytes", false, true },
                       CacheCase { "StampOnly", 0, "", true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ForumCache, AFileShorterThanAStampHoldsNoBytesAndLeadsToADownload)
{
    plant ("abc");
    forum.setAttachment (attachmentId, "new bytes");
    auto manager = makeManager();
    auto undated = makeAttachment();
    // With an update time of 0, a short file misread as having stamp 0 would pass as fresh. The
    // download must therefore follow from the file's length.
    undated.postUpdateTime = 0;
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", undated).wasOk());
    EXPECT_EQ (attachmentRequests(), 1u);
    EXPECT_EQ (asString (undated.data), "new bytes");
    EXPECT_EQ (cacheContent(), stamped (0, "new bytes"));
}

TEST_F (ForumCache, AMissingAttachmentFailsEvenWithAJsonBodyAndKeepsTheOldFile)
{
    // One millisecond older than the post, so the file is stale and the manager has to ask. The
    // forum is given no attachment here.
    plant (stamped (postUpdateMs - 1, "old"));
    auto manager = makeManager();
    auto attachment = makeAttachment();
    const auto result = manager.getAttachmentData (nullptr, "t", attachment);
    EXPECT_EQ (result.getErrorMessage(), "Unexpected server response");
    EXPECT_EQ (attachmentRequests(), 1u);
    // A failed download does not cost the stale copy: its stamp and bytes both stay.
    EXPECT_EQ (cacheContent(), stamped (postUpdateMs - 1, "old"));
}

TEST_F (ForumCache, AnEmptyDownloadSucceedsAndIsNotCached)
{
    forum.setAttachment (attachmentId, "");
    auto manager = makeManager();
    auto attachment = makeAttachment();
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", attachment).wasOk());
    EXPECT_EQ (attachment.data.getSize(), 0u);
    // A cached empty download would be a bare stamp, which the manager does not accept as a hit
    // anyway.
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (ForumCache, AnAttachmentOverTheCapFailsAndIsNotCached)
{
    // One byte over the cap, the smallest size that has to fail.
    forum.setAttachment (attachmentId, std::string (cmn::ForumManager::maxAttachmentBytes + 1, 'a'));
    auto manager = makeManager();
    auto attachment = makeAttachment();
    EXPECT_EQ (manager.getAttachmentData (nullptr, "t", attachment).getErrorMessage(), "Unexpected server response");
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (ForumCache, APlantedLinkIsNeitherReadNorWrittenThrough)
{
    // A link at the cache path to a "fresh" file elsewhere: it must not be read as the cache, and
    // the download must replace the link, not write into its target.
    const auto elsewhere = scratch.getChildFile ("elsewhere");
    ASSERT_TRUE (scratch.createDirectory());
    // The stamp is newer than the post, so reading through the link would yield "planted" without
    // any request. Getting "served" and one request shows that the link was not followed.
    const auto planted = stamped (postUpdateMs + 1, "planted");
    ASSERT_TRUE (elsewhere.replaceWithData (planted.data(), planted.size()));
    ASSERT_TRUE (cacheFolder().createDirectory());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), cacheFile().getFullPathName().toRawUTF8()), 0);
    forum.setAttachment (attachmentId, "served");

    auto manager = makeManager();
    auto attachment = makeAttachment();
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", attachment).wasOk());
    EXPECT_EQ (asString (attachment.data), "served");
    EXPECT_EQ (attachmentRequests(), 1u);

    juce::MemoryBlock untouched;
    elsewhere.loadFileAsData (untouched);
    EXPECT_EQ (asString (untouched), planted);
    // The target kept its bytes, and the path now holds something other than the link.
    EXPECT_FALSE (cacheFile().isSymbolicLink());
}

TEST_F (ForumCache, ALinkedOrForeignCacheFolderIsNotUsed)
{
    // The cache folder itself is a link: nothing is read from it or written to it.
    const auto real = scratch.getChildFile ("real");
    ASSERT_TRUE (real.createDirectory());
    // Only the parent is made, because symlink() fails when the path it should create already
    // exists.
    ASSERT_TRUE (cacheFolder().getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), cacheFolder().getFullPathName().toRawUTF8()), 0);
    const auto planted = stamped (postUpdateMs + 1, "planted");
    ASSERT_TRUE (real.getChildFile ("4711.web_tmp").replaceWithData (planted.data(), planted.size()));
    forum.setAttachment (attachmentId, "served");

    auto manager = makeManager();
    auto attachment = makeAttachment();
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", attachment).wasOk());
    EXPECT_EQ (asString (attachment.data), "served");
    juce::MemoryBlock untouched;
    real.getChildFile ("4711.web_tmp").loadFileAsData (untouched);
    // Writing through the linked folder would have replaced this content with the served bytes
    // under the post's stamp.
    EXPECT_EQ (asString (untouched), planted);
}

TEST_F (ForumCache, AWiderFolderIsNarrowedToItsOwner)
{
    ASSERT_TRUE (cacheFolder().createDirectory());
    // Set with chmod because the mode of a newly made folder is reduced by the process's umask,
    // while chmod applies the bits as given.
    ASSERT_EQ (::chmod (cacheFolder().getFullPathName().toRawUTF8(), 0777), 0);
    forum.setAttachment (attachmentId, "x");
    auto manager = makeManager();
    auto attachment = makeAttachment();
    ASSERT_TRUE (manager.getAttachmentData (nullptr, "t", attachment).wasOk());
    struct stat info {};
    ASSERT_EQ (::stat (cacheFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    // A folder that is too wide is corrected and then used, whereas a linked one is passed over.
    EXPECT_TRUE (cacheFile().existsAsFile());
}

TEST_F (ForumCache, ACallerAskedToExitFailsAtOnceWithoutARequest)
{
    // The thread is not started. It merely carries the exit flag that the manager looks at, and
    // run() is there because juce::Thread requires it.
    struct Idle final : juce::Thread
    {
        Idle() : juce::Thread ("idle") {}
        void run() override {}
    } caller;
    caller.signalThreadShouldExit();
    auto manager = makeManager();
    auto attachment = makeAttachment();
    EXPECT_EQ (manager.getAttachmentData (&caller, "t", attachment).getErrorMessage(), "Operation cancelled by user");
    // Counts requests of every kind, so making the manager must not contact the server either.
    EXPECT_EQ (forum.getServer().totalRequests(), 0);
}

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
TEST (ForumCacheFolder, LivesInTheUsersCacheFolder)
{
    // The odd default stands for "unset", which keeps an unset variable apart from one set to an
    // empty string when it is restored below.
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", "\x01");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto own = home.getChildFile ("elsewhere").getFullPathName();
    struct Case
    {
        // Points into own for the second case, so own has to outlive the loop.
        const char* xdg; // null: unset
        juce::File expectedBase;
    };
    for (const auto& c : { Case { nullptr, home.getChildFile (".cache") },
                           Case { own.toRawUTF8(), juce::File (own) },
                           Case { "relative/cache", home.getChildFile (".cache") } })
    {
        SCOPED_TRACE (c.xdg != nullptr ? c.xdg : "unset");
        if (c.xdg != nullptr)
            ::setenv ("XDG_CACHE_HOME", c.xdg, 1);
        else
            ::unsetenv ("XDG_CACHE_HOME");
        const auto folder = cmn::ForumConfig::getDefaultCacheFolder();
        EXPECT_EQ (folder.getFileName(), "forum");
        // The folder lies two levels below the base. The name of the level between them is not
        // checked.
        EXPECT_EQ (folder.getParentDirectory().getParentDirectory(), c.expectedBase);
    }
    // The checks above are EXPECTs, which do not leave the test on failure, so this restore still
    // runs and later tests in the process see the original value.
    if (saved == "\x01")
        ::unsetenv ("XDG_CACHE_HOME");
    else
        ::setenv ("XDG_CACHE_HOME", saved.toRawUTF8(), 1);
}
} // namespace
