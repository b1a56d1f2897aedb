// Byte forms of value trees, texts, files and memory blocks, and the checked value tree reader.

#include "pools/compression/ByteForms.h"
#include "pools/compression/ZCompressor.h"

#include "runtime/containers/VariantBuffer.h"
#include "runtime/text/CustomValueReaders.h"

#include <limits>

namespace zstd
{
namespace
{

// Walks a value tree stream exactly as juce::ValueTree::readFromStream reads it, without
// building anything, and refuses what the reader would take on trust: a read past the end,
// negative counts, or nesting deeper than any tree the engine writes. The reader itself reserves
// storage and loops by counts taken from the data.
class ValueTreeStreamCheck
{
public:
    ValueTreeStreamCheck (const void* data, size_t size) : bytes (static_cast<const juce::uint8*> (data)), end (size) {}

    bool isValidTree()
    {
        bool treeIsValid = false;
        return checkTree (0, treeIsValid) && treeIsValid;
    }

private:
    static constexpr int maxDepth = 500;

    size_t remaining() const noexcept { return end - position; }

    bool skip (size_t numBytes)
    {
        if (numBytes > remaining())
            return false;

        position += numBytes;
        return true;
    }

    bool readString (bool& isEmpty)
    {
        if (remaining() == 0)
            return false;

        const auto* start = bytes + position;
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

        if (terminator == nullptr)
            return false;

        isEmpty = terminator == start;
        position += size_t (terminator - start) + 1;
        return true;
    }

    bool readCompressedInt (int& value)
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = bytes[position++];
        const auto numBytes = int (sizeByte & 0x7f);

        if (sizeByte == 0)
        {
            value = 0;
            return true;
        }

        if (numBytes > 4 || remaining() < size_t (numBytes))
            return false;

        juce::uint32 magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= juce::uint32 (bytes[position + size_t (i)]) << (8 * i);

        position += size_t (numBytes);

        // No writer stores a magnitude beyond the int range, and negating one would overflow.
        if (magnitude > juce::uint32 (std::numeric_limits<int>::max()))
            return false;

        value = (sizeByte & 0x80) != 0 ? -int (magnitude) : int (magnitude);
        return true;
    }

    bool readCount (int& count)
    {
        // Every counted item takes at least one byte, so a count beyond the rest is damage.
        return readCompressedInt (count) && count >= 0 && size_t (count) <= remaining();
    }

    bool checkVar (int depth)
    {
        int numBytes = 0;
        if (!readCompressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true;

        if (remaining() < 1 || depth > maxDepth)
            return false;

        // The builder moves on by the size field, JUCE's reader by the type: a value must
        // take exactly the bytes its size field claims, or the two would part ways.
        const auto bodyStart = position;
        const auto bodyFits = [&]
        {
            switch (bytes[position++])
            {
            case 1:
                return skip (4);
            case 6:
                return skip (8);
            case 2:
            case 3:
                return true;
            case 4:
                return skip (8);
            case 7:
            {
                int count = 0;
                if (!readCount (count))
                    return false;

                for (int i = 0; i < count; ++i)
                    if (!checkVar (depth + 1))
                        return false;

                return true;
            }
            default:
                return skip (size_t (numBytes - 1));
            }
        }();

        return bodyFits && position == bodyStart + (size_t) numBytes;
    }

    bool checkTree (int depth, bool& treeIsValid)
    {
        if (depth > maxDepth)
            return false;

        bool typeIsEmpty = true;
        if (!readString (typeIsEmpty))
            return false;

        treeIsValid = !typeIsEmpty;
        if (typeIsEmpty)
            return true;

        int numProperties = 0;
        if (!readCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            bool nameIsEmpty = true;
            if (!readString (nameIsEmpty))
                return false;

            // The reader skips the value of a nameless property without reading it.
            if (!nameIsEmpty && !checkVar (depth + 1))
                return false;
        }

        int numChildren = 0;
        if (!readCount (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            bool childIsValid = false;
            if (!checkTree (depth + 1, childIsValid))
                return false;

            if (!childIsValid)
                break;
        }

        return true;
    }

    const juce::uint8* bytes;
    size_t end;
    size_t position = 0;
};

// Value streams carry the engine's own object types behind this marker (JUCE's markers run
// from 1 to 9, and JUCE's reader skips an unknown one, so such a value reads there as void).
constexpr juce::uint8 customTypeMarker = 100;

// Builds the tree from a stream that ValueTreeStreamCheck accepted, the way JUCE's reader does,
// and also reads the custom value kinds through their readers (a sample buffer under tag 3),
// inside arrays too.
class ValueTreeStreamBuilder
{
public:
    ValueTreeStreamBuilder (const void* data, size_t size) : in (data, size, false) {}

    juce::ValueTree readTree()
    {
        const auto type = in.readString();

        if (type.isEmpty())
            return {};

        juce::ValueTree v (type);
        const auto numProperties = in.readCompressedInt();

        for (int i = 0; i < numProperties; ++i)
        {
            const auto name = in.readString();

            if (name.isEmpty())
                continue;

            auto value = readVar();

            // A repeated name: the last one wins. Removing first keeps JUCE from comparing the
            // two values, which for empty binary blocks passes a null pointer to memcmp.
            if (v.hasProperty (name))
                v.removeProperty (name, nullptr);

            v.setProperty (name, std::move (value), nullptr);
        }

        const auto numChildren = in.readCompressedInt();

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readTree();

            if (!child.isValid())
                break;

            v.appendChild (child, nullptr);
        }

        return v;
    }

private:
    juce::var readVar()
    {
        const auto start = in.getPosition();
        const auto numBytes = in.readCompressedInt();

        if (numBytes <= 0)
            return {};

        const auto bodyStart = in.getPosition();
        const auto marker = (juce::uint8) in.readByte();
        juce::var result;

        if (marker == customTypeMarker)
        {
            const auto kind = (juce::uint8) in.readByte();
            juce::MemoryInputStream body (
                static_cast<const char*> (in.getData()) + in.getPosition(),
                (size_t) juce::jmax ((juce::int64) 0, bodyStart + numBytes - in.getPosition()), false);

            result = vezu::CustomValueReaders::read (kind, body);
        }
        else if (marker == 7)
        {
            juce::Array<juce::var> elements;
            const auto count = in.readCompressedInt();

            for (int i = 0; i < count; ++i)
                elements.add (readVar());

            result = elements;
        }
        else
        {
            juce::MemoryInputStream whole (static_cast<const char*> (in.getData()) + start,
                                           (size_t) (bodyStart + numBytes - start), false);
            result = juce::var::readFromStream (whole);
        }

        in.setPosition (bodyStart + numBytes);
        return result;
    }

    juce::MemoryInputStream in;
};

void writeVar (const juce::var& value, juce::OutputStream& out)
{
    if (auto* buffer = vezu::VariantBuffer::fromVar (value))
    {
        juce::MemoryOutputStream body;
        body.writeByte ((char) customTypeMarker);
        buffer->writeBinaryForm (body);
        out.writeCompressedInt ((int) body.getDataSize());
        out << body.getMemoryBlock();
        return;
    }

    if (auto* elements = value.getArray())
    {
        juce::MemoryOutputStream body;
        body.writeByte (7);
        body.writeCompressedInt (elements->size());

        for (const auto& e : *elements)
            writeVar (e, body);

        out.writeCompressedInt ((int) body.getDataSize());
        out << body.getMemoryBlock();
        return;
    }

    value.writeToStream (out);
}

} // namespace

bool readValueTreeFromMemoryBlock (const juce::MemoryBlock& block, juce::ValueTree& tree)
{
    if (!ValueTreeStreamCheck (block.getData(), block.getSize()).isValidTree())
    {
        tree = {};
        return false;
    }

    tree = ValueTreeStreamBuilder (block.getData(), block.getSize()).readTree();
    return tree.isValid();
}

void writeValueTreeToStream (const juce::ValueTree& tree, juce::OutputStream& out)
{
    if (!tree.isValid())
    {
        out.writeString ({});
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
        return;
    }

    out.writeString (tree.getType().toString());
    out.writeCompressedInt (tree.getNumProperties());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        out.writeString (name.toString());
        writeVar (tree[name], out);
    }

    out.writeCompressedInt (tree.getNumChildren());

    for (const auto& child : tree)
        writeValueTreeToStream (child, out);
}

namespace detail
{

bool writeByteForm (const juce::ValueTree& input, juce::MemoryOutputStream& out)
{
    // An invalid tree writes as an empty type name and no properties or children.
    writeValueTreeToStream (input, out);
    return true;
}

bool writeByteForm (const juce::String& input, juce::MemoryOutputStream& out)
{
    return out.write (input.toRawUTF8(), input.getNumBytesAsUTF8() + 1);
}

bool writeByteForm (const juce::File& input, juce::MemoryOutputStream& out)
{
    // A missing file is a failure: compressing it as empty bytes would hide the fault.
    if (!input.existsAsFile())
        return false;

    juce::FileInputStream in (input);
    if (in.failedToOpen())
        return false;

    const auto expected = in.getTotalLength();
    return out.writeFromInputStream (in, -1) == expected;
}

bool writeByteForm (const juce::MemoryBlock& input, juce::MemoryOutputStream& out)
{
    return out.write (input.getData(), input.getSize());
}

bool readByteForm (const juce::MemoryBlock& bytes, juce::ValueTree& output)
{
    juce::ValueTree tree;
    if (!readValueTreeFromMemoryBlock (bytes, tree))
        return false;

    output = tree;
    return true;
}

bool readByteForm (const juce::MemoryBlock& bytes, juce::String& output)
{
    if (bytes.isEmpty())
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* terminator = static_cast<const char*> (std::memchr (data, 0, bytes.getSize()));
    const auto length = terminator != nullptr ? size_t (terminator - data) : bytes.getSize();

    if (length == 0)
        return false;

    auto text = juce::String::fromUTF8 (data, int (length));
    if (text.isEmpty())
        return false;

    output = text;
    return true;
}

bool readByteForm (const juce::MemoryBlock& bytes, const juce::File& output)
{
    return output.getParentDirectory().createDirectory().wasOk() &&
           output.replaceWithData (bytes.getData(), bytes.getSize());
}

bool readByteForm (const juce::MemoryBlock& bytes, juce::MemoryBlock& output)
{
    // Copying an empty block hands a null pointer to memcpy.
    if (bytes.isEmpty())
        output.reset();
    else
        output = bytes;

    return true;
}

} // namespace detail
} // namespace zstd
