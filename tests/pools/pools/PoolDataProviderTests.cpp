// Pool resource files: every item kind survives writing and reading, the file layout holds,
// and damaged files fail without serving garbage.

#include "orvallis-pack/PackPool.h"
#include "pools/compression/ZCompressor.h"
#include "pools/pools/FlacChunkDecoder.h"
#include "support/PixelBytes.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using orvallis::pack::PackPool;
using vezu::FileHandlerBase;
using vezu::PoolEntryReference;
using vezu::SharedFileReference;

// The reference takes its directory kind from ItemType, so an entry cannot end up in a pool of one
// type under the kind of another. With no source given, the entry carries an empty juce::File; the
// image test further down passes a real one.
template <typename ItemType>
void addItem (PackPool<ItemType>& pool, const juce::String& id, ItemType data, juce::var metadata = {},
              juce::File source = {})
{
    pool.add ({ PoolEntryReference (&pool, id, vezu::getPoolSubDirectoryKind<ItemType>()), std::move (data),
                std::move (metadata), source });
}

// Uses EXPECT rather than ASSERT because a fatal gtest assertion needs a function returning void.
// After a failed write the caller still receives whatever bytes exist, so the failure is reported
// here and usually again by the restore that follows.
template <typename ItemType> juce::MemoryBlock writePool (PackPool<ItemType>& pool)
{
    juce::MemoryBlock bytes;
    // The memory stream allocates ahead and trims the block to its true size when it is destroyed.
    // The temporary is gone by the end of this statement, which is why the size of bytes can be
    // relied on from the next line on.
    const auto r = pool.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false));
    EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
    return bytes;
}

// The stream keeps its own copy of the bytes (second argument true). Callers pass temporaries such
// as the result of writePool, and the provider goes on reading chunks long after that temporary
// has died.
template <typename ItemType> juce::Result restore (PackPool<ItemType>& pool, const juce::MemoryBlock& bytes)
{
    return pool.getDataProvider()->restorePool (std::make_unique<juce::MemoryInputStream> (bytes, true));
}

// Goes from the provider's stream straight to its compressor, so a value comes from the stored
// bytes and not from an entry held by the pool. An unreadable chunk is not reported here; callers
// notice it by comparing the item.
template <typename ItemType> ItemType readItem (PackPool<ItemType>& pool, const juce::String& id)
{
    ItemType item;
    auto* provider = pool.getDataProvider();
    provider->getCompressor().read (provider->createInputStream (id), item);
    return item;
}

// The seed is fixed and channels are filled one after the other, so every run gets the same data.
// It also means the mono buffer of 1024 samples equals the start of the stereo buffer's first
// channel. Amplitudes stay below 4000000 / 8388608, about 0.48, so nothing can clip.
juce::AudioBuffer<float> testAudio (int channels, int samples)
{
    // Values on the 24-bit grid survive the FLAC chunk exactly.
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (1);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, float (random.nextInt ({ -4000000, 4000000 })) / 8388608.0f);
    return buffer;
}

// Every pixel is random but fully opaque, as the OR with 0xff000000 forces the alpha byte. Noise
// like this hardly compresses without loss, which the JPEG source test at the end depends on.
juce::Image testImage (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Random random (2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (juce::uint32 (random.nextInt()) | 0xff000000u));
    return image;
}

// Flattens a file to one line per event, so two files can be compared as strings and a mismatch
// shows up readably. End-of-track events are skipped because JUCE adds one when it writes a track
// that has none, and the restored file would then hold an event the original lacks.
juce::String midiEvents (const juce::MidiFile& file)
{
    juce::String text;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* e : *file.getTrack (t))
            if (!e->message.isEndOfTrackMetaEvent())
                text << t << ":" << e->message.getTimeStamp() << ":" << e->message.getDescription() << "\n";
    return text;
}

// The returned var takes over the raw object and counts references to it, so it must be wrapped
// before anything else can hold it. Properties keep the order of the list.
juce::var objectWith (std::initializer_list<std::pair<const char*, juce::var>> values)
{
    auto object = new juce::DynamicObject();
    for (const auto& [key, value] : values)
        object->setProperty (key, value);
    return juce::var (object);
}

// Each block below writes from one pool and restores into a second, empty one, so a matching item
// can only have come through the bytes.
TEST (PoolFile, EveryItemKindComesBackExactly)
{
    {
        PackPool<juce::AudioBuffer<float>> pool;
        const auto mono = testAudio (1, 1024);
        // An odd length cannot be a whole number of even-sized encoder blocks, so a tail that is
        // padded or dropped would show in the sample count.
        const auto stereo = testAudio (2, 20045);
        addItem (pool, "{PROJECT_FOLDER}Amp/TUBE.wav", mono, objectWith ({ { "SampleRate", 48000.0 } }));
        addItem (pool, "{PROJECT_FOLDER}Room/SWEEP.wav", stereo);

        PackPool<juce::AudioBuffer<float>> reader;
        ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());

        // Pointers keep the buffers from being copied into the initializer list. Deduction decays
        // both literals to const char*, so the pairs have one type although the strings differ in
        // length.
        for (const auto& [id, expected] : { std::pair{ "{PROJECT_FOLDER}Amp/TUBE.wav", &mono },
                                            std::pair{ "{PROJECT_FOLDER}Room/SWEEP.wav", &stereo } })
        {
            const auto audio = readItem (reader, id);
            // Both dimensions are fatal checks because the loop below indexes expected with the
            // restored sizes and would run out of bounds if they differed.
            ASSERT_EQ (audio.getNumChannels(), expected->getNumChannels()) << id;
            ASSERT_EQ (audio.getNumSamples(), expected->getNumSamples()) << id;
            for (int c = 0; c < audio.getNumChannels(); ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_EQ (audio.getSample (c, i), expected->getSample (c, i)) << id << " " << c << " " << i;
        }

        // The stream's rate field is fixed; the real rate travels as metadata.
        auto stream = reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}Amp/TUBE.wav");
        // The format takes ownership of the released stream, and the true makes it delete the
        // stream if no reader can be made, so it is freed on either path.
        std::unique_ptr<juce::AudioFormatReader> flac (
            juce::FlacAudioFormat().createReaderFor (stream.release(), true));
        ASSERT_NE (flac, nullptr);
        // The item was added with a SampleRate of 48000, yet the stream says 44100. Code that
        // takes the rate from a decoded chunk instead of the metadata would play this item at the
        // wrong speed.
        EXPECT_EQ (flac->sampleRate, 44100.0);
        EXPECT_EQ (flac->bitsPerSample, 24u);
    }

    {
        PackPool<juce::Image> pool;
        const auto image = testImage (16, 8);
        addItem (pool, "{PROJECT_FOLDER}knob.png", image);
        PackPool<juce::Image> reader;
        ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());
        EXPECT_TRUE (vezu::test::samePixels (readItem (reader, "{PROJECT_FOLDER}knob.png"), image));
    }

    {
        PackPool<juce::ValueTree> pool;
        juce::ValueTree map ("samplemap");
        map.setProperty ("ID", "Bass/Finger", nullptr).setProperty ("SaveMode", 2, nullptr);
        for (int i = 0; i < 5; ++i)
            map.appendChild (juce::ValueTree ("sample").setProperty ("Root", 40 + i, nullptr), nullptr);
        addItem (pool, "{PROJECT_FOLDER}Bass/Finger", map);

        PackPool<juce::ValueTree> reader;
        const auto bytes = writePool (pool);
        ASSERT_TRUE (restore (reader, bytes).wasOk());
        // The comparison goes through the whole tree, so a lost Root value or reordered sample
        // children would fail it, not just a wrong root.
        EXPECT_TRUE (readItem (reader, "{PROJECT_FOLDER}Bass/Finger").isEquivalentTo (map));

        // Value-tree chunks are frames made with the sample-map dictionary.
        auto chunk = reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}Bass/Finger");
        juce::MemoryBlock frame;
        chunk->readIntoMemoryBlock (frame);
        // zstd returns 0 here for a frame that names no dictionary, so this also fails if the
        // chunk was compressed without one. A changed dictionary id would leave chunks in existing
        // files without a match.
        EXPECT_EQ (ZSTD_getDictID_fromFrame (frame.getData(), frame.getSize()), 0x1B16FB91u);
    }

    {
        PackPool<SharedFileReference<juce::MidiFile>> pool;
        SharedFileReference<juce::MidiFile> midi;
        midi.getData().setTicksPerQuarterNote (960);
        juce::MidiMessageSequence track;
        for (int i = 0; i < 8; ++i)
        {
            // Times are whole ticks because a MIDI file cannot store fractions, which lets the
            // event texts match exactly. For i = 3 note 43 starts at 1440 and ends at 1680.
            track.addEvent (juce::MidiMessage::noteOn (1, 40 + i, juce::uint8 (100)), i * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 40 + i), i * 480.0 + 240.0);
        }
        track.updateMatchedPairs();
        midi.getData().addTrack (track);
        addItem (pool, "{PROJECT_FOLDER}groove.mid", midi);

        PackPool<SharedFileReference<juce::MidiFile>> reader;
        ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());
        const auto restored = readItem (reader, "{PROJECT_FOLDER}groove.mid");
        // Checked apart from the events: their times are in ticks, so the texts would still agree
        // if the ticks per quarter note had been lost.
        EXPECT_EQ (restored.getData().getTimeFormat(), 960);
        EXPECT_EQ (midiEvents (restored.getData()), midiEvents (midi.getData()));
    }

    {
        PackPool<SharedFileReference<juce::String>> pool;
        SharedFileReference<juce::String> text;
        // The bytes c3 a9 are one two-byte UTF-8 character. The explicit pointer type matters,
        // since juce::String treats a plain char literal as ASCII.
        text.getData() = juce::CharPointer_UTF8 ("const var x = \"\xc3\xa9t\xc3\xa9\";\n");
        addItem (pool, "{PROJECT_FOLDER}Helpers.js", text);

        PackPool<SharedFileReference<juce::String>> reader;
        ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());
        EXPECT_EQ (readItem (reader, "{PROJECT_FOLDER}Helpers.js").getData(), text.getData());
    }
}

// Takes the bytes apart by hand instead of through the provider, so a change made to writer and
// reader alike still fails here. The file is an 8-byte little-endian index length, the index
// frame, then the payload.
TEST (PoolFile, LaysOutIndexLengthIndexFrameAndContiguousChunks)
{
    PackPool<SharedFileReference<juce::String>> pool;
    for (const auto* id : { "{PROJECT_FOLDER}a.js", "{PROJECT_FOLDER}b.js", "{PROJECT_FOLDER}c.js" })
    {
        SharedFileReference<juce::String> text;
        text.getData() = juce::String ("// ") + id;
        addItem (pool, id, text, objectWith ({ { "Note", "kept" } }));
    }

    const auto bytes = writePool (pool);
    const auto indexLength = juce::int64 (juce::ByteOrder::littleEndianInt64 (bytes.getData()));
    ASSERT_GT (indexLength, 0);

    // The index has to open without a dictionary, unlike the value-tree chunks, so it can be read
    // before anything is known about the pool's item type.
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> plain;
    juce::ValueTree index;
    ASSERT_TRUE (
        plain.expand (juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + 8, size_t (indexLength)), index)
            .wasOk());
    ASSERT_TRUE (index.hasType ("PoolData"));
    ASSERT_EQ (index.getNumChildren(), 3);

    juce::int64 expectedStart = 0;
    for (const auto& item : index)
    {
        ASSERT_TRUE (item.hasType ("Item"));
        // The entry's own metadata comes first and the four keys added by the writer follow.
        // Positions are compared, so reordering the writer's calls changes the file and fails this
        // test.
        const char* order[] = { "Note", "ID", "HashCode", "ChunkStart", "ChunkEnd" };
        ASSERT_EQ (item.getNumProperties(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (item.getPropertyName (i).toString(), order[i]);

        EXPECT_EQ (juce::int64 (item["HashCode"]), PoolEntryReference::hashOf (item["ID"]));
        // Offsets count from the end of the index frame, not from the start of the file. The first
        // chunk starts at 0 and each later one where its predecessor ended, so ChunkEnd is
        // exclusive and there are no gaps.
        EXPECT_EQ (juce::int64 (item["ChunkStart"]), expectedStart);
        expectedStart = item["ChunkEnd"];
    }

    // With expectedStart now at the last ChunkEnd, this rules out trailing bytes after the final
    // chunk.
    EXPECT_EQ (juce::int64 (bytes.getSize()), 8 + indexLength + expectedStart);

    PackPool<SharedFileReference<juce::String>> reader;
    ASSERT_TRUE (restore (reader, bytes).wasOk());
    const auto listed = reader.getDataProvider()->getListOfAllEmbeddedReferences();
    ASSERT_EQ (listed.size(), 3);
    // The list follows index order, so position 1 is the second item that was added.
    EXPECT_EQ (listed[1].getReferenceString(), "{PROJECT_FOLDER}b.js");
    EXPECT_EQ (listed[1].getMode(), PoolEntryReference::EmbeddedResource);
    EXPECT_EQ (listed[1].getPool(), &reader);
    EXPECT_EQ (listed[1].getFileType(), FileHandlerBase::AdditionalSourceCode);

    const auto data = reader.getDataProvider()->getAdditionalData (listed[1]);
    ASSERT_NE (data.getDynamicObject(), nullptr);
    EXPECT_EQ (data["Note"].toString(), "kept");
    EXPECT_TRUE (data.hasProperty ("ChunkStart") && data.hasProperty ("ChunkEnd"));
    // The provider removes the identity keys but leaves the chunk range next to the user's
    // metadata, so code that walks this object has to expect ChunkStart and ChunkEnd in it.
    EXPECT_FALSE (data.hasProperty ("ID") || data.hasProperty ("HashCode"));
    EXPECT_TRUE (reader.getDataProvider()
                     ->getAdditionalData (PoolEntryReference (&reader, "{PROJECT_FOLDER}none.js", 10))
                     .isVoid());

    // Embedded references reach their bytes through the provider.
    auto stream = listed[2].createInputStream();
    ASSERT_NE (stream, nullptr);
    SharedFileReference<juce::String> text;
    reader.getDataProvider()->getCompressor().read (std::move (stream), text);
    EXPECT_EQ (text.getData(), "// {PROJECT_FOLDER}c.js");
}

TEST (PoolFile, AnEmptyPoolIsTwentyEightBytes)
{
    PackPool<juce::ValueTree> pool;
    const auto bytes = writePool (pool);
    // 8 bytes of length plus a 20-byte frame: 4 of magic number, 2 of frame header, 3 of block
    // header and 11 of content, which is too short to shrink.
    ASSERT_EQ (bytes.getSize(), 28u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (bytes.getData()), 20u);

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> plain;
    juce::MemoryBlock stream;
    ASSERT_TRUE (plain.expand (juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + 8, 20), stream).wasOk());
    // An empty tree is its type name with a terminator, then a zero property count and a zero
    // child count: 8 + 1 + 1 + 1 = 11. The size is spelled out because the literal's own
    // terminator would make it 12.
    EXPECT_EQ (stream, juce::MemoryBlock ("PoolData\0\0\0", 11));

    PackPool<juce::ValueTree> reader;
    ASSERT_TRUE (restore (reader, bytes).wasOk());
    EXPECT_TRUE (reader.getDataProvider()->getListOfAllEmbeddedReferences().isEmpty());
}

// An index length of zero counts as a valid file without items. This is the line between an empty
// file and the failures tested next.
TEST (PoolFile, EightZeroBytesRestoreWithoutIndex)
{
    PackPool<juce::ValueTree> reader;
    EXPECT_TRUE (restore (reader, juce::MemoryBlock (8, true)).wasOk());
    EXPECT_EQ (reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}x"), nullptr);
    EXPECT_TRUE (reader.getDataProvider()->getListOfAllEmbeddedReferences().isEmpty());
}

// Each case breaks one thing in an otherwise good file. A failed restore must leave the provider
// empty even where the payload is intact, as it is when just the magic number is wrong.
TEST (PoolFile, ADamagedIndexIsAFailedRestoreThatServesNothing)
{
    PackPool<SharedFileReference<juce::String>> pool;
    SharedFileReference<juce::String> text;
    text.getData() = "payload";
    addItem (pool, "{PROJECT_FOLDER}a.txt", text);
    const auto good = writePool (pool);
    const auto indexLength = size_t (juce::ByteOrder::littleEndianInt64 (good.getData()));

    // Works on a copy of the good file and replaces the first eight bytes, so the frame and the
    // payload stay as they were.
    auto withLength = [&] (juce::int64 length)
    {
        auto bytes = good;
        juce::ByteOrder::littleEndianInt64 (&length);
        std::memcpy (bytes.getData(), &length, 8);
        return bytes;
    };

    // Without a checksum a flipped literal may still decode, so damage the frame's structure.
    auto badMagic = good;
    // Byte 8 is the first one after the length field, so this hits the frame's magic number.
    static_cast<juce::uint8*> (badMagic.getData())[8] ^= 0x5a;

    // Length and frame are both valid here, so decoding succeeds and the root type alone is left
    // to reject. The inner scope ends the stream, which trims the block before it is copied into
    // the table.
    juce::MemoryBlock notPoolData;
    {
        juce::MemoryBlock frame;
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compressValueTree (juce::ValueTree ("Other"), frame);
        juce::MemoryOutputStream out (notPoolData, false);
        out.writeInt64 (juce::int64 (frame.getSize()));
        out << frame;
    }

    // The truncated file keeps its original length field, which then promises more bytes than
    // follow. Five bytes cannot even hold that field, and 1 << 40 claims a terabyte for a file of
    // a few dozen bytes.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "an index that is no frame", badMagic },
        { "a file cut inside the index", juce::MemoryBlock (good.getData(), 8 + indexLength / 2) },
        { "a file shorter than the length field", juce::MemoryBlock (good.getData(), 5) },
        { "a negative index length", withLength (-20) },
        { "an index length beyond the file", withLength (juce::int64 (1) << 40) },
        { "an index that is no PoolData tree", notPoolData },
    };

    for (const auto& [what, bytes] : cases)
    {
        // A fresh pool per case, so neither an earlier index nor an earlier failure can affect the
        // lookups below.
        PackPool<SharedFileReference<juce::String>> reader;
        const auto r = restore (reader, bytes);
        EXPECT_TRUE (r.failed()) << what;
        EXPECT_TRUE (r.getErrorMessage().isNotEmpty()) << what;
        EXPECT_EQ (reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}a.txt"), nullptr) << what;
        EXPECT_TRUE (reader.getDataProvider()->getListOfAllEmbeddedReferences().isEmpty()) << what;
    }

    PackPool<SharedFileReference<juce::String>> reader;
    EXPECT_TRUE (reader.getDataProvider()->restorePool (nullptr).failed());
}

TEST (PoolFile, ChunksOutsideThePayloadAreNotServed)
{
    PackPool<SharedFileReference<juce::String>> pool;
    for (const auto* id : { "{PROJECT_FOLDER}first.txt", "{PROJECT_FOLDER}second.txt" })
    {
        SharedFileReference<juce::String> text;
        text.getData() = juce::String (id).repeatedString (id, 20);
        addItem (pool, id, text);
    }

    const auto bytes = writePool (pool);
    PackPool<SharedFileReference<juce::String>> reader;
    // Cutting the last 10 bytes leaves the index and the first chunk whole. The restore therefore
    // succeeds, and the loss shows up per item when its stream is requested.
    ASSERT_TRUE (restore (reader, juce::MemoryBlock (bytes.getData(), bytes.getSize() - 10)).wasOk());
    EXPECT_NE (reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}first.txt"), nullptr);
    EXPECT_EQ (reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}second.txt"), nullptr) << "cut short";
    EXPECT_EQ (reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}third.txt"), nullptr)
        << "not in the index";
}

TEST (PoolFile, LookupsFindTheFirstOfTwoItemsWithOneId)
{
    // Written by hand: a pool never writes two entries with one reference itself.
    juce::ValueTree index ("PoolData");
    const juce::String id ("{PROJECT_FOLDER}same.txt");
    // Each text is stored with its terminator: "first" takes bytes 0 to 6, so "second" starts at 6
    // and ends at 6 + 6 + 1 = 13, the size written to the payload below.
    const std::pair<const char*, juce::int64> chunks[] = { { "first", 0 }, { "second", 6 } };
    for (const auto& [text, start] : chunks)
    {
        juce::ValueTree item ("Item");
        // ID and hash are the same for both items, so this extra property is what shows which of
        // them a metadata lookup picked.
        item.setProperty ("Which", text, nullptr);
        item.setProperty ("ID", id, nullptr).setProperty ("HashCode", PoolEntryReference::hashOf (id), nullptr);
        item.setProperty ("ChunkStart", start, nullptr)
            .setProperty ("ChunkEnd", start + juce::int64 (std::strlen (text)) + 1, nullptr);
        index.appendChild (item, nullptr);
    }

    juce::MemoryBlock frame, bytes;
    ASSERT_TRUE (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compressValueTree (index, frame).wasOk());
    {
        juce::MemoryOutputStream out (bytes, false);
        out.writeInt64 (juce::int64 (frame.getSize()));
        out << frame;
        out.write ("first\0second\0", 13);
    }

    PackPool<SharedFileReference<juce::String>> reader;
    ASSERT_TRUE (restore (reader, bytes).wasOk());
    ASSERT_EQ (reader.getDataProvider()->getListOfAllEmbeddedReferences().size(), 2);
    EXPECT_EQ (readItem (reader, id).getData(), "first");
    // Data and metadata must resolve to the same item; otherwise a chunk would be paired with the
    // properties of its twin.
    EXPECT_EQ (reader.getDataProvider()->getAdditionalData (PoolEntryReference (&reader, id, 10))["Which"].toString(),
               "first");
}

TEST (PoolFile, EmbeddedReferencesAreRecognisedByModeOrHash)
{
    PackPool<juce::ValueTree> pool;
    addItem (pool, "{PROJECT_FOLDER}Map", juce::ValueTree ("samplemap"));
    PackPool<juce::ValueTree> reader;
    ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());
    auto* provider = reader.getDataProvider();

    juce::var form = PoolEntryReference (&reader, "{PROJECT_FOLDER}Map", 2).createObjectForm();
    // Overrides the mode but leaves the reference string, so the hash is the one thing still
    // linking this reference to the pool.
    form.getDynamicObject()->setProperty ("Mode", int (PoolEntryReference::AbsolutePath));
    const PoolEntryReference byHash (form);
    ASSERT_EQ (byHash.getMode(), PoolEntryReference::AbsolutePath);
    EXPECT_TRUE (provider->isEmbeddedReference (byHash));

    // The result is a new reference bound to this provider's pool, which is what lets it open a
    // stream. The one passed in keeps its absolute-path mode.
    const auto embedded = provider->getEmbeddedReference (byHash);
    EXPECT_EQ (embedded.getMode(), PoolEntryReference::EmbeddedResource);
    EXPECT_EQ (embedded.getPool(), &reader);
    EXPECT_EQ (embedded.getReferenceString(), "{PROJECT_FOLDER}Map");
    EXPECT_NE (embedded.createInputStream(), nullptr);

    // Now the string differs too and the mode is still not the embedded one, so neither criterion
    // applies.
    form.getDynamicObject()->setProperty ("Reference", "/somewhere/else.xml");
    EXPECT_FALSE (provider->isEmbeddedReference (PoolEntryReference (form)));
}

TEST (PoolFile, WritingStopsWhenTheThreadIsAskedTo)
{
    PackPool<SharedFileReference<juce::String>> pool;
    addItem (pool, "{PROJECT_FOLDER}a.txt", SharedFileReference<juce::String>());

    struct Writer final : juce::Thread
    {
        explicit Writer (PackPool<SharedFileReference<juce::String>>& p) : juce::Thread ("pool writer"), pool (p) {}
        void run() override
        {
            // The thread asks itself to stop before it starts writing, so the abort does not
            // depend on timing. writePool gets just a stream and a progress value and has to
            // notice the request from the thread it runs on.
            signalThreadShouldExit();
            result = pool.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false),
                                                        &progress);
        }
        PackPool<SharedFileReference<juce::String>>& pool;
        juce::MemoryBlock bytes;
        // juce::Result has no default constructor. Starting from ok, whose message is empty, makes
        // the check for "Aborted" fail if run did not get this far.
        juce::Result result = juce::Result::ok();
        // Starts outside the valid range, so the 0.0 expected later proves that progress was set
        // before the write gave up.
        double progress = -1.0;
    } writer (pool);

    writer.startThread();
    // The members are written by the other thread and may be read once it has ended, hence the
    // fatal check.
    ASSERT_TRUE (writer.waitForThreadToExit (10000));
    EXPECT_EQ (writer.result.getErrorMessage(), "Aborted");
    EXPECT_TRUE (writer.bytes.isEmpty());
    EXPECT_EQ (writer.progress, 0.0);
}

TEST (PoolFile, ReadersOnSeveralThreadsGetTheirOwnChunks)
{
    PackPool<SharedFileReference<juce::String>> pool;
    juce::StringArray ids;
    for (int i = 0; i < 16; ++i)
    {
        SharedFileReference<juce::String> text;
        ids.add ("{PROJECT_FOLDER}item" + juce::String (i) + ".txt");
        // Contents differ in digits and in length, from 1000 characters for item 0 to 3165 for
        // item 15 (1055 times "15-"), so both a swapped chunk and a wrong range are caught.
        text.getData() = juce::String::repeatedString (juce::String (i) + "-", 500 + i * 37);
        addItem (pool, ids[i], text);
    }

    PackPool<SharedFileReference<juce::String>> reader;
    ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());

    // Workers just count; the single expectation runs after the join, so 1600 reads do not each
    // report through gtest.
    std::atomic<int> mismatches{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int round = 0; round < 200; ++round)
                {
                    // Threads start 7 items apart (0, 7, 14, 5 and so on). As 7 and 16 share no
                    // factor, the eight threads read eight different items in any given round.
                    const auto i = (t * 7 + round) % 16;
                    if (readItem (reader, ids[i]).getData() != pool.getEntries()[size_t (i)].data.getData())
                        ++mismatches;
                }
            });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}

} // namespace

namespace
{

TEST (PoolFile, StoresAnImageSourceFileWhenItIsSmallerThanThePngEncoding)
{
    const auto noisy = testImage (64, 64);
    const auto jpeg = juce::File::createTempFile (".jpg");
    {
        // The inner scope closes the file, which flushes it, before the pool gets to read it.
        juce::FileOutputStream out (jpeg);
        juce::JPEGImageFormat format;
        format.setQuality (0.5f);
        ASSERT_TRUE (format.writeImageToStream (noisy, out));
    }

    PackPool<juce::Image> pool;
    addItem (pool, "{PROJECT_FOLDER}noise.jpg", noisy, {}, jpeg);
    PackPool<juce::Image> reader;
    ASSERT_TRUE (restore (reader, writePool (pool)).wasOk());

    juce::MemoryBlock chunk, source;
    reader.getDataProvider()->createInputStream ("{PROJECT_FOLDER}noise.jpg")->readIntoMemoryBlock (chunk);
    jpeg.loadFileAsData (source);
    jpeg.deleteFile();
    // Byte equality shows that the file was stored as it is; encoding the image again would give
    // other bytes.
    EXPECT_EQ (chunk, source);

    // Refers to chunk without copying it, which works because chunk outlives the stream.
    juce::MemoryInputStream chunkStream (chunk, false);
    EXPECT_NE (dynamic_cast<juce::JPEGImageFormat*> (juce::ImageFileFormat::findImageFormatForStream (chunkStream)),
               nullptr);
    // JPEG is lossy, so the pixels are not compared with the original image.
    EXPECT_EQ (readItem (reader, "{PROJECT_FOLDER}noise.jpg").getWidth(), 64);
}

} // namespace

namespace
{

TEST (PoolFile, AnAudioChunkThatDoesNotDecodeLeavesTheBufferAsItWas)
{
    juce::MemoryOutputStream encoded;
    vezu::PoolBase::DataProvider::Compressor().write (encoded, testAudio (2, 5000), {});
    const juce::MemoryBlock chunk (encoded.getData(), encoded.getDataSize());

    juce::AudioBuffer<float> decoded;
    // The limit counts samples over all channels: 2 x 5000 = 10000 fits well under 1 << 20, while
    // the 9999 used in the table is one too few.
    ASSERT_TRUE (vezu::decodeFlacChunk (chunk.getData(), chunk.getSize(), decoded, 1 << 20));
    EXPECT_EQ (decoded.getNumSamples(), 5000);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 limit;
    };

    auto damaged = chunk;
    // FLAC frames carry checksums, so one inverted byte in the middle is detected rather than
    // decoded as noise.
    static_cast<juce::uint8*> (damaged.getData())[chunk.getSize() / 2] ^= 0xff;

    // 20 bytes end inside the stream information, which together with the "fLaC" marker takes up
    // 42.
    const Case cases[] = {
        { "cut in the middle", juce::MemoryBlock (chunk.getData(), chunk.getSize() / 2), 1 << 20 },
        { "cut inside the header", juce::MemoryBlock (chunk.getData(), 20), 1 << 20 },
        { "a damaged frame", damaged, 1 << 20 },
        { "more samples than allowed", chunk, 9999 },
        { "no FLAC at all", juce::MemoryBlock ("RIFF....WAVEfmt ", 16), 1 << 20 },
    };

    for (const auto& c : cases)
    {
        // A shape that none of the chunks has, so a decoder that resized its target before it
        // failed would be noticed.
        juce::AudioBuffer<float> kept (1, 7);
        EXPECT_FALSE (vezu::decodeFlacChunk (c.bytes.getData(), c.bytes.getSize(), kept, c.limit)) << c.what;
        EXPECT_EQ (kept.getNumChannels(), 1) << c.what;
        EXPECT_EQ (kept.getNumSamples(), 7) << c.what;
    }
}

} // namespace
