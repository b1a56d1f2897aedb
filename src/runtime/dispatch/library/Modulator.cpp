#include "runtime/dispatch/library/Modulator.h"

namespace vezu::dispatch::library
{

Modulator::Modulator (ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id)
    : Processor (handler, owner, id, numReservedSenders), intensity (this, Intensity, IDs::intensity),
      otherModulatorChange (this, OtherModulatorChange, IDs::othermod)
{
    intensity.setNumSlots (1);
    otherModulatorChange.setNumSlots (numOtherSlots);

    // Only now may a tick walk the senders: the base left this to the most-derived part.
    finishConstruction();
}

Modulator::~Modulator()
{
    // No tick may reach the senders once they start going.
    detachFromManager();

    intensity.reset();
    otherModulatorChange.reset();
}

uint8_t Modulator::getNumSlotSenders() const
{
    return static_cast<uint8_t> (OtherModulatorChange + 1);
}

SlotChangeSender* Modulator::getSlotSender (uint8_t index)
{
    switch (index)
    {
    case Intensity:
        return &intensity;
    case OtherModulatorChange:
        return &otherModulatorChange;
    default:
        return Processor::getSlotSender (index);
    }
}

} // namespace vezu::dispatch::library
