// The dispatch source of a modulator: a module's source (see Processor.h) with two senders of
// its own above every attribute block, so that a modulator's attribute indexes map to senders
// as any module's do.
//
//   sender 253 "intensity"  slot 0
//   sender 254 "othermod"   slots 0 to 4
//
// Attribute blocks stop at sender 252 (attributes below 8000); a walk over the senders passes
// the empty indexes between the last block and these two.

#pragma once

#include "runtime/dispatch/library/Processor.h"

namespace vezu::dispatch::library
{

class Modulator : public Processor
{
public:
    enum ModulatorSenderIndex : uint8_t
    {
        Intensity = 253,
        OtherModulatorChange = 254
    };

    static constexpr int numReservedSenders = 2;

    // Message thread, while the module is built. The id text is copied.
    Modulator (ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id);

    // Leaves the manager first, then clears and disconnects its own two senders; the module's
    // senders follow in the base.
    ~Modulator() override;

    uint8_t getNumSlotSenders() const override;
    SlotChangeSender* getSlotSender (uint8_t index) override;

private:
    SlotChangeSender intensity, otherModulatorChange;
};

} // namespace vezu::dispatch::library
