#include "effects/model/QorEffectRecordStream.h"

#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorNamedMemBlock.h"

#include <cmath>
#include <cstring>
#include <new>

namespace qor
{
namespace
{
constexpr std::int8_t parameterMarker = 1;
constexpr std::int8_t bindingMarker = 1;

struct ReadError
{
    juce::String message;
};

[[noreturn]] void fail (const juce::String& message) { throw ReadError { message }; }

// ---- Writing

void writeBindings (juce::OutputStream& out, const juce::Array<QorCtrlBinding>& list, const juce::CriticalSection& lock)
{
    const juce::ScopedLock sl (lock);
    out.writeInt (list.size());
    for (const auto& b : list)
    {
        out.writeByte (bindingMarker);
        out.writeInt (b.slot);
        out.writeInt (b.target);
        out.writeDouble (b.minimum);
        out.writeDouble (b.maximum);
    }
}

void writeParameter (juce::OutputStream& out, const QorParamInfo* param)
{
    out.writeByte (parameterMarker);
    out.writeByte (param != nullptr ? (char) param->type : 0);
    if (param == nullptr || param->type != QorParamInfo::typeMemoryBlock)
    {
        out.writeInt (param != nullptr ? param->getRoundedValue() : 0);
        return;
    }
    const auto& block = param->memoryBlock;
    out.writeByte (block != nullptr ? 1 : 0);
    if (block == nullptr)
        return;
    out.writeString (block->getName()); // UTF-8 and a terminating zero
    out.writeInt ((int) block->getData().getSize());
    out.write (block->getData().getData(), block->getData().getSize());
}

// ---- Reading

// Reads the outer stream, which may be a file or a socket: every read is checked, and lengths are
// compared with what the stream still holds when it knows its length.
class Reader
{
public:
    Reader (const QorEffectFactory& c, juce::InputStream& s, std::int32_t version)
        : catalogue (c), in (s), formatVersion (version),
          minRecord (version >= 2 ? QorEffectRecordStream::minRecordSizeWithBranches : QorEffectRecordStream::minRecordSize)
    {
    }

    std::shared_ptr<QorEffectInfo> readRecord (int depth);

private:
    std::int64_t bytesLeft() const
    {
        return in.getTotalLength() >= 0 ? in.getNumBytesRemaining() : -1;
    }

    void require (std::int64_t numBytes, const char* what) const
    {
        const auto left = bytesLeft();
        if (left >= 0 && numBytes > left)
            fail (juce::String (what) + " needs " + juce::String (numBytes) + " bytes, " + juce::String (left) + " left");
    }

    std::int32_t readInt()
    {
        char bytes[4];
        if (in.read (bytes, 4) != 4)
            fail ("the record is truncated");
        return (std::int32_t) juce::ByteOrder::littleEndianInt (bytes);
    }

    juce::MemoryBlock readBytes (std::int32_t size)
    {
        juce::MemoryBlock data;
        if (size == 0)
            return data;
        const auto left = bytesLeft();
        if (left >= 0)
        {
            data.setSize ((size_t) size); // already checked against the bytes left
            if (in.read (data.getData(), size) != size)
                fail ("the parameter block is truncated");
            return data;
        }
        // Unknown length: grow with what arrives, so memory stays bounded by the input.
        int done = 0;
        while (done < size)
        {
            const int chunk = juce::jmin (size - done, 1 << 16);
            data.setSize ((size_t) (done + chunk));
            const int n = in.read (static_cast<char*> (data.getData()) + done, chunk);
            if (n <= 0)
                fail ("the parameter block is truncated");
            done += n;
        }
        data.setSize ((size_t) done);
        return data;
    }

    void readParameterBlock (QorEffectInfo& effect, const juce::MemoryBlock& block);

    const QorEffectFactory& catalogue;
    juce::InputStream& in;
    const std::int32_t formatVersion;
    const int minRecord;
};

// ---- The parameter block: a memory stream whose reads past the end deliver zeros.

// UTF-8 up to a zero byte or the end of the block. Bytes that are not valid UTF-8 become '?',
// so that no later walk over the text can run past its end.
juce::String readName (juce::MemoryInputStream& ms)
{
    const auto* start = static_cast<const char*> (ms.getData()) + ms.getPosition();
    const auto remaining = (size_t) ms.getNumBytesRemaining();
    const auto length = strnlen (start, remaining);
    ms.skipNextBytes ((juce::int64) (length < remaining ? length + 1 : length));

    juce::MemoryBlock bytes (start, length);
    auto* data = static_cast<char*> (bytes.getData());
    const int size = (int) bytes.getSize();
    if (! juce::CharPointer_UTF8::isValidString (data, size))
        for (int i = 0; i < size; ++i)
            if ((unsigned char) data[i] >= 0x80)
                data[i] = '?';
    return juce::String::fromUTF8 (data, size);
}

std::shared_ptr<QorNamedMemBlock> readMemoryBlock (juce::MemoryInputStream& ms)
{
    if (ms.readByte() == 0)
        return nullptr;
    const auto name = readName (ms).trim();
    const auto size = ms.readInt();
    if (size < 0)
        fail ("negative memory block size");
    if (size > ms.getNumBytesRemaining())
        fail ("memory block size " + juce::String (size) + " exceeds the parameter block");
    juce::MemoryBlock data ((size_t) size);
    if (size > 0)
        ms.read (data.getData(), size);
    return std::make_shared<QorNamedMemBlock> (name, data);
}

// Passes over the body of an entry that is not applied; entries describe themselves by their type.
void skipEntryBody (juce::MemoryInputStream& ms, std::int8_t type)
{
    if (type == QorParamInfo::typeMemoryBlock)
        readMemoryBlock (ms);
    else
        ms.readInt();
}

void readEntry (juce::MemoryInputStream& ms, QorParamInfo* paramOrNull)
{
    QorParamInfo unused;
    auto& param = paramOrNull != nullptr ? *paramOrNull : unused;
    ms.readByte(); // marker
    const auto stored = (std::int8_t) ms.readByte();
    if (stored == param.type && stored == QorParamInfo::typeMemoryBlock)
    {
        param.memoryBlock = readMemoryBlock (ms);
        param.value = param.memoryBlock != nullptr ? param.memoryBlock->getHash() : 0;
    }
    else if (stored == param.type || (stored == QorParamInfo::typeNumber && param.type == QorParamInfo::typeTime))
    {
        param.value = ms.readInt(); // a number that later became a time keeps its value
    }
    else
    {
        skipEntryBody (ms, stored);
    }
}

void readBindings (juce::MemoryInputStream& ms, QorEffectInfo& effect, juce::Array<QorCtrlBinding>& list,
                   juce::CriticalSection& lock)
{
    const juce::ScopedLock sl (lock);
    list.clearQuick();
    const auto count = ms.readInt();
    if (count > ms.getNumBytesRemaining() / QorEffectRecordStream::bindingSize)
        fail ("binding count " + juce::String (count) + " exceeds the parameter block");
    for (int i = 0; i < count; ++i)
    {
        ms.readByte(); // marker
        QorCtrlBinding b;
        b.slot = ms.readInt();
        b.target = ms.readInt();
        // Kept as stored, so that saving the preset again gives back the same bytes; an end
        // that is not finite is read as the full range where the binding is applied.
        b.minimum = ms.readDouble();
        const auto maximum = ms.readDouble();
        b.maximum = maximum < b.minimum ? b.minimum : maximum;
        effect.addCtrlBinding (list, lock, b);
    }
}

void Reader::readParameterBlock (QorEffectInfo& effect, const juce::MemoryBlock& block)
{
    juce::MemoryInputStream ms (block, false);
    // A count larger than the entries present is not an error: reads past the block's end give
    // zeros, and the block was read by its own length, so the records after it stay aligned.
    const int version = ms.readByte();
    const auto count = ms.readInt();

    const int applied = juce::jlimit (0, (int) effect.parameters.size(), (int) count);
    for (int i = 0; i < applied; ++i)
        readEntry (ms, effect.getParameter (i));
    for (int i = applied; i < count && ! ms.isExhausted(); ++i)
    {
        ms.readByte(); // marker
        skipEntryBody (ms, (std::int8_t) ms.readByte());
    }

    if (version >= 2)
    {
        readBindings (ms, effect, effect.ctrlBindings1, effect.ctrlLock1);
        readBindings (ms, effect, effect.ctrlBindings2, effect.ctrlLock2);
    }
}

std::shared_ptr<QorEffectInfo> Reader::readRecord (int depth)
{
    if (depth > QorEffectRecordStream::maxNesting)
        fail ("splitters nested deeper than " + juce::String (QorEffectRecordStream::maxNesting));
    require (minRecord, "an effect record");

    const auto typeId = readInt();
    const auto flags = readInt();
    const auto version = readInt();
    const auto on = readInt();
    for (int i = 0; i < 4; ++i)
        readInt(); // reserved
    const auto blockLength = readInt();
    if (blockLength < 0)
        fail ("negative parameter block length");
    require ((std::int64_t) blockLength + (minRecord - QorEffectRecordStream::minRecordSize), "the parameter block");
    const auto block = readBytes (blockLength);

    const auto& entry = catalogue.getEffect (typeId, effectTypeIds::unknownEffect);
    std::shared_ptr<QorEffectInfo> result;
    const bool placeholder = entry == nullptr || entry->typeId == effectTypeIds::unknownEffect;
    if (entry != nullptr)
    {
        result = QorEffectInfo::clone (*entry);
        result->flags = (std::uint32_t) flags;
        result->version = (std::uint32_t) version;
        result->on = on > 0 ? 1.0f : 0.0f;
        // The placeholder keeps its own values and has no bindings, so saving it again stores
        // the placeholder id.
        if (! placeholder)
            readParameterBlock (*result, block);
    }

    if (formatVersion >= 2)
    {
        const auto numBranches = readInt();
        require ((std::int64_t) juce::jmax (0, (int) numBranches) * 4, "the branch list");
        for (int b = 0; b < numBranches; ++b)
        {
            // The placeholder keeps no branches, and no effect holds more than four: such branch
            // records are read to stay aligned and then dropped.
            const bool keep = ! placeholder && b < QorEffectInfo::maxBranches;
            if (keep)
                result->branches[(size_t) b].clearQuick();
            const auto numItems = readInt();
            require ((std::int64_t) juce::jmax (0, (int) numItems) * minRecord, "the branch items");
            for (int i = 0; i < numItems; ++i)
                if (auto item = readRecord (depth + 1); keep && item != nullptr)
                    result->branches[(size_t) b].add (std::move (item));
        }
    }

    if (result != nullptr)
        result->convertOffSplitter();
    return result;
}
} // namespace

void QorEffectRecordStream::write (const QorEffectInfo& effect, juce::OutputStream& out)
{
    out.writeInt (effect.typeId);
    out.writeInt ((int) effect.flags);
    out.writeInt ((int) effect.version);
    out.writeInt (effect.isOn() ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        out.writeInt (0);

    juce::MemoryOutputStream block (256);
    block.writeByte ((char) blockVersion);
    block.writeInt ((int) effect.parameters.size());
    for (const auto& param : effect.parameters)
        writeParameter (block, param.get());
    writeBindings (block, effect.ctrlBindings1, effect.ctrlLock1);
    writeBindings (block, effect.ctrlBindings2, effect.ctrlLock2);

    out.writeInt ((int) block.getDataSize());
    out.write (block.getData(), block.getDataSize());

    const int numBranches = effect.getNumBranches();
    out.writeInt (numBranches);
    for (int b = 0; b < numBranches; ++b)
    {
        const auto& items = effect.branches[(size_t) b];
        const auto written = std::count_if (items.begin(), items.end(), [] (const auto& fx) { return fx != nullptr; });
        out.writeInt ((int) written); // only the items actually written are counted
        for (const auto& item : items)
            if (item != nullptr)
                write (*item, out);
    }
}

std::shared_ptr<QorEffectInfo> QorEffectRecordStream::read (const QorEffectFactory& catalogue, juce::InputStream& in,
                                                            std::int32_t formatVersion, juce::String* error)
{
    try
    {
        auto effect = Reader (catalogue, in, formatVersion).readRecord (0);
        if (effect == nullptr && error != nullptr)
            *error = "the catalogue holds neither the stored effect type nor the placeholder";
        return effect;
    }
    catch (const ReadError& e)
    {
        if (error != nullptr)
            *error = e.message;
    }
    catch (const std::bad_alloc&)
    {
        if (error != nullptr)
            *error = "out of memory while reading an effect record";
    }
    return nullptr;
}

void QorEffectInfo::writeToStream (juce::OutputStream& out) const
{
    QorEffectRecordStream::write (*this, out);
}

std::shared_ptr<QorEffectInfo> QorEffectInfo::readFromStream (const std::shared_ptr<QorEffectFactory>& catalogue,
                                                              juce::InputStream& in, std::int32_t formatVersion,
                                                              juce::String* error)
{
    if (catalogue == nullptr)
    {
        if (error != nullptr)
            *error = "no effects catalogue";
        return nullptr;
    }
    return QorEffectRecordStream::read (*catalogue, in, formatVersion, error);
}
} // namespace qor
