// The table of readers for the engine's own value kinds in value streams: sample buffers are
// known from the start, debug objects register a kind that reads as nothing, and the table
// holds each kind once in at most 32 slots.

#include "runtime/containers/VariantBuffer.h"
#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/text/CustomValueReaders.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
// The least that makes a debug object that can be created. Its construction is what matters here,
// since that registers the kind.
struct PlainDebugObject : public DebugableObject
{
    juce::Identifier getObjectTypeName() const override { return "Plain"; }
};

// The kind is passed beside the stream, so the body must begin after the tag byte. The stream does
// not copy the body, which is fine because it ends before the caller's block does.
juce::var readKind (juce::uint8 kind, const juce::MemoryBlock& body)
{
    juce::MemoryInputStream in (body, false);
    return CustomValueReaders::read (kind, in);
}

TEST (CustomValueReaders, BuffersAreKnownAndDebugObjectsRegisterAKindThatReadsAsNothing)
{
    ASSERT_TRUE (CustomValueReaders::contains (VariantBuffer::binaryTag));

    juce::MemoryOutputStream buffer;
    VariantBuffer (3).writeBinaryForm (buffer);
    auto afterTag = buffer.getMemoryBlock();
    // The binary form starts with its tag, which readKind passes separately. Left in, that byte
    // would be read as part of the buffer's content.
    afterTag.removeSection (0, 1);
    // The value is kept in a variable because the pointer taken from it below refers to the buffer
    // it holds.
    const auto readValue = readKind (VariantBuffer::binaryTag, afterTag);
    auto* read = VariantBuffer::fromVar (readValue);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->size(), 3);

    {
        // The object is gone before the check, so the kind must stay registered without any object
        // alive.
        PlainDebugObject first;
    }
    ASSERT_TRUE (CustomValueReaders::contains (DebugableObject::streamKind));
    const auto kinds = CustomValueReaders::getNumKinds();
    {
        PlainDebugObject second;
    }
    EXPECT_EQ (CustomValueReaders::getNumKinds(), kinds) << "a second object registers nothing";

    EXPECT_TRUE (readKind (DebugableObject::streamKind, afterTag).isVoid());
    EXPECT_TRUE (readKind (99, afterTag).isVoid()) << "a kind without a reader";
    EXPECT_TRUE (readKind (0, afterTag).isVoid());
}

// The table is shared by the whole process, so the kinds filled in here start at 200, away from
// the 99 that the test above expects to be unknown.
TEST (CustomValueReaders, EachKindIsKeptOnceInAtMost32Slots)
{
    {
        PlainDebugObject registersItsKind;
    }

    // The two readers give different numbers, so the value read shows which one the table kept.
    const CustomValueReaders::Reader one = [] (juce::InputStream&) { return juce::var (1); };
    const CustomValueReaders::Reader two = [] (juce::InputStream&) { return juce::var (2); };

    EXPECT_FALSE (CustomValueReaders::add (0, one)) << "tag 0 marks a free slot";
    EXPECT_FALSE (CustomValueReaders::add (DebugableObject::streamKind, one));
    EXPECT_TRUE (readKind (DebugableObject::streamKind, {}).isVoid()) << "the first reader stays";

    ASSERT_TRUE (CustomValueReaders::add (200, one));
    // A second reader for a kind is refused and does not replace the first, as the 1 read below
    // shows.
    EXPECT_FALSE (CustomValueReaders::add (200, two));
    EXPECT_EQ ((int) readKind (200, {}), 1);

    // The count is tested on each pass because other kinds may be registered already. At least
    // three slots are taken by now, so at most 29 kinds are added, up to 229. Kind 255 therefore
    // stays unused, and its refusal below comes from the full table and not from a duplicate.
    for (int kind = 201; kind < 256 && CustomValueReaders::getNumKinds() < CustomValueReaders::maxKinds; ++kind)
        ASSERT_TRUE (CustomValueReaders::add ((juce::uint8) kind, two)) << kind;

    EXPECT_EQ (CustomValueReaders::getNumKinds(), CustomValueReaders::maxKinds);
    EXPECT_FALSE (CustomValueReaders::add (255, one)) << "a full table takes no kind";
    EXPECT_TRUE (CustomValueReaders::contains (VariantBuffer::binaryTag));
    EXPECT_TRUE (CustomValueReaders::contains (DebugableObject::streamKind));
}

} // namespace
} // namespace vezu
