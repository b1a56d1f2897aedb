/*
 * Runs audio through the block encoder and decoder and checks both the bytes in between and the
 * samples that come out. A block covers 4096 samples per channel: four shift bytes, a check word,
 * then cycles that each carry a three-byte header and packed values. The helpers encode a buffer,
 * recompute the 16-bit values it should hold, and walk the cycle headers on their own, so the
 * tests can compare the stream with the decoder's result. Other tests build or damage blocks by
 * hand to reach shifts and errors the encoder would not produce on request. A decode that starts
 * mid-stream needs the stream position and the decoder's sample position set to the same block.
 */
#include "streaming/codec/BlockCoder.h"
#include "streaming/codec/SampleConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace zevu;

namespace
{
struct Encoded
{
    juce::MemoryBlock bytes;
    // Byte position of each block within bytes. Channels of one block share an entry, so the size
    // is the number of blocks, not of channel blocks.
    juce::Array<uint32_t> offsets;
};

Encoded encode (const juce::AudioBuffer<float>& audio, EncoderOptions options = EncoderOptions::getWriterOptions())
{
    BlockEncoder encoder;
    encoder.setOptions (options);
    Encoded e;
    juce::MemoryOutputStream out (e.bytes, false);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // this function returns one.
    EXPECT_TRUE (encoder.compressBuffer (audio, out, e.offsets));
    // JUCE trims the target memory block to the written length on flush. Before that its size may
    // include spare capacity, and the comparison below would fail.
    out.flush();
    EXPECT_EQ (encoder.getNumBytesWritten(), e.bytes.getSize());
    EXPECT_EQ (encoder.getNumBlocks(), e.offsets.size());
    return e;
}

juce::AudioBuffer<float> mono (int n, const std::function<float (int)>& f)
{
    juce::AudioBuffer<float> b (1, n);

    for (int i = 0; i < n; ++i)
        b.setSample (0, i, f (i));

    return b;
}

// The 16-bit values the encoder stores for a block: its own conversion, shifts included.
std::vector<int16_t> storedValues (const float* samples, int n, int mode, std::vector<int>* shifts = nullptr)
{
    std::vector<int16_t> v (static_cast<size_t> (n));
    NormalisationMap map;
    // Taking the reference values from the conversion itself keeps rounding out of the comparison:
    // a mismatch then points to the packing or unpacking. The 4 is the normalisation threshold and
    // has to agree with the options used for encoding when a test compares shifts.
    normaliseToInt16 (samples, v.data(), n, map, mode, 4, 0);

    // One shift per started range of 1024 samples; 4096 samples give four.
    if (shifts != nullptr)
        for (int i = 0; i < (n + 1023) / 1024; ++i)
            shifts->push_back (map.getShift (i));

    return v;
}

struct CycleHeader
{
    // h holds flags in its upper bits and a width in its low five. For a plain cycle c is the
    // sample count; for a downsampled one its low byte is the base-2 logarithm of the length and
    // its high byte the width of the errors.
    int h, c;
};

// Walks one channel block's cycles from its start (after the normalisation bytes and check word).
std::vector<CycleHeader> cycleHeaders (const juce::MemoryBlock& bytes, size_t blockStart, size_t* blockEnd = nullptr)
{
    // Meant for encoder output only: a width without a packer has no byte count, so the walk
    // cannot step over such a cycle.
    CompressorList list;
    std::vector<CycleHeader> headers;
    const auto* d = static_cast<const uint8_t*> (bytes.getData());
    size_t p = blockStart + 8;
    int samples = 0;

    // Stops once the block's samples are accounted for, or when fewer than the three header bytes
    // remain.
    while (samples < 4096 && p + 3 <= bytes.getSize())
    {
        const int h = d[p], c = d[p + 1] | (d[p + 2] << 8);
        headers.push_back ({ h, c });
        p += 3;

        if ((h & 0xc0) != 0)
        {
            const int length = 1 << (c & 31);
            // A downsampled cycle stores anchors first, one for every four samples plus a closing
            // one, then errors for the remaining samples. With c & 31 = 10 that is 1024 samples:
            // 257 anchors and 767 errors.
            p += static_cast<size_t> (list.getCompressorForWidth (h & 31)->getByteCount (length / 4 + 1));

            // Error width 0 means the interpolation was exact and no error bytes follow.
            if (((c >> 8) & 31) != 0)
                p += static_cast<size_t> (list.getCompressorForWidth (c >> 8)->getByteCount (length - length / 4 - 1));

            samples += length;
        }
        else
        {
            // The mask drops the 0x20 flag: 0x20 is width 0 with no data, 0x24 is width 4 and 0x30
            // is width 16.
            p += static_cast<size_t> (list.getCompressorForWidth (h & 31)->getByteCount (c));
            samples += c;
        }
    }

    // Now one past the last cycle's data, which lets a caller check that no bytes are left over or
    // missing.
    if (blockEnd != nullptr)
        *blockEnd = p;

    return headers;
}
} // namespace

TEST (BlockCoder, BlocksComeBackSampleForSampleWithTheCyclesTheyNeed)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> noiseSamples (4096);

    for (auto& x : noiseSamples)
        x = noise (rng);

    struct Case
    {
        const char* name;
        std::function<float (int)> signal;
        std::vector<CycleHeader> expected; // empty: checked by the rule below
        bool expectDownsampled;
    };

    // Silence and the four-bit signal, which runs from -7 to 7, are expected as four cycles of
    // 1024. Full-range noise gains nothing from splitting, so it becomes one 16-bit cycle for the
    // whole block. The sine is smooth enough that at least one cycle should be downsampled.
    const std::vector<Case> cases{
        { "silence",
          [] (int) { return 0.0f; },
          { { 0x20, 1024 }, { 0x20, 1024 }, { 0x20, 1024 }, { 0x20, 1024 } },
          false },
        { "four bits",
          [] (int i) { return static_cast<float> ((i % 15) - 7) / 32767.0f; },
          { { 0x24, 1024 }, { 0x24, 1024 }, { 0x24, 1024 }, { 0x24, 1024 } },
          false },
        { "noise", [&] (int i) { return noiseSamples[static_cast<size_t> (i)]; }, { { 0x30, 4096 } }, false },
        { "sine", [] (int i) { return 0.8f * std::sin (static_cast<float> (i) * 0.01f); }, {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = mono (4096, c.signal);
        const auto e = encode (audio);
        // Must hold before the block is read: the checks below assume that the bytes contain
        // exactly one block.
        ASSERT_EQ (e.offsets.size(), 1);

        const auto* d = static_cast<const uint8_t*> (e.bytes.getData());
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (d), 0u) << "no normalisation with the writer's options";
        EXPECT_TRUE (isValidCheckWord (juce::ByteOrder::littleEndianInt (d + 4)));

        size_t end = 0;
        const auto headers = cycleHeaders (e.bytes, 0, &end);
        EXPECT_EQ (end, e.bytes.getSize()) << "the cycles fill the block exactly";

        if (!c.expected.empty())
        {
            ASSERT_EQ (headers.size(), c.expected.size());

            for (size_t i = 0; i < headers.size(); ++i)
            {
                EXPECT_EQ (headers[i].h, c.expected[i].h) << i;
                EXPECT_EQ (headers[i].c, c.expected[i].c) << i;
            }
        }
        else
        {
            // Five bits or more: 1024-sample cycles, plain or downsampled (log2 1024 = 10).
            ASSERT_EQ (headers.size(), 4u);
            bool anyDownsampled = false;

            for (const auto& h : headers)
            {
                // Both top bits mark a downsampled cycle, whose c holds a logarithm; otherwise c
                // is a plain sample count. Testing c without looking at h would mix up the two
                // meanings.
                if ((h.h & 0xc0) == 0xc0)
                {
                    anyDownsampled = true;
                    EXPECT_EQ (h.c & 0xff, 10);
                }
                else
                {
                    EXPECT_EQ (h.c, 1024);
                }
            }

            EXPECT_EQ (anyDownsampled, c.expectDownsampled);
        }

        const auto stored = storedValues (audio.getReadPointer (0), 4096, 0);

        ZevuSampleBuffer ints (false, 1, 4096), floats (true, 1, 4096);

        // Each destination gets a fresh decoder and stream, since decoding moves both forward.
        for (auto* destination : { &ints, &floats })
        {
            BlockDecoder decoder;
            juce::MemoryInputStream in (e.bytes, false);
            EXPECT_TRUE (decoder.decode (*destination, false, in, 0, -1));
            EXPECT_EQ (decoder.getDecoderPosition(), 4096);
        }

        const auto* i16 = static_cast<const int16_t*> (ints.getReadPointer (0));
        const auto* f32 = static_cast<const float*> (floats.getReadPointer (0));
        int mismatches = 0;

        for (int i = 0; i < 4096; ++i)
        {
            mismatches += i16[i] != stored[static_cast<size_t> (i)];
            // Allows for float rounding only: one 16-bit step is about 3.05e-5, so a value off by
            // one still counts as a mismatch.
            mismatches += std::abs (f32[i] - static_cast<float> (stored[static_cast<size_t> (i)]) / 32767.0f) > 1.0e-7f;
        }

        EXPECT_EQ (mismatches, 0);
    }
}

TEST (BlockCoder, DownsampledCyclesRoundTripEveryLengthAndExtreme)
{
    // Full-scale alternation makes the interpolation error wrap 16 bits: both sides wrap alike.
    std::mt19937 rng (3);
    std::uniform_int_distribution<int> any (-32768, 32767);

    for (int length = 32; length <= 4096; length *= 2)
    {
        // Pattern 0 is random, 1 flips between the extremes, and 2 is a sawtooth that climbs by 37
        // per sample between -1000 and 1000.
        for (int pattern = 0; pattern < 3; ++pattern)
        {
            std::vector<int16_t> x (static_cast<size_t> (length));

            for (int i = 0; i < length; ++i)
                x[static_cast<size_t> (i)] = static_cast<int16_t> (pattern == 0   ? any (rng)
                                                                   : pattern == 1 ? ((i & 1) != 0 ? 32767 : -32768)
                                                                                  : (i * 37) % 2001 - 1000);

            std::vector<int16_t> anchors (static_cast<size_t> (length / 4 + 1)), errors (static_cast<size_t> (length)),
                y (static_cast<size_t> (length));
            // Anchors and errors are both taken from the original samples; decoding then
            // interpolates the anchors into y and corrects y in place. The correction has to come
            // last because it works on the interpolated values.
            Downsampling::makeAnchors (x.data(), length, anchors.data());
            Downsampling::makeErrorSignal (x.data(), length, errors.data());
            Downsampling::upsampleAnchors (anchors.data(), length, y.data());
            // Wrapping cancels out. If the interpolation gives 32767 for a sample of -32768, the
            // error 65535 is stored as -1, and 32767 - (-1) wraps back to -32768.
            Downsampling::subtractErrors (y.data(), length, errors.data());
            EXPECT_EQ (y, x) << length << " samples, pattern " << pattern;
        }
    }
}

TEST (BlockCoder, AShortFileEndsWithAFillerCycleAndReadsFromItsSecondBlock)
{
    // 5000 samples fill one block and 904 samples of the next, leaving 8192 - 5000 = 3192 to fill.
    const auto audio = mono (5000, [] (int i) { return 0.5f * std::sin (static_cast<float> (i) * 0.003f); });
    const auto e = encode (audio);
    ASSERT_EQ (e.offsets.size(), 2);

    const auto headers = cycleHeaders (e.bytes, e.offsets[1]);
    ASSERT_EQ (headers.size(), 2u);
    EXPECT_EQ (headers[0].c, 904);
    // The filler has width 0, so it costs only its header and decodes to zeros.
    EXPECT_EQ (headers[1].h, 0x20);
    EXPECT_EQ (headers[1].c, 3192);

    const auto stored = storedValues (audio.getReadPointer (0), 5000, 0);

    {
        // Larger than the audio on purpose: the decoder knows nothing of the 5000-sample length
        // and delivers the filler as samples too.
        ZevuSampleBuffer all (false, 1, 8192);
        BlockDecoder decoder;
        juce::MemoryInputStream in (e.bytes, false);
        EXPECT_TRUE (decoder.decode (all, false, in, 0, -1));
        EXPECT_EQ (decoder.getDecoderPosition(), 8192);
        const auto* s = static_cast<const int16_t*> (all.getReadPointer (0));
        EXPECT_EQ (std::vector<int16_t> (s, s + 5000), stored);
        EXPECT_EQ (std::vector<int16_t> (s + 5000, s + 8192), std::vector<int16_t> (3192, 0));
    }

    // From sample 5000: block 1 from its start, skipping 904 samples.
    {
        // The start passed to decode is an absolute sample position. With the decoder placed at
        // 4096, a start of 4500 drops the first 404 samples of block 1 and returns the 100 after
        // them.
        ZevuSampleBuffer tail (false, 1, 100);
        BlockDecoder decoder;
        juce::MemoryInputStream in (e.bytes, false);
        in.setPosition (e.offsets[1]);
        // Goes with the stream position set above: the stream stands at the first byte of block 1,
        // and this says that byte belongs to sample 4096. With only one of the two set, the
        // decoder would return samples from the wrong place.
        decoder.setDecoderPosition (4096);

        // The reference cycle comes from block 0's last cycle in a continuous read; a seek reads
        // only plain and downsampled cycles, which need none.
        EXPECT_TRUE (decoder.decode (tail, false, in, 4500, -1));
        const auto* s = static_cast<const int16_t*> (tail.getReadPointer (0));
        EXPECT_EQ (std::vector<int16_t> (s, s + 100),
                   std::vector<int16_t> (stored.begin() + 4500, stored.begin() + 4600));
    }
}

TEST (BlockCoder, QuietPassagesAreScaledUpPerQuarterBlock)
{
    // Quarters peaking at 6 bits, 13 bits, silence and 10 bits.
    const float peaks[]{ 20.0f / 32767.0f, 3000.0f / 32767.0f, 0.0f, 400.0f / 32767.0f };
    const auto audio =
        mono (4096, [&] (int i) { return peaks[i / 1024] * std::sin (static_cast<float> (i) * 0.05f + 0.3f); });

    std::vector<int> shifts;
    storedValues (audio.getReadPointer (0), 4096, PerQuarterBlockNormalisation, &shifts);
    // The fourth quarter peaks at 400, which takes 10 bits with its sign, so it moves up by 16 -
    // 10 = 6. Silence has nothing to scale and stays at 0.
    EXPECT_EQ (shifts, (std::vector<int>{ 8, 0, 0, 6 }))
        << "6 bits: 16 - 6 capped at 8; 13 bits: 3, under the threshold 4";

    auto options = EncoderOptions::getWriterOptions();
    options.normalisationMode = PerQuarterBlockNormalisation;
    const auto e = encode (audio, options);
    const auto* d = static_cast<const uint8_t*> (e.bytes.getData());
    // The first four bytes of the block are the shifts themselves, one per quarter, in order.
    EXPECT_EQ (std::vector<int> (d, d + 4), shifts);

    ZevuSampleBuffer floats (true, 1, 4096), ints (false, 1, 4096);

    // The same bytes are decoded both ways. The float buffer has its scaling applied during the
    // decode, while the integer buffer keeps the raised values and leaves the scaling to
    // convertToFloat; the two must agree.
    for (auto* destination : { &floats, &ints })
    {
        BlockDecoder decoder;
        juce::MemoryInputStream in (e.bytes, false);
        ASSERT_TRUE (decoder.decode (*destination, false, in, 0, -1));
    }

    std::vector<float> converted (4096);
    float* channels[]{ converted.data() };
    ints.convertToFloat (channels, 1, 0, 4096);

    const auto* f = static_cast<const float*> (floats.getReadPointer (0));
    float worst = 0.0f;

    for (int i = 0; i < 4096; ++i)
    {
        // A shift of s makes a step 2^s times finer. In the first quarter, with shift 8, the
        // allowed error is 1 / (32767 * 256); dividing by it puts all quarters on one scale.
        const float tolerance = 1.0f / (32767.0f * static_cast<float> (1 << shifts[static_cast<size_t> (i / 1024)]));
        worst = std::max (worst, std::abs (f[i] - audio.getSample (0, i)) / tolerance);
        EXPECT_FLOAT_EQ (converted[static_cast<size_t> (i)], f[i]) << i;
    }

    EXPECT_LE (worst, 1.0f) << "within one step of the scaled resolution";
}

/** One version-3 block: four normalisation bytes, a check word, then one plain 16-bit cycle. */
juce::MemoryBlock versionThreeBlock (std::array<uint8_t, 4> shifts)
{
    // Built by hand so that the shifts can be chosen freely; the encoder would derive them from
    // the signal. The layout is 4 + 4 + 3 + 8192 bytes.
    juce::MemoryOutputStream block;
    block.write (shifts.data(), 4);
    // A fixed seed gives the same check word on each run.
    juce::Random r (1);
    block.writeInt (static_cast<int> (createCheckWord (r)));
    block.writeByte (0x30);
    // JUCE writes this little-endian, the order the cycle header uses. A count of 4096 makes the
    // single cycle fill the block.
    block.writeShort (4096);

    for (int i = 0; i < 4096; ++i)
        block.writeShort (static_cast<short> (1000 + (i % 7)));

    return block.getMemoryBlock();
}

TEST (BlockCoder, OnlyABlockWithAShiftMakesTheMapActive)
{
    struct Case
    {
        std::array<uint8_t, 4> shifts;
        bool active;
        // Neighbouring quarters with the same shift merge, so shifts 0, 2, 2, 0 count as one
        // range.
        int numRanges;
    };

    const Case cases[]{
        { { 0, 0, 0, 0 }, false, 0 },
        { { 0, 2, 2, 0 }, true, 1 },
        { { 0, 0, 0, 1 }, true, 1 },
        { { 0, 0, 0, 0 }, false, 0 }, // the same destination again: the earlier shift is gone
    };

    for (bool floats : { false, true })
    {
        // Shared by the cases below and not recreated for each, because the last case depends on a
        // shift left over from the one before it.
        ZevuSampleBuffer destination (floats, 1, 4096);

        for (const auto& c : cases)
        {
            const auto block = versionThreeBlock (c.shifts);
            BlockDecoder decoder;
            juce::MemoryInputStream in (block, false);
            ASSERT_TRUE (decoder.decode (destination, false, in, 0, -1));
            const auto shifts = juce::String::toHexString (c.shifts.data(), 4);
            EXPECT_EQ (destination.getNormalisationMap (0).isActive(), c.active) << shifts << " floats " << floats;

            // Ranges are compared only for integer destinations, which still need scaling later.
            // The map's active flag is expected for both kinds.
            if (!floats)
            {
                EXPECT_EQ (destination.getNormalisationRanges().size(), c.numRanges) << shifts;
            }
        }
    }
}

TEST (BlockCoder, AVersionThreeBlocksShiftsBecomeRangesOfTheBuffer)
{
    // Normalisation bytes 0, 2, 2, 0.
    const auto block = versionThreeBlock ({ 0, 2, 2, 0 });

    auto decodeFrom = [&] (int start, ZevuSampleBuffer& destination)
    {
        BlockDecoder decoder;
        juce::MemoryInputStream in (block, false);
        return decoder.decode (destination, false, in, start, -1);
    };

    ZevuSampleBuffer fromStart (false, 1, 4096);
    ASSERT_TRUE (decodeFrom (0, fromStart));
    ASSERT_EQ (fromStart.getNormalisationRanges().size(), 1);
    // Shift 2 applies from sample 1024 up to, but not including, 3072: the second and third
    // quarters as one range.
    EXPECT_EQ (fromStart.getNormalisationRanges()[0], (NormalisationRange{ 2, 0, 1024, 3072 }));

    std::vector<float> left (4096), right (4096);
    float* channels[]{ left.data(), right.data() };
    fromStart.convertToFloat (channels, 2, 0, 4096);

    for (int i : { 0, 1023, 1024, 2000, 3071, 3072, 4095 })
    {
        // The indices sit on either side of both range edges. Inside the range a stored 1000
        // stands for 1000 / (4 * 32767), outside it for 1000 / 32767.
        const float scale = i >= 1024 && i < 3072 ? 4.0f * 32767.0f : 32767.0f;
        EXPECT_FLOAT_EQ (left[static_cast<size_t> (i)], static_cast<float> (1000 + (i % 7)) / scale) << i;
        EXPECT_EQ (right[static_cast<size_t> (i)], left[static_cast<size_t> (i)]) << "one channel serves both";
    }

    // Ranges count from the start of the destination, not of the file: starting at 1000 turns 1024
    // into 24 and 3072 into 2072.
    ZevuSampleBuffer fromSample1000 (false, 1, 3096);
    ASSERT_TRUE (decodeFrom (1000, fromSample1000));
    ASSERT_EQ (fromSample1000.getNormalisationRanges().size(), 1);
    EXPECT_EQ (fromSample1000.getNormalisationRanges()[0], (NormalisationRange{ 2, 0, 24, 2072 }));
    EXPECT_EQ (*static_cast<const int16_t*> (fromSample1000.getReadPointer (0, 0)), 1000 + (1000 % 7));

    // A float destination scales while it copies.
    ZevuSampleBuffer floats (true, 1, 4096);
    ASSERT_TRUE (decodeFrom (0, floats));
    EXPECT_FLOAT_EQ (static_cast<const float*> (floats.getReadPointer (0))[2000], left[2000]);
}

TEST (BlockCoder, DamagedBlocksStopTheDecodeAndLeaveTheRestSilent)
{
    // A valid first block of a constant, so the damage shows where decoding stopped.
    const auto audio = mono (8192, [] (int i) { return i < 4096 ? 0.25f : 0.5f; });
    const auto good = encode (audio);
    const auto secondBlock = static_cast<size_t> (good.offsets[1]);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> secondBlockCycles;
    };

    // Each entry is a run of cycle headers, some with data. 0x31 asks for width 17, which has no
    // packer. The two zero cycles have 2048 and 2049 samples, one too many for 4096. The 0x30
    // cycle promises 8192 bytes but only three follow.
    const std::vector<Case> cases{
        { "a width code above 16", { 0x31, 0x00, 0x10 } },
        { "a plain cycle longer than its block", { 0x20, 0x00, 0x08, 0x20, 0x01, 0x08 } },
        { "a difference cycle longer than its reference", { 0x20, 0x00, 0x10 - 1, 0x02, 0x00, 0x08 } },
        { "a downsampled cycle of 2^31 samples", { 0xc4, 0x1f, 0x00 } },
        { "a downsampled cycle longer than its block", { 0x20, 0x00, 0x04, 0xc4, 0x0c, 0x00 } },
        { "a stream that ends inside a cycle", { 0x30, 0x00, 0x10, 0x01, 0x02, 0x03 } },
        { "a stream that ends inside a header", { 0x20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream damaged;
        // Keeps the first block whole along with the second block's shifts and check word, so
        // decoding gets as far as the replaced cycles before it fails.
        damaged.write (good.bytes.getData(), secondBlock + 8);
        damaged.write (c.secondBlockCycles.data(), c.secondBlockCycles.size());

        for (bool floatDestination : { false, true })
        {
            ZevuSampleBuffer destination (floatDestination, 1, 8192);

            // What was there before must not show through.
            for (int i = 0; i < 8192; ++i)
            {
                if (floatDestination)
                {
                    static_cast<float*> (destination.getWritePointer (0))[i] = 0.9f;
                }
                else
                {
                    static_cast<int16_t*> (destination.getWritePointer (0))[i] = 777;
                }
            }

            BlockDecoder decoder;
            juce::MemoryInputStream in (damaged.getData(), damaged.getDataSize(), false);
            EXPECT_FALSE (decoder.decode (destination, false, in, 0, -1));

            // Brings both sample types to the same scale so that one set of checks serves both.
            auto sample = [&] (int i)
            {
                return floatDestination
                           ? static_cast<const float*> (destination.getReadPointer (0))[i]
                           : static_cast<float> (static_cast<const int16_t*> (destination.getReadPointer (0))[i]) /
                                 32767.0f;
            };

            EXPECT_NEAR (sample (0), 0.25f, 1.0e-4f);
            // The last sample before the damaged block must survive, and the last one of the
            // damaged block must have been cleared from its earlier fill.
            EXPECT_NEAR (sample (4095), 0.25f, 1.0e-4f);
            EXPECT_EQ (sample (8191), 0.0f);
        }
    }
}

TEST (BlockCoder, ANormalisationShiftNoSixteenBitValueCouldHoldIsDamage)
{
    const auto good = encode (mono (8192, [] (int) { return 0.25f; }));
    juce::MemoryBlock damaged (good.bytes);
    // Overwrites the third shift byte of the second block; the cycles after it stay intact, so
    // only the shift can cause the failure.
    static_cast<uint8_t*> (damaged.getData())[good.offsets[1] + 2] = 200;

    ZevuSampleBuffer destination (false, 1, 8192);
    BlockDecoder decoder;
    juce::MemoryInputStream in (damaged, false);
    EXPECT_FALSE (decoder.decode (destination, false, in, 0, -1));
    // Sample 8000 lies in the second block's last quarter, outside the one whose shift was
    // changed, and still has to be silent.
    EXPECT_EQ (static_cast<const int16_t*> (destination.getReadPointer (0))[8000], 0);
    EXPECT_FALSE (destination.hasNormalisationRanges());
}

TEST (BlockCoder, StereoBlocksAlternateChannelsUnderOneOffset)
{
    juce::AudioBuffer<float> audio (2, 6000);

    for (int i = 0; i < 6000; ++i)
    {
        audio.setSample (0, i, 0.3f * std::sin (static_cast<float> (i) * 0.02f));
        audio.setSample (1, i, -0.6f * std::sin (static_cast<float> (i) * 0.007f));
    }

    const auto e = encode (audio);
    // 6000 samples need two blocks. Two channels give four channel blocks but still two offsets.
    EXPECT_EQ (e.offsets.size(), 2);

    ZevuSampleBuffer destination (false, 2, 6000);
    BlockDecoder decoder;
    juce::MemoryInputStream in (e.bytes, false);
    // The second argument is true here, with two channels to decode, and false in the mono tests.
    ASSERT_TRUE (decoder.decode (destination, true, in, 0, -1));

    for (int c = 0; c < 2; ++c)
    {
        const auto stored = storedValues (audio.getReadPointer (c), 6000, 0);
        const auto* s = static_cast<const int16_t*> (destination.getReadPointer (c));
        EXPECT_EQ (std::vector<int16_t> (s, s + 6000), stored) << "channel " << c;
    }
}

TEST (BlockCoder, SearchedCycleLengthsAndWholeBufferLevelsRoundTrip)
{
    const auto audio = mono (
        9000, [] (int i)
        { return 0.1f * std::sin (static_cast<float> (i) * 0.013f) * std::sin (static_cast<float> (i) * 0.0007f); });

    struct Case
    {
        const char* name;
        int16_t fixedLength;
        uint8_t downsampled, mode;
    };

    // A fixed length of 0 makes the encoder search for lengths. 777 does not divide 4096: five
    // such cycles cover 3885 samples and leave 211, so cycles must also work at a shorter length
    // at the end of a block.
    for (const auto& c :
         { Case{ "searched lengths", 0, 0, 0 }, Case{ "searched lengths with downsampling", 0, 1, 0 },
           Case{ "odd fixed length", 777, 1, 0 }, Case{ "whole-buffer level", 1024, 1, WholeBufferNormalisation } })
    {
        SCOPED_TRACE (c.name);
        auto options = EncoderOptions::getWriterOptions();
        options.fixedCycleLength = c.fixedLength;
        options.useDownsampledCycles = c.downsampled;
        options.normalisationMode = c.mode;
        options.wholeBlockBitLimit = 0;
        options.normalisationThreshold = 1;

        const auto e = encode (audio, options);
        ZevuSampleBuffer floats (true, 1, 9000);
        BlockDecoder decoder;
        juce::MemoryInputStream in (e.bytes, false);
        ASSERT_TRUE (decoder.decode (floats, false, in, 0, -1));

        // A peak of 0.1 leaves three bits of headroom: the whole-buffer level scales by 8.
        const float step = (c.mode == WholeBufferNormalisation ? 0.125f : 1.0f) / 32767.0f;
        float worst = 0.0f;

        for (int i = 0; i < 9000; ++i)
            worst = std::max (
                worst, std::abs (static_cast<const float*> (floats.getReadPointer (0))[i] - audio.getSample (0, i)));

        EXPECT_LE (worst, step);
        // The input does not fall exactly on 16-bit steps, so some error is expected; zero would
        // mean the comparison was not measuring the conversion.
        EXPECT_GT (worst, 0.0f);
    }

    // 0.1 * 8 = 0.8 still fits, while 0.1 * 16 = 1.6 does not.
    EXPECT_EQ (getWholeBufferShift (0.1f), 3);
    EXPECT_EQ (getWholeBufferShift (0.2505f), 1) << "12 dB down but a little above a quarter: two shifts would wrap";
    // Silence has no peak to limit the shift, so it gets the cap of 8.
    EXPECT_EQ (getWholeBufferShift (0.0f), 8);
}
