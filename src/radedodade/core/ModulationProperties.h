// Which of the first 16 root parameters of a network an external modulation chain of the host
// module drives, how, and whether each has connections; a fixed-size record that the audio
// thread may read.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>

namespace radedodade::modulation
{

/** The "ExternalModulation" texts; a mode is the position of its first occurrence, so the
    trailing "Disabled" never becomes one. */
inline const juce::StringArray& getTargetModeNames()
{
    static const juce::StringArray names{ "Disabled", "Combined", "Gain", "Offset", "Pan", "Disabled" };
    return names;
}

struct ParameterProperties
{
    static constexpr int numSlots = 16;

    ParameterProperties() { reset(); }

    /** Clears the registrations; the modulation block size stays. */
    void reset() noexcept;

    void registerParameter (int parameterIndex, int mode) noexcept;
    void setConnected (int parameterIndex, bool isConnected) noexcept;

    int getSlot (int parameterIndex) const noexcept;
    int getParameterIndex (int slot) const noexcept;
    bool isUsedSlot (int slot) const noexcept;

    /** The modulation block size while it is set, smaller and some modulated parameter is
        connected; else the requested size. */
    int getBlockSize (int requestedBlockSize) const noexcept;

    /** Active: some registered parameter has connections. */
    bool isActive() const noexcept { return anyConnected; }

    void writeToStream (juce::OutputStream& out) const;

    /** A stream that does not start with the marker changes nothing (the byte is consumed). */
    void readFromStream (juce::InputStream& in);

    /** Rebuilds the record from a "Network" description. */
    void buildFromNetworkTree (const juce::ValueTree& network);

    bool operator== (const ParameterProperties& other) const noexcept;

    std::array<uint8_t, numSlots> modes{};
    std::array<int8_t, numSlots> slotOfParameter{};
    // One entry per slot, -1 for none: the modulation record's own description keeps 16 (one per
    // extra chain); the core nodes' summary calls it modulationSlotTable, with 32.
    std::array<int8_t, numSlots> parameterOfSlot{};
    std::array<uint8_t, numSlots> connected{};
    bool anyConnected = false;
    int8_t numRegistered = 0;
    int modulationBlockSize = 0;
};

} // namespace radedodade::modulation
