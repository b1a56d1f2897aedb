// The 16-byte tagged value nodes pass around: a float, a double, an integer, a block of float
// samples, a pointer or a whole event (whose first byte, its type, is then the tag). Plain data:
// copied by value on the audio thread.
#pragma once

#include "runtime/events/VezuEvent.h"

#include <cstdint>
#include <cstring>

namespace diza
{

namespace Types
{
/** Tags 1 to 13 are the event types: the record is then an event. */
enum class ID : std::uint8_t
{
    Void = 0,
    FirstEvent = 1,
    LastEvent = 13,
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

    /** The event's 16 bytes; its type is the tag. */
    VariableStorage (const vezu::VezuEvent& e) noexcept { std::memcpy (static_cast<void*> (this), &e, sizeof (e)); }

    static VariableStorage fromInteger (std::int64_t v) noexcept
    {
        VariableStorage s;
        s.tag = Types::ID::Integer;
        s.payload = static_cast<std::uint64_t> (v);
        return s;
    }

    static VariableStorage fromPointer (const void* p) noexcept
    {
        VariableStorage s;
        s.tag = Types::ID::Pointer;
        s.payload = reinterpret_cast<std::uintptr_t> (p);
        return s;
    }

    Types::ID getType() const noexcept { return tag; }

    static bool isEvent (Types::ID t) noexcept { return t >= Types::ID::FirstEvent && t <= Types::ID::LastEvent; }

    /** The event for tags 1 to 13, else an empty (all-zero) event. */
    vezu::VezuEvent toEvent() const noexcept
    {
        vezu::VezuEvent e;

        if (isEvent (tag))
            std::memcpy (static_cast<void*> (&e), this, sizeof (e));

        return e;
    }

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

    /** What node displays show: a number as code writes it (single precision with an "f"), an
        event as "VezuEvent(VezuEvent::Type<name>,<number>,<value>,<channel>)", a pointer as
        "p0x<hex>", a block as "block()", anything else the low 32 bits of the payload. */
    juce::String toDebugString() const;

    /** The code-style text of a number: a whole x as its integer and ".", else the double's
        text, trailing zeros removed; with nearWhole also |x| above 10 within 0.001 above a
        whole number. A whole value outside the 32-bit range is written as its 64-bit integer. */
    static juce::String formatNumber (double x, bool singlePrecision, bool nearWhole);

private:
    Types::ID tag = Types::ID::Void;
    [[maybe_unused]] std::uint8_t padding[3] = {};
    int blockLength = 0;
    std::uint64_t payload = 0;
};

static_assert (sizeof (VariableStorage) == 16, "the record shares the event's layout");
static_assert (sizeof (vezu::VezuEvent) == sizeof (VariableStorage), "an event fits the record exactly");

} // namespace diza
