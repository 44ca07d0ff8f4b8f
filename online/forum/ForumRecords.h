#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace cmn
{
struct ForumPost;
struct ForumAttachment;

/** One attachment of a forum post; its bytes stay empty until the forum manager fills them. */
struct ForumAttachment
{
    virtual ~ForumAttachment() = default;

    /** Reads one element of a post's "attachments"; returns the error (empty when valid). */
    juce::String readFromJson (const juce::DynamicObject& object);

    juce::String error;
    int attachmentId = 0;
    int downloadCount = 0;
    juce::String fileName; ///< the poster's name for the file: shown, never used as a path
    int postId = 0;
    bool isInserted = false;
    juce::int64 postUpdateTime = 0; ///< ms; the owning post's update time, the cache stamp
    juce::String permalink, dataUrl, postUrl;
    juce::MemoryBlock data;
};

/** The first post of a forum thread as the thread list delivers it. */
struct ForumPost
{
    virtual ~ForumPost() = default;

    /** Reads a "first_post" object; returns the error (empty when valid). */
    juce::String readFromJson (const juce::DynamicObject& object);

    /** The watch address of the first media tag of a post body; empty when there is none or it
        names an unknown service. The id is percent-encoded: the body is any poster's text. */
    static juce::String findVideoUrl (const juce::String& body);

    juce::String error;
    juce::int64 threadUpdateTime = 0;
    juce::String threadTitle;
    int postId = 0;
    int threadId = 0;
    int posterUserId = 0;
    juce::String posterUserName;
    juce::int64 createTime = 0;
    juce::String body, bodyHtml, bodyPlainText;
    juce::String signature, signatureHtml, signaturePlainText;
    int likeCount = 0;
    int attachmentCount = 0;
    bool userIsIgnored = false;
    bool isPublished = false;
    bool isDeleted = false;
    juce::int64 updateTime = 0;
    bool isFirstPost = false;
    bool isLiked = false;
    juce::String permalink, detailUrl, threadUrl, posterUrl, likesUrl, reportUrl, attachmentsUrl, posterAvatarUrl;
    std::vector<std::shared_ptr<ForumAttachment>> attachments;
    bool canLike = false;
    bool canView = false;
    bool canReport = false;
    juce::String videoUrl;
};

/** One thread of a forum page, with its first post when that is valid. */
struct ForumThread
{
    virtual ~ForumThread() = default;

    /** Reads one element of a thread-list reply's "threads"; returns the error (empty when the
        thread is valid, with or without a first post). */
    juce::String readFromJson (const juce::DynamicObject& object);

    /** The first post, or an empty pointer when the thread has none. */
    const std::shared_ptr<ForumPost>& getFirstPost() const;

    juce::String error;
    int threadId = 0;
    int forumId = 0;
    bool isPublished = false;
    bool isDeleted = false;
    juce::String title;
    int viewCount = 0;
    int creatorUserId = 0;
    juce::String creatorUserName;
    juce::int64 createTime = 0;
    juce::int64 updateTime = 0;
    int ratingCount = 0;
    float ratingSum = 0.0f;
    int postCount = 0;
    juce::String permalink;
    std::vector<std::shared_ptr<ForumPost>> posts;
};

/** The request for one page of a forum's threads, and where its reply is stored. */
struct ForumNode
{
    virtual ~ForumNode() = default;

    int forumId = 0;        ///< at least 1 when asked for
    int threadsPerPage = 0; ///< at least 1 when asked for
    int page = 1;
    int sortOrder = 18; ///< 0 to 18; the forum's "order" text comes from it
    std::vector<std::shared_ptr<ForumThread>> threads;
    juce::String forumTitle;
    juce::String forumDescription;
    juce::int64 serverTime = 0;
    int threadsTotal = 0;
    int numPages = 0;
    int currentPage = 0;
    juce::String nextPageUrl;
    juce::String prevPageUrl;
};
} // namespace cmn
