// Sample buffers inside value trees survive the engine's own stream writer and checked reader.

#include "pools/compression/ZCompressor.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/text/CustomValueReaders.h"

#include <gtest/gtest.h>

using vezu::VariantBuffer;

TEST (CustomValueStream, BuffersRoundTripInPropertiesAndArrays)
{
    for (int size : { 0, 1, 300 })
    {
        VariantBuffer::Ptr buffer (new VariantBuffer (size));
        for (int i = 0; i < size; ++i)
            buffer->setSample (i, 0.5f - (float) i / 300.0f);

        juce::ValueTree tree ("Root");
        tree.setProperty ("buffer", buffer.get(), nullptr);
        tree.setProperty ("list", juce::Array<juce::var> ({ 1, buffer.get(), "text" }), nullptr);
        tree.appendChild (juce::ValueTree ("Child").setProperty ("x", 2.5, nullptr), nullptr);

        juce::MemoryOutputStream out;
        zstd::writeValueTreeToStream (tree, out);

        juce::ValueTree read;
        ASSERT_TRUE (zstd::readValueTreeFromMemoryBlock (out.getMemoryBlock(), read)) << size;

        auto check = [&] (const juce::var& v)
        {
            auto* b = VariantBuffer::fromVar (v);
            ASSERT_NE (b, nullptr);
            ASSERT_EQ (b->size(), size);
            for (int i = 0; i < size; ++i)
                EXPECT_EQ (b->getReadPointer()[i], buffer->getReadPointer()[i]);
        };

        check (read["buffer"]);
        ASSERT_EQ (read["list"].size(), 3);
        check (read["list"][1]);
        EXPECT_EQ (read["list"][2].toString(), "text");
        EXPECT_EQ ((double) read.getChild (0)["x"], 2.5);

        // JUCE's own reader sees the same tree with the buffers as void.
        auto plain = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        EXPECT_TRUE (plain["buffer"].isVoid());
        EXPECT_EQ ((double) plain.getChild (0)["x"], 2.5);
    }
}

TEST (CustomValueStream, ADamagedBufferCountReadsAsVoid)
{
    juce::ValueTree tree ("Root");
    tree.setProperty ("buffer", new VariantBuffer (4), nullptr);

    juce::MemoryOutputStream out;
    zstd::writeValueTreeToStream (tree, out);
    auto bytes = out.getMemoryBlock();

    // The count (one size byte, then the value) follows the marker and the tag: claim far more
    // samples than follow.
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i + 3 < bytes.getSize(); ++i)
    {
        if (data[i] == 100 && data[i + 1] == VariantBuffer::binaryTag)
        {
            data[i + 3] = 0xff;
            break;
        }
    }

    juce::ValueTree read;
    ASSERT_TRUE (zstd::readValueTreeFromMemoryBlock (bytes, read));
    EXPECT_TRUE (read["buffer"].isVoid());
}

// A custom value is read by its kind's reader in the table: a debug object's kind (2) and a kind
// without a reader read as nothing, and the rest of the tree is read on.
TEST (CustomValueStream, CustomValuesAreReadByTheReaderOfTheirKind)
{
    vezu::CustomValueReaders::add (77, [] (juce::InputStream& body) { return juce::var ((int) body.readByte()); });

    struct Case
    {
        juce::uint8 kind;
        juce::var expected;
    };

    for (const auto& c : { Case{ 77, 42 }, Case{ vezu::DebugableObject::streamKind, {} }, Case{ 9, {} } })
    {
        juce::MemoryOutputStream out;
        out.writeString ("Root");
        out.writeCompressedInt (2);
        out.writeString ("custom");
        out.writeCompressedInt (4); // marker, kind and two bytes of the value
        out.writeByte ((char) 100);
        out.writeByte ((char) c.kind);
        out.writeByte (42);
        out.writeByte (7);
        out.writeString ("after");
        juce::var (2.5).writeToStream (out);
        out.writeCompressedInt (0);

        juce::ValueTree read;
        ASSERT_TRUE (zstd::readValueTreeFromMemoryBlock (out.getMemoryBlock(), read)) << (int) c.kind;
        EXPECT_TRUE (read["custom"] == c.expected && read["custom"].isVoid() == c.expected.isVoid())
            << (int) c.kind << ": " << read["custom"].toString();
        EXPECT_EQ ((double) read["after"], 2.5) << (int) c.kind;
    }
}

TEST (CustomValueStream, AValueWhoseSizeFieldDisagreesWithItsTypeIsRefused)
{
    // "Root" with one int property: the size field says 5 (marker and four bytes).
    juce::MemoryOutputStream out;
    out.writeString ("Root");
    out.writeCompressedInt (1);
    out.writeString ("p");
    const auto sizeFieldAt = (int) out.getPosition();
    out.writeCompressedInt (5);
    out.writeByte (1);
    out.writeInt (42);
    out.writeCompressedInt (0);

    juce::ValueTree read;
    ASSERT_TRUE (zstd::readValueTreeFromMemoryBlock (out.getMemoryBlock(), read));
    EXPECT_EQ ((int) read["p"], 42);

    // A size field beyond the value (and the block) would make the reader read past its end.
    for (const juce::uint8 claimed : { 6, 100, 2 })
    {
        auto damaged = out.getMemoryBlock();
        damaged[(size_t) sizeFieldAt + 1] = (char) claimed; // one-byte count, then the value
        EXPECT_FALSE (zstd::readValueTreeFromMemoryBlock (damaged, read)) << (int) claimed;
    }
}

TEST (CustomValueStream, DamagedStreamsFoundByFuzzingReadSafely)
{
    // A repeated property name holding empty binary blocks: the last value wins (JUCE's own
    // comparison of two empty blocks would pass a null pointer to memcmp).
    {
        juce::MemoryOutputStream out;
        out.writeString ("Root");
        out.writeCompressedInt (2);
        for (const char* text : { "", "" })
        {
            out.writeString ("data");
            juce::var (juce::MemoryBlock (text, 0)).writeToStream (out);
        }
        out.writeCompressedInt (0);

        juce::ValueTree read;
        ASSERT_TRUE (zstd::readValueTreeFromMemoryBlock (out.getMemoryBlock(), read));
        EXPECT_EQ (read.getNumProperties(), 1);
        EXPECT_TRUE (read["data"].isBinaryData());
    }

    // A count whose magnitude lies beyond the int range is damage, not a negative number.
    {
        const juce::uint8 bytes[] = { 'R', 0, 0x84, 0x00, 0x00, 0x00, 0x80, 0 };
        juce::ValueTree read;
        EXPECT_FALSE (zstd::readValueTreeFromMemoryBlock (juce::MemoryBlock (bytes, sizeof (bytes)), read));
    }
}
