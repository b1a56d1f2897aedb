// Byte forms of value trees, texts, files and memory blocks, and the checked value tree reader.

#include "pools/compression/ByteForms.h"
#include "pools/compression/ZCompressor.h"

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

} // namespace

bool readValueTreeFromMemoryBlock (const juce::MemoryBlock& block, juce::ValueTree& tree)
{
    if (!ValueTreeStreamCheck (block.getData(), block.getSize()).isValidTree())
    {
        tree = {};
        return false;
    }

    tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    return tree.isValid();
}

namespace detail
{

bool writeByteForm (const juce::ValueTree& input, juce::MemoryOutputStream& out)
{
    // An invalid tree writes as an empty type name and no properties or children.
    input.writeToStream (out);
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
