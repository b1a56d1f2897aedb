/*
 * Runs writeRepeated on small two-channel buffers and compares the channels and the updated write
 * index with hand-worked results. The index is passed by reference, so consecutive calls continue
 * where the last one stopped. Guard zones around the samples reveal writes that leave the buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/containers/RingBufferWriting.h"

using vezu::ringbuffer::writeRepeated;

namespace
{

// Two channels with guard zones on both sides, so a write outside the channel shows up.
struct GuardedBuffer
{
    static constexpr int guard = 16;
    static constexpr float guardValue = -99.0f;

    // With length 8 a channel's vector holds 40 floats: 0 to 15 and 24 to 39 keep the guard value,
    // 16 to 23 start at zero. channels points into storage, so the vectors must not reallocate
    // afterwards.
    explicit GuardedBuffer (int length) : len (length)
    {
        for (auto& s : storage)
            s.assign ((size_t) (length + 2 * guard), guardValue);

        for (int c = 0; c < 2; ++c)
        {
            std::fill (storage[c].begin() + guard, storage[c].begin() + guard + length, 0.0f);
            channels[c] = storage[c].data() + guard;
        }
    }

    bool guardsIntact() const
    {
        for (const auto& s : storage)
            for (int i = 0; i < guard; ++i)
                if (s[(size_t) i] != guardValue || s[s.size() - 1 - (size_t) i] != guardValue)
                    return false;
        return true;
    }

    std::vector<float> channel (int c) const { return { channels[c], channels[c] + len }; }

    int len;
    std::vector<float> storage[2];
    float* channels[2]{};
};

} // namespace

TEST (RingBufferWriting, WritesWrapAtTheEnd)
{
    // The resulting index is the start plus the count, wrapped: 5 + 6 = 11 gives 3, and 2 + 21 =
    // 23 gives 7. A start outside the buffer is wrapped first, so 13 means 5 and -1 means 7.
    const struct
    {
        const char* name;
        int length, writeIndex, numSamples, expectedIndex;
        std::vector<float> expected;
    } cases[] = {
        { "single value at the last position", 8, 7, 1, 0, { 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "ends exactly at the last position", 8, 5, 3, 0, { 0, 0, 0, 0, 0, 1, 1, 1 } },
        { "six values from 5", 8, 5, 6, 3, { 1, 1, 1, 0, 0, 1, 1, 1 } },
        { "whole buffer", 8, 3, 8, 3, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "longer than the buffer", 8, 2, 21, 7, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "far longer than the buffer", 8, 6, 100003, (6 + 100003) % 8, { 1, 1, 1, 1, 1, 1, 1, 1 } },
        { "index outside the buffer", 8, 13, 2, 7, { 0, 0, 0, 0, 0, 1, 1, 0 } },
        { "negative index", 8, -1, 1, 0, { 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "nothing to write", 8, 4, 0, 4, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GuardedBuffer b (c.length);
        int index = c.writeIndex;

        writeRepeated (b.channels, 2, c.length, index, 1.0f, c.numSamples);

        EXPECT_EQ (c.expectedIndex, index);
        EXPECT_EQ (c.expected, b.channel (0));
        EXPECT_EQ (c.expected, b.channel (1));
        EXPECT_TRUE (b.guardsIntact());
    }
}

TEST (RingBufferWriting, KeepsTheLastValuesOfRepeatedWrites)
{
    GuardedBuffer b (4);
    int index = 0;

    writeRepeated (b.channels, 2, 4, index, 1.0f, 3);
    // The twos land at 3 and then 0, overwriting the first one, and the index becomes 1; nine
    // threes then cover all four positions and leave it at (1 + 9) % 4 = 2.
    writeRepeated (b.channels, 2, 4, index, 2.0f, 2);
    EXPECT_EQ ((std::vector<float>{ 2, 1, 1, 2 }), b.channel (0));
    EXPECT_EQ (1, index);

    writeRepeated (b.channels, 2, 4, index, 3.0f, 9);
    EXPECT_EQ ((std::vector<float>{ 3, 3, 3, 3 }), b.channel (1));
    EXPECT_EQ (2, index);

    writeRepeated (b.channels, 2, 0, index, 4.0f, 3); // an empty buffer takes nothing
    writeRepeated (nullptr, 2, 4, index, 4.0f, 3);
    EXPECT_TRUE (b.guardsIntact());
}
