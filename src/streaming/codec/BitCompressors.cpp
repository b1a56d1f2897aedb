/*
 * Packs runs of signed 16-bit values into fewer bits and unpacks them again. CompressorList
 * measures a run with getBitsNeeded, which looks at the largest magnitude, and its table turns
 * that bit count into the narrowest packer that can hold the run. The decoder reaches the same
 * packer through the same table, so a stored width is enough to read the bytes back. Packers hold
 * no state and do not check ranges: a value too large for the width loses its upper bits without
 * an error.
 */
#include "streaming/codec/BitCompressors.h"

#include <cstring>

namespace zevu
{

namespace
{
// Writes the low byte first by hand, so the stored bytes are the same whatever the byte order of
// the host.
void writeWord (uint8_t* d, uint16_t w) noexcept
{
    d[0] = static_cast<uint8_t> (w & 0xff);
    d[1] = static_cast<uint8_t> (w >> 8);
}

uint16_t readWord (const uint8_t* s) noexcept
{
    return static_cast<uint16_t> (s[0] | (s[1] << 8));
}

// Position of the highest set bit, counted from one: 5 (binary 101) gives 3, and 0 gives 0.
int bitLength (unsigned v) noexcept
{
    int n = 0;

    while (v != 0)
    {
        ++n;
        v >>= 1;
    }

    return n;
}
} // namespace

int getBitsNeeded (const int16_t* values, int numValues) noexcept
{
    unsigned maxMagnitude = 0;
    bool zerosAndOnes = true;

    for (int i = 0; i < numValues; ++i)
    {
        // Widened to int before negating, because -32768 has no positive counterpart in 16 bits.
        const int v = values[i];
        zerosAndOnes = zerosAndOnes && (v == 0 || v == 1);
        const auto magnitude = static_cast<unsigned> (v < 0 ? -v : v);
        maxMagnitude = magnitude > maxMagnitude ? magnitude : maxMagnitude;
    }

    // Must come before the zeros-and-ones test, which an all-zero run would also pass. An empty
    // run ends here too and so takes up no bytes.
    if (maxMagnitude == 0)
        return 0;

    if (zerosAndOnes)
        return 1;

    // One bit is added for the sign. A peak of 7 gives 3 + 1 = 4, while 8 gives 5. The range is
    // symmetric, so -128 needs 9 bits although it would fit a signed byte.
    const int k = bitLength (maxMagnitude) + 1;
    return k < 2 ? 2 : (k > 15 ? 16 : k);
}

namespace BitCompressors
{

bool Base::compress (uint8_t*, const int16_t*, int) const noexcept
{
    return false;
}

bool Base::decompress (int16_t*, const uint8_t*, int) const noexcept
{
    return false;
}

// GroupPacker does not override this, so each concrete packer built on it has to supply its own
// count; with this zero its compress would clear nothing beforehand.
int Base::getByteCount (int) const noexcept
{
    return 0;
}

// The source is not read, since a run of zeros occupies no bytes. The output must still be filled,
// as the caller's buffer may hold old samples.
bool ZeroBit::decompress (int16_t* destination, const uint8_t*, int numValues) const noexcept
{
    if (numValues > 0)
        std::memset (destination, 0, sizeof (int16_t) * static_cast<size_t> (numValues));

    return true;
}

bool OneBit::compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept
{
    // The loop ORs bits into place, so leftover bits in the buffer would otherwise end up in the
    // result.
    std::memset (destination, 0, static_cast<size_t> (getByteCount (numValues)));

    // The first value goes to the lowest bit: 1, 0, 1 becomes the byte 5.
    for (int i = 0; i < numValues; ++i)
        destination[i / 8] = static_cast<uint8_t> (destination[i / 8] | ((source[i] & 1) << (i % 8)));

    return true;
}

bool OneBit::decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept
{
    for (int i = 0; i < numValues; ++i)
        destination[i] = static_cast<int16_t> ((source[i / 8] >> (i % 8)) & 1);

    return true;
}

bool TwoBit::compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept
{
    std::memset (destination, 0, static_cast<size_t> (getByteCount (numValues)));

    for (int i = 0; i < numValues; ++i)
    {
        const auto v = static_cast<uint16_t> (source[i]);
        // Bit 0 is the magnitude and bit 1 the sign, so 0, 1 and -1 are stored as 0, 1 and 3.
        const int bits = (v & 1) | (((v >> 15) & 1) << 1);
        destination[i / 4] = static_cast<uint8_t> (destination[i / 4] | (bits << (2 * (i % 4))));
    }

    return true;
}

bool TwoBit::decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept
{
    for (int i = 0; i < numValues; ++i)
    {
        const int bits = (source[i / 4] >> (2 * (i % 4))) & 3;
        const int magnitude = bits & 1;
        destination[i] = static_cast<int16_t> ((bits & 2) != 0 ? -magnitude : magnitude);
    }

    return true;
}

namespace
{
// Sign and magnitude rather than two's complement: bit 3 is the sign, the lower three bits hold 0
// to 7. -5 becomes 8 + 5 = 13, and fromNibble turns 13 back into -5.
int toNibble (int16_t value) noexcept
{
    const int v = value;
    return v < 0 ? (8 | ((-v) & 7)) : (v & 7);
}

int16_t fromNibble (int nibble) noexcept
{
    const int magnitude = nibble & 7;
    return static_cast<int16_t> ((nibble & 8) != 0 ? -magnitude : magnitude);
}
} // namespace

bool FourBit::compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept
{
    int i = 0;

    // The earlier value of a pair takes the low nibble. Whole bytes are assigned here, so no
    // clearing is needed first.
    for (; i + 1 < numValues; i += 2)
        destination[i / 2] = static_cast<uint8_t> (toNibble (source[i]) | (toNibble (source[i + 1]) << 4));

    // With an odd count the last value sits alone in the low nibble and the high one is zero.
    if (i < numValues)
        destination[i / 2] = static_cast<uint8_t> (toNibble (source[i]));

    return true;
}

bool FourBit::decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept
{
    for (int i = 0; i < numValues; ++i)
        destination[i] = fromNibble ((i & 1) == 0 ? (source[i / 2] & 15) : (source[i / 2] >> 4));

    return true;
}

bool EightBit::compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept
{
    for (int i = 0; i < numValues; ++i)
        destination[i] = static_cast<uint8_t> (source[i] & 0xff);

    return true;
}

bool EightBit::decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept
{
    // The cast to int8_t restores the sign: the byte 255 reads back as -1, not 255.
    for (int i = 0; i < numValues; ++i)
        destination[i] = static_cast<int8_t> (source[i]);

    return true;
}

bool SixteenBit::compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept
{
    for (int i = 0; i < numValues; ++i)
        writeWord (destination + 2 * i, static_cast<uint16_t> (source[i]));

    return true;
}

bool SixteenBit::decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept
{
    for (int i = 0; i < numValues; ++i)
        destination[i] = static_cast<int16_t> (readWord (source + 2 * i));

    return true;
}

template <int W, int G>
bool GroupPacker<W, G>::compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept
{
    // Each group starts with an empty accumulator, so bits left over at the end of a group would
    // be lost.
    static_assert ((W * G) % 16 == 0, "a group fills whole words");
    constexpr int wordsPerGroup = W * G / 16;
    constexpr uint32_t mask = (1u << W) - 1;

    const int numBytes = getByteCount (numValues);
    // The byte count can exceed what the words below fill: ten values at 6 bits count as 11 bytes,
    // but one group and two plain values take 10. Clearing gives the spare byte a fixed value of
    // zero.
    std::memset (destination, 0, static_cast<size_t> (numBytes));

    const int numGroups = numValues / G;
    auto* d = destination;

    for (int g = 0; g < numGroups; ++g)
    {
        uint32_t accumulator = 0;
        int bitsHeld = 0;
        int word = 0;

        for (int k = 0; k < G; ++k)
        {
            // The bias makes the field non-negative. At 12 bits it is 2047, so -2047...2047 is
            // stored as 0...4094.
            const auto y = static_cast<uint32_t> (source[g * G + k] + bias) & mask;
            accumulator = (accumulator << W) | y;
            bitsHeld += W;

            // Emits the upper 16 bits once they are there and keeps the rest for the next word.
            // Two zeros at 12 bits give 0x7FF7FF: the word 0x7FF7 goes out and 0xFF stays with 8
            // bits held. Fewer than 16 bits remain after each pass, so adding a field of up to 14
            // cannot overflow 32 bits.
            while (bitsHeld >= 16)
            {
                bitsHeld -= 16;
                writeWord (d + 2 * word++, static_cast<uint16_t> (accumulator >> bitsHeld));
                accumulator &= (1u << bitsHeld) - 1;
            }
        }

        d += 2 * wordsPerGroup;
    }

    // The remainder is stored without bias, as decompress expects.
    for (int i = numGroups * G; i < numValues; ++i)
    {
        writeWord (d, static_cast<uint16_t> (source[i]));
        d += 2;
    }

    return true;
}

template <int W, int G>
bool GroupPacker<W, G>::decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept
{
    constexpr int wordsPerGroup = W * G / 16;
    constexpr uint32_t mask = (1u << W) - 1;

    const int numGroups = numValues / G;
    const auto* s = source;

    for (int g = 0; g < numGroups; ++g)
    {
        uint32_t accumulator = 0;
        int bitsHeld = 0;
        int word = 0;

        for (int k = 0; k < G; ++k)
        {
            // Refills a word at a time only when the held bits cannot supply a field, which
            // mirrors the order in which compress emitted them.
            while (bitsHeld < W)
            {
                accumulator = (accumulator << 16) | readWord (s + 2 * word++);
                bitsHeld += 16;
            }

            bitsHeld -= W;
            const auto y = static_cast<int> ((accumulator >> bitsHeld) & mask);
            accumulator &= (1u << bitsHeld) - 1;
            destination[g * G + k] = static_cast<int16_t> (y - bias);
        }

        s += 2 * wordsPerGroup;
    }

    for (int i = numGroups * G; i < numValues; ++i)
    {
        destination[i] = static_cast<int16_t> (readWord (s));
        s += 2;
    }

    return true;
}

// The template bodies live in this source file, so every width and group size used by a packer
// class needs an instantiation here, or its member functions would be missing at link time.
template class GroupPacker<6, 8>;
template class GroupPacker<10, 8>;
template class GroupPacker<12, 4>;
template class GroupPacker<14, 8>;

} // namespace BitCompressors

CompressorList::CompressorList()
{
    using namespace BitCompressors;

    packers[0] = std::make_unique<ZeroBit>();
    packers[1] = std::make_unique<OneBit>();
    packers[2] = std::make_unique<TwoBit>();
    packers[3] = std::make_unique<FourBit>();
    packers[4] = std::make_unique<SixBit>();
    packers[5] = std::make_unique<EightBit>();
    packers[6] = std::make_unique<TenBit>();
    packers[7] = std::make_unique<TwelveBit>();
    packers[8] = std::make_unique<FourteenBit>();
    packers[9] = std::make_unique<SixteenBit>();

    // Bits needed -> packer: every packer of width w sits at index w.
    static constexpr int packerForBits[numEntries] = { 0, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9 };

    // Entries are plain pointers to objects owned by packers, and several share one: 5 and 6 bits
    // both lead to SixBit.
    for (int i = 0; i < numEntries; ++i)
        entries[static_cast<size_t> (i)] = packers[static_cast<size_t> (packerForBits[i])].get();
}

const BitCompressors::Base* CompressorList::getCompressorForBits (int bits) const noexcept
{
    if (!allWidths)
        bits = bits <= 9 ? 8 : 16;

    if (bits < 0 || bits >= numEntries)
        return nullptr;

    return entries[static_cast<size_t> (bits)];
}

const BitCompressors::Base* CompressorList::getCompressorForValues (const int16_t* values, int numValues) const noexcept
{
    return getCompressorForBits (getBitsNeeded (values, numValues));
}

// Zero is returned both for a bit count outside the table and for a run of zeros, so the result
// alone does not tell them apart.
int CompressorList::getByteCountForBits (int bits, int numValues) const noexcept
{
    const auto* c = getCompressorForBits (bits);
    return c != nullptr ? c->getByteCount (numValues) : 0;
}

// Takes the width as stored and looks it up directly, without measuring values. Negative widths
// also give null, so callers must test the result before decoding.
const BitCompressors::Base* CompressorList::getCompressorForWidth (int width) const noexcept
{
    if (width < 0 || width >= numEntries)
        return nullptr;

    return entries[static_cast<size_t> (width)];
}

} // namespace zevu
