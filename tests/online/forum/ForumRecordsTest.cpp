/*
 * Checks how the JSON of a forum reply becomes thread, post and attachment records, with no
 * network involved. Several tests go through readForumThread, which parses a literal and hands the
 * object to ForumThread::readFromJson; that call also fills the first post, its attachments and
 * its video address. A bad id decides how much is kept: it voids a thread, but merely leaves out a
 * post or an attachment. The table of video addresses calls ForumPost::findVideoUrl directly.
 */
#include "online/forum/ForumRecords.h"

#include <gtest/gtest.h>

namespace
{
// Fails the test and prints the literal when it is not a JSON object. EXPECT is used because
// ASSERT returns without a value, which a function with a result does not allow.
juce::var parseForumFixture (const char* json)
{
    auto parsed = juce::JSON::parse (juce::String (json));
    EXPECT_TRUE (parsed.isObject()) << json;
    return parsed;
}

cmn::ForumThread readForumThread (const char* json, juce::String* error = nullptr)
{
    cmn::ForumThread thread;
    // The parsed var is a temporary that keeps the object alive to the end of this statement, so
    // the object must not be used after it.
    const auto text = thread.readFromJson (*parseForumFixture (json).getDynamicObject());
    if (error != nullptr)
        *error = text;
    return thread;
}

// The id is judged first: with 0 the reader stops, and the title and forum id 3 in the same object
// stay unread. The text is both returned and kept in the thread.
TEST (ForumThreadReader, AThreadWithoutAValidIdIsInvalidAndReadsNothingElse)
{
    juce::String error;
    const auto thread = readForumThread (R"({"thread_id": 0, "thread_title": "kept?", "forum_id": 3})", &error);
    EXPECT_EQ (error, "Invalid thread id");
    EXPECT_EQ (thread.error, "Invalid thread id");
    EXPECT_TRUE (thread.title.isEmpty());
    EXPECT_EQ (thread.forumId, 0);
}

// A bad first post is no error of the thread; the post is left out and getFirstPost gives null, so
// callers have to check it.
TEST (ForumThreadReader, AFirstPostWithoutAValidIdLeavesTheThreadValidWithoutAPost)
{
    juce::String error;
    const auto thread = readForumThread (R"({"thread_id": 5, "first_post": {"post_id": 0, "post_body": "x"}})", &error);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (thread.posts.empty());
    EXPECT_EQ (thread.getFirstPost(), nullptr);
}

TEST (ForumThreadReader, ReadsEveryFieldWithSecondsAsMillisecondsAndNumbersSentAsText)
{
    const auto thread = readForumThread (R"({
        "thread_id": "12", "forum_id": 3, "thread_is_published": true, "thread_is_deleted": false,
        "thread_title": "Crunch", "thread_view_count": 40, "creator_user_id": 9, "creator_username": "ann",
        "thread_create_date": 1600000000, "rating_count": 2, "rating_sum": 7.5, "thread_post_count": 4,
        "links": {"permalink": "https://forum.example/t/12"},
        "first_post": {
            "post_id": 120, "thread_id": 12, "poster_user_id": 9, "poster_username": "ann",
            "post_create_date": 1600000001, "post_body": "body", "post_like_count": "3",
            "post_attachment_count": 2, "post_is_first_post": true, "post_update_date": 1600000100,
            "links": {"permalink": "p", "detail": "d", "thread": "t", "poster": "u", "likes": "l",
                      "report": "r", "attachments": "a", "poster_avatar": "v"},
            "permissions": {"view": true, "like": true, "report": false, "edit": true},
            "attachments": [
                {"attachment_id": 1, "filename": "a.qorp", "post_id": 120, "links": {"data": "x"}},
                {"attachment_id": -1, "filename": "bad"},
                "not an object",
                {"attachment_id": 3, "filename": "c.qorp", "attachment_download_count": 8}
            ]
        }
    })");

    EXPECT_EQ (thread.threadId, 12);
    // The product, 1600000000000, does not fit in 32 bits, hence the LL.
    EXPECT_EQ (thread.createTime, 1600000000LL * 1000);
    EXPECT_EQ (thread.updateTime, 0); // missing: stays 0
    EXPECT_FLOAT_EQ (thread.ratingSum, 7.5f);
    EXPECT_EQ (thread.permalink, "https://forum.example/t/12");

    const auto& post = thread.getFirstPost();
    ASSERT_NE (post, nullptr);
    // The first_post object has no title of its own: the post takes this and the update time below
    // from its thread.
    EXPECT_EQ (post->threadTitle, "Crunch");
    EXPECT_EQ (post->threadUpdateTime, thread.updateTime);
    EXPECT_EQ (post->createTime, 1600000001LL * 1000);
    EXPECT_EQ (post->updateTime, 1600000100LL * 1000);
    EXPECT_EQ (post->likeCount, 3);
    EXPECT_EQ (post->posterAvatarUrl, "v");
    EXPECT_EQ (post->reportUrl, "r");
    EXPECT_TRUE (post->canView);
    EXPECT_TRUE (post->canLike);
    EXPECT_FALSE (post->canReport);

    // Four entries go in and two come out. The one with id -1 and the bare text are skipped, so id
    // 3 moves up to index 1.
    ASSERT_EQ (post->attachments.size(), 2u);
    EXPECT_EQ (post->attachments[0]->attachmentId, 1);
    EXPECT_EQ (post->attachments[0]->dataUrl, "x");
    EXPECT_EQ (post->attachments[1]->attachmentId, 3);
    EXPECT_EQ (post->attachments[1]->downloadCount, 8);
    for (auto& attachment : post->attachments)
        EXPECT_EQ (attachment->postUpdateTime, post->updateTime);
}

TEST (ForumThreadReader, PermissionsThatAreNoObjectLeaveEveryFlagFalse)
{
    // Values that could pass for a grant, such as three trues in a list or a text naming the
    // flags, must grant nothing.
    for (auto* permissions : { "true", "[true, true, true]", "\"view like report\"", "null" })
    {
        const auto json = juce::String (R"({"thread_id": 1, "first_post": {"post_id": 2, "permissions": )") + permissions + "}}";
        cmn::ForumThread thread;
        thread.readFromJson (*juce::JSON::parse (json).getDynamicObject());
        const auto& post = thread.getFirstPost();
        ASSERT_NE (post, nullptr) << permissions;
        EXPECT_FALSE (post->canView || post->canLike || post->canReport) << permissions;
    }
}

// One row: the text of a post and the address it should give, where an empty one means no video.
struct VideoCase
{
    const char* body;
    const char* expected;
};

class ForumVideoAddress : public ::testing::TestWithParam<VideoCase>
{
};

// The tag and the site name match in either case. The id runs to the closing tag or, without one,
// to the end of the body, as in "123 the rest", which becomes "123%20the%20rest". An empty id or
// an unknown site gives no address. Characters such as the quote (%22), "&" (%26) and "=" (%3D)
// are encoded, so an id cannot add a parameter to the address.
TEST_P (ForumVideoAddress, ComesFromTheFirstMediaTagWithItsIdEncoded)
{
    EXPECT_EQ (cmn::ForumPost::findVideoUrl (GetParam().body), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (
    Bodies, ForumVideoAddress,
    ::testing::Values (
        VideoCase { "Listen: [media=YouTube]abc[/media] and more text", "https://www.youtube.com/watch?v=abc" },
        VideoCase { "[MEDIA=vimeo]123 the rest", "https://vimeo.com/123%20the%20rest" },
        VideoCase { "[MEDIA=facebook]42[/MEDIA]", "https://www.facebook.com/watch/?v=42" },
        VideoCase { "[MEDIA=liveleak]q1[/MEDIA]", "https://www.liveleak.com/view?t=q1" },
        VideoCase { "[MEDIA=dailymotion]x7[/MEDIA]", "https://www.dailymotion.com/video/x7" },
        VideoCase { "[MEDIA=youtube][/MEDIA]", "" },
        VideoCase { "[MEDIA=unknowntube]abc[/MEDIA]", "" },
        VideoCase { "no tag at all", "" },
        VideoCase { "[MEDIA=youtube]a\"b' $(rm -rf x) & c=d[/MEDIA]",
                    "https://www.youtube.com/watch?v=a%22b%27%20%24%28rm%20-rf%20x%29%20%26%20c%3Dd" },
        VideoCase { "first [MEDIA=youtube]one[/MEDIA] second [MEDIA=vimeo]two[/MEDIA]", "https://www.youtube.com/watch?v=one" }));

// Ties the two together: reading a post fills videoUrl from its body, without a separate call by
// the user of the record.
TEST (ForumPostReader, TheVideoAddressIsReadFromTheBody)
{
    const auto thread = readForumThread (R"({"thread_id": 1, "first_post": {"post_id": 2, "post_body": "[MEDIA=youtube]zz[/MEDIA]"}})");
    ASSERT_NE (thread.getFirstPost(), nullptr);
    EXPECT_EQ (thread.getFirstPost()->videoUrl, "https://www.youtube.com/watch?v=zz");
}
} // namespace
