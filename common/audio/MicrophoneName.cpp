#include "common/audio/MicrophoneName.h"

#include <array>
#include <cstdint>

namespace cmn
{
namespace
{
enum class Parity
{
    Any,
    Even,
    Odd
};

// One row of the folding table: the code points first..last (only those of the given parity)
// move by delta.
struct FoldRow
{
    char32_t first, last;
    std::int32_t delta;
    Parity parity = Parity::Any;
};

// Not the Unicode lower-case mapping: device names are folded the way the word list below was
// written, so some letters deliberately fold differently or not at all (U+0130 to U+0131, the
// Armenian capitals from U+0540 to their odd neighbours, Georgian to Mkhedruli, U+1E9E to
// U+1E9F, Osage by 24 above U+104BF; U+0178 and everything from U+1FED on stay).
constexpr FoldRow foldRows[] = {
    { 0x0041, 0x005A, 32 }, { 0x00C0, 0x00D6, 32 }, { 0x00D8, 0x00DE, 32 },
    { 0x0391, 0x03A1, 32 }, { 0x03A3, 0x03AB, 32 }, { 0x0410, 0x042F, 32 },
    { 0x0400, 0x040F, 80 },
    { 0x0531, 0x053F, 48 }, { 0x10A0, 0x10C5, 48 }, { 0x10C7, 0x10C7, 48 }, { 0x10CD, 0x10CD, 48 },
    { 0x0388, 0x038A, 37 },
    { 0x038E, 0x038F, 63 },
    { 0x03FD, 0x03FF, -130 },
    { 0x1F08, 0x1F0F, -8 }, { 0x1F18, 0x1F1F, -8 }, { 0x1F28, 0x1F2F, -8 }, { 0x1F48, 0x1F4D, -8 },
    { 0x1F58, 0x1F5F, -8 }, { 0x1F68, 0x1F6F, -8 }, { 0x1F88, 0x1F8F, -8 }, { 0x1F98, 0x1F9F, -8 },
    { 0x1FA8, 0x1FAF, -8 }, { 0x1FB8, 0x1FB9, -8 }, { 0x1FC8, 0x1FCC, -8 }, { 0x1FD8, 0x1FDB, -8 },
    { 0x1FE8, 0x1FEC, -8 },
    { 0x104B0, 0x104BF, 40 },
    { 0x104C0, 0x104D3, 24 },
    { 0x0100, 0x0136, 1, Parity::Even }, { 0x014A, 0x0176, 1, Parity::Even }, { 0x0182, 0x0184, 1, Parity::Even },
    { 0x01A0, 0x01A4, 1, Parity::Even }, { 0x01DE, 0x01EE, 1, Parity::Even }, { 0x01F2, 0x01F4, 1, Parity::Even },
    { 0x01F8, 0x021E, 1, Parity::Even }, { 0x0222, 0x0232, 1, Parity::Even }, { 0x0370, 0x0372, 1, Parity::Even },
    { 0x03D8, 0x03EE, 1, Parity::Even }, { 0x0460, 0x0480, 1, Parity::Even }, { 0x048A, 0x04BE, 1, Parity::Even },
    { 0x04D0, 0x052E, 1, Parity::Even }, { 0x0540, 0x0556, 1, Parity::Even }, { 0x1E00, 0x1E94, 1, Parity::Even },
    { 0x1E9E, 0x1EFE, 1, Parity::Even },
    { 0x0198, 0x0198, 1 }, { 0x01AC, 0x01AC, 1 }, { 0x01B8, 0x01B8, 1 }, { 0x01BC, 0x01BC, 1 },
    { 0x01C8, 0x01C8, 1 }, { 0x0376, 0x0376, 1 },
    { 0x0139, 0x0147, 1, Parity::Odd }, { 0x0179, 0x017D, 1, Parity::Odd }, { 0x01B3, 0x01B5, 1, Parity::Odd },
    { 0x01CB, 0x01DB, 1, Parity::Odd }, { 0x04C1, 0x04CD, 1, Parity::Odd },
    { 0x0187, 0x0187, 1 }, { 0x018B, 0x018B, 1 }, { 0x0191, 0x0191, 1 }, { 0x01A7, 0x01A7, 1 },
    { 0x01AF, 0x01AF, 1 }, { 0x01C5, 0x01C5, 1 }, { 0x023B, 0x023B, 1 }, { 0x03D1, 0x03D1, 1 },
    { 0x03F7, 0x03F7, 1 }, { 0x03FB, 0x03FB, 1 },
    { 0x01C4, 0x01C4, 2 }, { 0x01C7, 0x01C7, 2 }, { 0x01CA, 0x01CA, 2 }, { 0x01F1, 0x01F1, 2 },
    { 0x037F, 0x037F, 0x03F3 - 0x037F },
    { 0x0386, 0x0386, 0x03AC - 0x0386 },
    { 0x038C, 0x038C, 0x03CC - 0x038C },
    { 0x03CF, 0x03CF, 0x03F4 - 0x03CF },
    { 0x03F4, 0x03F4, 0x03D1 - 0x03F4 },
    { 0x03F9, 0x03F9, 0x03F2 - 0x03F9 },
};

constexpr char32_t lowestFolded = 0x0041;
constexpr char32_t highestFolded = 0x104D3;

// Words for "microphone", already folded. Two occur twice; the Sinhala word keeps its zero-width
// joiner and the Odia one its trailing " |", so they match only names written the same way.
constexpr std::array<const char*, 69> microphoneWords = {
    "microphone",
    "mikrofoon",
    "mikrofon",
    "ማይክሮፎን",
    "ميكروفون",
    "խոսափող",
    "mikrofonoa",
    "мікрафон",
    "মাইক্রোফোন",
    "микрофон",
    "micròfon",
    "mikropono",
    "maikolofoni",
    "麦克风",
    "麥克風",
    "microfoon",
    "mikrofono",
    "mikrofoni",
    "mikrofoan",
    "micrófono",
    "მიკროფონი",
    "μικρόφωνο",
    "માઇક્રોફોન",
    "mikwofòn",
    "makirufo",
    "hljóðnema",
    "igwe okwu",
    "mikropon",
    "micreafón",
    "microfono",
    "マイク",
    "ಮೈಕ್ರೊಫೋನ್",
    "មីក្រូហ្វូន",
    "mikoro",
    "마이크로폰",
    "mîkrofon",
    "mikrofonas",
    "mikrô",
    "മൈക്രോഫോൺ",
    "mikrofonu",
    "hopuoro",
    "मायक्रोफोन",
    "မိုက်ခရိုဖုန်း",
    "माइक्रोफोन",
    "ମାଇକ୍ରୋଫୋନ୍ |",
    "مايکروفون",
    "میکروفون",
    "masini faaleoteleleo",
    "microfòn",
    "maekrofono",
    "maikorofoni",
    "مائڪروفون",
    "මයික්\u200Dරෝෆෝනය",
    "mikrofón",
    "makarafoonka",
    "micrófono",
    "mikropon",
    "kipaza sauti",
    "మైక్రోఫోన్",
    "ไมโครโฟน",
    "мікрофон",
    "مائکروفون",
    "مىكروفون",
    "cái mic cờ rô",
    "meicroffon",
    "imakrofoni",
    "מיקראָפאָן",
    "gbohungbohun",
    "umbhobho",
};
} // namespace

juce::juce_wchar foldCodePoint (juce::juce_wchar c) noexcept
{
    const auto cp = static_cast<char32_t> (c);
    if (cp < lowestFolded || cp > highestFolded)
        return c;
    for (const auto& row : foldRows)
    {
        if (cp < row.first || cp > row.last)
            continue;
        if ((row.parity == Parity::Even && (cp & 1u) != 0) || (row.parity == Parity::Odd && (cp & 1u) == 0))
            continue;
        return static_cast<juce::juce_wchar> (static_cast<std::int32_t> (cp) + row.delta);
    }
    return c;
}

juce::String toLowerCaseUtf8 (const juce::String& text)
{
    juce::String folded;
    folded.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        folded += foldCodePoint (p.getAndAdvance());
    return folded;
}

bool isMicrophoneName (const juce::String& name)
{
    if (name.isEmpty())
        return false;
    const auto foldedName = toLowerCaseUtf8 (name);
    for (const char* word : microphoneWords)
        if (foldedName.contains (toLowerCaseUtf8 (juce::String (juce::CharPointer_UTF8 (word)))))
            return true;
    return false;
}
} // namespace cmn
