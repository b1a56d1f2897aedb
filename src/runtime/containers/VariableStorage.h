// The 16-byte tagged value nodes pass around: a float, a double, an integer, a block of float
// samples or a pointer. Plain data: copied by value on the audio thread.
#pragma once

#include <cstdint>
#include <cstring>

namespace diza
{

namespace Types
{
enum class ID : std::uint8_t
{
    Void = 0,
    Float = 16,
    Double = 32,
    Integer = 64,
    Block = 128,
    Pointer = 143
};
} // namespace Types

class VariableStorage
{
public:
    VariableStorage() noexcept = default;

    VariableStorage (float v) noexcept : tag (Types::ID::Float) { std::memcpy (&payload, &v, sizeof (v)); }
    VariableStorage (double v) noexcept : tag (Types::ID::Double) { std::memcpy (&payload, &v, sizeof (v)); }

    /** A block of length values at data (the values are not owned). */
    VariableStorage (float* blockData, int length) noexcept
        : tag (Types::ID::Block), blockLength (length), payload (reinterpret_cast<std::uintptr_t> (blockData))
    {
    }

    Types::ID getType() const noexcept { return tag; }

    float toFloat() const noexcept
    {
        switch (tag)
        {
        case Types::ID::Float:
        {
            float v;
            std::memcpy (&v, &payload, sizeof (v));
            return v;
        }
        case Types::ID::Double:
            return static_cast<float> (toDouble());
        case Types::ID::Integer:
            return static_cast<float> (static_cast<std::int64_t> (payload));
        default:
            return 0.0f;
        }
    }

    double toDouble() const noexcept
    {
        switch (tag)
        {
        case Types::ID::Float:
            return static_cast<double> (toFloat());
        case Types::ID::Double:
        {
            double v;
            std::memcpy (&v, &payload, sizeof (v));
            return v;
        }
        case Types::ID::Integer:
            return static_cast<double> (static_cast<std::int64_t> (payload));
        default:
            return 0.0;
        }
    }

    /** The block itself; any other kind gives an empty block. */
    VariableStorage toBlock() const noexcept { return tag == Types::ID::Block ? *this : VariableStorage (nullptr, 0); }

    /** Block only: the values and their count (null and 0 for other kinds). */
    float* blockData() const noexcept
    {
        return tag == Types::ID::Block ? reinterpret_cast<float*> (static_cast<std::uintptr_t> (payload)) : nullptr;
    }

    int blockSize() const noexcept { return tag == Types::ID::Block ? blockLength : 0; }

    void referToBlock (float* blockData, int length) noexcept { *this = VariableStorage (blockData, length); }

    static bool isFloatingPoint (Types::ID t) noexcept { return t == Types::ID::Float || t == Types::ID::Double; }

private:
    Types::ID tag = Types::ID::Void;
    [[maybe_unused]] std::uint8_t padding[3] = {};
    int blockLength = 0;
    std::uint64_t payload = 0;
};

static_assert (sizeof (VariableStorage) == 16, "the record shares the event's layout");

} // namespace diza
