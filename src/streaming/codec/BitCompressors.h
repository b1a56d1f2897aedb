// Fixed-width packers for runs of 16-bit values, the storage of every cycle in the lossless
// sample format. The byte layout of each packer is part of the file format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace zevu
{

// The number of bits a run needs: 0 for zeros only, 1 for zeros and ones only, otherwise the
// smallest k in 2...15 with every |value| <= 2^(k-1) - 1, else 16.
int getBitsNeeded (const int16_t* values, int numValues) noexcept;

namespace BitCompressors
{

// Stateless packer. The base's own versions do nothing.
class Base
{
public:
    virtual ~Base() = default;

    virtual int getBitWidth() const noexcept { return -1; }

    // Writes exactly getByteCount (n) bytes.
    virtual bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept;

    // Reads exactly getByteCount (n) bytes.
    virtual bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept;

    virtual int getByteCount (int numValues) const noexcept;
};

class ZeroBit final : public Base
{
public:
    int getBitWidth() const noexcept override { return 0; }
    bool compress (uint8_t*, const int16_t*, int) const noexcept override { return true; }
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
    int getByteCount (int) const noexcept override { return 0; }
};

class OneBit final : public Base
{
public:
    int getBitWidth() const noexcept override { return 1; }
    bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept override;
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
    int getByteCount (int numValues) const noexcept override { return (numValues + 7) / 8; }
};

class TwoBit final : public Base
{
public:
    int getBitWidth() const noexcept override { return 2; }
    bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept override;
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
    int getByteCount (int numValues) const noexcept override { return (numValues + 3) / 4; }
};

class FourBit final : public Base
{
public:
    int getBitWidth() const noexcept override { return 4; }
    bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept override;
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
    int getByteCount (int numValues) const noexcept override { return numValues / 2 + (numValues & 1); }
};

class EightBit final : public Base
{
public:
    int getBitWidth() const noexcept override { return 8; }
    bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept override;
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
    int getByteCount (int numValues) const noexcept override { return numValues; }
};

class SixteenBit final : public Base
{
public:
    int getBitWidth() const noexcept override { return 16; }
    bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept override;
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
    int getByteCount (int numValues) const noexcept override { return 2 * numValues; }
};

// Biased fields of width W in groups of G values, most significant bit first, in 16-bit
// little-endian words; the values after the last whole group follow as plain 16-bit values.
template <int W, int G> class GroupPacker : public Base
{
public:
    static constexpr int bias = (1 << (W - 1)) - 1;

    int getBitWidth() const noexcept override { return W; }
    bool compress (uint8_t* destination, const int16_t* source, int numValues) const noexcept override;
    bool decompress (int16_t* destination, const uint8_t* source, int numValues) const noexcept override;
};

class SixBit final : public GroupPacker<6, 8>
{
public:
    int getByteCount (int n) const noexcept override { return (6 * n) / 8 + 2 * (n % 8); }
};

class TenBit final : public GroupPacker<10, 8>
{
public:
    int getByteCount (int n) const noexcept override { return (5 * n) / 4 + 2 * (n % 8); }
};

class TwelveBit final : public GroupPacker<12, 4>
{
public:
    int getByteCount (int n) const noexcept override { return (6 * n) / 4 + (n % 4); }
};

class FourteenBit final : public GroupPacker<14, 8>
{
public:
    int getByteCount (int n) const noexcept override { return (14 * n) / 8 + 2 * (n % 8); }
};

} // namespace BitCompressors

// The 17 packers indexed by the bits a run needs, which is also the width a cycle header
// stores: the same list serves the encoder and the decoder.
class CompressorList
{
public:
    static constexpr int numEntries = 17;

    CompressorList();

    const BitCompressors::Base* getCompressorForValues (const int16_t* values, int numValues) const noexcept;
    int getByteCountForBits (int bits, int numValues) const noexcept;

    // Null for widths not below the list size (a damaged cycle header).
    const BitCompressors::Base* getCompressorForWidth (int width) const noexcept;

private:
    const BitCompressors::Base* getCompressorForBits (int bits) const noexcept;

    bool allWidths = true;
    std::array<std::unique_ptr<BitCompressors::Base>, 10> packers;
    std::array<const BitCompressors::Base*, numEntries> entries{};
};

} // namespace zevu
