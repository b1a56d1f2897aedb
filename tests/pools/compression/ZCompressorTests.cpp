// Compression wrappers: exact round trips through every dictionary, the frame format, the
// failure texts, and damaged input that must fail cleanly.

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "pools/compression/ZstdStreams.h"

#include <gtest/gtest.h>

namespace
{

using NoDictionary = zstd::NoDictionaryProvider<void>;

// Draws a tree with text, double, int, 64-bit and bool properties, so a round trip covers these
// value types. The depth bounds the recursion: a node has 0 to 3 children, and at depth 0 none, so
// depth 5 gives at most 1 + 3 + 9 + 27 + 81 + 243 = 364 nodes. The caller's seed fixes the result.
juce::ValueTree randomTree (juce::Random& random, int depth)
{
    static const char* names[] = { "Processor", "Node", "Control", "Bank", "sample", "Item" };
    juce::ValueTree tree (names[random.nextInt (6)]);
    tree.setProperty ("ID", "id" + juce::String (random.nextInt (1000)), nullptr);
    tree.setProperty ("Gain", random.nextDouble() * 24.0 - 12.0, nullptr);
    tree.setProperty ("Index", random.nextInt(), nullptr);
    tree.setProperty ("Large", random.nextInt64(), nullptr);
    tree.setProperty ("Bypassed", random.nextBool(), nullptr);

    // The number of children is drawn once, before the first child uses the generator.
    if (depth > 0)
        for (int i = random.nextInt (4); --i >= 0;)
            tree.appendChild (randomTree (random, depth - 1), nullptr);

    return tree;
}

// The bytes come from the caller's generator, so a fixed seed gives the same block in each run.
juce::MemoryBlock randomBytes (juce::Random& random, size_t size)
{
    juce::MemoryBlock block (size);
    random.fillBitsRandomly (block.getData(), size);
    return block;
}

// Reads the ID from the frame header without expanding anything. zstd gives 0 when the header
// names no dictionary or cannot be read.
juce::uint32 frameDictionaryId (const juce::MemoryBlock& frame)
{
    return juce::uint32 (ZSTD_getDictID_fromFrame (frame.getData(), frame.getSize()));
}

// createTempFile just picks an unused name, so the constructor has to make the folder. The
// destructor removes it with its contents, also when a failed ASSERT leaves the test early.
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("zstd-test");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// An empty fixture that lets the same test bodies run once per dictionary provider, which they see
// as TypeParam. The list includes the provider without a dictionary.
template <typename Provider> class CompressorRoundTrip : public ::testing::Test
{
};

using Providers = ::testing::Types<NoDictionary, vezu::PresetDictionaryProvider, vezu::JavascriptDictionaryProvider,
                                   vezu::UserPresetDictionaryProvider, vezu::SampleMapDictionaryProvider>;
TYPED_TEST_SUITE (CompressorRoundTrip, Providers);

TYPED_TEST (CompressorRoundTrip, ValueTreesTextsBlocksAndFilesComeBackExactly)
{
    zstd::ZCompressor<TypeParam> compressor;
    juce::Random random (42);

    for (int i = 0; i < 8; ++i)
    {
        const auto tree = randomTree (random, 5);
        juce::MemoryBlock frame;
        ASSERT_TRUE (compressor.compressValueTree (tree, frame).wasOk());

        juce::ValueTree restored;
        ASSERT_TRUE (compressor.expandValueTree (frame, restored).wasOk());
        EXPECT_TRUE (restored.isEquivalentTo (tree));
    }

    // The last two characters lie outside ASCII and take two and three bytes in UTF-8. A size
    // counted in characters instead of bytes would cut the text short.
    const juce::String text = juce::CharPointer_UTF8 ("Content.makeFrontInterface(1000, 600); // \xc3\xa4\xe2\x82\xac");
    juce::MemoryBlock textFrame;
    ASSERT_TRUE (compressor.compressString (text, textFrame).wasOk());
    juce::String restoredText;
    ASSERT_TRUE (compressor.expandToString (textFrame, restoredText).wasOk());
    EXPECT_EQ (restoredText, text);

    // Random bytes do not compress: the frame must still fit.
    for (size_t size : { size_t (1), size_t (255), size_t (4096), size_t (300000) })
    {
        const auto bytes = randomBytes (random, size);
        juce::MemoryBlock frame, restored;
        ASSERT_TRUE (compressor.compressMemoryBlockToBlock (bytes, frame).wasOk()) << size;
        ASSERT_TRUE (compressor.expand (frame, restored).wasOk()) << size;
        EXPECT_EQ (restored, bytes) << size;
    }

    TempFolder temp;
    const auto source = temp.folder.getChildFile ("source.txt");
    // The folders "sub" and "other" do not exist yet, so writing to these files has to create
    // them.
    const auto packed = temp.folder.getChildFile ("sub/packed.zst");
    const auto unpacked = temp.folder.getChildFile ("other/unpacked.txt");
    ASSERT_TRUE (source.replaceWithText ("var x = 1;\nvar y = x * 2;\n"));
    ASSERT_TRUE (compressor.compressFileToFile (source, packed).wasOk());
    ASSERT_TRUE (compressor.expandFileToFile (packed, unpacked).wasOk());
    EXPECT_EQ (unpacked.loadFileAsString(), source.loadFileAsString());

    juce::MemoryBlock fileFrame;
    ASSERT_TRUE (compressor.compressFile (source, fileFrame).wasOk());
    // This file already holds the text from the step before. The new content must replace it;
    // appending would double the text. The same goes for the packed file, which is written three
    // times.
    ASSERT_TRUE (compressor.expandToFile (fileFrame, unpacked).wasOk());
    EXPECT_EQ (unpacked.loadFileAsString(), source.loadFileAsString());

    juce::String textFromFile;
    ASSERT_TRUE (compressor.compressStringToFile (text, packed).wasOk());
    ASSERT_TRUE (compressor.expandStringFromFile (packed, textFromFile).wasOk());
    EXPECT_EQ (textFromFile, text);

    juce::ValueTree fromFile;
    const auto tree = randomTree (random, 3);
    ASSERT_TRUE (compressor.compressValueTreeToFile (tree, packed).wasOk());
    ASSERT_TRUE (compressor.expandValueTreeFromFile (packed, fromFile).wasOk());
    EXPECT_TRUE (fromFile.isEquivalentTo (tree));
}

TYPED_TEST (CompressorRoundTrip, FramesAreSingleSegmentWithContentSizeAndTheDictionaryId)
{
    zstd::ZCompressor<TypeParam> compressor;
    juce::Random random (7);
    const auto tree = randomTree (random, 4);

    juce::MemoryBlock frame;
    ASSERT_TRUE (compressor.compressValueTree (tree, frame).wasOk());

    // ZSTD_getFrameHeader belongs to the part of zstd.h that is declared only with
    // ZSTD_STATIC_LINKING_ONLY, hence the define before the include. It returns 0 on success, and
    // otherwise an error code or the number of bytes it would need.
    ZSTD_frameHeader header{};
    ASSERT_EQ (ZSTD_getFrameHeader (&header, frame.getData(), frame.getSize()), 0u);

    // The tree's plain JUCE stream, as the measure for the content size: the frame must hold
    // exactly this many bytes, with no header or length of its own added.
    juce::MemoryOutputStream treeBytes;
    tree.writeToStream (treeBytes);

    const auto* bytes = static_cast<const juce::uint8*> (frame.getData());
    // A frame starts with its magic number in little-endian order. The byte after it is the frame
    // header descriptor, whose bit 5 (0x20) says that the content is one segment and the header
    // carries no window size.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0xFD2FB528u);
    EXPECT_EQ (header.frameContentSize, treeBytes.getDataSize());
    EXPECT_EQ (header.checksumFlag, 0u);
    EXPECT_NE (bytes[4] & 0x20, 0) << "single-segment flag";

    const auto dictionary = TypeParam().createDictionaryData();
    // A zstd dictionary starts with four bytes of magic, followed by its ID in little-endian order
    // at offset 4. Without a dictionary there is nothing to read, and the frame must give 0.
    const auto expectedId =
        dictionary.isEmpty() ? 0u
                             : juce::ByteOrder::littleEndianInt (static_cast<const char*> (dictionary.getData()) + 4);
    EXPECT_EQ (header.dictID, expectedId);
}

struct DictionaryCase
{
    vezu::BuiltInDictionary dictionary;
    size_t size;
    juce::uint32 id;
    // Whether the data ends in two zero bytes. They count towards the size, so a copy that stops
    // before them is a different dictionary.
    bool endsInTwoZeros;
};

TEST (BuiltInDictionaries, HaveTheirSizesIdsAndMagic)
{
    const DictionaryCase cases[] = {
        { vezu::PresetDictionaryProvider::getDictionary(), 14225, 0x47E14FB2, false },
        { vezu::JavascriptDictionaryProvider::getDictionary(), 70059, 0x32148BE8, false },
        { vezu::UserPresetDictionaryProvider::getDictionary(), 112642, 0x7F503702, true },
        { vezu::SampleMapDictionaryProvider::getDictionary(), 112642, 0x1B16FB91, true },
    };

    for (const auto& c : cases)
    {
        // Stops the test on a wrong size, because the checks below index the data from its end
        // using the expected size.
        ASSERT_EQ (c.dictionary.size, c.size);
        EXPECT_EQ (c.dictionary.id, c.id);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (c.dictionary.data), 0xEC30A437u);
        // zstd reads the ID from the data itself, so this ties the stored id field to the bytes.
        // It would give 0 for data that is not in the dictionary format.
        EXPECT_EQ (ZSTD_getDictID_fromDict (c.dictionary.data, c.dictionary.size), c.id);

        if (c.endsInTwoZeros)
        {
            EXPECT_EQ (c.dictionary.data[c.size - 1], 0);
            EXPECT_EQ (c.dictionary.data[c.size - 2], 0);
        }
    }
}

TEST (BuiltInDictionaries, AFrameExpandsOnlyWithItsOwnDictionary)
{
    juce::Random random (3);
    const auto tree = randomTree (random, 4);

    zstd::ZCompressor<vezu::PresetDictionaryProvider> preset;
    juce::MemoryBlock frame;
    ASSERT_TRUE (preset.compressValueTree (tree, frame).wasOk());
    // The same ID as in the table above: the frame names the dictionary it needs, which is how a
    // compressor with another one can refuse it.
    EXPECT_EQ (frameDictionaryId (frame), 0x47E14FB2u);

    juce::ValueTree restored;
    EXPECT_TRUE (preset.expand (frame, restored).wasOk());

    zstd::ZCompressor<NoDictionary> plain;
    juce::ValueTree notRestored;
    const auto r = plain.expand (frame, notRestored);
    EXPECT_TRUE (r.failed());
    // zstd returns an error as the negated enum value cast to size_t. Rebuilding that code here
    // gives the library's own text, so the test does not depend on its wording.
    EXPECT_EQ (r.getErrorMessage(), juce::String (ZSTD_getErrorName (size_t (-ZSTD_error_dictionary_wrong))));
    EXPECT_FALSE (notRestored.isValid());

    // A dictionary with another ID must fail just as a missing one does, and the target tree must
    // not be filled from wrongly expanded bytes.
    zstd::ZCompressor<vezu::JavascriptDictionaryProvider> other;
    EXPECT_TRUE (other.expand (frame, notRestored).failed());
}

// A short tree repeats little within itself, so most of the gain has to come from matches in the
// dictionary. The frame with a dictionary must win although its header spends four more bytes on
// the dictionary ID.
TEST (ZCompressor, AModuleTreeCompressesBetterWithTheDictionaryThanWithout)
{
    juce::ValueTree root ("Processor");
    root.setProperty ("Type", "SynthChain", nullptr).setProperty ("ID", "QuillardeVospAl", nullptr);
    for (const auto* id : { "Input", "Output", "CalibGain" })
    {
        juce::ValueTree gain ("Processor");
        gain.setProperty ("Type", "SimpleGain", nullptr)
            .setProperty ("ID", id, nullptr)
            .setProperty ("Bypassed", "0", nullptr);
        gain.setProperty ("Gain", "0.0", nullptr)
            .setProperty ("Delay", "0.0", nullptr)
            .setProperty ("Width", "100.0", nullptr);
        gain.appendChild (juce::ValueTree ("EditorStates"), nullptr);
        root.appendChild (gain, nullptr);
    }

    juce::MemoryBlock withDictionary, without;
    ASSERT_TRUE (zstd::ZCompressor<vezu::PresetDictionaryProvider>().compressValueTree (root, withDictionary).wasOk());
    ASSERT_TRUE (zstd::ZCompressor<NoDictionary>().compressValueTree (root, without).wasOk());
    EXPECT_LT (withDictionary.getSize(), without.getSize());
}

TEST (ZCompressor, ReportsItsFailureTexts)
{
    zstd::ZCompressor<NoDictionary> compressor;

    // Empty input is a valid content: the frame states a size of 0, which zstd keeps distinct from
    // its values for an unknown size and for an error.
    juce::MemoryBlock emptyFrame;
    ASSERT_TRUE (compressor.compress (juce::MemoryBlock(), emptyFrame).wasOk());
    EXPECT_EQ (ZSTD_getFrameContentSize (emptyFrame.getData(), emptyFrame.getSize()), 0u);

    // Starts with one byte, so that the empty result proves the block was replaced and not just
    // left alone.
    juce::MemoryBlock emptyBlock ("x", 1);
    EXPECT_TRUE (compressor.expand (emptyFrame, emptyBlock).wasOk());
    EXPECT_TRUE (emptyBlock.isEmpty());

    // Zero bytes are a valid block but not a valid text, since a compressed text holds at least
    // its terminating zero. The old content shows that a failure leaves the target as it was.
    juce::String text ("unchanged");
    EXPECT_EQ (compressor.expand (emptyFrame, text).getErrorMessage(), "Creation from memory failed");
    EXPECT_EQ (text, "unchanged");

    // Compressing the invalid tree succeeds, because JUCE writes it as an empty type name with no
    // properties or children. The failure comes on the way back, where a tree without a type name
    // is refused.
    juce::MemoryBlock invalidTreeFrame;
    ASSERT_TRUE (compressor.compressValueTree (juce::ValueTree(), invalidTreeFrame).wasOk());
    juce::ValueTree tree;
    EXPECT_EQ (compressor.expand (invalidTreeFrame, tree).getErrorMessage(), "Creation from memory failed");

    const juce::MemoryBlock notAFrame ("this is no frame", 16);
    EXPECT_EQ (compressor.expand (notAFrame, tree).getErrorMessage(), "Can't resolve content size");
    EXPECT_EQ (compressor.expand (juce::MemoryBlock(), tree).getErrorMessage(), "Can't resolve content size");

    // Compressing a missing file is a failure, not an empty success; expanding a missing or an
    // empty file reads no bytes, which hold no frame header.
    juce::MemoryBlock fromMissing;
    const auto missing =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-file-7d1c.txt");
    EXPECT_EQ (compressor.compress (missing, fromMissing).getErrorMessage(), "Writing to memory failed");
    EXPECT_TRUE (fromMissing.isEmpty());

    // TemporaryFile picks a name and removes the file at the end of the scope; the file itself
    // exists, with no bytes, only after create().
    const juce::TemporaryFile emptyFile;
    ASSERT_TRUE (emptyFile.getFile().create());

    for (const auto& file : { missing, emptyFile.getFile() })
    {
        // A tree with a recognisable type, which a failed expansion must not replace.
        juce::ValueTree unchanged ("Unchanged");
        EXPECT_EQ (compressor.expand (file, unchanged).getErrorMessage(), "Can't resolve content size")
            << file.getFullPathName();
        EXPECT_TRUE (unchanged.hasType ("Unchanged"));
    }
}

// A text of n UTF-8 bytes is stored as n + 1, so "abc" expands to four bytes as a block, while the
// string read from the same frame has its three characters. Expected sizes for text frames have to
// include that zero.
TEST (ZCompressor, KeepsTheTerminatingZeroOfTextsInTheFrameOnly)
{
    zstd::ZCompressor<NoDictionary> compressor;
    juce::MemoryBlock frame, raw;
    ASSERT_TRUE (compressor.compressString ("abc", frame).wasOk());
    ASSERT_TRUE (compressor.expand (frame, raw).wasOk());
    EXPECT_EQ (raw, juce::MemoryBlock ("abc", 4));

    juce::String text;
    ASSERT_TRUE (compressor.expandToString (frame, text).wasOk());
    EXPECT_EQ (text, "abc");
}

// Compressor and target block are both reused. After the first expansion the block holds 100000
// bytes and must shrink to 5; keeping the larger size would leave old bytes behind "small".
TEST (ZCompressor, ExpandsASmallFrameExactlyAfterALargeOne)
{
    zstd::ZCompressor<NoDictionary> compressor;
    juce::Random random (11);
    const auto large = randomBytes (random, 100000);
    const juce::MemoryBlock small ("small", 5);

    juce::MemoryBlock largeFrame, smallFrame, out;
    ASSERT_TRUE (compressor.compress (large, largeFrame).wasOk());
    ASSERT_TRUE (compressor.compress (small, smallFrame).wasOk());
    ASSERT_TRUE (compressor.expand (largeFrame, out).wasOk());
    ASSERT_TRUE (compressor.expand (smallFrame, out).wasOk());
    EXPECT_EQ (out, small);
}

TEST (ZCompressor, RefusesFramesClaimingMoreThanTheyCanHold)
{
    // Hand-made frames: single segment, an 8-byte content size, then one empty raw block.
    auto frameClaiming = [] (juce::int64 contentSize)
    {
        juce::MemoryOutputStream frame;
        frame.writeInt (int (0xFD2FB528));
        // The descriptor 0xE0 is 1110 0000 in binary: the top two bits select an 8-byte content
        // size, the next one marks a single segment, and the clear bits mean no checksum and no
        // dictionary ID.
        frame.writeByte (char (0xE0));
        frame.writeInt64 (contentSize);
        // The block header takes three bytes, lowest first. The value 1 sets just the "last block"
        // bit, which leaves the type raw and the size 0.
        frame.writeByte (1);
        frame.writeByte (0);
        frame.writeByte (0);
        return juce::MemoryBlock (frame.getData(), frame.getDataSize());
    };

    zstd::ZCompressor<NoDictionary> compressor;

    // 2^40 bytes, one tebibyte, is past the size that expand accepts, whatever the blocks contain.
    // The claim must be refused by its number, not by trying to provide the memory.
    const auto huge = frameClaiming (juce::int64 (1) << 40);
    juce::MemoryBlock out;
    const auto beyondLimit = compressor.expand (huge, out);
    EXPECT_TRUE (beyondLimit.failed());
    EXPECT_TRUE (beyondLimit.getErrorMessage().contains ("limit"));

    // The block forms give a new block or throw the failure text.
    juce::String thrown;

    // The block forms have no Result to return, so the message travels as a thrown juce::String.
    // If nothing were thrown, the text would stay empty and the comparison below would fail, as
    // the expected message contains "limit".
    try
    {
        compressor.expandMemoryBlock (huge);
    }
    catch (const juce::String& error)
    {
        thrown = error;
    }

    EXPECT_EQ (thrown, beyondLimit.getErrorMessage());

    const juce::MemoryBlock bytes ("some bytes to pack", 18);
    EXPECT_EQ (compressor.expandMemoryBlock (compressor.compressMemoryBlock (bytes)), bytes);

    // Below the limit, but far more than one empty block expands to.
    const auto beyondBlocks = compressor.expand (frameClaiming (100 << 20), out);
    EXPECT_TRUE (beyondBlocks.failed());
    EXPECT_EQ (beyondBlocks.getErrorMessage(),
               juce::String (ZSTD_getErrorName (size_t (-ZSTD_error_corruption_detected))));

    // With a claim of 0 the same frame is correct. This shows that the two refusals above come
    // from the claimed size and not from a mistake in the hand-made bytes.
    EXPECT_TRUE (compressor.expand (frameClaiming (0), out).wasOk());
    EXPECT_TRUE (out.isEmpty());
}

TEST (ZCompressor, TruncatedOrCorruptFramesFailWithAMessage)
{
    zstd::ZCompressor<vezu::SampleMapDictionaryProvider> compressor;
    juce::Random random (5);
    const auto tree = randomTree (random, 6);
    juce::MemoryBlock frame;
    ASSERT_TRUE (compressor.compressValueTree (tree, frame).wasOk());

    // The cuts fall in different parts of the frame. Magic and descriptor take 5 bytes and the
    // dictionary ID 4 more, so 5 and 9 end within the header, the latter just before the content
    // size. The other two lose half of the frame and its last byte.
    for (size_t cut : { size_t (5), size_t (9), frame.getSize() / 2, frame.getSize() - 1 })
    {
        juce::ValueTree restored;
        const auto r = compressor.expand (juce::MemoryBlock (frame.getData(), cut), restored);
        EXPECT_TRUE (r.failed()) << cut;
        EXPECT_TRUE (r.getErrorMessage().isNotEmpty()) << cut;
    }

    // The frames carry no checksum, so a changed byte can expand without an error into other
    // content. That is why success is accepted here, while a failure must bring a message.
    for (int i = 0; i < 200; ++i)
    {
        auto damaged = frame;
        // Gives a position from 6 to the last byte, which leaves magic and descriptor intact so
        // that the damage reaches the code behind the first header checks.
        const auto at = size_t (random.nextInt (int (frame.getSize() - 6))) + 6;
        // The mask is 1 to 255, never 0, so the byte is certain to change.
        static_cast<juce::uint8*> (damaged.getData())[at] ^= juce::uint8 (1 + random.nextInt (255));

        // Either the damage is caught or it yields some tree; it never crashes.
        juce::ValueTree restored;
        const auto r = compressor.expand (damaged, restored);
        EXPECT_TRUE (r.wasOk() || r.getErrorMessage().isNotEmpty());
    }
}

TEST (ValueTreeStreamReading, RefusesDamagedStreamsInsteadOfTrustingTheirCounts)
{
    // Takes ints so that characters and values such as 0xff can stand in one list without
    // narrowing errors; each is cut to one byte.
    auto bytes = [] (std::initializer_list<int> values)
    {
        juce::MemoryOutputStream out;
        for (auto v : values)
            out.writeByte (char (v));
        return juce::MemoryBlock (out.getData(), out.getDataSize());
    };

    // The flag valid stands for two things: the reader's return value and whether the tree is
    // valid afterwards. A refusal must not leave a half-read tree.
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        bool valid;
    };

    // A stream is a zero-terminated type name, a property count with the properties, then a child
    // count with the children. A count is one byte giving its length, with the top bit as sign,
    // then the value, lowest byte first: 1, 5 is 5; 0x81, 0x05 is -5; 4, 0xff, 0xff, 0xff, 0x7f is
    // 2147483647. In "int property" the value size 5 covers the marker 1 and four bytes, and the
    // final 0 is the child count.
    const Case cases[] = {
        { "empty tree with no properties or children", bytes ({ 'T', 0, 0, 0 }), true },
        { "empty type name", bytes ({ 0, 0, 0 }), false },
        { "no terminator", bytes ({ 'T', 'x' }), false },
        { "child count far beyond the data", bytes ({ 'T', 0, 0, 0x04, 0xff, 0xff, 0xff, 0x7f }), false },
        { "property count far beyond the data", bytes ({ 'T', 0, 0x04, 0xff, 0xff, 0xff, 0x7f }), false },
        { "negative child count", bytes ({ 'T', 0, 0, 0x81, 0x05 }), false },
        { "binary value larger than the data", bytes ({ 'T', 0, 1, 1, 'p', 0, 0x04, 0xff, 0xff, 0xff, 0x7f, 8, 0 }),
          false },
        { "array count beyond the data", bytes ({ 'T', 0, 1, 1, 'p', 0, 1, 2, 7, 0x04, 0xff, 0xff, 0xff, 0x7f, 0 }),
          false },
        { "int property cut short", bytes ({ 'T', 0, 1, 1, 'p', 0, 1, 5, 1, 0x10 }), false },
        { "int property", bytes ({ 'T', 0, 1, 1, 'p', 0, 1, 5, 1, 1, 0, 0, 0, 0 }), true },
        { "one child", bytes ({ 'T', 0, 0, 1, 1, 'C', 0, 0, 0 }), true },
        { "trailing bytes after the tree", bytes ({ 'T', 0, 0, 0, 0xde, 0xad }), true },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree;
        EXPECT_EQ (zstd::readValueTreeFromMemoryBlock (c.stream, tree), c.valid) << c.what;
        EXPECT_EQ (tree.isValid(), c.valid) << c.what;
    }

    // Nesting far deeper than any tree the engine writes.
    juce::MemoryOutputStream deep;
    // Each round writes a node "N" without properties that announces one child, and the next
    // round's bytes are that child. A reader that calls itself once per level, without a bound,
    // would use up the stack long before 100000.
    for (int i = 0; i < 100000; ++i)
    {
        for (int b : { int ('N'), 0, 0, 1, 1 })
            deep.writeByte (char (b));
    }
    juce::ValueTree tree;
    EXPECT_FALSE (zstd::readValueTreeFromMemoryBlock ({ deep.getData(), deep.getDataSize() }, tree));
}

// The types of source and target choose the conversion, which goes through bytes in between. A
// tree cannot become a text this way, although both have a byte form, and the message names the
// target type.
TEST (ConvertData, MovesBetweenKindsThroughTheByteForms)
{
    juce::ValueTree tree ("Preset");
    tree.setProperty ("Version", "1.0.1", nullptr);

    juce::String text;
    EXPECT_EQ (zstd::convertData (tree, text).getErrorMessage(), "Can't use String as target for Value");

    juce::MemoryBlock block;
    ASSERT_TRUE (zstd::convertData (tree, block).wasOk());
    juce::ValueTree back;
    ASSERT_TRUE (zstd::convertData (block, back).wasOk());
    EXPECT_TRUE (back.isEquivalentTo (tree));

    TempFolder temp;
    const auto file = temp.folder.getChildFile ("text.txt");
    ASSERT_TRUE (zstd::convertData (juce::String ("hello"), file).wasOk());
    ASSERT_TRUE (zstd::convertData (file, text).wasOk());
    EXPECT_EQ (text, "hello");

    // The same rule as for an expanded empty frame: no bytes do not make a text.
    EXPECT_EQ (zstd::convertData (juce::MemoryBlock(), text).getErrorMessage(), "Creation from memory failed");
}

} // namespace

namespace
{

TEST (ZstdStreams, WhatIsWrittenCompressedReadsBackExpanded)
{
    juce::Random random (9);
    juce::MemoryOutputStream expected;
    juce::MemoryBlock packed;
    {
        // The inner scope is needed: the stream has to be destroyed before packed is read, so that
        // the compressed data is complete and the memory stream has trimmed the block to the bytes
        // written.
        zstd::ZstdOutputStream out (std::make_unique<juce::MemoryOutputStream> (packed, false));
        // Bytes already handed to the compressor cannot be taken back, so moving the write
        // position is refused.
        EXPECT_FALSE (out.setPosition (0));
        for (int i = 0; i < 200; ++i)
        {
            const auto line = "line " + juce::String (i) + " " + juce::String (random.nextInt (10)) + "\n";
            out << line;
            expected << line;
        }
        // One large write of bytes that do not compress follows 200 small ones that do, so the
        // stream meets both kinds of input within the same data.
        const auto noise = randomBytes (random, 70000);
        out << noise;
        expected << noise;
    }

    // Noise may cost a little overhead but must not grow noticeably; 1000 bytes are the allowance
    // for the whole stream.
    EXPECT_LT (packed.getSize(), expected.getDataSize() + 1000);

    zstd::ZstdInputStream in (std::make_unique<juce::MemoryInputStream> (packed, false));
    juce::MemoryBlock restored;
    // A size that fits neither the lines nor the 70000 bytes of noise, so reads end in the middle
    // of the data and the next one has to go on exactly there.
    char chunk[333];
    for (int n; (n = in.read (chunk, sizeof (chunk))) > 0;)
        restored.append (chunk, size_t (n));

    EXPECT_EQ (restored, juce::MemoryBlock (expected.getData(), expected.getDataSize()));
    EXPECT_TRUE (in.isExhausted());

    zstd::ZstdInputStream garbage (std::make_unique<juce::MemoryInputStream> ("definitely not zstd", 19, false));
    // A read of 0 bytes can mean the end or a failure; getStatus tells them apart. The failed
    // stream also has to count as exhausted, or a loop that waits for the end would not finish.
    // The good stream, read to its end, still reports success below.
    EXPECT_EQ (garbage.read (chunk, sizeof (chunk)), 0);
    EXPECT_TRUE (garbage.getStatus().failed());
    EXPECT_TRUE (garbage.isExhausted());
    EXPECT_TRUE (in.getStatus().wasOk());
}

} // namespace

// The block is both source and target, so the result has to be complete before the old content
// goes. On failure the caller still holds the original bytes.
TEST (ZCompressor, InPlaceFormsReplaceTheBlockOnlyOnSuccess)
{
    zstd::ZCompressor<NoDictionary> compressor;
    const juce::MemoryBlock original ("some bytes to pack", 18);

    auto block = original;
    ASSERT_TRUE (compressor.compressInPlace (block).wasOk());
    EXPECT_NE (block, original);
    ASSERT_TRUE (compressor.expandInPlace (block).wasOk());
    EXPECT_EQ (block, original);

    // An empty block has no frame header, so expanding it is a failure, unlike expanding a frame
    // whose content is empty.
    juce::MemoryBlock empty;
    EXPECT_EQ (compressor.expandInPlace (empty).getErrorMessage(), "Can't resolve content size");
    EXPECT_TRUE (empty.isEmpty());

    auto notAFrame = original;
    EXPECT_TRUE (compressor.expandInPlace (notAFrame).failed());
    EXPECT_EQ (notAFrame, original);

    juce::ValueTree tree;
    // Ordinary text that holds no compressed tree must end in a failed result, with the target
    // still invalid.
    EXPECT_TRUE (compressor.expandStringToValueTree ("no compressed tree", tree).failed());
    EXPECT_FALSE (tree.isValid());
}
