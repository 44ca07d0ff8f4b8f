/*
 * Screens XML with a scan that does not recurse before JUCE's recursive parser sees it. check() is
 * the centre: it looks at the size, then at the UTF-8, then lets Checker walk the markup; parse()
 * and parseFile() build a tree only after it succeeds. For properties files, XML held inside
 * stored values is checked too, and a file that fails is renamed so that the settings can start
 * from defaults. Failures travel as a juce::Result, whose text ends up in the set-aside message.
 */
#include "common/core/GuardedXmlReader.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace cmn
{
namespace
{
bool isSpace (unsigned char c) noexcept
{
    // Besides the blank, this takes codes 9 to 13: tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

// Name characters as JUCE's parser reads them in ASCII; every byte of a multi-byte character is
// taken as a name character, which can only make a name longer than the parser's, never hide
// markup from the check.
bool isNameChar (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.' || c >= 0x80;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no NUL (JUCE's parser
// would stop at it and read a different document than the file holds).
bool isValidUtf8 (const unsigned char* p, size_t n) noexcept
{
    // At the top of the loop i is on the first byte of a character. Example: C3 A9 gives extra 1
    // and (0x03 << 6) | 0x29 = 0xE9, which is above the two-byte minimum 0x80, so i moves on by 2.
    // C0 80 gives 0 and is refused as overlong.
    size_t i = 0;
    while (i < n)
    {
        const auto c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 cp = 0, minimum = 0;
        if ((c & 0xe0) == 0xc0) { extra = 1; cp = c & 0x1fu; minimum = 0x80; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; cp = c & 0x0fu; minimum = 0x800; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; cp = c & 0x07u; minimum = 0x10000; }
        else return false;

        // The lead byte and its extra bytes must all lie inside the text, so a character cut off
        // at the end is refused before p is read past n.
        if (n - i <= (size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto d = p[i + (size_t) k];
            if ((d & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3fu);
        }
        if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += (size_t) extra + 1;
    }
    return true;
}

/** One pass over the text with an explicit stack of open element names: no recursion, so the
    check itself cannot overflow, whatever the nesting. */
class Checker
{
public:
    // Keeps a view, not a copy: the bytes must outlive the checker, and the names on the open
    // stack point into them as well.
    Checker (const char* data, size_t size) : text (data, size) {}

    juce::Result run()
    {
        skipMisc();
        if (failed)
            return result();
        // skipMisc() has already passed the declaration and any leading comments, so the root's
        // start tag must stand here. Being at the end of the text tells a document without any
        // element from one with stray text before the root.
        if (! startsWith ("<") || startsWith ("</") || startsWith ("<!"))
            return fail (pos >= text.size() ? "no root element" : "no root element at the start of the text");

        readContent();
        if (failed)
            return result();

        skipMisc();
        if (! failed && pos < text.size())
            fail ("content after the root element");
        return result();
    }

private:
    juce::Result result() const { return failed ? juce::Result::fail (reason) : juce::Result::ok(); }

    juce::Result fail (const char* why)
    {
        // The first reason is kept. A caller may run on into another check after a failure, as
        // readContent() does with checkValueLength() after readEntity(), and that must not replace
        // the real cause. Only the pointer is stored, so pass string literals.
        if (! failed)
        {
            failed = true;
            reason = why;
        }
        return result();
    }

    // Needs pos <= text.size(): substr throws beyond that, which in a noexcept function ends the
    // program. Move pos only over bytes known to be there. At the very end the comparison is just
    // false.
    bool startsWith (std::string_view s) const noexcept { return text.substr (pos, s.size()) == s; }
    // Past the end this gives 0, which cannot be a byte of the text because check() refuses NUL
    // first, so a comparison with a markup character simply fails there.
    unsigned char at (size_t i) const noexcept { return i < text.size() ? (unsigned char) text[i] : 0; }

    // Moves past the terminator; fails when the text ends first.
    void skipPast (std::string_view terminator, const char* whatIsOpen)
    {
        const auto end = text.find (terminator, pos);
        if (end == std::string_view::npos)
        {
            fail (whatIsOpen);
            return;
        }
        pos = end + terminator.size();
    }

    // White space, comments and processing instructions (the XML declaration is one of them).
    void skipMisc()
    {
        while (! failed && pos < text.size())
        {
            if (isSpace (at (pos)))
                ++pos;
            else if (startsWith ("<!--"))
                skipComment();
            else if (startsWith ("<?"))
                skipProcessingInstruction();
            else if (startsWith ("<!"))
            {
                fail ("a document type declaration or other unsupported markup");
                return;
            }
            else
                return;
        }
    }

    void skipComment()
    {
        // Stepping over the opener first keeps its dashes out of the search, so "<!-->" does not
        // count as a closed comment.
        pos += 4;
        skipPast ("-->", "an unclosed comment");
    }

    void skipProcessingInstruction()
    {
        pos += 2;
        skipPast ("?>", "an unclosed processing instruction");
    }

    void skipSpace() noexcept
    {
        while (pos < text.size() && isSpace (at (pos)))
            ++pos;
    }

    std::string_view readName()
    {
        // The name can come back empty with pos unmoved. Callers must treat that as an error, or a
        // loop that reads names would stand still.
        const auto start = pos;
        while (pos < text.size() && isNameChar (at (pos)))
            ++pos;
        return text.substr (start, pos - start);
    }

    // An entity reference, at '&': the five predefined ones or a character number. A document type
    // declaration could define others; none of our files has one, and refusing them keeps entity
    // expansion (which re-parses the expanded text) out of the parser.
    void readEntity()
    {
        // The longest reference accepted below is "#x" with seven digits, which puts ';' 10 bytes
        // after '&', so the bound of 12 turns away nothing that the rest would accept.
        const auto end = text.find (';', pos);
        if (end == std::string_view::npos || end - pos > 12)
        {
            fail ("an unknown or unterminated entity reference");
            return;
        }

        if (++entities > GuardedXmlReader::maxEntities)
        {
            fail ("too many entity references");
            return;
        }

        const auto name = text.substr (pos + 1, end - pos - 1);
        pos = end + 1;
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            return;

        if (name.size() >= 2 && name[0] == '#')
        {
            // Example: "&#x41;" has the name "#x41" and the digits "41", giving 4 * 16 + 1 = 65;
            // "&#65;" gives 6 * 10 + 5, the same character.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = name.substr (hex ? 2 : 1);
            juce::uint32 value = 0;
            // Seven digits reach at most 0xFFFFFFF, which fits in 32 bits. Ten decimal digits
            // could wrap round to a small, acceptable-looking value, so the length decides before
            // the value is looked at.
            bool ok = ! digits.empty() && digits.size() <= 7;
            for (const auto d : digits)
            {
                int v = -1;
                if (d >= '0' && d <= '9') v = d - '0';
                else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                if (v < 0)
                {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16u : 10u) + (juce::uint32) v;
            }
            // The same range that isValidUtf8() applies to raw bytes: a reference cannot bring in
            // a NUL, a surrogate or a number above U+10FFFF that the text itself may not hold.
            if (ok && value != 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff))
                return;
        }
        fail ("an unknown or unterminated entity reference");
    }

    // At '<' of a start tag: reads the name and the attributes. Returns true for an element with
    // content (ended by '>'), false for an empty one ("/>") or on failure.
    bool readStartTag()
    {
        ++pos;
        const auto name = readName();
        if (name.empty())
        {
            fail ("a tag without a name");
            return false;
        }
        if (++elements > GuardedXmlReader::maxElements)
        {
            fail ("too many elements");
            return false;
        }

        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                pos += 2;
                return false;
            }
            if (startsWith (">"))
            {
                ++pos;
                // The stack size is the depth, with the root as the first level. Only elements
                // with content are pushed, so an empty one at the limit still passes. This bounds
                // the recursion of JUCE's parser, which goes one level deeper for each nested
                // element.
                if ((int) open.size() >= GuardedXmlReader::maxDepth)
                {
                    fail ("elements nested too deeply");
                    return false;
                }
                open.push_back (name);
                return true;
            }
            if (pos >= text.size())
            {
                fail ("the text ends inside a tag");
                return false;
            }
            if (readName().empty())
            {
                fail ("an unexpected character inside a tag");
                return false;
            }
            skipSpace();
            if (at (pos) != '=')
            {
                fail ("an attribute without a value");
                return false;
            }
            ++pos;
            skipSpace();
            const auto quote = at (pos);
            if (quote != '"' && quote != '\'')
            {
                fail ("an attribute value without quotes");
                return false;
            }
            ++pos;
            const auto valueStart = pos;
            for (;;)
            {
                const auto c = at (pos);
                if (pos >= text.size())
                {
                    fail ("the text ends inside an attribute value");
                    return false;
                }
                if (c == quote)
                {
                    // Checked before pos passes the closing quote, so neither quote counts towards
                    // the length.
                    if (! checkValueLength (valueStart))
                        return false;
                    ++pos;
                    break;
                }
                if (c == '<')
                {
                    fail ("'<' inside an attribute value");
                    return false;
                }
                if (c == '&')
                {
                    readEntity();
                    if (failed)
                        return false;
                }
                else
                {
                    ++pos;
                }
            }
        }
    }

    // From the root's start tag to its end tag, with the open elements on the stack.
    void readContent()
    {
        // A root such as "<a/>" also returns false, but without a failure: there is no content to
        // read, and run() tells the two cases apart by the failed flag.
        if (! readStartTag())
            return;

        auto runStart = pos; // where the current text run began
        while (! failed && ! open.empty())
        {
            if (pos >= text.size())
            {
                fail ("the text ends before every element is closed");
                return;
            }

            const auto c = at (pos);
            if (c != '<')
            {
                if (c == '&')
                    readEntity();
                else
                    ++pos;
                // Checking after each step stops an overlong run as soon as it passes the limit,
                // rather than at the next tag.
                checkValueLength (runStart);
                continue;
            }

            if (startsWith ("</"))
            {
                pos += 2;
                const auto name = readName();
                skipSpace();
                // The loop condition guarantees that open is not empty here. "</a >" is accepted,
                // but "</ a>" is not: the name is then read as empty, and no empty name is ever
                // pushed.
                if (at (pos) != '>' || name != open.back())
                {
                    fail ("an end tag that does not match its start tag");
                    return;
                }
                ++pos;
                open.pop_back();
            }
            else if (startsWith ("<!--"))
            {
                skipComment();
            }
            else if (startsWith ("<![CDATA["))
            {
                pos += 9;
                const auto sectionStart = pos;
                skipPast ("]]>", "an unclosed CDATA section");
                // pos is now behind the three-byte terminator. For "<![CDATA[abc]]>" the section
                // starts at 9 and pos is 15, so the length is 15 - 3 - 9 = 3. An '&' in the
                // section is plain text and is not read as an entity.
                if (! failed && pos - 3 - sectionStart > GuardedXmlReader::maxValueBytes)
                    fail ("a value that is too long");
            }
            else if (startsWith ("<?"))
            {
                // None of our files has one inside an element, and JUCE's parser can spin on it
                // for minutes (found by the XML fuzz target).
                fail ("a processing instruction inside an element");
            }
            else if (startsWith ("<!"))
            {
                fail ("a document type declaration or other unsupported markup");
            }
            else
            {
                // The result is not needed: an element with content is now on the stack, an empty
                // one left the stack alone, and a failure ends the loop.
                readStartTag();
            }
            // Each piece of markup starts a new run, so text split by a comment or a child element
            // is measured in parts.
            runStart = pos;
        }
    }

    // A value (attribute value or text run) from start to the current position.
    bool checkValueLength (size_t start)
    {
        // Lengths are counted in bytes as written: "&amp;" counts as five, although it stands for
        // one character.
        if (pos - start > GuardedXmlReader::maxValueBytes)
            fail ("a value that is too long");
        return ! failed;
    }

    std::string_view text;
    size_t pos = 0;
    // Innermost element last; an end tag must match the back. Empty once the root has been closed.
    std::vector<std::string_view> open;
    // Totals for the whole document, not reset for each element or value.
    int elements = 0, entities = 0;
    bool failed = false;
    const char* reason = "";
};

// The bytes after a UTF-8 byte-order mark, which JUCE's file reader skips as well.
void skipByteOrderMark (const char*& data, size_t& size) noexcept
{
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }
}
} // namespace

bool GuardedXmlReader::isRegularFile (const juce::File& file)
{
    // stat follows links, so a link to a regular file counts as one. It does not open the file, so
    // a pipe cannot block here. A missing path gives false.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool GuardedXmlReader::isRegularFileInside (const juce::String& path, const juce::File& folder)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || folder == juce::File())
        return false;

    // Resolves links and ".." to the real path. A path that does not exist gives an empty text,
    // which is refused below. realpath allocates the buffer when given nullptr, so it has to be
    // freed here.
    const auto resolved = [] (const juce::String& p) -> juce::String {
        char* real = ::realpath (p.toRawUTF8(), nullptr);
        if (real == nullptr)
            return {};
        const auto text = juce::String::fromUTF8 (real);
        std::free (real);
        return text;
    };
    const auto file = resolved (path);
    const auto base = resolved (folder.getFullPathName());
    // Comparing resolved paths refuses a link inside the folder that leads out of it. The slash at
    // the end keeps "/data/ab/x" from counting as inside "/data/a"; trimming first turns the root
    // folder into "/" rather than "//".
    if (file.isEmpty() || base.isEmpty() || ! file.startsWith (base.trimCharactersAtEnd ("/") + "/"))
        return false;
    return isRegularFile (juce::File (file));
}

juce::Result GuardedXmlReader::check (const void* data, size_t numBytes)
{
    if (numBytes > (size_t) maxBytes)
        return juce::Result::fail ("larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB");
    if (data == nullptr || numBytes == 0)
        return juce::Result::fail ("empty");

    auto text = static_cast<const char*> (data);
    skipByteOrderMark (text, numBytes);
    // Must come before the checker, which relies on there being no NUL in the text. A document of
    // nothing but a byte-order mark passes here and then fails as having no root element.
    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes))
        return juce::Result::fail ("not a text file (invalid UTF-8)");

    return Checker (text, numBytes).run();
}

juce::Result GuardedXmlReader::check (const juce::String& text)
{
    return check (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

namespace
{
/** JUCE's parse of text that has passed the check. */
std::unique_ptr<juce::XmlElement> parseChecked (const juce::String& text, const juce::String& requiredTag, juce::Result& error)
{
    // The caller must have run check() on this text and left error as ok, since error is written
    // only on failure.
    auto root = juce::parseXML (text);
    if (root == nullptr)
    {
        error = juce::Result::fail ("not readable as XML");
        return nullptr;
    }
    if (requiredTag.isNotEmpty() && ! root->hasTagName (requiredTag))
    {
        error = juce::Result::fail ("the root element is not " + requiredTag);
        return nullptr;
    }
    return root;
}
} // namespace

std::unique_ptr<juce::XmlElement> GuardedXmlReader::parse (const juce::String& text, const juce::String& requiredTag,
                                                           juce::Result& error)
{
    error = check (text);
    if (error.failed())
        return nullptr;
    return parseChecked (text, requiredTag, error);
}

std::unique_ptr<juce::XmlElement> GuardedXmlReader::parseFile (const juce::File& file, const juce::String& requiredTag,
                                                               juce::Result& error, bool endsAtZeroByte)
{
    // A folder is reported as missing too, because existsAsFile() is false for it.
    if (! file.existsAsFile())
    {
        error = juce::Result::fail ("missing");
        return nullptr;
    }
    if (! isRegularFile (file))
    {
        // A pipe or a device would block the open or the read, or never end.
        error = juce::Result::fail ("not a regular file");
        return nullptr;
    }
    if (file.getSize() > maxBytes)
    {
        error = juce::Result::fail ("larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB");
        return nullptr;
    }

    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            error = juce::Result::fail ("cannot be opened: " + in.getStatus().getErrorMessage());
            return nullptr;
        }
        // Read at most one byte past the cap: a file that grew after the size check still fails.
        in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    }

    // Has to happen before the check, which refuses any NUL. The text is cut at the first zero
    // byte, so "<a/>" followed by zeros is checked and parsed as "<a/>"; without the flag the same
    // bytes fail.
    if (endsAtZeroByte && bytes.getSize() > 0)
        if (const auto* zero = std::memchr (bytes.getData(), 0, bytes.getSize()))
            bytes.setSize ((size_t) (static_cast<const char*> (zero) - static_cast<const char*> (bytes.getData())));

    error = check (bytes.getData(), bytes.getSize());
    if (error.failed())
        return nullptr;

    auto text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    // check() skipped the mark only in its own copies of pointer and size, so it is skipped again
    // here for the parser.
    skipByteOrderMark (text, size);
    return parseChecked (juce::String::fromUTF8 (text, (int) size), requiredTag, error); // checked above
}

juce::Result GuardedXmlReader::checkStoredValues (const juce::XmlElement& properties)
{
    // The value as the properties file takes it: its first child element written out, or its
    // "val" attribute. JUCE's parser gives up at once on text that does not begin with '<'.
    for (auto* entry : properties.getChildWithTagNameIterator ("VALUE"))
    {
        const auto* child = entry->getFirstChildElement();
        const auto value = child != nullptr
                             ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                             : entry->getStringAttribute ("val");
        if (! value.trimStart().startsWithChar ('<'))
            continue;
        const auto checked = check (value);
        // The first bad value fails the whole set, and its name goes into the reason so that the
        // entry can be found in the file.
        if (checked.failed())
            return juce::Result::fail ("the value of " + entry->getStringAttribute ("name").quoted() + ": "
                                       + checked.getErrorMessage());
    }
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> GuardedXmlReader::parsePropertiesFile (const juce::File& file, juce::Result& error)
{
    // Two layers are checked: the file's own markup in parseFile(), then the XML stored inside its
    // values, which the first pass sees only as attribute text or child elements. A null result
    // comes with the failure in error.
    auto root = parseFile (file, "PROPERTIES", error);
    if (root == nullptr)
        return nullptr;
    error = checkStoredValues (*root);
    if (error.failed())
        return nullptr;
    return root;
}

juce::File GuardedXmlReader::admitPropertiesFile (const juce::File& file, juce::String& message)
{
    message.clear();
    if (file == juce::File() || ! file.existsAsFile())
        return file; // nothing yet, or a folder: the properties file neither reads nor writes it

    auto error = juce::Result::ok();
    // The tree is used only as proof that the file is readable, and is dropped at once.
    if (parsePropertiesFile (file, error) != nullptr)
        return file;

    const auto movedTo = moveAside (file);
    message = setAsideMessage (file, movedTo, error);
    // After a successful move the path is free, and the settings start empty under their usual
    // name. If the move failed, the empty File gives the PropertiesFile nothing to load or
    // overwrite, so the unreadable original stays on disk.
    return movedTo != juce::File() ? file : juce::File();
}

std::unique_ptr<juce::PropertiesFile> GuardedXmlReader::openPropertiesFile (const juce::File& file,
                                                                            const juce::PropertiesFile::Options& options,
                                                                            juce::String& message)
{
    // The PropertiesFile constructor loads the file, so the check and any renaming have to be
    // finished before it runs.
    return std::make_unique<juce::PropertiesFile> (admitPropertiesFile (file, message), options);
}

juce::File GuardedXmlReader::moveAside (const juce::File& file)
{
    auto target = file.getSiblingFile (file.getFileName() + ".bad");
    // moveFileTo replaces an existing target, so a free name is looked for first; otherwise a
    // second bad file would wipe out the copy kept from the first.
    if (target.exists())
        target = target.getNonexistentSibling (false);
    return file.moveFileTo (target) ? target : juce::File();
}

juce::String GuardedXmlReader::setAsideMessage (const juce::File& file, const juce::File& movedTo, const juce::Result& reason)
{
    const auto why = reason.failed() ? reason.getErrorMessage() : juce::String();
    // An empty movedTo, as moveAside() returns on failure, selects the text saying that the file
    // was left in place. The placeholders are filled in after TRANS, because a translation is
    // looked up by the fixed text.
    if (movedTo == juce::File())
        return TRANS ("The file _FILE_NAME_ could not be read: _REASON_. It was left as it is and the defaults are used.")
            .replace ("_FILE_NAME_", file.getFullPathName())
            .replace ("_REASON_", why);

    return TRANS ("The file _FILE_NAME_ could not be read: _REASON_. It was kept as _BAD_FILE_ and the defaults are used.")
        .replace ("_FILE_NAME_", file.getFullPathName())
        .replace ("_REASON_", why)
        .replace ("_BAD_FILE_", movedTo.getFileName());
}
} // namespace cmn
