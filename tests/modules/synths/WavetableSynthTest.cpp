// The wavetable synthesiser: sounds decoded from "wavetable" trees, banks found in the audio-file
// folder and in the monolith (good and damaged), voices rendered at 48 kHz and checked by pitch
// and by the blend of two tables, the table-index ramp, mip-map switching and the state.

#include "SynthRendering.h"
#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/synths/WavetableBanks.h"
#include "modules/synths/WavetableSynth.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "runtime/containers/VariantBuffer.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "support/SignalMeasures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vezu::test
{
namespace
{

// The rig prepares the synth with this rate and block size. One block lasts about 10.7 ms, so a
// render of 8 blocks gives 4096 samples, or about 85 ms. Expected pitches, phases and the ramp
// length in the tests are worked out from the same rate.
constexpr double wavetableSynthRate = 48000.0;
constexpr int wavetableSynthBlockSize = 512;

using WavetableSynthTable = std::vector<float>;

// Fills one cycle with n samples and leaves out the end point, so the last sample joins the first
// without a repeated zero; n = 4 gives 0, 1, 0, -1. If n is a multiple of 4, sample n/4 sits on
// the crest, which is why the peak checks can expect 1.0.
WavetableSynthTable sineTable (int n)
{
    WavetableSynthTable t ((size_t) n);

    for (int i = 0; i < n; ++i)
        t[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / n);

    return t;
}

// Rises from -1 to 1 - 2/n; n = 4 gives -1, -0.5, 0, 0.5. The peak of 1.0 therefore comes from the
// first sample, and the jump lies at the wrap from the last sample back to the first.
WavetableSynthTable sawTable (int n)
{
    WavetableSynthTable t ((size_t) n);

    for (int i = 0; i < n; ++i)
        t[(size_t) i] = 2.0f * (float) i / (float) n - 1.0f;

    return t;
}

// Lays the tables end to end as 32-bit floats without a header. The blob does not say where one
// table ends, so a reader has to divide by the tree's "amount": two tables of 1024 samples are
// 8192 bytes, and 2048 samples / 2 gives the length back.
juce::MemoryBlock rawBlob (const std::vector<WavetableSynthTable>& tables)
{
    juce::MemoryOutputStream out;

    for (const auto& t : tables)
        for (float x : t)
            out.writeFloat (x);

    return out.getMemoryBlock();
}

// Joins the tables into one mono 24-bit FLAC stream, so table borders are lost here as well and
// come back from "amount". The 24 bits limit how exactly samples survive: one step is about
// 1.2e-7, below the 1e-6 tolerance of the decoding test.
juce::MemoryBlock flacBlob (const std::vector<WavetableSynthTable>& tables)
{
    WavetableSynthTable all;

    for (const auto& t : tables)
        all.insert (all.end(), t.begin(), t.end());

    // The block is declared outside the inner scope because the writer owns the output stream and
    // completes the FLAC data when it is destroyed. Returning the block while the writer still
    // lived could hand out a stream that is not finished.
    juce::MemoryBlock encoded;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (encoded, false), wavetableSynthRate, 1, 24, {}, 5));
        const float* channels[] = { all.data() };
        writer->writeFromFloatArrays (channels, 1, (int) all.size());
    }

    return encoded;
}

// Describes one "wavetable" tree. An empty optional means that the property is not written at all,
// which is a different case from writing 0: it lets the tests see the fallbacks from Root to
// noteNumber, and from a missing key range to the root note.
struct TreeSpec
{
    // One inner vector usually stands for one table. A single vector may also hold several tables
    // joined together, in which case amount has to be set, since the default is the number of
    // vectors in left.
    std::vector<WavetableSynthTable> left, right;
    bool compressed = false;
    std::optional<int> root, noteNumber, loKey, hiKey, amount;
    bool reversed = false;
};

juce::ValueTree makeWavetable (const TreeSpec& s)
{
    juce::ValueTree v ("wavetable");

    if (s.loKey)
        v.setProperty ("LoKey", *s.loKey, nullptr);

    if (s.hiKey)
        v.setProperty ("HiKey", *s.hiKey, nullptr);

    if (s.root)
        v.setProperty ("Root", *s.root, nullptr);

    if (s.noteNumber)
        v.setProperty ("noteNumber", *s.noteNumber, nullptr);

    // An explicit amount overrides the vector count, so a tree can disagree with its data. One
    // vector of 4096 samples with amount 4 reads as four tables of 1024; without the override it
    // would be one table of 4096.
    v.setProperty ("amount", s.amount ? *s.amount : (int) s.left.size(), nullptr);
    v.setProperty ("sampleRate", wavetableSynthRate, nullptr);
    v.setProperty ("reversed", s.reversed, nullptr);
    v.setProperty ("useCompression", s.compressed, nullptr);

    // With no left tables the "data" property is left out instead of being written as an empty
    // blob, which is how the "no data" case is made.
    if (!s.left.empty())
        v.setProperty ("data", s.compressed ? flacBlob (s.left) : rawBlob (s.left), nullptr);

    // The right channel is written as raw floats even if s.compressed is set, so the compressed
    // specs in this file leave right empty. Compressed stereo is covered through
    // WavetableMipMap::writeTree instead.
    if (!s.right.empty())
        v.setProperty ("data1", rawBlob (s.right), nullptr);

    return v;
}

// A ValueTree node has one parent at a time, so each entry must be a tree of its own. A bank with
// two equal sounds calls makeWavetable twice; passing the same tree twice would not give two
// children.
juce::ValueTree makeBank (std::initializer_list<juce::ValueTree> tables)
{
    juce::ValueTree bank ("wavetableData");

    for (const auto& t : tables)
        bank.appendChild (t, nullptr);

    return bank;
}

/** A bank of one sound: sine then saw, 2048 samples each, root 60, all notes. */
juce::ValueTree sineSawBank (int tableLength = 2048)
{
    TreeSpec s;
    s.left = { sineTable (tableLength), sawTable (tableLength) };
    // The full key range is set on purpose: with a root alone the sound would answer to note 60
    // and no other, and the tests that play notes 45 or 81 from this bank would get silence.
    s.root = 60;
    s.loKey = 0;
    s.hiKey = 127;
    return makeBank ({ makeWavetable (s) });
}

void writeBankFile (const juce::File& f, const juce::ValueTree& bank)
{
    // Creates missing parent folders first, since bank names such as "pads/Pad.hwt" lie in a
    // subfolder that does not exist yet.
    f.getParentDirectory().createDirectory();
    juce::FileOutputStream out (f);
    // A FileOutputStream on an existing file starts at its end. Going back to 0 and truncating
    // makes this a replacement; without it a second bank written to the same name would be
    // appended behind the first.
    out.setPosition (0);
    out.truncate();
    bank.writeToStream (out);
}

// Sounds --------------------------------------------------------------------------------------

TEST (WavetableSound, TreesGiveTheirFields)
{
    const auto sine = sineTable (1024);
    const auto saw = sawTable (1024);
    const WavetableSynthTable silent (1024, 0.0f);
    WavetableSynthTable half (1024);

    for (size_t i = 0; i < half.size(); ++i)
        half[i] = 0.5f * saw[i];

    // One row per tree with the fields the sound must derive from it. peaks has one entry per
    // table, taken over both channels, and is empty where the sound has no usable tables.
    struct Case
    {
        const char* name;
        TreeSpec spec;
        int tableSize, amount, rootNote;
        bool stereo;
        int lowNote, highNote;
        std::vector<float> peaks;
    };

    // Builds a spec from the left tables and a function that sets the remaining fields, so each
    // row states just what differs from an otherwise empty TreeSpec.
    const auto spec = [] (std::vector<WavetableSynthTable> l, auto&& f)
    {
        TreeSpec s;
        s.left = std::move (l);
        f (s);
        return s;
    };

    // Three surplus samples for the case of 4099 samples in 4 tables. 4099 / 4 in integers is
    // 1024, which covers 4096 samples, and the remaining three belong to no table.
    WavetableSynthTable tail (4099 - 4096, 0.9f);
    WavetableSynthTable fourTables;
    for (int k = 0; k < 4; ++k)
        fourTables.insert (fourTables.end(), sine.begin(), sine.end());
    WavetableSynthTable longer = fourTables;
    longer.insert (longer.end(), tail.begin(), tail.end());

    const Case cases[] = {
        { "raw, root only",
          spec ({ sine, saw }, [] (TreeSpec& s) { s.root = 60; }),
          1024,
          2,
          60,
          false,
          60,
          60,
          { 1.0f, 1.0f } },
        { "FLAC",
          spec ({ sine, half }, [] (TreeSpec& s) { s.root = 48, s.compressed = true; }),
          1024,
          2,
          48,
          false,
          48,
          48,
          { 1.0f, 0.5f } },
        { "noteNumber as root",
          spec ({ sine }, [] (TreeSpec& s) { s.noteNumber = 72; }),
          1024,
          1,
          72,
          false,
          72,
          72,
          { 1.0f } },
        { "neither: root 0", spec ({ sine }, [] (TreeSpec&) {}), 1024, 1, 0, false, 0, 0, { 1.0f } },
        { "key range",
          spec ({ silent, half }, [] (TreeSpec& s) { s.root = 54, s.loKey = 48, s.hiKey = 59; }),
          1024,
          2,
          54,
          false,
          48,
          59,
          { 0.0f, 0.5f } },
        { "stereo peaks over both channels",
          spec ({ half, silent },
                [&] (TreeSpec& s) {
                    // Table 0 has 0.5 on the left and silence on the right, table 1 silence on the
                    // left and 1.0 on the right. The expected peaks 0.5 and 1.0 come out only if
                    // both channels are measured for each table.
                    s.root = 60, s.right = { silent, sine };
                }),
          1024,
          2,
          60,
          true,
          60,
          60,
          { 0.5f, 1.0f } },
        { "4096 samples, amount 4",
          spec ({ fourTables }, [] (TreeSpec& s) { s.root = 60, s.amount = 4; }),
          1024,
          4,
          60,
          false,
          60,
          60,
          { 1.0f, 1.0f, 1.0f, 1.0f } },
        { "4099 samples, amount 4",
          spec ({ longer }, [] (TreeSpec& s) { s.root = 60, s.amount = 4; }),
          1024,
          4,
          60,
          false,
          60,
          60,
          { 1.0f, 1.0f, 1.0f, 1.0f } },
        { "amount larger than the data",
          spec ({ sine }, [] (TreeSpec& s) { s.root = 60, s.amount = 5000; }),
          0,
          1024,
          60,
          false,
          60,
          60,
          {} },
        { "no data", spec ({}, [] (TreeSpec& s) { s.root = 60, s.amount = 8; }), 0, 0, 60, false, 60, 60, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WavetableSound s (makeWavetable (c.spec));

        // The length is the sample count divided by the amount in the tree, rounded down. For
        // amount 5000 over 1024 samples that is 0, and isPlayable must then be false.
        EXPECT_EQ (s.tableSize, c.tableSize);
        // In the row with amount 5000 the expected amount is 1024: the count is capped at the
        // number of samples, while the table size still comes out as 0. With no data at all the
        // amount falls to 0, although the tree says 8.
        EXPECT_EQ (s.amount, c.amount);
        EXPECT_EQ (s.rootNote, c.rootNote);
        EXPECT_EQ (s.stereo, c.stereo);
        EXPECT_EQ (s.isPlayable(), c.tableSize > 0);
        EXPECT_EQ (s.wavetables.getNumChannels(), c.stereo ? 2 : 1);

        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (s.appliesToNote (n), (n >= c.lowNote && n <= c.highNote) || n == c.rootNote) << n;

        // -1 and 128 lie just outside the MIDI range, so this checks that the lookup rejects such
        // numbers instead of indexing its note set with them.
        EXPECT_FALSE (s.appliesToNote (-1));
        EXPECT_FALSE (s.appliesToNote (128));
        // Without LoKey and HiKey both limits equal the root, so lowest and highest frequency are
        // the same. With keys 48 to 59 they differ although the root is 54.
        EXPECT_NEAR (s.lowestFrequency, WavetableSound::noteToFrequency (c.lowNote), 1.0e-9);
        EXPECT_NEAR (s.highestFrequency, WavetableSound::noteToFrequency (c.highNote), 1.0e-9);

        // An ASSERT and not an EXPECT, because the loop below indexes both vectors with the same k
        // and must not run when their lengths differ.
        ASSERT_EQ (s.tablePeaks.size(), c.peaks.size());
        float maxPeak = 0.0f;

        for (size_t k = 0; k < c.peaks.size(); ++k)
        {
            EXPECT_NEAR (s.tablePeaks[k], c.peaks[k], 1.0e-4f) << k;
            maxPeak = juce::jmax (maxPeak, c.peaks[k]);
        }

        EXPECT_NEAR (s.maximumPeak, maxPeak, 1.0e-4f);
        EXPECT_EQ (s.displayGainDivisor, 1.0f);
        EXPECT_EQ (s.pitchRatio, 1.0);
        EXPECT_EQ (s.emptyBuffer.getNumSamples(), c.tableSize);
        // Four bytes per float: a mono sound holding 2 tables of 1024 samples uses 1 * 2048 * 4 =
        // 8192 bytes.
        EXPECT_EQ (s.memoryUsage, (juce::int64) s.wavetables.getNumChannels() * s.wavetables.getNumSamples() * 4);
    }
}

TEST (WavetableSound, FlacTablesDecodeAsWritten)
{
    TreeSpec spec;
    spec.left = { sineTable (512), sawTable (512) };
    spec.root = 60;
    spec.compressed = true;
    const auto tree = makeWavetable (spec);
    WavetableSound s (tree);

    ASSERT_EQ (s.tableSize, 512);
    // storedSize counts the bytes of the blob in the tree and memoryUsage the decoded floats. Here
    // the decoded side is 1024 samples * 4 = 4096 bytes, and the FLAC blob has to be smaller.
    EXPECT_EQ (s.storedSize, (juce::int64) tree["data"].getBinaryData()->getSize());
    EXPECT_LT (s.storedSize, s.memoryUsage);

    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 512; ++i)
            EXPECT_NEAR (s.getTable (0, k)[i], spec.left[(size_t) k][(size_t) i], 1.0e-6f);

    // A blob flagged as FLAC that is none gives an empty set, not garbage.
    auto damaged = tree.createCopy();
    // The length 24 is that of the text without its terminator. The change goes into a deep copy,
    // because ValueTree objects share their data and a plain copy would alter the tree the first
    // sound was made from.
    damaged.setProperty ("data", juce::MemoryBlock ("not a flac stream at all", 24), nullptr);
    WavetableSound bad (damaged);
    EXPECT_FALSE (bad.isPlayable());
    EXPECT_EQ (bad.tableSize, 0);

    // The flag arrives in the tree as a bool and is read back from the sound as the float 1.0. Raw
    // data is used because compression plays no part in this check.
    TreeSpec flipped = spec;
    flipped.compressed = false;
    flipped.reversed = true;
    EXPECT_EQ (WavetableSound (makeWavetable (flipped)).reversed, 1.0f);
}

TEST (WavetableSound, TextsWhereNumbersBelongReadAsTheirNumbers)
{
    TreeSpec spec;
    spec.left = { sineTable (512), sawTable (512) };
    spec.root = 60;

    // Each row gives the three properties as text together with what the sound must read from
    // them. The rows keep the same table data, so just the parsing differs.
    struct Case
    {
        const char *rootText, *amountText, *rateText;
        int rootNote, amount;
        double sampleRate;
    };

    // A long exponent makes an infinity or zero; what is out of range takes the fallback.
    const Case cases[] = {
        { "64", "2", "44100", 64, 2, 44100.0 },
        { "222222222E2222222222222222222222222", "2", "1e99999999999", -1, 2, 48000.0 },
        { "7e-99999999999", "2e+99999999999", "-1", 0, 0, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rootText);
        // A new tree per row, since setProperty replaces the numbers by strings and would
        // otherwise carry one row's texts over to the next.
        auto tree = makeWavetable (spec);
        tree.setProperty ("Root", c.rootText, nullptr);
        tree.setProperty ("amount", c.amountText, nullptr);
        tree.setProperty ("sampleRate", c.rateText, nullptr);
        const WavetableSound s (tree);

        // The fallbacks seen in the rows are root -1, amount 0 and rate 48000. An exponent that
        // underflows is no failure: "7e-99999999999" becomes 0, a valid root, while the
        // overflowing root of the row before becomes infinite and ends as -1.
        EXPECT_EQ (s.rootNote, c.rootNote);
        EXPECT_EQ (s.amount, c.amount);
        EXPECT_EQ (s.sampleRate, c.sampleRate);
    }
}

// Monolith ----------------------------------------------------------------------------------------

struct MonolithSpec
{
    // Has to equal the product name the reader is given, or the whole monolith is refused. The
    // default matches what readMonolithBank is called with below, and also what the rig's synth
    // expects.
    juce::String product = "Orvallis";
    bool encrypted = false;
    // names and banks are paired by position. makeMonolith walks the names and indexes the bank
    // data with the same number, so there must be at least as many banks as names.
    juce::StringArray names;
    std::vector<juce::ValueTree> banks;
};

// Writes the header end (8 bytes), an encryption byte, a length byte with the product name, the
// entries, 8 zero bytes and then the banks back to back. offsetShift is added to each stored
// offset without moving the data, which makes headers that point outside the file.
juce::MemoryBlock makeMonolith (const MonolithSpec& m, juce::int64 offsetShift = 0)
{
    // The banks are serialised first because the entries in front of them need their sizes and
    // offsets.
    std::vector<juce::MemoryBlock> data;

    for (const auto& b : m.banks)
    {
        juce::MemoryOutputStream out;
        b.writeToStream (out);
        data.push_back (out.getMemoryBlock());
    }

    juce::MemoryOutputStream entries;
    // Offsets count from the first byte of bank data, not from the start of the file: the first
    // entry has 0, the second the size of the first bank, and so on.
    juce::int64 offset = 0;

    for (int i = 0; i < m.names.size(); ++i)
    {
        // One entry is a length byte, the name in UTF-8, the offset and the size, so it takes 17
        // bytes plus the name: 22 for "Alpha" and 21 for "Beta". The single length byte limits a
        // name to 255 bytes.
        entries.writeByte ((char) m.names[i].getNumBytesAsUTF8());
        entries.write (m.names[i].toRawUTF8(), m.names[i].getNumBytesAsUTF8());
        entries.writeInt64 (offset + offsetShift);
        entries.writeInt64 ((juce::int64) data[(size_t) i].getSize());
        offset += (juce::int64) data[(size_t) i].getSize();
    }

    juce::MemoryOutputStream out;
    // The position just behind the last entry, counted from the file start and including these
    // first 8 bytes. With "Orvallis", "Alpha" and "Beta" it is 8 + 2 + 8 + 43 = 61.
    const auto headerEnd = (juce::int64) (8 + 2 + m.product.getNumBytesAsUTF8() + entries.getDataSize());
    out.writeInt64 (headerEnd);
    out.writeByte (m.encrypted ? 1 : 0);
    out.writeByte ((char) m.product.getNumBytesAsUTF8());
    out.write (m.product.toRawUTF8(), m.product.getNumBytesAsUTF8());
    out << entries.getMemoryBlock();
    // These 8 bytes lie between the header end and the banks and are not counted in headerEnd.
    // With a header end of 61 the bank data starts at 69, so a reader has to step over them before
    // it applies an offset.
    out.writeInt64 (0);

    for (const auto& d : data)
        out << d;

    return out.getMemoryBlock();
}

// Separates "no bank" from "a bank without sounds": an invalid tree gives -1, a valid tree without
// children gives 0.
int numSoundsInBank (const juce::ValueTree& bank)
{
    return bank.isValid() ? bank.getNumChildren() : -1;
}

TEST (WavetableBanks, MonolithBanksAreReadOnlyWhenSound)
{
    TreeSpec one;
    one.left = { sineTable (256) };
    one.root = 60;
    const auto bankA = makeBank ({ makeWavetable (one) });
    const auto bankB = makeBank ({ makeWavetable (one), makeWavetable (one) });

    MonolithSpec good;
    good.names = { "Alpha", "Beta" };
    good.banks = { bankA, bankB };
    const auto goodBytes = makeMonolith (good);

    auto wrongName = good;
    wrongName.product = "Someone Else";
    auto encrypted = good;
    encrypted.encrypted = true;
    auto emptyName = good;
    emptyName.names = { "", "Beta" };

    auto cutShort = goodBytes;
    // The banks come last, so losing 40 bytes damages the second bank and leaves the header and
    // the first bank whole. The entry then promises more bytes than the file has.
    cutShort.setSize (goodBytes.getSize() - 40);
    auto headerOnly = goodBytes;
    // 20 bytes hold the fixed part and the product name (18 bytes) plus two bytes of the first
    // entry, so the file ends inside the entry list.
    headerOnly.setSize (20);

    // The header end claims more than the file holds.
    auto longHeader = goodBytes;
    *static_cast<juce::int64*> (longHeader.getData()) = (juce::int64) goodBytes.getSize() + 100;

    // The last entry's name length runs past the header end.
    auto longName = goodBytes;
    // Where the entry list begins: 8 bytes header end, 2 bytes for the encryption flag and the
    // name length, 8 bytes for "Orvallis".
    const auto entriesStart = (size_t) (8 + 2 + 8);
    // Skips the whole first entry (length byte, five letters of "Alpha", two 8-byte numbers) and
    // lands on byte 40, the length of "Beta". Changing it from 4 to 250 makes the name reach far
    // past the header end at 61.
    static_cast<juce::uint8*> (longName.getData())[entriesStart + 1 + 5 + 16] = 250;

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        // Counts from 1, as the synth's LoadedBankIndex does; 0 stands for no bank and must give
        // none.
        int bankIndex;
        int expectedSounds; // -1: no bank
    } cases[] = {
        { "first bank", goodBytes, 1, 1 },
        { "second bank", goodBytes, 2, 2 },
        { "index past the list", goodBytes, 3, -1 },
        { "index 0", goodBytes, 0, -1 },
        { "wrong product name", makeMonolith (wrongName), 1, -1 },
        { "encrypted header", makeMonolith (encrypted), 1, -1 },
        { "empty entry name", makeMonolith (emptyName), 1, -1 },
        { "offset outside the file", makeMonolith (good, 1 << 20), 1, -1 },
        { "negative offset", makeMonolith (good, -100000), 2, -1 },
        { "cut short in the bank data", cutShort, 2, -1 },
        { "cut short in the header", headerOnly, 1, -1 },
        { "header end past the file", longHeader, 1, -1 },
        { "name length past the header", longName, 2, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The stream refers to the bytes without copying them, so the block has to outlive it. A
        // new stream per row also means that reading starts at position 0 whatever the row before
        // consumed.
        juce::MemoryInputStream in (c.bytes, false);
        EXPECT_EQ (numSoundsInBank (WavetableBanks::readMonolithBank (in, "Orvallis", c.bankIndex)), c.expectedSounds);
    }

    juce::MemoryInputStream in (goodBytes, false);
    const auto entries = WavetableBanks::readWavetableMonolithHeader (in, "Orvallis");
    ASSERT_TRUE (entries.has_value());
    ASSERT_EQ (entries->size(), 2u);
    EXPECT_EQ ((*entries)[1].name, "Beta");

    // Kept in a named variable because the stream below only refers to it; a temporary would be
    // gone before the header is read.
    const auto wrongBytes = makeMonolith (wrongName);
    juce::MemoryInputStream wrong (wrongBytes, false);
    EXPECT_FALSE (WavetableBanks::readWavetableMonolithHeader (wrong, "Orvallis").has_value());
}

// The synth ----------------------------------------------------------------------------------------

struct WavetableSynthRig
{
    // The module types are registered before the synth is created, and the gain envelope is in
    // place before prepareToPlay, so the prepare call reaches the complete synth. The gain of 1
    // lets tests compare output levels with table values directly.
    explicit WavetableSynthRig (int numVoices = 4)
    {
        registerAudioRoadModuleTypes();
        synth = std::make_unique<WavetableSynth> (mc.host(), "wavetable", numVoices);
        synth->setGain (1.0f);
        addOpenGainEnvelope (*synth, 500.0f);

        synth->prepareToPlay (wavetableSynthRate, wavetableSynthBlockSize);
    }

    // Deleted as the module tree deletes a module: not while a deferred call runs in it.
    ~WavetableSynthRig()
    {
        // Declared before the reset so that its scope spans the deletion. Letting the unique_ptr
        // member delete the synth by itself would run after this object had gone.
        const SampleManager::ScopedModuleDeletion deletion (mc.getSampleManager(), synth.get());
        synth = nullptr;
    }

    // Until a test calls this, setting LoadedBankIndex has the new sounds in place when the call
    // returns. Afterwards a load has to be waited for, which is why the pump loops call start and
    // render on each pass.
    void start() { mc.getKillStateHandler().tick(); }

    void set (int index, float value) { synth->setAttribute (index, value, juce::dontSendNotification); }

    juce::AudioSampleBuffer render (int numBlocks, const VezuEvent* e = nullptr)
    {
        return renderSynthBlocks (*synth, numBlocks, wavetableSynthBlockSize, e);
    }

    // Kills the sounding voices and renders 4 blocks (2048 samples) to flush them before the new
    // note. The returned buffer begins with the block that gets the note-on, so sample 0 is the
    // note's start, which the phase comparison in the blend test depends on.
    juce::AudioSampleBuffer play (int note, int numBlocks = 8)
    {
        synth->killAllVoices();
        render (4);
        VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) note, 127, 1);
        // Each note gets an id of its own, counted up from 1, so two notes of the same pitch in
        // one test cannot be taken for the same event.
        e.setEventId ((uint16_t) ++nextId);
        return render (numBlocks, &e);
    }

    // Returns the first active voice in index order, or null if none sounds. After play() that is
    // the new note, since the older voices were killed and flushed.
    WavetableSynthVoice* playingVoice()
    {
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* v = dynamic_cast<WavetableSynthVoice*> (synth->getVoice (i)); v != nullptr && v->isActive())
                return v;

        return nullptr;
    }

    // The member order matters: the temporary home exists before the host is built, and
    // destruction runs in reverse, so the synth goes before the host it refers to and the home
    // goes last.
    ScopedTemporaryHome home;
    BareModuleHost mc;
    std::unique_ptr<WavetableSynth> synth;
    int nextId = 0;
};

double wavetableSynthFrequencyOf (const juce::AudioSampleBuffer& b)
{
    return measureFrequency (b.getReadPointer (0), b.getNumSamples(), wavetableSynthRate);
}

TEST (WavetableSynth, TheSoundGeneratorFactoryCreatesIt)
{
    registerSynthModuleTypes();
    BareModuleHost mc;
    WavetableSynth owner (mc.host(), "owner", 1);
    // The 6 is the voice count handed on to the synths this factory creates, checked below with
    // getNumVoices.
    ModulatorSynthChainFactoryType factory (6, &owner);
    const auto index = factory.getProcessorTypeIndex (WavetableSynth::getClassType());
    ASSERT_GE (index, 0);

    std::unique_ptr<Processor> p (factory.createProcessor (index, "Wavetable Synthesiser1"));
    auto* synth = dynamic_cast<WavetableSynth*> (p.get());
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getNumVoices(), 6);
    // The name is the type's own and not the string passed to createProcessor, which ends in a 1.
    EXPECT_EQ (synth->getName(), "Wavetable Synthesiser");
    EXPECT_EQ (synth->getDescription(), "A two-dimensional wavetable synthesiser.");
}

TEST (WavetableSynth, AttributesAndTheTableIndexRamp)
{
    WavetableSynthRig r;
    auto& s = *r.synth;

    EXPECT_EQ (s.getNumChildProcessors(), 6);
    EXPECT_EQ (s.getChildProcessor (WavetableSynth::TableIndexModulation), s.getTableIndexChain());
    EXPECT_EQ (s.getChildProcessor (WavetableSynth::TableIndexBipolarModulation), s.getTableIndexBipolarChain());
    // The child processors have indexes 0 to 5, so 6 is the first one that must give null.
    EXPECT_EQ (s.getChildProcessor (6), nullptr);
    EXPECT_EQ (s.getTableIndexChain()->getColour(), juce::Colour (0xff4d54b3));
    EXPECT_EQ (s.getTableIndexChain()->getId(), "Table Index");
    EXPECT_EQ (s.getTableIndexBipolarChain()->getId(), "Table Index Bipolar");
    EXPECT_EQ (s.getIdentifierForParameterIndex (WavetableSynth::RefreshMipmap).toString(), "RefreshMipmap");

    // Besides real parameters the rows hold two indexes that need a defined answer: 8 gives -1 and
    // -1 gives 0. getAttribute has to agree with getDefaultValue on both.
    const struct
    {
        int index;
        float defaultValue;
    } defaults[] = { { WavetableSynth::HqMode, 1.0f },
                     { WavetableSynth::LoadedBankIndex, -1.0f },
                     { WavetableSynth::TableIndexValue, 1.0f },
                     { WavetableSynth::RefreshMipmap, 0.0f },
                     { 8, -1.0f },
                     { -1, 0.0f } };

    for (const auto& d : defaults)
        EXPECT_EQ (s.getDefaultValue (d.index), d.defaultValue) << d.index;

    EXPECT_EQ (s.getAttribute (8), -1.0f);
    EXPECT_EQ (s.getAttribute (-1), 0.0f);

    // The table index is limited to 0..1 when it is set, so 1.5 reads back as 1 and -0.2 as 0.
    // That second call also leaves the ramp's target at 0 for the ramp check further down.
    r.set (WavetableSynth::TableIndexValue, 1.5f);
    EXPECT_EQ (s.getAttribute (WavetableSynth::TableIndexValue), 1.0f);
    r.set (WavetableSynth::TableIndexValue, -0.2f);
    EXPECT_EQ (s.getAttribute (WavetableSynth::TableIndexValue), 0.0f);
    r.set (WavetableSynth::HqMode, 0.0f);
    EXPECT_EQ (s.getAttribute (WavetableSynth::HqMode), 0.0f);
    r.set (WavetableSynth::RefreshMipmap, 1.0f);
    EXPECT_EQ (s.getAttribute (WavetableSynth::RefreshMipmap), 1.0f);

    // 80 ms at 48 kHz: 3840 steps from 0 to 1, one per call.
    s.jumpTableIndexRampToTarget();
    // The jump has put the ramp at its old target 0, so this starts a full ramp to 1. Without the
    // jump it would begin wherever the earlier changes had left it, and the step count would not
    // be known.
    r.set (WavetableSynth::TableIndexValue, 1.0f);

    float last = -1.0f;
    // getTableIndexValue is not a plain getter: each call moves the ramp one step on. 0.080 s *
    // 48000 = 3840 calls return values below 1, the call with i = 1920 is half way, and the next
    // call after the loop reaches exactly 1 and stays there.
    for (int i = 0; i < 3840; ++i)
    {
        const float v = s.getTableIndexValue (0);
        ASSERT_GE (v, last);
        ASSERT_LT (v, 1.0f) << i;
        last = v;

        if (i == 1920)
        {
            EXPECT_NEAR (v, 0.5f, 1.0e-3f);
        }
    }

    EXPECT_EQ (s.getTableIndexValue (0), 1.0f);
    EXPECT_EQ (s.getTableIndexValue (0), 1.0f);
}

TEST (WavetableSynth, BankIndexesCountTheSortedFilesOfTheAudioFileFolder)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    const auto folder = r.mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::AudioFiles);

    TreeSpec a;
    a.left = { sineTable (1024) };
    a.root = 60;
    writeBankFile (folder.getChildFile ("b.hwt"), sineSawBank());
    writeBankFile (folder.getChildFile ("A.hwt"), makeBank ({ makeWavetable (a) }));
    writeBankFile (folder.getChildFile ("pads/Pad.hwt"), makeBank ({ makeWavetable (a), makeWavetable (a) }));
    // A damaged file still takes its place in the list, so it uses up index 2 and the banks after
    // it keep their numbers. Selecting it gives no sounds.
    folder.getChildFile ("Broken.hwt").replaceWithText ("not a tree");
    folder.getChildFile ("other.wav").replaceWithText ("ignored");

    // The order follows the path and is case-sensitive: capitals come before "b.hwt", and
    // "pads/Pad.hwt" comes last because of its lower-case folder. Sorted by the bare names, "Pad"
    // would stand before "b".
    EXPECT_EQ (s.getWavetableList(), juce::StringArray ({ "A", "Broken", "b", "Pad" }));

    // Indexes count from 1 into the list above, so 3 is "b" and 4 is "Pad". Index 3 is repeated
    // after the failing ones to show that a bad index does not stop a later load.
    const struct
    {
        int index;
        int numSounds, tableSize;
    } cases[] = { { 3, 1, 2048 }, { 1, 1, 1024 }, { 4, 2, 1024 }, { 2, 0, 0 },
                  { 5, 0, 0 },    { 3, 1, 2048 }, { 0, 0, 0 },    { -1, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        r.set (WavetableSynth::LoadedBankIndex, (float) c.index);
        // The attribute keeps the number that was set even if no bank could be loaded for it; the
        // result of the load shows in the sound count.
        EXPECT_EQ (s.getAttribute (WavetableSynth::LoadedBankIndex), (float) c.index);
        ASSERT_EQ (s.getNumSounds(), c.numSounds);

        if (c.numSounds > 0)
        {
            EXPECT_EQ (dynamic_cast<WavetableSound*> (s.getSound (0).get())->tableSize, c.tableSize);
        }
    }

    // A cut-short bank file is as good as none.
    juce::MemoryOutputStream full;
    // Half of a valid bank starts like a real tree and ends in the middle of its data, which tests
    // another path than the plain text of "Broken.hwt".
    sineSawBank().writeToStream (full);
    folder.getChildFile ("b.hwt").replaceWithData (full.getData(), full.getDataSize() / 2);
    r.set (WavetableSynth::LoadedBankIndex, 3.0f);
    EXPECT_EQ (s.getNumSounds(), 0);

    // The index of the resynthesis clears the sounds as well, for now.
    writeBankFile (folder.getChildFile ("b.hwt"), sineSawBank());
    r.set (WavetableSynth::LoadedBankIndex, 1.0f);
    ASSERT_EQ (s.getNumSounds(), 1);
    r.set (WavetableSynth::LoadedBankIndex, 900000.0f);
    EXPECT_EQ (s.getNumSounds(), 0);
}

TEST (WavetableSynth, TheMonolithTakesPrecedenceOverBankFiles)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    ASSERT_TRUE (r.mc.getFrontendHandler()->setSampleLocation (r.home.home.getChildFile ("Samples")).wasOk());
    const auto monolith = s.getWavetableMonolith();
    // With a sample location set, the monolith is looked for in that folder under a fixed name,
    // not in the audio-file folder where the bank files lie.
    ASSERT_EQ (monolith, r.home.home.getChildFile ("Samples/wavetables.hwm"));

    // A perfectly loadable bank file that has to stay out of the list for as long as the monolith
    // exists.
    writeBankFile (r.mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::AudioFiles).getChildFile ("x.hwt"),
                   sineSawBank());

    MonolithSpec m;
    m.names = { "One", "Two" };
    // The two banks differ in table length, so the 512 read below proves that index 2 picked the
    // second entry.
    m.banks = { sineSawBank (1024), sineSawBank (512) };
    monolith.getParentDirectory().createDirectory();
    ASSERT_TRUE (monolith.replaceWithData (makeMonolith (m).getData(), makeMonolith (m).getSize()));

    EXPECT_EQ (s.getWavetableList(), juce::StringArray ({ "One", "Two" }));
    r.set (WavetableSynth::LoadedBankIndex, 2.0f);
    ASSERT_EQ (s.getNumSounds(), 1);
    EXPECT_EQ (dynamic_cast<WavetableSound*> (s.getSound (0).get())->tableSize, 512);

    // A monolith with another product name is refused, but its presence still hides the bank
    // files: the list is empty and does not fall back to "x".
    m.product = "Another";
    monolith.replaceWithData (makeMonolith (m).getData(), makeMonolith (m).getSize());
    EXPECT_TRUE (s.getWavetableList().isEmpty());
    r.set (WavetableSynth::LoadedBankIndex, 1.0f);
    EXPECT_EQ (s.getNumSounds(), 0);

    monolith.deleteFile();
}

TEST (WavetableSynth, TheCurrentExpansionsMonolithComesFirst)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    auto& handler = *r.mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");

    const auto pack = handler.getExpansionFolder().getChildFile ("Pack");
    // The folder and its info file have to be on disk before createAvailableExpansions looks for
    // expansions, and the expansion has to exist before it can be made the current one.
    pack.getChildFile ("SampleMaps").createDirectory();
    pack.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"Pack\"/>");
    ASSERT_TRUE (handler.createAvailableExpansions());
    ASSERT_TRUE (handler.setCurrentExpansion ("Pack"));

    const auto inPack = pack.getChildFile ("SampleMaps/wavetables.hwm");
    EXPECT_NE (s.getWavetableMonolith(), inPack) << "only when it exists";

    MonolithSpec m;
    m.names = { "Packed" };
    // 256 is a length used by no other bank in this test, so it shows that the sound came from the
    // expansion's monolith.
    m.banks = { sineSawBank (256) };
    const auto bytes = makeMonolith (m);
    ASSERT_TRUE (inPack.replaceWithData (bytes.getData(), bytes.getSize()));

    EXPECT_EQ (s.getWavetableMonolith(), inPack);
    EXPECT_EQ (s.getWavetableList(), juce::StringArray ({ "Packed" }));
    r.set (WavetableSynth::LoadedBankIndex, 1.0f);
    ASSERT_EQ (s.getNumSounds(), 1);
    EXPECT_EQ (dynamic_cast<WavetableSound*> (s.getSound (0).get())->tableSize, 256);
}

TEST (WavetableSynth, NotesPlayAtThePitchOfTheirTables)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    s.loadBankTree (sineSawBank());
    r.start();
    // Index 0 selects the sine table alone. That gives a clean period for the frequency
    // measurement and a peak of 1.0.
    r.set (WavetableSynth::TableIndexValue, 0.0f);

    // Notes above and below the root 60 make the voice read faster and slower than at the root,
    // with cubic interpolation on and off through HqMode. Note 72, for instance, steps through the
    // 2048 samples at twice the speed of note 60.
    const struct
    {
        int note;
        bool cubic;
    } cases[] = { { 60, true }, { 72, true }, { 45, true }, { 60, false }, { 81, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        r.set (WavetableSynth::HqMode, c.cubic ? 1.0f : 0.0f);
        const auto out = r.play (c.note);
        const auto expected = WavetableSound::noteToFrequency (c.note);

        // The tolerance is a thousandth of the frequency, about 0.26 Hz at note 60 (261.6 Hz).
        EXPECT_NEAR (wavetableSynthFrequencyOf (out), expected, expected * 1.0e-3);
        EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), 1.0f, 0.01f);

        // A mono sound plays on both channels.
        for (int i = 0; i < out.getNumSamples(); i += 97)
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
    }
}

TEST (WavetableSynth, TheTableIndexBlendsTwoTables)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    s.loadBankTree (sineSawBank());
    r.start();

    auto playAt = [&] (float index)
    {
        r.set (WavetableSynth::TableIndexValue, index);
        return r.play (60, 4);
    };

    const auto sine = playAt (0.0f);
    const auto saw = playAt (1.0f);
    const auto half = playAt (0.5f);
    const auto quarter = playAt (0.25f);

    // The ends are the tables themselves: a saw's level is spread over its harmonics.
    const double f = WavetableSound::noteToFrequency (60);
    // Table samples read per output sample: one cycle of note 60 lasts about 183.5 samples at 48
    // kHz, so the voice moves 2048 / 183.5, about 11.16, each time.
    const double step = 2048.0 / (wavetableSynthRate / f);
    const int n = sine.getNumSamples();

    for (int i = 64; i < n; i += 13)
    {
        // Position in the cycle as 0..1, assuming that the voice starts at table sample 0 on
        // output sample 0. The same phase gives the expected value of the sine and of the saw,
        // which is 2 * phase - 1.
        const double phase = std::fmod ((double) i * step, 2048.0) / 2048.0;
        ASSERT_NEAR (sine.getSample (0, i), std::sin (juce::MathConstants<double>::twoPi * phase), 2.0e-3) << i;

        // The saw's jump lies between two table samples; skip the samples next to it.
        if (phase > 0.01 && phase < 0.99)
        {
            ASSERT_NEAR (saw.getSample (0, i), 2.0 * phase - 1.0, 2.0e-3) << i;
        }

        // The blend is linear between neighbouring tables. With two tables, index 0.5 weights both
        // by one half and 0.25 takes 0.75 of the sine and 0.25 of the saw, sample by sample.
        ASSERT_NEAR (half.getSample (0, i), 0.5f * (sine.getSample (0, i) + saw.getSample (0, i)), 1.0e-4f) << i;
        ASSERT_NEAR (quarter.getSample (0, i), 0.75f * sine.getSample (0, i) + 0.25f * saw.getSample (0, i), 1.0e-4f)
            << i;
    }
}

TEST (WavetableSynth, EmptyAndForeignTablesAreSafe)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    r.start();

    // No tables at all, and tables larger than the data: silence.
    TreeSpec empty;
    empty.root = 60;
    empty.loKey = 0;
    empty.hiKey = 127;
    // An amount without data. Together with the wide key range the note does start a voice, so the
    // silence comes from the missing tables and not from a note no sound applies to.
    empty.amount = 4;
    TreeSpec tooMany = empty;
    tooMany.left = { sineTable (64) };
    // 100 tables claimed for 64 samples give a table length of 64 / 100 = 0 in integers.
    tooMany.amount = 100;

    for (const auto& spec : { empty, tooMany })
    {
        s.loadBankTree (makeBank ({ makeWavetable (spec) }));
        const auto out = r.play (60, 4);
        EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    }

    // A table length that is no power of two wraps by remainder.
    TreeSpec odd;
    odd.left = { sineTable (1000) };
    odd.root = 60;
    odd.loKey = 0;
    odd.hiKey = 127;
    s.loadBankTree (makeBank ({ makeWavetable (odd) }));
    const auto out = r.play (67, 8);
    const auto expected = WavetableSound::noteToFrequency (67);
    EXPECT_NEAR (wavetableSynthFrequencyOf (out), expected, expected * 1.0e-3);
    EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), 1.0f, 0.01f);
}

TEST (WavetableSynth, RefreshedVoicesSwitchMipMapLevels)
{
    WavetableSynthRig r;
    auto& s = *r.synth;

    // Two ranges of the same sine that meet between notes 63 and 64, with lengths 2048 and 1024.
    // The table size of a voice therefore tells which of the two sounds it reads.
    TreeSpec low, high;
    low.left = { sineTable (2048) };
    low.root = 60;
    low.loKey = 0;
    low.hiKey = 63;
    high.left = { sineTable (1024) };
    high.root = 72;
    high.loKey = 64;
    high.hiKey = 127;
    s.loadBankTree (makeBank ({ makeWavetable (low), makeWavetable (high) }));
    r.start();

    // The read position keeps its place in the cycle.
    {
        r.play (62, 1);
        auto* v = r.playingVoice();
        ASSERT_NE (v, nullptr);
        ASSERT_EQ (v->getTableSize(), 2048);
        // Half way through the 2048-sample table. After the switch the position must be 512, again
        // half of the new length; keeping 1024 would jump to the end of the shorter table and
        // click.
        v->setVoiceUptime (1024.0);
        // The argument is a pitch factor. 1.0 keeps note 62 in the lower range; 2.0 raises it by
        // an octave to 74, which belongs to the upper one. The return value says whether the sound
        // changed, so asking again with 2.0 gives false.
        EXPECT_FALSE (v->updateSound (1.0, nullptr));
        EXPECT_TRUE (v->updateSound (2.0, nullptr));
        EXPECT_EQ (v->getTableSize(), 1024);
        EXPECT_NEAR (v->getVoiceUptime(), 512.0, 1.0e-9);
        EXPECT_FALSE (v->updateSound (2.0, nullptr));
    }

    // A pitch that leaves the band switches at the next block, with the refresh only.
    for (const bool refresh : { false, true })
    {
        SCOPED_TRACE (refresh);
        r.set (WavetableSynth::RefreshMipmap, refresh ? 1.0f : 0.0f);
        r.play (62, 1);
        auto* v = r.playingVoice();
        ASSERT_NE (v, nullptr);
        // A fade time of 0 makes the octave jump at once. The voice compares its pitch with the
        // range when a block is rendered, hence the single block before the size is checked.
        v->setPitchFade (0.0, 2.0);
        r.render (1);
        EXPECT_EQ (v->getTableSize(), refresh ? 1024 : 2048);

        const auto out = r.render (8);
        const auto expected = 2.0 * WavetableSound::noteToFrequency (62);
        // The pitch is right with and without the refresh, because a voice that stays on the
        // 2048-sample table reads it at twice the speed. The refresh changes which table is used,
        // not what note is heard.
        EXPECT_NEAR (wavetableSynthFrequencyOf (out), expected, expected * 2.0e-3);
    }
}

TEST (WavetableSynth, RenderingNeitherAllocatesNorFrees)
{
    WavetableSynthRig r (8);
    auto& s = *r.synth;

    TreeSpec low, high;
    low.left = { sineTable (2048), sawTable (2048) };
    low.root = 60;
    low.loKey = 0;
    low.hiKey = 63;
    high.left = { sineTable (1024), sawTable (1024) };
    high.root = 72;
    high.loKey = 64;
    high.hiKey = 127;
    s.loadBankTree (makeBank ({ makeWavetable (low), makeWavetable (high) }));
    r.set (WavetableSynth::RefreshMipmap, 1.0f);
    r.start();

    // The output buffer and both event lists are built before the counter starts, so their own
    // allocations are not counted.
    juce::AudioSampleBuffer out (2, wavetableSynthBlockSize);
    VezuEventList notes, none;

    // Notes 50, 53 ... 71 fill all 8 voices: five of them lie in the lower range (up to 63) and
    // three in the upper one.
    for (int i = 0; i < 8; ++i)
    {
        VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) (50 + 3 * i), 100, 1);
        e.setEventId ((uint16_t) (100 + i));
        notes.addEvent (e);
    }

    // Counts from here on. Whatever is added between this line and the two checks must not touch
    // the heap, or the test fails for a reason outside the synth.
    ScopedAllocationCounter allocations;

    for (int b = 0; b < 40; ++b)
    {
        // Blocks 5, 15, 25 and 35 set the index to 0, 1, 0 and 1, so the counted part includes
        // changes of the table index ramp.
        if (b % 10 == 5)
            s.setAttribute (WavetableSynth::TableIndexValue, (b / 10) % 2 == 0 ? 0.0f : 1.0f,
                            juce::dontSendNotification);

        out.clear();
        s.renderNextBlock (out, b == 0 ? notes : none);

        if (b == 2)
            if (auto* v = r.playingVoice())
                v->setPitchFade (0.0, 2.0);
    }

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    // Shows that the voices were really sounding; a synth that renders nothing would pass the two
    // allocation checks as well.
    EXPECT_GT (out.getMagnitude (0, wavetableSynthBlockSize), 0.0f);
}

TEST (WavetableSynth, TheDisplayShowsTheTableOfTheLastVoice)
{
    WavetableSynthRig r;
    auto& s = *r.synth;
    s.loadBankTree (sineSawBank());
    r.start();

    // The size starts at -1 so that the expected 0 shows the call wrote it. Before a voice has
    // played there is no table, and the answer is null, 0 and a gain of 1.
    const float* data = nullptr;
    int size = -1;
    float gain = 0.0f;
    s.getWaveformTableValues (0, data, size, gain);
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (gain, 1.0f);

    r.set (WavetableSynth::TableIndexValue, 1.0f);
    r.play (60, 2);
    s.getWaveformTableValues (0, data, size, gain);
    auto* sound = dynamic_cast<WavetableSound*> (s.getSound (0).get());
    EXPECT_EQ (size, 2048);
    // Compares pointers: the display reads the sound's own table and not a copy. Index 1 of two
    // tables selects table 1, the saw.
    EXPECT_EQ (data, sound->getTable (0, 1));
    EXPECT_EQ (gain, 1.0f);

    // A replaced bank's table is never handed out, even to a voice that still holds it.
    s.loadBankTree (sineSawBank (512));
    // data still points into the bank that was just replaced, so it is cleared before the next
    // query and not used again.
    data = nullptr;
    size = 0;
    s.getWaveformTableValues (0, data, size, gain);
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (size, 0);
}

TEST (WavetableSynth, StateRoundTrip)
{
    WavetableSynthRig r;
    const auto folder = r.mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::AudioFiles);
    writeBankFile (folder.getChildFile ("A.hwt"), sineSawBank (512));
    writeBankFile (folder.getChildFile ("B.hwt"), sineSawBank (1024));

    r.set (WavetableSynth::LoadedBankIndex, 2.0f);
    r.set (WavetableSynth::HqMode, 0.0f);
    r.set (WavetableSynth::TableIndexValue, 0.25f);
    r.set (WavetableSynth::RefreshMipmap, 1.0f);

    const auto state = r.synth->exportAsValueTree();
    // The state stores the bank's index and not its tables, so restoring it needs the same bank
    // files in the same order. No audio was put in the slot, hence no FileName.
    EXPECT_EQ ((double) state["LoadedBankIndex"], 2.0);
    EXPECT_FALSE (state.hasProperty ("FileName"));

    // Shares the host, and with it the audio-file folder, so index 2 finds "B.hwt" again. The
    // table length 1024 below tells it from "A.hwt" with 512.
    WavetableSynth copy (r.mc.host(), "copy", 2);
    copy.restoreFromValueTree (state);

    for (int i = WavetableSynth::HqMode; i < WavetableSynth::numWavetableSynthParameters; ++i)
        EXPECT_EQ (copy.getAttribute (i), r.synth->getAttribute (i)) << i;

    ASSERT_EQ (copy.getNumSounds(), 1);
    EXPECT_EQ (dynamic_cast<WavetableSound*> (copy.getSound (0).get())->tableSize, 1024);

    auto v = dynamic_cast<WavetableSynthVoice*> (copy.getVoice (0));
    ASSERT_NE (v, nullptr);

    // A state without the synth's properties gets none of its own.
    WavetableSynth bare (r.mc.host(), "bare", 2);
    // A tree without the synth's properties has to leave the defaults, index 1 and no bank,
    // instead of reading the missing properties as 0.
    bare.restoreFromValueTree (juce::ValueTree ("Processor"));
    EXPECT_EQ (bare.getAttribute (WavetableSynth::TableIndexValue), 1.0f);
    EXPECT_EQ (bare.getNumSounds(), 0);
}

TEST (WavetableSynth, BanksLoadOnTheLoadingThreadWhileAudioRuns)
{
    WavetableSynthRig r;
    const auto folder = r.mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::AudioFiles);
    writeBankFile (folder.getChildFile ("A.hwt"), sineSawBank (512));
    r.start();
    r.render (1);

    // Completed loads are counted because the sound count cannot show when a load is over: a load
    // that fails or finds no bank also counts but leaves 0 sounds.
    const int loadsBefore = r.synth->getNumBankLoads();
    r.set (WavetableSynth::LoadedBankIndex, 1.0f);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            r.start();
            r.render (1);
            return r.synth->getNumBankLoads() > loadsBefore;
        }));
    EXPECT_EQ (r.synth->getNumSounds(), 1);
}

// Resynthesis of the slot's audio ----------------------------------------------------------------

juce::AudioBuffer<float> sawWave (double frequency, double sampleRate, int numSamples)
{
    // A plain saw between -0.5 and 0.5 whose phase is taken from the sample index, so periods need
    // not be whole samples: 220 Hz at 44100 Hz has 200.45 samples per period.
    juce::AudioBuffer<float> b (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample (0, i, (float) (0.5 * (2.0 * std::fmod (frequency * i / sampleRate, 1.0) - 1.0)));

    return b;
}

/** numCycles single cycles of cycleLength samples, from a sine towards a brighter wave. */
juce::AudioBuffer<float> cycleFile (int cycleLength, int numCycles)
{
    juce::AudioBuffer<float> b (1, cycleLength * numCycles);

    for (int j = 0; j < numCycles; ++j)
        for (int i = 0; i < cycleLength; ++i)
        {
            const double x = 6.283185307179586 * i / cycleLength;
            // The share of the third harmonic grows with j, so neighbouring cycles differ: with 4
            // cycles it is 0, 0.075, 0.15 and 0.225. Each cycle starts at zero, which keeps the
            // joins continuous.
            b.setSample (0, j * cycleLength + i, (float) (0.5 * std::sin (x) + 0.3 * j / numCycles * std::sin (3 * x)));
        }

    return b;
}

struct ResynthesisRig : WavetableSynthRig
{
    /** Puts the audio in the slot and waits for the bank it loads. */
    void load (const juce::AudioBuffer<float>& audio, double audioRate, const juce::String& reference,
               juce::Range<int> loop = {})
    {
        // Read before the audio goes in, since the load may already be done when the pumping
        // starts.
        const int before = synth->getNumBankLoads();

        // Without a reference the audio counts as a buffer from memory and may carry a loop range
        // as the cycle selection. With a reference it acts as a loaded file, and the loop argument
        // is not used.
        if (reference.isEmpty())
            synth->getBuffer().loadBuffer (audio, audioRate, loop);
        else
            synth->getBuffer().setLoadedData (audio, audioRate, reference);

        // A failed resynthesis ends the wait too, so callers check the error or the sound count
        // themselves. On a timeout ASSERT_TRUE leaves this helper only, and the calling test goes
        // on with its next line.
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                start();
                render (1);
                return synth->getNumBankLoads() > before;
            }));
    }

    // Taken from the first range of the loaded bank; 0 if no bank is there. Tests use it as a mark
    // of which audio, or which cache file, the tables came from.
    int tableCount() const
    {
        const auto bank = synth->getLoadedBankTree();
        return bank.getNumChildren() > 0 ? (int) bank.getChild (0)["amount"] : 0;
    }

    // A path inside the temporary home. The folder is not created here, so a test that wants the
    // cache has to create it before it hands it to the synth.
    juce::File cacheFolder() const
    {
        return home.settingsFolder().getParentDirectory().getChildFile ("wavetable-cache");
    }
};

TEST (WavetableResynthesis, AToneIsResynthesisedIntoTablesThatPlayAtThePlayedPitch)
{
    ResynthesisRig r;
    WavetableResynthesisOptions o;
    // Note 57 is the 220 Hz of the tone, so the test does not depend on pitch detection.
    o.rootNote = 57;
    o.removeNoise = false;
    r.synth->setResynthesisOptions (o);

    const auto tone = sawWave (220.0, 44100.0, 44100);
    // One period is about 200.45 samples. Four periods, 801.8 samples, fit into the next power of
    // two, 1024; a single one fits into 256.
    const auto sizes = WavetableResynthesis::getSizes (tone, 44100.0 / 220.0, 4);
    EXPECT_EQ (sizes.fftSize, 1024);
    EXPECT_EQ (sizes.tableCount, 256);
    EXPECT_EQ (WavetableResynthesis::getSizes (tone, 44100.0 / 220.0, 1).fftSize, 256);

    r.load (tone, 44100.0, "");
    EXPECT_EQ (r.synth->getLastResynthesisError(), "");
    EXPECT_EQ (r.synth->getNumSounds(), 11); // 12-semitone ranges from root 6 to root 126
    EXPECT_EQ (r.tableCount(), 256);

    r.set (WavetableSynth::TableIndexValue, 0.5f);

    // The root and the notes an octave above and below it, which read the tables at other speeds
    // and from other ranges.
    for (int note : { 57, 69, 45 })
    {
        SCOPED_TRACE (note);
        const auto out = r.play (note, 16);
        const auto expected = WavetableSound::noteToFrequency (note);
        EXPECT_NEAR (wavetableSynthFrequencyOf (out), expected, expected * 0.01);
        EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), 1.0f, 0.1f);
    }

    // The slot's display shows where in the range the table index reads.
    for (float index : { 0.25f, 0.75f })
    {
        SCOPED_TRACE (index);
        r.set (WavetableSynth::TableIndexValue, index);
        r.play (57, 4);
        const auto range = r.synth->getBuffer().getCurrentRange();
        EXPECT_NEAR (r.synth->getDisplayTableIndex(), index, 0.01f);
        EXPECT_FLOAT_EQ (r.synth->getBuffer().getUpdater().getLastDisplayPosition(),
                         (float) range.getLength() * r.synth->getDisplayTableIndex());
    }
}

TEST (WavetableResynthesis, APowerOfTwoSelectionIsCutWithoutAnalysis)
{
    ResynthesisRig r;
    const auto file = cycleFile (1024, 64);
    // The loop of 1024 samples gives the cycle length, so the 65536 samples are cut into 64
    // tables.
    r.load (file, 48000.0, "", { 0, 1024 });
    EXPECT_EQ (r.tableCount(), 64);

    // The tables are the cycles (normalised to the file's peak) at the first range's length.
    const auto tree = r.synth->getLoadedBankTree().getChild (0);
    WavetableSound s (tree);
    EXPECT_EQ (s.tableSize, 2048);

    // A selection that is no power of two asks the cycle detector.
    r.load (file, 48000.0, "", { 0, 1000 });
    EXPECT_EQ (r.tableCount(), 64);

    // Length no multiple of the detected cycle: the error, and no sounds.
    auto odd = cycleFile (1024, 43);
    // The 43 cycles are 44032 samples; with the length set to 44100 there are 68 left over, so the
    // file is no whole number of 1024-sample cycles.
    odd.setSize (1, 44100, true);
    r.load (odd, 48000.0, "");
    EXPECT_EQ (r.synth->getLastResynthesisError(),
               "ERROR: Sample length is not multiple of cycle size. You probably need to use a resynthesis mode "
               "instead.");
    EXPECT_EQ (r.synth->getNumSounds(), 0);

    // Silence has no pitch.
    juce::AudioBuffer<float> silence (1, 30000);
    silence.clear();
    r.load (silence, 48000.0, "");
    EXPECT_EQ (r.synth->getLastResynthesisError(), "Cannot detect root pitch of this sample");
    EXPECT_EQ (r.synth->getNumSounds(), 0);
}

TEST (WavetableResynthesis, TheCacheServesTheSameFileAndOptionsAndRefusesDamagedBlobs)
{
    ResynthesisRig r;
    ASSERT_TRUE (r.cacheFolder().createDirectory().wasOk());
    r.synth->setCacheFolder (r.cacheFolder());

    const auto file = cycleFile (512, 32);
    r.load (file, 48000.0, "{PROJECT_FOLDER}cycles.wav");
    EXPECT_EQ (r.tableCount(), 32);

    // The cache name depends on the audio's reference and on the options, so this file object
    // stays valid below only while both are the same as in the first load.
    const auto cached = r.cacheFolder().getChildFile (r.synth->getResynthesisCacheName() + ".tmp");
    ASSERT_TRUE (cached.existsAsFile());
    EXPECT_TRUE (r.synth->getResynthesisCacheName().matchesWildcard ("*_*", false));

    // A hit: the cache file's tables are used instead of the file's.
    auto writeBlob = [&] (int count, int numTables)
    {
        // Builds stereo tables of 256 samples and then writes count over bytes 4 to 7 of the blob,
        // where the number of tables is stored. With count equal to numTables the blob is sound;
        // any other value makes the header disagree with the data.
        WavetableTableSet set;
        set.sampleRate = 48000.0;

        for (int j = 0; j < numTables; ++j)
        {
            juce::AudioBuffer<float> t (2, 256);

            for (int i = 0; i < 256; ++i)
            {
                t.setSample (0, i, (float) std::sin (6.283185307179586 * i / 256.0) * 0.25f);
                t.setSample (1, i, -t.getSample (0, i));
            }

            set.tables.push_back (t);
        }

        auto mb = set.toCacheBlob();

        if (mb.getSize() >= 8)
            std::memcpy (static_cast<char*> (mb.getData()) + 4, &count, 4);

        ASSERT_TRUE (cached.replaceWithData (mb.getData(), mb.getSize()));
    };

    // The cache now holds 8 stereo tables while the file itself gives 32 mono ones, so a count of
    // 8 and a "data1" property can come only from the cache.
    writeBlob (8, 8);
    r.load (file, 48000.0, "{PROJECT_FOLDER}cycles.wav");
    EXPECT_EQ (r.tableCount(), 8);
    EXPECT_TRUE (r.synth->getLoadedBankTree().getChild (0).hasProperty ("data1")); // stereo came back

    // Other options: another name, a miss.
    auto o = r.synth->getResynthesisOptions();
    // Wider ranges mean fewer sounds: 5 instead of the 11 that ranges of 12 semitones give.
    o.mipMapSize = 24;
    r.synth->setResynthesisOptions (o);
    r.load (file, 48000.0, "{PROJECT_FOLDER}cycles.wav");
    EXPECT_EQ (r.tableCount(), 32);
    EXPECT_EQ (r.synth->getNumSounds(), 5);

    // Back to the first options, so the lookups below use the name of the cached file again and
    // really meet the damaged blobs.
    o.mipMapSize = 12;
    r.synth->setResynthesisOptions (o);

    // Damaged counts and a foreign magic are misses: the file is cut again.
    const struct
    {
        // The counts are zero, negative, one more than the 8 * 256 = 2048 samples per channel, and
        // zero with no data behind the header. Each has to end in 32 tables cut from the file.
        int count, numTables;
    } damaged[] = { { 0, 8 }, { -3, 8 }, { 8 * 256 + 1, 8 }, { 0, 0 } };

    for (const auto& d : damaged)
    {
        SCOPED_TRACE (d.count);
        writeBlob (d.count, d.numTables);
        r.load (file, 48000.0, "{PROJECT_FOLDER}cycles.wav");
        EXPECT_EQ (r.tableCount(), 32);
    }

    juce::MemoryBlock foreign (64, true);
    ASSERT_TRUE (cached.replaceWithData (foreign.getData(), foreign.getSize()));
    r.load (file, 48000.0, "{PROJECT_FOLDER}cycles.wav");
    EXPECT_EQ (r.tableCount(), 32);

    WavetableTableSet none;
    // An empty set still writes the 4-byte magic and the 4-byte count, and nothing more.
    EXPECT_EQ (none.toCacheBlob().getSize(), 8u);
}

TEST (WavetableResynthesis, PhaseModesShapeTheTables)
{
    const auto tone = sawWave (220.0, 44100.0, 44100);
    WavetableResynthesisOptions o;
    o.rootNote = 57;
    o.removeNoise = false;
    // Fixes the number of tables, so each phase mode must return exactly 16.
    o.numCycles = 16;

    for (int mode : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (mode);
        o.phaseMode = mode;
        WavetableTableSet set;
        ASSERT_TRUE (WavetableResynthesis::resynthesise (tone, 44100.0, o, set).wasOk());
        ASSERT_EQ ((int) set.tables.size(), 16);

        for (const auto& t : set.tables)
        {
            ASSERT_EQ (t.getNumSamples(), 1024);
            EXPECT_GT (t.getMagnitude (0, 0, 1024), 0.01f);

            for (int i = 0; i < 1024; ++i)
                ASSERT_TRUE (std::isfinite (t.getSample (0, i)));
        }

        if (mode == WavetableResynthesisOptions::ZeroPhase)
        {
            // Cosine sums: symmetric around the start.
            const auto& t = set.tables.back();

            // A sum of cosines is even, so sample i equals sample 1024 - i. Sample 0 has no
            // partner inside the table, and the loop starts at 1.
            for (int i = 1; i < 512; i += 37)
                EXPECT_NEAR (t.getSample (0, i), t.getSample (0, 1024 - i), 1e-4f) << i;
        }

        if (mode == WavetableResynthesisOptions::StaticPhase)
        {
            // Every table starts at the first one's upward zero crossing (the first four are
            // one-period windows, every sample repeated four times).
            for (const auto& t : set.tables)
            {
                EXPECT_LE (std::abs (t.getSample (0, 0)), 0.02f);
                // Sample 8 is compared and not sample 1, because in the first tables each value is
                // repeated four times and samples 0 to 3 are equal.
                EXPECT_GT (t.getSample (0, 8), t.getSample (0, 0));
            }
        }
    }

    // Normalising silence keeps zeros.
    WavetableTableSet silent;
    // The peak of this set is 0, so scaling by its inverse would turn the zeros into NaN.
    silent.tables.emplace_back (1, 64);
    silent.tables.back().clear();
    silent.normalise();
    EXPECT_EQ (silent.tables.back().getMagnitude (0, 0, 64), 0.0f);
}

TEST (WavetableResynthesis, SourcesOfAFewPeriodsAreReadOnlyInside)
{
    // The windows reach up to twice their length from their start: a short source bounds them.
    for (int length : { 600, 1100, 1500, 2500, 5000 })
    {
        SCOPED_TRACE (length);
        const auto mono = sawWave (220.0, 44100.0, length);
        juce::AudioBuffer<float> stereo (2, length);
        stereo.copyFrom (0, 0, mono, 0, 0, length);
        stereo.copyFrom (1, 0, mono, 0, 0, length);
        // The right channel is the same saw at half level, so the two channels have different
        // content while their windows have the same bounds.
        stereo.applyGain (1, 0, length, 0.5f);

        for (bool transient : { false, true })
        {
            WavetableResynthesisOptions o;
            o.rootNote = 57;
            o.removeNoise = false;
            o.useTransientMode = transient;
            WavetableTableSet set;
            // A source too short for a single window is no error: for 600 samples the result is ok
            // and the set is empty.
            ASSERT_TRUE (WavetableResynthesis::resynthesise (stereo, 44100.0, o, set).wasOk());

            // A window longer than the source stops the tables before the first.
            EXPECT_EQ (set.tables.empty(), length < 1024);

            for (const auto& t : set.tables)
            {
                ASSERT_EQ (t.getNumChannels(), 2);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < t.getNumSamples(); ++i)
                        ASSERT_TRUE (std::isfinite (t.getSample (c, i)));
            }
        }
    }
}

// Post-processing ---------------------------------------------------------------------------------

TEST (WavetablePostFX, EveryTypeReshapesATableByItsFormula)
{
    using P = WavetableSynth::PostFXProcessor;

    // One call of a processor function: the table before and after it, for one type and one value.
    struct Case
    {
        int type;
        float value;
        WavetableSynthTable input;
        WavetableSynthTable expected;
    };

    // The factor of the Sin row at value 0.25: 2 * 0.25 * pi + 1, about 2.571. The input 0.5
    // becomes sin (1.285), about 0.96.
    const float k = 2.0f * 0.25f * juce::MathConstants<float>::pi + 1.0f;
    // Each sample equals its own index, so for types that move the read position the output shows
    // directly where each value was read; 2.5 means half way between samples 2 and 3.
    const WavetableSynthTable ramp4{ 0.0f, 1.0f, 2.0f, 3.0f };

    // Fold at 0.3 mirrors at 0.7, so 0.9 becomes 0.7 - 0.2 = 0.5. Normalise at 0.5 goes half way
    // to full gain: the peak 0.5 needs a gain of 2, half way is 1.5, and 0.25 becomes 0.375. Phase
    // at 0.25 rotates 8 samples by 2. Tanh at 0.5 adds half the shaped signal to half the input.
    const Case cases[] = {
        { P::Fold, 0.3f, { 0.9f, -0.9f, 0.5f, 0.7f }, { 0.5f, -0.5f, 0.5f, 0.7f } },
        { P::Fold, 1.0f, { 0.5f, -0.25f }, { -0.5f, 0.25f } },
        { P::Clip, 0.5f, { 0.9f, -0.9f, 0.2f }, { 0.5f, -0.5f, 0.2f } },
        { P::Clip, -2.0f, { 0.9f, -0.005f }, { 0.01f, -0.005f } },
        { P::Sin, 0.25f, { 0.5f, -1.0f }, { (float) std::sin (0.5 * k), (float) std::sin (-1.0 * k) } },
        { P::Root, 0.5f, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.5f, 0.0f, -0.5f } },
        { P::Tanh, 0.5f, { 0.2f, 0.0f }, { 0.5f * std::tanh (1.0f) + 0.1f, 0.0f } },
        { P::Bitcrush, 0.19f, { 0.23f, 0.04f }, { 0.2f, 0.0f } },
        { P::SampleAndHold, 0.0f, ramp4, ramp4 },
        { P::SampleAndHold,
          1.0f,
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
          { 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14 } },
        { P::Normalise, 1.0f, { 0.25f, -0.5f }, { 0.5f, -1.0f } },
        { P::Normalise, 0.5f, { 0.25f, -0.5f }, { 0.375f, -0.75f } },
        { P::Normalise, 0.0f, { 0.25f, -0.5f }, { 0.25f, -0.5f } },
        { P::Normalise, 1.0f, { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { P::Phase, 0.25f, { 0, 1, 2, 3, 4, 5, 6, 7 }, { 2, 3, 4, 5, 6, 7, 0, 1 } },
        { P::Phase, 1.0f, ramp4, { 3.0f, 0.0f, 1.0f, 2.0f } },
        { P::Sync, 0.5f, ramp4, { 1.0f, 0.5f, 2.0f, 1.5f } },
        { P::Sync, 0.0f, ramp4, { 1.0f, 2.0f, 3.0f, 3.0f } },
        { P::Warp, 0.5f, ramp4, { 1.0f, 2.0f, 3.0f, 3.0f } },
        { P::FM1, 0.0f, ramp4, { 1.0f, 2.0f, 3.0f, 0.0f } },
        { P::FM1, 0.5f, ramp4, { 1.0f, 2.0f, 2.5f, 1.5f } },
        { P::FM2, 0.5f, ramp4, { 1.0f, 2.0f, 3.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (P::getTypeNames()[c.type] + " " + juce::String (c.value));
        // The functions work in place, so the row's input is copied first.
        auto t = c.input;
        auto* f = P::getFunction (c.type);
        ASSERT_NE (f, nullptr);
        f (t.data(), (int) t.size(), c.value);

        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR (t[i], c.expected[i], 1e-5f) << i;
    }

    // The warp speeds up over the table: slower than 1 at the start for a value above 0.5.
    WavetableSynthTable warped (64);
    // A longer ramp of indexes: a value below 10 at position 10 means the read position lags
    // behind the output position there.
    for (int i = 0; i < 64; ++i)
        warped[(size_t) i] = (float) i;
    P::getFunction (P::Warp) (warped.data(), 64, 1.0f);
    EXPECT_LT (warped[10], 10.0f);

    // Identity and Custom have no function, so code that applies a processor has to expect a null
    // pointer here.
    EXPECT_EQ (P::getFunction (P::Identity), nullptr);
    EXPECT_EQ (P::getFunction (P::Custom), nullptr);
    EXPECT_EQ (P::getTypeNames().size(), (int) P::numTypes);
}

TEST (WavetablePostFX, TheSynthAppliesItsProcessorsByTablePositionThenNormalises)
{
    ResynthesisRig r;

    WavetableSynth::PostFXProcessor fold;
    fold.type = WavetableSynth::PostFXProcessor::Fold;
    // The type and the function are separate fields, and both are set here; choosing the type does
    // not fill in the function.
    fold.function = WavetableSynth::PostFXProcessor::getFunction (fold.type);
    r.synth->setPostFXProcessors ({ fold });

    // 2048-sample cycles stay as they are in the lowest range (root 6 at 48 kHz).
    const auto file = cycleFile (2048, 4);
    // The 2048-sample loop equals the cycle length, so the 8192 samples become 4 tables, at
    // positions 0, 1/3, 2/3 and 1 for the post-processing.
    r.load (file, 48000.0, "", { 0, 2048 });
    const auto tables = r.synth->getTablesAsBuffer();
    ASSERT_EQ (tables.getNumChannels(), 1);
    ASSERT_EQ (tables.getNumSamples(), 4 * 2048);

    // Table 0 is folded by 0 (unchanged), the last by 1 (a fold at 0 mirrors every sample);
    // then everything is scaled to the peak of the set.
    float peak = 0.0f;
    // The peak may be taken from the unprocessed file because the last cycle holds it, and that
    // table is either flipped in sign by the full fold or left as it is when the range is
    // inverted.
    for (int j = 0; j < 4; ++j)
        peak = juce::jmax (peak, file.getMagnitude (0, j * 2048, 2048));

    for (int i = 0; i < 2048; i += 31)
    {
        EXPECT_NEAR (tables.getSample (0, i), file.getSample (0, i) / peak, 1e-5f) << i;
        EXPECT_NEAR (tables.getSample (0, 3 * 2048 + i), -file.getSample (0, 3 * 2048 + i) / peak, 1e-5f) << i;
    }

    EXPECT_NEAR (tables.getMagnitude (0, 0, tables.getNumSamples()), 1.0f, 1e-6f);

    // An inverted range reverses the positions: now the first table is folded fully.
    fold.inverted = true;
    r.synth->setPostFXProcessors ({ fold });
    r.load (file, 48000.0, "", { 0, 2048 });
    const auto reversed = r.synth->getTablesAsBuffer();

    for (int i = 0; i < 2048; i += 31)
        EXPECT_NEAR (reversed.getSample (0, i), -file.getSample (0, i) / peak, 1e-5f) << i;

    // Silence in, silence out: no table becomes non-finite.
    r.synth->setPostFXProcessors ({});
    // Two tables of 2048 samples. Their peak is 0, so the final scaling has nothing to divide by
    // and the zeros must stay zeros.
    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();
    r.load (silence, 48000.0, "", { 0, 2048 });
    const auto silent = r.synth->getTablesAsBuffer();
    ASSERT_EQ (silent.getNumSamples(), 4096);

    for (int i = 0; i < silent.getNumSamples(); ++i)
        ASSERT_EQ (silent.getSample (0, i), 0.0f);
}

TEST (WavetableResynthesis, ClearingTheCacheDeletesOnlyCacheFiles)
{
    ResynthesisRig r;
    const auto folder = r.cacheFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The pattern is an unsigned decimal number, an underscore, a number that may be negative, and
    // ".tmp". The second name uses the largest 64-bit unsigned and 32-bit signed values, so both
    // parts are tested at full length.
    const juce::StringArray cacheFiles{ "123_-45.tmp", "18446744073709551615_2147483647.tmp", "0_0.tmp" };
    // Near misses that have to survive: too many parts, letters, an empty part, a lone minus sign,
    // another extension, and a sign in front of the first number.
    const juce::StringArray others{ "notes.tmp", "1_2_3.tmp", "a_1.tmp",       "12_.tmp", "_12.tmp",
                                    "12_-.tmp",  "take.wav",  "12_34.tmp.bak", "-1_2.tmp" };

    for (const auto& name : cacheFiles)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    for (const auto& name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    // A valid cache name inside a subfolder, which shows that clearing does not go down into
    // folders.
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("sub/1_2.tmp").replaceWithText ("x"));

    // With false the folder is stored and its files stay; the same call with true then deletes the
    // cache files.
    r.synth->setResynthesisCacheFolder (folder, false);
    EXPECT_TRUE (folder.getChildFile ("0_0.tmp").existsAsFile());

    r.synth->setResynthesisCacheFolder (folder, true);
    EXPECT_EQ (r.synth->getCacheFolder(), folder);

    for (const auto& name : cacheFiles)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const auto& name : others)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;

    EXPECT_TRUE (folder.getChildFile ("sub/1_2.tmp").existsAsFile());

    // A file instead of a folder: stored, nothing deleted.
    r.synth->setResynthesisCacheFolder (folder.getChildFile ("take.wav"), true);
    EXPECT_TRUE (folder.getChildFile ("take.wav").existsAsFile());
}

TEST (WavetableResynthesis, TheLoadingStatusNamesTheSourceAndTheProgressFollowsTheTables)
{
    const auto tone = sawWave (220.0, 44100.0, 11025);

    struct Case
    {
        bool removeNoise;
        juce::StringArray statuses;
    };

    const Case cases[] = {
        { true, { "Remove Noise for tone.wav", "Resynthesising tone.wav" } },
        { false, { "Resynthesising tone.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.removeNoise);
        WavetableResynthesisOptions o;
        o.rootNote = 57;
        o.removeNoise = c.removeNoise;

        juce::StringArray statuses;
        std::vector<double> progress;
        // The callbacks hold references to the lists above, so the lists are declared before the
        // reporter and outlive the resynthesis call.
        WavetableResynthesis::Reporter reporter;
        reporter.sourceName = "tone.wav";
        reporter.status = [&] (const juce::String& s) { statuses.add (s); };
        reporter.progress = [&] (double p) { progress.push_back (p); };

        WavetableTableSet set;
        ASSERT_TRUE (WavetableResynthesis::resynthesise (tone, 44100.0, o, set, reporter).wasOk());
        EXPECT_EQ (statuses, c.statuses);

        // 0 before the first table, then the share of the tables done before each one.
        const auto n = set.tables.size();
        ASSERT_EQ (n, 64u);
        // One report of 0 before the work and one before each of the 64 tables, so 0 comes twice
        // and the last value is 63/64. The progress does not reach 1 by itself.
        ASSERT_EQ (progress.size(), n + 1);
        EXPECT_EQ (progress.front(), 0.0);
        EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ (progress.back(), (double) (n - 1) / (double) n);
    }

    // The synth shows them as the controller's loading status, with the slot's reference.
    ResynthesisRig r;
    WavetableResynthesisOptions o;
    o.rootNote = 57;
    o.removeNoise = false;
    r.synth->setResynthesisOptions (o);
    r.load (tone, 44100.0, "{PROJECT_FOLDER}tone.wav");
    EXPECT_EQ (r.tableCount(), 64);
    // The message still stands after the load, and the synth passes the whole reference as the
    // source name, with its folder wildcard.
    EXPECT_EQ (r.mc.getSampleManager().getPreloadMessage(), "Resynthesising {PROJECT_FOLDER}tone.wav");
    EXPECT_DOUBLE_EQ (r.mc.getSampleManager().getPreloadProgress(), 63.0 / 64.0);
}

TEST (WavetableResynthesis, BuffersFromMemoryAreCachedByTheirSamples)
{
    ResynthesisRig r;
    ASSERT_TRUE (r.cacheFolder().createDirectory().wasOk());
    r.synth->setCacheFolder (r.cacheFolder());

    // Both buffers have 16384 samples, the same rate and an empty reference. Just the sample
    // values can tell them apart in the cache name.
    const auto small = cycleFile (512, 32), large = cycleFile (1024, 16);

    r.load (small, 48000.0, "");
    EXPECT_EQ (r.tableCount(), 32);
    const auto smallName = r.synth->getResynthesisCacheName();
    EXPECT_TRUE (WavetableSynth::isCacheFileName (smallName + ".tmp")) << smallName;

    // Another buffer from memory has the same reference, but not the tables of the first.
    r.load (large, 48000.0, "");
    EXPECT_EQ (r.tableCount(), 16);
    EXPECT_NE (r.synth->getResynthesisCacheName(), smallName);

    r.load (small, 48000.0, "");
    EXPECT_EQ (r.synth->getResynthesisCacheName(), smallName);
    // Three loads leave two files: the last one produced the first name again and added nothing.
    EXPECT_EQ (r.cacheFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST (WavetableResynthesis, SamplesWrittenIntoTheSlotRebuildTheTables)
{
    ResynthesisRig r;
    r.load (cycleFile (512, 32), 48000.0, "");
    ASSERT_EQ (r.tableCount(), 32);
    const auto before = r.synth->getTablesAsBuffer();

    // A script writes the slot's samples and announces the change, as AudioFile.update() does.
    auto& buffer = r.synth->getBuffer();
    const int loads = r.synth->getNumBankLoads();

    // Goes through the channels until getChannelBuffer returns something that is no VariantBuffer,
    // which marks the end of the channels.
    for (int c = 0;; ++c)
    {
        // The var has to stay alive while samples is used, since it holds the reference to the
        // buffer behind that pointer.
        auto channel = buffer.getChannelBuffer (c, false);
        auto* samples = VariantBuffer::fromVar (channel);

        if (samples == nullptr)
            break;

        juce::FloatVectorOperations::negate (samples->getWritePointer(), samples->getReadPointer(), samples->size());
    }

    // Writing the samples does not start a rebuild by itself; the synth reacts to this event.
    buffer.getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ContentChanged, -1,
                                              juce::sendNotificationAsync);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            r.start();
            r.render (1);
            return r.synth->getNumBankLoads() > loads;
        }));

    const auto after = r.synth->getTablesAsBuffer();
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());
    float largestDifference = 0.0f;

    for (int i = 0; i < after.getNumSamples(); ++i)
    {
        EXPECT_NEAR (after.getSample (0, i), -before.getSample (0, i), 0.01f) << i;
        largestDifference = juce::jmax (largestDifference, std::abs (after.getSample (0, i) - before.getSample (0, i)));

        // Stops at the first mismatch, so a wrong result does not print a failure for each sample.
        if (::testing::Test::HasFailure())
            break;
    }

    // Near-zero tables would pass the sign check above as well. A difference of more than 0.5
    // proves that the tables have level and were really rebuilt.
    EXPECT_GT (largestDifference, 0.5f);
}

TEST (WavetableResynthesis, ALinkedAudioFileRebuildsTheBankAndIsTheOneListenedTo)
{
    ResynthesisRig r;
    r.load (cycleFile (512, 32), 48000.0, "");
    ASSERT_EQ (r.tableCount(), 32);

    // Another module's audio file, already loaded before the link.
    ProcessorWithSingleStaticExternalData other (r.mc.host(), diza::ExternalData::DataType::AudioFile, 1);
    auto* shared = other.getAudioFile (0);
    ASSERT_NE (shared, nullptr);
    // Loaded before the link, so no load event will follow: linking itself has to start the
    // resynthesis. The files in this test have 32, 16, 8 and 4 cycles, so the table count names
    // the source.
    shared->loadBuffer (cycleFile (512, 16), 48000.0, {});

    // Holds a reference to the synth's first buffer, because after linkTo the synth uses the
    // shared one and the test still loads audio into the old one.
    const juce::ReferenceCountedObjectPtr<MultiChannelAudioBuffer> own (&r.synth->getBuffer());
    // Returns whether a load was completed in time. The last check expects false and has to wait
    // out its whole timeout, so it passes 500 ms instead of the default 20 s.
    const auto waitForLoad = [&] (int before, int timeoutMs = 20000)
    {
        return pumpUntil (
            [&]
            {
                r.start();
                r.render (1);
                return r.synth->getNumBankLoads() > before;
            },
            timeoutMs);
    };

    int loads = r.synth->getNumBankLoads();
    ASSERT_TRUE (r.synth->linkTo (diza::ExternalData::DataType::AudioFile, other, 0, 0));
    ASSERT_TRUE (waitForLoad (loads)) << "the linked file's audio is resynthesised at once";
    EXPECT_EQ (r.tableCount(), 16);

    loads = r.synth->getNumBankLoads();
    shared->loadBuffer (cycleFile (512, 8), 48000.0, {});
    ASSERT_TRUE (waitForLoad (loads)) << "a load into the linked file is heard";
    EXPECT_EQ (r.tableCount(), 8);

    // The file it had before is no longer its slot: loading it changes nothing.
    loads = r.synth->getNumBankLoads();
    own->loadBuffer (cycleFile (512, 4), 48000.0, {});
    EXPECT_FALSE (waitForLoad (loads, 500));
    EXPECT_EQ (r.tableCount(), 8);
}

TEST (WavetableResynthesis, NewPostProcessingRebuildsTheBankFromTheKeptTables)
{
    ResynthesisRig r;
    WavetableResynthesisOptions o;
    o.rootNote = 57;
    o.removeNoise = false;
    r.synth->setResynthesisOptions (o);

    auto& samples = r.mc.getSampleManager();
    const auto tone = sawWave (220.0, 44100.0, 11025);
    r.load (tone, 44100.0, "");
    ASSERT_EQ (r.tableCount(), 64);
    EXPECT_FALSE (r.synth->getCacheBlob().isEmpty()); // kept without a cache folder
    const auto plain = r.synth->getTablesAsBuffer();

    WavetableSynth::PostFXProcessor fold;
    fold.type = WavetableSynth::PostFXProcessor::Fold;
    fold.function = WavetableSynth::PostFXProcessor::getFunction (fold.type);

    // Like ResynthesisRig::load, but it changes the processor list and leaves the slot's audio
    // alone, so the new bank must come from the tables the synth has kept.
    auto rebuild = [&] (std::vector<WavetableSynth::PostFXProcessor> list)
    {
        const int before = r.synth->getNumBankLoads();
        r.synth->applyPostFXAndRebuild (std::move (list));
        return pumpUntil (
            [&]
            {
                r.start();
                r.render (1);
                return r.synth->getNumBankLoads() > before;
            });
    };

    // No analysis runs (it would leave its status), yet the bank holds the folded tables.
    EXPECT_EQ (samples.getPreloadMessage(), "Resynthesising {INTERNAL}");
    // The message of the first load serves as a probe: a new analysis would write it again, while
    // the rebuild leaves it empty.
    ASSERT_TRUE (rebuild ({ fold }));
    EXPECT_EQ (samples.getPreloadMessage(), "");
    const auto folded = r.synth->getTablesAsBuffer();
    ASSERT_EQ (folded.getNumSamples(), plain.getNumSamples());

    // The same as a whole load with that post-processing (up to the kept tables' 24 bits).
    r.load (tone, 44100.0, "");
    // The processor list set by the rebuild still applies to this load, so both ways must give the
    // same tables. The kept tables have 24 bits, which accounts for the small tolerance.
    const auto loaded = r.synth->getTablesAsBuffer();
    float difference = 0.0f, change = 0.0f;

    for (int i = 0; i < loaded.getNumSamples(); ++i)
    {
        difference = juce::jmax (difference, std::abs (loaded.getSample (0, i) - folded.getSample (0, i)));
        change = juce::jmax (change, std::abs (plain.getSample (0, i) - folded.getSample (0, i)));
    }

    EXPECT_LT (difference, 1.0e-4f);
    // Guards the comparison above: if the fold had never been applied, loaded and rebuilt tables
    // would agree just as well.
    EXPECT_GT (change, 0.1f);

    // An empty list brings the plain tables back.
    ASSERT_TRUE (rebuild ({}));
    const auto again = r.synth->getTablesAsBuffer();

    for (int i = 0; i < again.getNumSamples(); i += 97)
        ASSERT_NEAR (again.getSample (0, i), plain.getSample (0, i), 1.0e-4f) << i;

    // A failed load keeps nothing to rebuild from; a bank that is no resynthesis is left alone.
    auto odd = cycleFile (1024, 43);
    odd.setSize (1, 44100, true);
    r.load (odd, 44100.0, "", { 0, 1024 });
    EXPECT_EQ (r.synth->getNumSounds(), 0);
    // The tables kept from the last good load are dropped, so a later rebuild cannot bring back
    // the sound of audio that is no longer in the slot.
    EXPECT_TRUE (r.synth->getCacheBlob().isEmpty());

    const int beforeEmpty = r.synth->getNumBankLoads();
    // Index 0 selects no bank, but the change still counts as a load, which is what the pump waits
    // for.
    r.set (WavetableSynth::LoadedBankIndex, 0.0f);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            r.start();
            return r.synth->getNumBankLoads() > beforeEmpty;
        }));
    const int loads = r.synth->getNumBankLoads();
    r.synth->applyPostFXAndRebuild ({ fold });
    // The condition is never true, so this lets the message loop run for the full 100 ms, time
    // enough for an unwanted rebuild to show in the counter.
    pumpUntil ([] { return false; }, 100);
    r.start();
    EXPECT_EQ (r.synth->getNumBankLoads(), loads);
}

TEST (WavetableMipMap, CompressedTreesHoldOneFlacStreamPerChannel)
{
    WavetableTableSet set;
    set.sampleRate = 48000.0;
    // Set by hand to match the two-channel buffers added below.
    set.numChannels = 2;

    for (int j = 0; j < 4; ++j)
    {
        juce::AudioBuffer<float> t (2, 2048);

        for (int i = 0; i < 2048; ++i)
        {
            const double x = juce::MathConstants<double>::twoPi * i / 2048.0;
            t.setSample (0, i, (float) (0.6 * std::sin (x) + 0.1 * j * std::sin (5.0 * x)));
            t.setSample (1, i, (float) (0.4 * std::cos (x)));
        }

        set.tables.push_back (t);
    }

    // Builds the range of notes 0 to 11 with root 6 twice from the same set. The two trees differ
    // in the second option alone, the compression flag.
    const auto raw = WavetableMipMap::build (6, 0, 11, set).writeTree ({ false, false, 0 });
    const auto compressed = WavetableMipMap::build (6, 0, 11, set).writeTree ({ false, true, 0 });

    EXPECT_FALSE ((bool) raw["useCompression"]);
    EXPECT_TRUE ((bool) compressed["useCompression"]);

    for (auto* id : { "data", "data1" })
    {
        SCOPED_TRACE (id);
        const auto* mb = compressed[id].getBinaryData();
        ASSERT_NE (mb, nullptr);
        // The marker that opens each native FLAC stream. Finding it in "data" and in "data1" shows
        // that the channels are stored as two separate streams and not as one stereo stream.
        EXPECT_EQ (mb->toString().substring (0, 4), "fLaC");
        EXPECT_LT (mb->getSize(), raw[id].getBinaryData()->getSize());
    }

    // The sound decodes the streams to the raw tables, up to 24 bits.
    const WavetableSound a (raw), b (compressed);
    ASSERT_TRUE (b.isPlayable());
    ASSERT_TRUE (b.stereo);
    ASSERT_EQ (b.tableSize, a.tableSize);
    ASSERT_EQ (b.amount, 4);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < a.tableSize; i += 7)
                ASSERT_NEAR (b.getTable (c, k)[i], a.getTable (c, k)[i], 1.0e-6f) << c << " " << k << " " << i;
}

} // namespace
} // namespace vezu::test
