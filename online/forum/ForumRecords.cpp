/*
 * Turns parsed JSON objects into records, nested from thread to first post to attachments. Each
 * reader checks its id first and stops with an error text when it is below 1, leaving the other
 * fields as they were. The remaining members are optional: an absent number, flag or text reads as
 * zero, false or empty. A parent keeps only children that read without error, and gives them
 * values it has read itself, so those must be read first. Lists are appended to and fields of an
 * absent group stay untouched, so each reader expects a newly made record.
 */
#include "online/forum/ForumRecords.h"

namespace cmn
{
namespace
{
juce::int64 readForumSeconds (const juce::DynamicObject& object, const juce::Identifier& key)
{
    // Widened to 64 bits before multiplying, since present-day milliseconds overflow an int:
    // 1700000000 becomes 1700000000000. A missing time gives 0.
    return static_cast<juce::int64> (object.getProperty (key)) * 1000;
}

/** The object held by the member, or null when the member is missing or of another kind. */
const juce::DynamicObject* readForumObject (const juce::DynamicObject& object, const juce::Identifier& key)
{
    // The pointer is borrowed: the parent object's reference keeps the member alive, so it must
    // not outlive the parent.
    return object.getProperty (key).getDynamicObject();
}

struct VideoService
{
    // Ends with the bracket that closes the opening tag, so that the id starts right after the
    // match.
    const char* marker;
    const char* addressBeforeId;
};

// The services' public hosts, always over a secure connection.
constexpr VideoService forumVideoServices[] = {
    { "youtube]", "https://www.youtube.com/watch?v=" },
    { "vimeo]", "https://vimeo.com/" },
    { "facebook]", "https://www.facebook.com/watch/?v=" },
    { "liveleak]", "https://www.liveleak.com/view?t=" },
    { "dailymotion]", "https://www.dailymotion.com/video/" },
};
} // namespace

//==============================================================================
juce::String ForumAttachment::readFromJson (const juce::DynamicObject& object)
{
    // A missing or non-numeric id converts to 0 and is rejected by the same test as a negative
    // one.
    attachmentId = object.getProperty ("attachment_id");
    if (attachmentId < 1)
        return error = "Invalid attachment_id";

    downloadCount = object.getProperty ("attachment_download_count");
    fileName = object.getProperty ("filename").toString();
    postId = object.getProperty ("post_id");
    isInserted = object.getProperty ("attachment_is_inserted");
    if (auto* links = readForumObject (object, "links"))
    {
        permalink = links->getProperty ("permalink").toString();
        dataUrl = links->getProperty ("data").toString();
        postUrl = links->getProperty ("post").toString();
    }
    return error = {};
}

//==============================================================================
juce::String ForumPost::findVideoUrl (const juce::String& body)
{
    const auto start = body.indexOfIgnoreCase ("[MEDIA=");
    if (start < 0)
        return {};
    auto tag = body.substring (start + 7);
    // Without an end tag the rest of the body counts as the tag's content.
    if (const auto end = tag.indexOfIgnoreCase ("[/MEDIA]"); end >= 0)
        tag = tag.substring (0, end);
    if (tag.isEmpty())
        return {};

    // The table's order decides when several markers occur; a service with no text after its
    // marker is passed over.
    for (const auto& service : forumVideoServices)
    {
        const auto at = tag.indexOfIgnoreCase (service.marker);
        if (at < 0)
            continue;
        const auto id = tag.substring (at + (int) std::strlen (service.marker));
        // Escaped as a parameter, so a "&" in the id becomes "%26" and cannot start a further
        // query parameter.
        if (id.isNotEmpty())
            return juce::String (service.addressBeforeId) + juce::URL::addEscapeChars (id, true, false);
    }
    return {};
}

juce::String ForumPost::readFromJson (const juce::DynamicObject& object)
{
    postId = object.getProperty ("post_id");
    if (postId < 1)
        return error = "Invalid post id";

    threadId = object.getProperty ("thread_id");
    posterUserId = object.getProperty ("poster_user_id");
    posterUserName = object.getProperty ("poster_username").toString();
    createTime = readForumSeconds (object, "post_create_date");
    body = object.getProperty ("post_body").toString();
    bodyHtml = object.getProperty ("post_body_html").toString();
    bodyPlainText = object.getProperty ("post_body_plain_text").toString();
    signature = object.getProperty ("signature").toString();
    signatureHtml = object.getProperty ("signature_html").toString();
    signaturePlainText = object.getProperty ("signature_plain_text").toString();
    likeCount = object.getProperty ("post_like_count");
    attachmentCount = object.getProperty ("post_attachment_count");
    userIsIgnored = object.getProperty ("user_is_ignored");
    isPublished = object.getProperty ("post_is_published");
    isDeleted = object.getProperty ("post_is_deleted");
    updateTime = readForumSeconds (object, "post_update_date");
    isFirstPost = object.getProperty ("post_is_first_post");
    isLiked = object.getProperty ("post_is_liked");

    if (auto* links = readForumObject (object, "links"))
    {
        permalink = links->getProperty ("permalink").toString();
        detailUrl = links->getProperty ("detail").toString();
        threadUrl = links->getProperty ("thread").toString();
        posterUrl = links->getProperty ("poster").toString();
        likesUrl = links->getProperty ("likes").toString();
        reportUrl = links->getProperty ("report").toString();
        attachmentsUrl = links->getProperty ("attachments").toString();
        posterAvatarUrl = links->getProperty ("poster_avatar").toString();
    }

    // Without this group the three flags keep their default of false, so nothing is permitted.
    if (auto* permissions = readForumObject (object, "permissions"))
    {
        canView = permissions->getProperty ("view");
        canLike = permissions->getProperty ("like");
        canReport = permissions->getProperty ("report");
    }

    // Elements that are not objects or have no valid id are dropped, so the list can be shorter
    // than attachmentCount, which is the forum's own figure.
    if (auto* list = object.getProperty ("attachments").getArray())
    {
        for (const auto& element : *list)
        {
            auto* item = element.getDynamicObject();
            if (item == nullptr)
                continue;
            auto attachment = std::make_shared<ForumAttachment>();
            // Comes from the post, as the attachment's reader does not set it; updateTime has to
            // be read before this loop.
            attachment->postUpdateTime = updateTime;
            if (attachment->readFromJson (*item).isEmpty())
                attachments.push_back (std::move (attachment));
        }
    }

    // Searches the raw body, the text in which the bracketed media tag is looked for, so body must
    // already be filled.
    videoUrl = findVideoUrl (body);
    return error = {};
}

//==============================================================================
juce::String ForumThread::readFromJson (const juce::DynamicObject& object)
{
    threadId = object.getProperty ("thread_id");
    if (threadId < 1)
        return error = "Invalid thread id";

    forumId = object.getProperty ("forum_id");
    isDeleted = object.getProperty ("thread_is_deleted");
    isPublished = object.getProperty ("thread_is_published");
    title = object.getProperty ("thread_title").toString();
    viewCount = object.getProperty ("thread_view_count");
    creatorUserId = object.getProperty ("creator_user_id");
    creatorUserName = object.getProperty ("creator_username").toString();
    createTime = readForumSeconds (object, "thread_create_date");
    updateTime = readForumSeconds (object, "thread_update_date");
    ratingCount = object.getProperty ("rating_count");
    ratingSum = static_cast<float> (static_cast<double> (object.getProperty ("rating_sum")));
    postCount = object.getProperty ("thread_post_count");
    if (auto* links = readForumObject (object, "links"))
        permalink = links->getProperty ("permalink").toString();

    if (auto* first = readForumObject (object, "first_post"))
    {
        auto post = std::make_shared<ForumPost>();
        if (post->readFromJson (*first).isEmpty())
        {
            // Copied because the post holds no pointer back to its thread.
            post->threadTitle = title;
            post->threadUpdateTime = updateTime;
            posts.push_back (std::move (post));
        }
    }
    return error = {};
}

const std::shared_ptr<ForumPost>& ForumThread::getFirstPost() const
{
    // The method returns a reference, so the empty case needs an object that outlives the call. A
    // reference to a real first post holds only until posts changes.
    static const std::shared_ptr<ForumPost> none;
    return posts.empty() ? none : posts.front();
}
} // namespace cmn
