// The dispatch source of one module: changes of its name and colour, its bypass state, five
// further numbered change kinds and its attributes, each on its own slot sender.
//
//   sender 0 "namecolour"  slot 0 name, slot 1 colour
//   sender 1 "bypassed"    slot 0
//   sender 2 "other"       slots 0 to 4, numbered by the modules that send them
//   sender 3 "attribute"   attributes 0 to 31
//   sender 4 + k           attributes 32 (k + 1) to 32 (k + 1) + 31, slot = index & 31
//
// Sending allocates nothing: the sender is found by a shift, the slot by a mask.

#pragma once

#include "runtime/dispatch/library/ProcessorHandler.h"

namespace vezu::dispatch::library
{

class Processor : public Source
{
public:
    enum SenderIndex : uint8_t
    {
        NameAndColour = 0,
        Bypassed = 1,
        OtherChange = 2,
        Attributes = 3,
        numFixedSenders = 4
    };

    static constexpr int numOtherSlots = 5;

    // Message thread, while the module is built. The id text is copied.
    Processor (ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id);
    ~Processor() override;

    uint8_t getNumSlotSenders() const override;
    SlotChangeSender* getSlotSender (uint8_t index) override;

    // Sizes the attribute senders; called by the module's constructor before listeners
    // register. Never shrinks.
    void setNumAttributes (int numAttributes);

    bool isBypassed() const noexcept { return bypassed.load (std::memory_order_acquire); }

    // Any thread. Sends for every type when the value changes, also for dontSendNotification,
    // which then reaches listeners on the next tick.
    void setBypassed (bool shouldBeBypassed, DispatchType t);

    // Replaces the id and tells synchronous listeners of sender 0 at once.
    void setId (const HashedCharPtr& newId);

    // Any thread; asynchronous.
    void sendColourChange();

    // Any thread. Nothing for dontSendNotification or an attribute without a sender.
    void sendAttributeChange (uint16_t attributeIndex, DispatchType t);

    // One registration per sender touched: one index as a single slot, several in the same
    // block of 32 as one slot set.
    void addAttributeListener (Listener& l, const uint16_t* indexes, int count, DispatchType t);
    void addBypassListener (Listener& l, DispatchType t);

    // Remove the listener from every queue of this source.
    void removeAttributeListener (Listener& l);
    void removeBypassListener (Listener& l);

    // The sender of an attribute, or null.
    SlotChangeSender* getAttributeSender (uint16_t attributeIndex) noexcept;

protected:
    // For sources with senders of their own at the top of the index range: attribute blocks
    // stop below numReservedSenders indexes, and the derived constructor calls
    // finishConstruction once its senders are built.
    Processor (ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id, int numReservedSenders);

private:
    // Sender indexes are bytes: a source walks indexes 0 to 254.
    const int maxExtraSenders;

    std::atomic<bool> bypassed{ false };
    SlotChangeSender nameAndColour, bypassSender, otherChange, attributes;
    juce::OwnedArray<SlotChangeSender> extraAttributes;
};

} // namespace vezu::dispatch::library
