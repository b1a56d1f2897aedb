/*
 * Checks the packers that store runs of 16-bit values at a fixed number of bits each. The first
 * test looks a packer up by the values it must hold, as an encoder would, and again by its width,
 * as a decoder would, and expects the same object. The second pins byte counts and exact byte
 * layouts, and the third packs and unpacks runs of many lengths, with a guard element after each
 * buffer. The runs come mostly from one seeded generator that is sure to include the requested
 * peak.
 */
#include "streaming/codec/BitCompressors.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace zevu;

namespace
{
// count values in -peak...peak that reach the peak (or, for peak 1 without negatives, 0 and 1).
std::vector<int16_t> runReaching (int peak, int count, bool withNegatives = true)
{
    // The seed depends only on the arguments, so a failing combination of peak and count can be
    // run again with the same values.
    std::vector<int16_t> v (static_cast<size_t> (count));
    std::mt19937 rng (static_cast<unsigned> (peak * 31 + count));
    const int low = withNegatives ? -peak : 0;
    std::uniform_int_distribution<int> d (std::max (low, -32768), std::min (peak, 32767));

    for (auto& x : v)
        x = static_cast<int16_t> (d (rng));

    // Random draws may miss the peak, and the expected width depends on it, so it is planted in
    // the middle. A count of 1 puts it at index 0; a count of 0 has no element to write.
    if (count > 0)
        v[static_cast<size_t> (count / 2)] = static_cast<int16_t> (peak > 32767 ? -32768 : peak);

    return v;
}
} // namespace

TEST (BitCompressors, EachRunGoesToTheNarrowestPackerThatHoldsIt)
{
    struct Case
    {
        const char* name;
        std::vector<int16_t> values;
        // The bits a run needs and the width it is stored at can differ, because only some widths
        // have a packer: 3 bits go to 4, 5 to 6, 9 to 10 and 15 to 16.
        int bits;
        int width;
    };

    // The peaks sit on both sides of a width's limit. With a sign, n bits reach 2^(n-1) - 1, so 7
    // fits four bits while 8 needs five. One bit serves only runs without negatives, so a single
    // -1 moves zeros and ones to two bits.
    const std::vector<Case> cases{
        { "zeros", std::vector<int16_t> (40, 0), 0, 0 },
        { "zeros and ones", runReaching (1, 40, false), 1, 1 },
        { "zeros, ones and a -1", { 0, 1, 1, -1, 0 }, 2, 2 },
        { "zeros, ones and a 2", { 0, 1, 2, 0 }, 3, 4 },
        { "a lone -1", { -1 }, 2, 2 },
        { "peak 7", runReaching (7, 40), 4, 4 },
        { "peak 8", runReaching (8, 40), 5, 6 },
        { "peak 31", runReaching (31, 40), 6, 6 },
        { "peak 127", runReaching (127, 40), 8, 8 },
        { "peak 128", runReaching (128, 40), 9, 10 },
        { "peak 2047", runReaching (2047, 40), 12, 12 },
        { "peak 8191", runReaching (8191, 40), 14, 14 },
        { "peak 8192", runReaching (8192, 40), 15, 16 },
        { "-32768", { 3, -32768, 5 }, 16, 16 },
    };

    CompressorList list;

    for (const auto& c : cases)
    {
        const int n = static_cast<int> (c.values.size());
        EXPECT_EQ (getBitsNeeded (c.values.data(), n), c.bits) << c.name;

        const auto* packer = list.getCompressorForValues (c.values.data(), n);
        ASSERT_NE (packer, nullptr) << c.name;
        EXPECT_EQ (packer->getBitWidth(), c.width) << c.name;
        EXPECT_EQ (list.getCompressorForWidth (c.width), packer) << "the decoder finds it by its width: " << c.name;
    }

    // A width without a packer yields null, which lets a caller reject a bad width code.
    EXPECT_EQ (list.getCompressorForWidth (17), nullptr);
    EXPECT_EQ (list.getCompressorForWidth (-1), nullptr);
}

TEST (BitCompressors, ByteCountsAndLayoutsAreThoseOfTheFileFormat)
{
    CompressorList list;
    auto packerOf = [&] (int width) { return list.getCompressorForWidth (width); };

    struct Case
    {
        // For example, six values at 12 bits: four fill a group of 6 bytes, two plain values take
        // 4, and one zero byte makes 11.
        int width, count, bytes;
    };

    // Group packers store the values after the last whole group as plain 16-bit values; the
    // rest of the byte count is zero bytes.
    for (const auto& c : std::vector<Case>{ { 6, 9, 8 },
                                            { 6, 12, 17 },
                                            { 6, 8, 6 },
                                            { 12, 6, 11 },
                                            { 12, 4, 6 },
                                            { 10, 8, 10 },
                                            { 10, 9, 13 },
                                            { 14, 8, 14 },
                                            { 14, 1, 3 },
                                            { 4, 3, 2 },
                                            { 2, 5, 2 },
                                            { 1, 9, 2 },
                                            { 8, 7, 7 },
                                            { 16, 7, 14 },
                                            { 0, 4096, 0 } })
        EXPECT_EQ (packerOf (c.width)->getByteCount (c.count), c.bytes) << c.width << " bits, " << c.count << " values";

    // Six bits of 12 values: one group of six bytes, four plain values, three zero bytes.
    {
        std::vector<int16_t> values{ -30, -29, -28, -27, -26, -25, -24, -23, 100, -200, 300, -400 };
        // Filled with a non-zero pattern so that the trailing zeros checked below must have been
        // written by the packer.
        std::vector<uint8_t> bytes (17, 0xee);
        packerOf (6)->compress (bytes.data(), values.data(), 12);

        // y = x + 31 = 1...8, most significant bit first in little-endian words.
        const std::vector<uint8_t> group{ 0x20, 0x04, 0x14, 0xc4, 0xc8, 0x61 };
        // The codes 1, 2 and the top four bits of 3 form 000001 000010 0000, which is 0x0420 and
        // is stored as 20 04. The low two bits of 3 open the next word.
        EXPECT_EQ (std::vector<uint8_t> (bytes.begin(), bytes.begin() + 6), group);
        EXPECT_EQ (bytes[6], 100);
        EXPECT_EQ (bytes[7], 0);
        // The four plain values occupy bytes 6 to 13, so the padding starts at 14.
        EXPECT_EQ (bytes[14], 0);
        EXPECT_EQ (bytes[15], 0);
        EXPECT_EQ (bytes[16], 0);
    }

    // Two bits: magnitude and sign bits, first value lowest.
    {
        const int16_t values[]{ -1, 0, 1, -1 };
        uint8_t byte = 0;
        packerOf (2)->compress (&byte, values, 4);
        // From the lowest pair up: -1 is 11, 0 is 00, 1 is 01 and -1 is 11, giving 11010011. The
        // upper bit of a pair is the sign.
        EXPECT_EQ (byte, 0xd3);
    }

    // Four bits: sign and magnitude nibbles, an odd last value in a low nibble.
    {
        const int16_t values[]{ 3, -5, 7 };
        uint8_t bytes[2]{};
        packerOf (4)->compress (bytes, values, 3);
        // 3 is 0011 in the low nibble and -5 is 1101 in the high one: sign bit 8 plus magnitude 5.
        EXPECT_EQ (bytes[0], 0xd3);
        EXPECT_EQ (bytes[1], 0x07);
    }
}

TEST (BitCompressors, EveryRunWithinAPackersRangeComesBack)
{
    CompressorList list;
    const std::vector<std::pair<int, int>> peakForWidth{ { 0, 0 },     { 1, 1 },     { 2, 1 },    { 4, 7 },
                                                         { 6, 31 },    { 8, 127 },   { 10, 511 }, { 12, 2047 },
                                                         { 14, 8191 }, { 16, 32767 } };

    for (const auto& [width, peak] : peakForWidth)
    {
        const auto* packer = list.getCompressorForWidth (width);

        // The counts include empty runs and the neighbours of 8 and 64, where whole groups give
        // way to leftover values.
        for (int n : { 0, 1, 3, 7, 8, 9, 12, 63, 64, 65, 1000, 4096 })
        {
            auto values = runReaching (peak, n, width != 1);

            // The generator draws no lower than -32767 for this peak, so the one value without a
            // positive counterpart is added by hand. The length test keeps index 1 in range.
            if (width == 16 && n > 2)
                values[1] = -32768;

            // One extra byte acts as a guard: it must still be 0xee after packing, even for an
            // empty run.
            std::vector<uint8_t> bytes (static_cast<size_t> (packer->getByteCount (n)) + 1, 0xee);
            ASSERT_TRUE (packer->compress (bytes.data(), values.data(), n));
            EXPECT_EQ (bytes.back(), 0xee) << "wrote past its byte count: " << width << " bits, " << n;

            std::vector<int16_t> back (static_cast<size_t> (n) + 1, 12345);
            ASSERT_TRUE (packer->decompress (back.data(), bytes.data(), n));
            EXPECT_EQ (back.back(), 12345) << "read past its count: " << width << " bits, " << n;
            back.pop_back();
            EXPECT_EQ (back, values) << width << " bits, " << n << " values";
        }
    }
}
