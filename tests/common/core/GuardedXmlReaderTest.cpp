/*
 * Runs broken, oversized and well-formed XML through a checking reader that stands in front of
 * JUCE's parser. The check works on bytes alone, while the parse calls return a tree, or null with
 * the reason in a juce::Result. Refusals are tested with malformed text and with counts one above
 * each limit; acceptance is tested with text that JUCE wrote itself. The later tests follow a
 * refused settings file as it is moved aside under a new name, reported in one message and
 * replaced. Tests that need files make them in the temporary folder and delete them at the end.
 */
#include "common/core/GuardedXmlReader.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using cmn::GuardedXmlReader;

// The nesting depth of a parsed tree, walked without recursion.
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    // Pairs each element still to be visited with its depth, the root being 1. The list takes the
    // place of the call stack, so a very deep tree cannot exhaust it.
    std::vector<std::pair<const juce::XmlElement*, int>> todo { { &root, 1 } };
    while (! todo.empty())
    {
        const auto [e, d] = todo.back();
        todo.pop_back();
        // Text counts as an element in JUCE's tree but adds no tag level: "<a>x</a>" has depth 1.
        if (! e->isTextElement())
            deepest = std::max (deepest, d);
        for (auto* child : e->getChildIterator())
            todo.push_back ({ child, d + 1 });
    }
    return deepest;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The bytes are a std::string because some cases contain NUL.
struct RefusedCase
{
    const char* name;
    std::string bytes;
};

// Writes the opening tags and, if asked, as many closing ones: depth 2 gives "<a><a></a></a>" when
// closed and "<a><a>" when not. The unclosed form is both deep and cut short.
std::string nested (int depth, bool closed)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    if (closed)
        for (int i = 0; i < depth; ++i)
            s += "</a>";
    return s;
}

// The cases run from text that is no XML at all, through bad encoding and cut-off documents, to
// markup that is wrong or not accepted. Each should break the check by itself, so a new case needs
// a document that is otherwise well formed.
std::vector<RefusedCase> refusedCases()
{
    // Cases with a NUL pass their length, since a std::string made from the pointer alone would
    // end at the NUL. In InvalidUtf8, 0xc3 announces a second byte that 0x28 cannot be. In
    // OverlongUtf8, 0xc0 0xbc is a two-byte spelling of "<". HugeCharacterNumber lies above
    // 0x10ffff, the last Unicode code point.
    return {
        { "Empty", "" },
        { "OnlyWhiteSpace", "  \r\n " },
        { "OnlyTheDeclaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" },
        { "PlainText", "qor.audio.output.gain=1.0\n" },
        { "Binary", std::string ("\x01\xff\xfe\x00PROP\x7f", 10) },
        { "InvalidUtf8", "<a b=\"\xc3\x28\"/>" },
        { "OverlongUtf8", "<a>\xc0\xbc</a>" },
        { "NulInside", std::string ("<a>x\0<b></b></a>", 16) },
        { "Truncated", "<PROPERTIES><VALUE name=\"qor.a\" val=\"trunc" },
        { "TruncatedAfterATag", "<PROPERTIES><VALUE name=\"qor.a\" val=\"1\"/>" },
        { "UnclosedDeepNesting", "<PROPERTIES>" + nested (30000, false) },
        { "ClosedNestingOneTooDeep", nested (GuardedXmlReader::maxDepth + 1, true) },
        { "MismatchedEndTag", "<a><b></a></b>" },
        { "ContentAfterTheRoot", "<a/><b/>" },
        { "DocumentTypeWithEntities", "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>" },
        { "EntityNamingMarkup", "<a>&<b><b><b>;</a>" },
        { "UnknownEntity", "<a>&nbsp;</a>" },
        { "LessThanInAttribute", "<a x=\"<b>\"/>" },
        { "UnquotedAttribute", "<a x=1/>" },
        { "NamelessTag", "<a>< b/></a>" },
        { "UnclosedComment", "<a><!-- </a>" },
        { "UnclosedCData", "<a><![CDATA[ </a>" },
        { "HugeCharacterNumber", "<a>&#99999999;</a>" },
        { "MarkupDeclarationInContent", "<a><!ELEMENT a ANY></a>" },
        // A second declaration inside the index's content kept JUCE's parser busy for minutes.
        { "DeclarationInsideContent", "<impulses>\r\n  <cell000 name=\"a\"/>\r<?xml version=\"1.0\"?>\r\nRTIES>\r\n"
                                      "<cell096 name=\"Empty\"/></impulses>" },
        { "ProcessingInstructionInContent", "<a><?x y?></a>" },
    };
}

class GuardedXmlRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P (GuardedXmlRefused, FailsWithAReasonAndNeverReachesTheParser)
{
    const auto& bytes = GetParam().bytes;
    const auto result = GuardedXmlReader::check (bytes.data(), bytes.size());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());

    // The same bytes as a file: nothing parsed, the reason given.
    const auto file = juce::File::createTempFile (".xml");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    // Starts as ok, so the failure expected below can only have been set by parseFile.
    juce::Result error = juce::Result::ok();
    EXPECT_EQ (GuardedXmlReader::parseFile (file, {}, error), nullptr);
    EXPECT_TRUE (error.failed());
    file.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Xml, GuardedXmlRefused, ::testing::ValuesIn (refusedCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

// Text that JUCE's parser reads in a time that grows with the square of a count: each count is
// accepted up to its limit and refused one above it.
struct ComplexityCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything. The count
    // is the exact number of elements, entities or bytes that the finished text holds of the thing
    // being limited.
    std::string (*make) (int count);
    // The largest count that is still accepted.
    int limit;
};

// The count must not be negative: the cast to size_t would turn it into a huge reservation. Zero
// gives an empty string, which the table relies on when a remainder is zero.
std::string repeated (const std::string& piece, int count)
{
    std::string s;
    s.reserve (piece.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// Each text must hit its count exactly, or the test one above the limit proves nothing. Elements
// writes n - 1 children because the root counts too. EntitiesAcrossAttributes spreads the entities
// in groups of eight: 19 gives two full attributes and one with three, which shows that the limit
// holds for the whole document and not for each attribute. In TextLengthWithEntities a piece is 12
// bytes as written, so 30 gives two pieces and six letters; length is counted before entities are
// decoded.
std::vector<ComplexityCase> complexityCases()
{
    constexpr int valueBytes = (int) GuardedXmlReader::maxValueBytes;
    return {
        { "Elements", [] (int n) { return "<r>" + repeated ("<VALUE name=\"k\" val=\"1\"/>", n - 1) + "</r>"; },
          GuardedXmlReader::maxElements },
        { "EntitiesInOneAttribute", [] (int n) { return "<r a=\"" + repeated ("&lt;", n) + "\"/>"; },
          GuardedXmlReader::maxEntities },
        { "EntitiesAcrossAttributes",
          [] (int n) { return "<r>" + repeated ("<e a=\"" + repeated ("&#10;", 8) + "\"/>", n / 8) + "<e a=\"" + repeated ("&#10;", n % 8) + "\"/></r>"; },
          GuardedXmlReader::maxEntities },
        { "EntitiesInText", [] (int n) { return "<r>" + repeated ("&amp;", n) + "</r>"; }, GuardedXmlReader::maxEntities },
        { "AttributeLength", [] (int n) { return "<r a=\"" + std::string ((size_t) n, 'x') + "\"/>"; }, valueBytes },
        { "TextLength", [] (int n) { return "<r>" + std::string ((size_t) n, 'x') + "</r>"; }, valueBytes },
        { "TextLengthWithEntities",
          [] (int n) { return "<r>" + repeated ("&gt;xxxxxxxx", n / 12) + std::string ((size_t) n % 12, 'x') + "</r>"; },
          valueBytes },
        { "CDataLength", [] (int n) { return "<r><![CDATA[" + std::string ((size_t) n, 'x') + "]]></r>"; }, valueBytes },
    };
}

class GuardedXmlComplexity : public ::testing::TestWithParam<ComplexityCase>
{
};

// Testing both sides of the limit catches a limit that is off by one in either direction.
TEST_P (GuardedXmlComplexity, IsAcceptedUpToItsLimitAndRefusedAbove)
{
    const auto& c = GetParam();
    const auto atLimit = c.make (c.limit);
    const auto accepted = GuardedXmlReader::check (atLimit.data(), atLimit.size());
    EXPECT_TRUE (accepted.wasOk()) << accepted.getErrorMessage();

    const auto above = c.make (c.limit + 1);
    const auto refused = GuardedXmlReader::check (above.data(), above.size());
    EXPECT_TRUE (refused.failed());
    // The wording is checked so that a text refused for another reason, such as a mistake in its
    // construction, does not pass as a limit that works.
    EXPECT_TRUE (refused.getErrorMessage().startsWith ("too many") || refused.getErrorMessage().contains ("too long"))
        << refused.getErrorMessage();
}

INSTANTIATE_TEST_SUITE_P (Xml, GuardedXmlComplexity, ::testing::ValuesIn (complexityCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (GuardedXmlReader, NestingUpToTheLimitParsesToTheSameDepth)
{
    // Starts as failed, so the later wasOk check shows that a successful parse sets the result
    // itself.
    juce::Result error = juce::Result::fail ("unset");
    const auto root = GuardedXmlReader::parse (nested (GuardedXmlReader::maxDepth, true), "a", error);
    ASSERT_NE (root, nullptr) << error.getErrorMessage();
    EXPECT_TRUE (error.wasOk());
    // The reader and the tree must count alike, with the root as level 1. If they differed, the
    // limit would not describe the depth of the trees handed to callers.
    EXPECT_EQ (depthOf (*root), GuardedXmlReader::maxDepth);
}

TEST (GuardedXmlReader, RequiredRootTagIsChecked)
{
    juce::Result error = juce::Result::ok();
    EXPECT_EQ (GuardedXmlReader::parse ("<impulses/>", "PROPERTIES", error), nullptr);
    EXPECT_TRUE (error.failed());
    // The error still holds the failure of the call before, so this call also shows that success
    // clears an old failure.
    EXPECT_NE (GuardedXmlReader::parse ("<PROPERTIES/>", "PROPERTIES", error), nullptr);
    EXPECT_TRUE (error.wasOk());
}

// Everything JUCE writes is read back as the same tree: random trees with awkward names, values
// and text, written in several formats, are the reference.
TEST (GuardedXmlReader, WhatJuceWritesIsAcceptedAndReadBackUnchanged)
{
    // A fixed seed builds the same trees on every run, so a round that fails can be repeated.
    juce::Random random (16);
    // Covers what a writer has to escape or encode: markup characters, both kinds of quotes, tabs
    // and line breaks, characters of two, three and four UTF-8 bytes, control characters and the
    // end mark of a CDATA section.
    const juce::String awkward[] = { "plain", "a & b", "<tag>", "\"quoted\" 'single'", "tab\there", "line\r\nbreak",
                                     juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8"), "\x01\x02 control",
                                     "]]> end", "" };
    const auto pick = [&] { return awkward[random.nextInt ((int) std::size (awkward))]; };

    for (int round = 0; round < 40; ++round)
    {
        juce::XmlElement root ("root");
        // The elements that may still receive children. The pointers stay valid while the tree
        // grows, because each parent owns its children and none is removed.
        std::vector<juce::XmlElement*> open { &root };
        // Limits how many elements can become parents, and through that the depth. With 1,
        // everything hangs directly under the root; with 60, the tree can reach 61 levels at most.
        const int targetDepth = 1 + random.nextInt (60);
        for (int n = 0; n < 200; ++n)
        {
            auto* parent = open[(size_t) random.nextInt ((int) open.size())];
            // About one step in four adds text in place of an element, so text and elements end up
            // mixed under the same parent.
            if (random.nextInt (4) == 0)
            {
                parent->addTextElement (pick());
                continue;
            }
            auto* child = parent->createNewChildElement ("cell" + juce::String (random.nextInt (1000)));
            child->setAttribute ("name", pick());
            child->setAttribute ("size", juce::String::toHexString (random.nextInt64()));
            if ((int) open.size() < targetDepth)
                open.push_back (child);
        }

        juce::XmlElement::TextFormat format;
        // The rounds take turns with three formats: JUCE's default, one without a header and with
        // bare line feeds, and one with short lines and CR LF.
        if (round % 3 == 1)
        {
            format.newLineChars = "\n";
            format.addDefaultHeader = false;
        }
        if (round % 3 == 2)
        {
            format.lineWrapLength = 60;
            format.newLineChars = "\r\n";
        }
        const auto text = root.toString (format);

        juce::Result error = juce::Result::fail ("unset");
        const auto read = GuardedXmlReader::parse (text, "root", error);
        ASSERT_NE (read, nullptr) << "round " << round << ": " << error.getErrorMessage();
        // The reference is JUCE's own parse of the same text, not the tree built above, so
        // whatever JUCE changes while writing or parsing does not count as a difference. The false
        // makes the order of attributes count.
        EXPECT_TRUE (read->isEquivalentTo (juce::parseXML (text).get(), false)) << "round " << round;
    }
}

TEST (GuardedXmlReader, SettingsFileWrittenByJuceIsAccepted)
{
    const auto file = juce::File::createTempFile (".cfg");
    {
        juce::PropertiesFile settings (file, {});
        settings.setValue ("qor.audio.output.gain", 0.5);
        juce::XmlElement state ("DEVICESETUP");
        // The ampersand has to be written as an entity, so the file contains an escape that the
        // reader must accept.
        state.setAttribute ("deviceType", "ALSA & JACK");
        settings.setValue ("audio.device.state", &state);
        ASSERT_TRUE (settings.save());
    }
    juce::Result error = juce::Result::fail ("unset");
    const auto root = GuardedXmlReader::parseFile (file, "PROPERTIES", error);
    ASSERT_NE (root, nullptr) << error.getErrorMessage();
    // One child for each of the two keys. Elements nested below them are not counted.
    EXPECT_EQ (root->getNumChildElements(), 2);
    file.deleteFile();
}

TEST (GuardedXmlReader, FileBeyondTheSizeCapIsRefusedUnread)
{
    const auto file = juce::File::createTempFile (".xml");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.writeText ("<a>", false, false, nullptr);
        // The seek leaves a gap after the first three bytes, so the file ends four bytes above the
        // cap. The stream closes with its block, before the size is read.
        ASSERT_TRUE (out.setPosition (GuardedXmlReader::maxBytes)); // a sparse file, nothing written
        out.writeText ("</a>", false, false, nullptr);
    }
    ASSERT_GT (file.getSize(), GuardedXmlReader::maxBytes);
    juce::Result error = juce::Result::ok();
    EXPECT_EQ (GuardedXmlReader::parseFile (file, {}, error), nullptr);
    // The gap reads as NUL bytes, which would be refused anyway. The unit in the message shows
    // that the size was the reason.
    EXPECT_TRUE (error.getErrorMessage().contains ("MB"));
    file.deleteFile();
}

TEST (GuardedXmlReader, MovingAsideKeepsTheBytesAndNeverOverwritesAnEarlierBadFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_xml", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("rank");

    ASSERT_TRUE (file.replaceWithText ("first"));
    const auto first = GuardedXmlReader::moveAside (file);
    EXPECT_EQ (first, folder.getChildFile ("rank.bad"));
    EXPECT_FALSE (file.exists());

    // A second bad file under the same name finds "rank.bad" taken. It must get another name, and
    // both contents must survive.
    ASSERT_TRUE (file.replaceWithText ("second"));
    const auto second = GuardedXmlReader::moveAside (file);
    EXPECT_NE (second, first);
    EXPECT_TRUE (second.getFileName().startsWith ("rank"));
    EXPECT_EQ (first.loadFileAsString(), "first");
    EXPECT_EQ (second.loadFileAsString(), "second");

    const auto message = GuardedXmlReader::setAsideMessage (file, second, juce::Result::fail ("empty"));
    EXPECT_TRUE (message.contains (file.getFullPathName()));
    EXPECT_TRUE (message.contains (second.getFileName()));
    EXPECT_TRUE (message.contains ("empty"));
    folder.deleteRecursively();

    // The reason, which may hold parentheses of its own, is not set in parentheses.
    const auto withReason = GuardedXmlReader::setAsideMessage (file, second, juce::Result::fail ("not a text file (invalid UTF-8)"));
    EXPECT_TRUE (withReason.contains ("not a text file (invalid UTF-8)")) << withReason;
    // This reason ends in a parenthesis, so putting it in another pair would produce "))".
    EXPECT_FALSE (withReason.contains ("((") || withReason.contains ("))")) << withReason;
    EXPECT_FALSE (withReason.contains ("(not")) << withReason;
}
} // namespace

namespace
{
// A settings file that the toolkit's properties file would open, as the program opens it.
struct AdmitCase
{
    const char* name;
    // Puts the file in place, or does nothing for the missing one. It returns void, which
    // ASSERT_EQ in the pipe case needs; a failure there leaves only the lambda.
    std::function<void (const juce::File&)> make;
    bool refused;
};

// The entries go in as they are, without escaping, so a caller must escape markup inside a value
// itself.
juce::String propertiesText (const juce::String& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + entries + "</PROPERTIES>\n";
}
} // namespace

// Every settings file goes through the one reader: a file that passes opens with its values; one
// that fails (the document, or a value the toolkit parses again) is moved aside byte for byte
// with one message, and the properties file opened in its place writes a fresh file there.
TEST (GuardedXmlReader, ASettingsFileIsOpenedWhenItReadsAndSetAsideWithOneMessageWhenNot)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_admit", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("looper.cfg");
    // In the nested markup case the document itself is shallow. Only when the value is decoded do
    // its "&lt;a&gt;" pieces become open tags, one more than the depth limit, so the value has to
    // be checked as well as the file.
    const AdmitCase cases[] = {
        { "missing", [] (const juce::File&) {}, false },
        { "as written", [] (const juce::File& f) { f.replaceWithText (propertiesText ("<VALUE name=\"k\" val=\"1\"/>")); }, false },
        { "garbage", [] (const juce::File& f) { f.replaceWithText ("\x01\x02 not xml"); }, true },
        { "deep nesting", [] (const juce::File& f) { f.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000)); }, true },
        { "another root", [] (const juce::File& f) { f.replaceWithText ("<impulses/>"); }, true },
        { "markup nested too deep in a value",
          [] (const juce::File& f) {
              f.replaceWithText (propertiesText ("<VALUE name=\"k\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", GuardedXmlReader::maxDepth + 1) + "\"/>"));
          },
          true },
        { "a pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, true },
    };
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with an empty folder. A bad file left by an earlier case would take the
        // expected name and push the next one to a different name.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        c.make (file);
        juce::MemoryBlock bytes;
        // Loading a pipe that has no writer would block the test. For the pipe and the missing
        // file the block stays empty, which skips the byte comparison below.
        if (GuardedXmlReader::isRegularFile (file))
            file.loadFileAsData (bytes);

        juce::String message;
        const auto settings = GuardedXmlReader::openPropertiesFile (file, options, message);
        // Settings come back even after a refusal, so the caller can carry on with a fresh file.
        ASSERT_NE (settings, nullptr);
        const auto bad = folder.getChildFile ("looper.cfg.bad");
        if (c.refused)
        {
            EXPECT_TRUE (message.contains (file.getFullPathName()) && message.contains (bad.getFileName())) << message;
            EXPECT_TRUE (bad.exists());
            if (bytes.getSize() > 0)
            {
                juce::MemoryBlock kept;
                ASSERT_TRUE (bad.loadFileAsData (kept));
                EXPECT_EQ (kept, bytes);
            }
            // Opening alone writes nothing. The new file appears only once a changed value is
            // saved, and saving must leave the bad file where it is.
            EXPECT_FALSE (file.exists());
            settings->setValue ("k", 2);
            EXPECT_TRUE (settings->saveIfNeeded()) << "a fresh file is written in its place";
            EXPECT_TRUE (bad.exists());
        }
        else
        {
            EXPECT_TRUE (message.isEmpty()) << message;
            EXPECT_FALSE (bad.exists());
            EXPECT_EQ (settings->getFile(), file);
        }
    }
    folder.deleteRecursively();
}

// A file named in a settings file is opened only when it is a regular file below the folder the
// program keeps such files in, however the path reaches it.
TEST (GuardedXmlReader, ANamedFileCountsOnlyAsARegularFileInsideItsFolder)
{
    // The root holds both the permitted folder and a file beside it, so the paths that lead
    // outside point at a file that really exists and are not refused just for being missing.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_named", "");
    const auto folder = root.getChildFile ("data");
    ASSERT_TRUE (folder.getChildFile ("AuditionFiles").createDirectory());
    const auto inside = folder.getChildFile ("AuditionFiles/take.aiff");
    ASSERT_TRUE (inside.replaceWithText ("x"));
    const auto outside = root.getChildFile ("take.aiff");
    ASSERT_TRUE (outside.replaceWithText ("x"));
    const auto pipe = folder.getChildFile ("AuditionFiles/pipe.aiff");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("AuditionFiles/link.aiff");
    // The link itself lies inside the folder but its target does not, so the target has to decide.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    struct Case
    {
        juce::String path;
        bool opened;
    };
    // The path with two ".." steps begins with the folder's own path yet ends at the file beside
    // it, so comparing the start of the text would let it through. The relative path is refused
    // although it would name an existing file if it were joined to the folder.
    for (const auto& c : { Case { inside.getFullPathName(), true },
                           Case { outside.getFullPathName(), false },
                           Case { folder.getFullPathName() + "/AuditionFiles/../../take.aiff", false },
                           Case { link.getFullPathName(), false },
                           Case { pipe.getFullPathName(), false },
                           Case { folder.getChildFile ("AuditionFiles").getFullPathName(), false },
                           Case { "/dev/zero", false },
                           Case { "AuditionFiles/take.aiff", false },
                           Case { {}, false } })
        EXPECT_EQ (GuardedXmlReader::isRegularFileInside (c.path, folder), c.opened) << c.path;
    root.deleteRecursively();
}
