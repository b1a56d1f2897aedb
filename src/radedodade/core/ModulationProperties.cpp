/*
 * Keeps the table that ties root parameters to modulation slots, and stores, reloads or rebuilds
 * it. Slots are handed out in registration order; modes is indexed by parameter, connected by
 * slot, and the two index arrays map between them. A parameter must be registered before
 * setConnected, which skips one without a slot. Reading a stream and rebuilding from a tree both
 * clear the table, then register in ascending parameter order.
 */
#include "radedodade/core/ModulationProperties.h"

#include "radedodade/core/PropertyIds.h"

namespace radedodade::modulation
{

namespace
{
constexpr uint8_t marker = 0x3A;
}

void ParameterProperties::reset() noexcept
{
    modes.fill (0);
    slotOfParameter.fill (-1);
    parameterOfSlot.fill (-1);
    connected.fill (0);
    anyConnected = false;
    numRegistered = 0;
}

// Parameters 2 and 5, registered in that order, get slots 0 and 1. Mode 0, an index outside the
// table and a repeated registration are ignored, so a slot stays fixed until reset.
void ParameterProperties::registerParameter (int index, int mode) noexcept
{
    if (!juce::isPositiveAndBelow (index, numSlots) || mode == 0 || slotOfParameter[(size_t) index] != -1 ||
        numRegistered >= numSlots)
        return;

    modes[(size_t) index] = (uint8_t) mode;
    slotOfParameter[(size_t) index] = numRegistered;
    parameterOfSlot[(size_t) numRegistered] = (int8_t) index;
    ++numRegistered;
}

void ParameterProperties::setConnected (int index, bool isConnected) noexcept
{
    const auto slot = getSlot (index);

    if (slot == -1)
        return;

    connected[(size_t) slot] = isConnected ? 1 : 0;
    anyConnected |= isConnected;
}

int ParameterProperties::getSlot (int index) const noexcept
{
    if (!juce::isPositiveAndBelow (index, numSlots) || numRegistered == 0)
        return -1;

    return slotOfParameter[(size_t) index];
}

int ParameterProperties::getParameterIndex (int slot) const noexcept
{
    if (!juce::isPositiveAndBelow (slot, numSlots) || numRegistered == 0)
        return -1;

    return parameterOfSlot[(size_t) slot];
}

bool ParameterProperties::isUsedSlot (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numSlots) && parameterOfSlot[(size_t) slot] != -1;
}

int ParameterProperties::getBlockSize (int requested) const noexcept
{
    if (modulationBlockSize != 0 && anyConnected && modulationBlockSize < requested)
        return modulationBlockSize;

    return requested;
}

void ParameterProperties::writeToStream (juce::OutputStream& out) const
{
    out.writeByte ((char) marker);
    out.writeCompressedInt (modulationBlockSize);
    out.write (modes.data(), modes.size());
    // The flags go out by slot and the modes by parameter index. The slots are not written, as
    // readFromStream derives them from the modes again.
    out.write (connected.data(), connected.size());
}

void ParameterProperties::readFromStream (juce::InputStream& in)
{
    if ((uint8_t) in.readByte() != marker)
        return;

    reset();
    modulationBlockSize = in.readCompressedInt();

    std::array<uint8_t, numSlots> storedModes{}, storedConnected{};
    in.read (storedModes.data(), (int) storedModes.size());
    in.read (storedConnected.data(), (int) storedConnected.size());

    for (int i = 0; i < numSlots; ++i)
    {
        if (storedModes[(size_t) i] != 0)
            registerParameter (i, storedModes[(size_t) i]);

        // Parameter i has its slot by now, so the flag stored for that slot can be taken over.
        // With modes set for 2 and 5 only, the flag of 5 comes from entry 1.
        const auto slot = getSlot (i);

        if (slot != -1)
        {
            const bool c = storedConnected[(size_t) slot] == 1;
            connected[(size_t) slot] = c ? 1 : 0;
            anyConnected |= c;
        }
    }
}

void ParameterProperties::buildFromNetworkTree (const juce::ValueTree& network)
{
    const int v = (int) network[PropertyIds::ModulationBlockSize];

    // Rounds up to a power of two within 8 to 1024: 100 becomes 128, 3 becomes 4 and then 8. Zero
    // or a missing property keeps the present size.
    if (v != 0)
        modulationBlockSize = juce::jlimit (8, 1024, juce::nextPowerOfTwo (juce::jmax (1, v)));

    reset();

    const auto parameters = network.getChildWithName (PropertyIds::Node).getChildWithName (PropertyIds::Parameters);
    const auto& names = getTargetModeNames();

    for (int i = 0; i < juce::jmin (numSlots, parameters.getNumChildren()); ++i)
    {
        const auto p = parameters.getChild (i);
        // An unknown text gives -1, raised to 0, so the parameter gets no slot and setConnected
        // does nothing for it.
        const auto mode = juce::jmax (0, names.indexOf (p[PropertyIds::ExternalModulation].toString()));
        const bool isConnected = p.getChildWithName (PropertyIds::Connections).getNumChildren() > 0;

        registerParameter (i, mode);
        setConnected (i, isConnected);
    }
}

bool ParameterProperties::operator== (const ParameterProperties& o) const noexcept
{
    return modes == o.modes && slotOfParameter == o.slotOfParameter && parameterOfSlot == o.parameterOfSlot &&
           connected == o.connected && anyConnected == o.anyConnected && numRegistered == o.numRegistered &&
           modulationBlockSize == o.modulationBlockSize;
}

} // namespace radedodade::modulation
