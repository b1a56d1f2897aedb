/*
 * Maps a module's changes to slot senders and registers listeners for its attributes. Attribute
 * indexes are split into blocks of 32, the first on a fixed sender and the others on senders that
 * setNumAttributes adds, so it has to run before attribute changes are sent or listened for.
 * Sending marks a slot, and the flushing in Source delivers it later unless the type is
 * synchronous.
 */
#include "runtime/dispatch/library/Processor.h"

#include <algorithm>
#include <vector>

namespace vezu::dispatch::library
{

Processor::Processor (ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id)
    : Processor (handler, owner, id, 0)
{
    // The delegated constructor has built the senders by now. Derived classes use the
    // four-argument form, which leaves this call to them.
    finishConstruction();
}

// Sender indexes must stay within 0 to 254. With 2 reserved, 255 - 4 - 2 = 249 extra senders fit,
// the last at index 252.
Processor::Processor (ProcessorHandler& handler, SourceOwner* owner, const HashedCharPtr& id, int numReservedSenders)
    : Source (handler, owner, id), maxExtraSenders (255 - numFixedSenders - juce::jlimit (0, 251, numReservedSenders)),
      nameAndColour (this, NameAndColour, IDs::namecolour), bypassSender (this, Bypassed, IDs::bypassed),
      otherChange (this, OtherChange, IDs::other), attributes (this, Attributes, IDs::attribute)
{
    // The attribute sender gets no slots here, so it refuses changes until setNumAttributes runs.
    nameAndColour.setNumSlots (2);
    bypassSender.setNumSlots (1);
    otherChange.setNumSlots (numOtherSlots);
}

Processor::~Processor()
{
    detachFromManager();

    nameAndColour.reset();
    bypassSender.reset();
    otherChange.reset();
    attributes.reset();

    for (auto* s : extraAttributes)
        s->reset();

    extraAttributes.clear();
}

uint8_t Processor::getNumSlotSenders() const
{
    return static_cast<uint8_t> (numFixedSenders + extraAttributes.size());
}

SlotChangeSender* Processor::getSlotSender (uint8_t index)
{
    switch (index)
    {
    case NameAndColour:
        return &nameAndColour;
    case Bypassed:
        return &bypassSender;
    case OtherChange:
        return &otherChange;
    case Attributes:
        return &attributes;
    default:
        // Index 4 is element 0. OwnedArray returns null for an index past its end.
        return extraAttributes[static_cast<int> (index) - numFixedSenders];
    }
}

SlotChangeSender* Processor::getAttributeSender (uint16_t attributeIndex) noexcept
{
    // Attribute 70 is in block 2, held in extraAttributes[1] as sender 5; its slot there is 70 &
    // 31 = 6.
    const int block = attributeIndex >> 5;

    if (block == 0)
        return &attributes;

    return extraAttributes[block - 1];
}

void Processor::setNumAttributes (int n)
{
    if (n <= 31)
    {
        attributes.setNumSlots (n);
        return;
    }

    attributes.setNumSlots (SlotChangeSender::maxSlots);

    // For n = 100, 99 / 32 gives 3 extra senders; n = 32 still gives none.
    const int numExtra = juce::jmin (maxExtraSenders, (n - 1) / SlotChangeSender::maxSlots);

    // A host's message thread flushes the senders while a restore or compile on another thread
    // adds them: the storage is allocated once for every sender an index can name, and cleared,
    // so it never moves and a place not yet filled reads as no sender.
    if (extraAttributes.isEmpty() && numExtra > 0)
    {
        // Done only while the array is empty: a later fill would wipe the pointers of live
        // senders.
        extraAttributes.ensureStorageAllocated (maxExtraSenders);
        std::fill_n (extraAttributes.begin(), maxExtraSenders, nullptr);
    }

    while (extraAttributes.size() < numExtra)
    {
        // The index must agree with the sender's place in the array, because AttributeListener
        // computes attribute numbers from it.
        const auto index = static_cast<uint8_t> (numFixedSenders + extraAttributes.size());
        extraAttributes.add (new SlotChangeSender (this, index, IDs::attribute));
    }

    for (int k = 0; k < extraAttributes.size(); ++k)
    {
        const bool isLast = k == extraAttributes.size() - 1;
        const int block = k + 1;
        // With n = 100 the last of 3 senders gets 100 - 96 = 4 slots. A smaller n than before can
        // make this negative, and an n beyond the capacity makes it exceed 32; setNumSlots clamps
        // both and keeps the count from falling.
        const int slots = isLast ? n - SlotChangeSender::maxSlots * block : SlotChangeSender::maxSlots;
        extraAttributes.getUnchecked (k)->setNumSlots (slots);
    }
}

void Processor::setBypassed (bool shouldBeBypassed, DispatchType t)
{
    // The value is stored before the send, so a synchronous listener that calls isBypassed sees
    // the new one.
    if (bypassed.exchange (shouldBeBypassed, std::memory_order_acq_rel) == shouldBeBypassed)
        return;

    bypassSender.sendChange (0, t);
}

void Processor::setId (const HashedCharPtr& newId)
{
    setDispatchId (newId);
    nameAndColour.sendChange (0, sendNotificationSync);
}

void Processor::sendColourChange()
{
    // Synchronous listeners hear of this on the tick too, since an asynchronous flush delivers the
    // synchronous set first.
    nameAndColour.sendChange (1, sendNotificationAsync);
}

void Processor::sendAttributeChange (uint16_t attributeIndex, DispatchType t)
{
    if (t == dontSendNotification)
        return;

    if (auto* s = getAttributeSender (attributeIndex))
        s->sendChange (static_cast<uint8_t> (attributeIndex & 31), t);
}

void Processor::addAttributeListener (Listener& l, const uint16_t* indexes, int count, DispatchType t)
{
    if (indexes == nullptr || count <= 0)
        return;

    auto registerGroup = [&] (SlotChangeSender& sender, const SlotBitMap& slots, int numDistinct, uint8_t firstSlot)
    {
        ListenerQueue::Registration r;
        r.source = this;
        r.senderIndex = sender.getIndex();
        r.dispatchType = t;

        if (numDistinct == 1)
        {
            r.kind = EventType::singleSlot;
            r.slotIndex = firstSlot;
        }
        else
        {
            r.kind = EventType::slotSet;
            r.slots = slots;
        }

        sender.getQueue (t).addListener (l, r);
    };

    // Sorting puts indexes of one sender side by side, so each sender is registered once. Indexes
    // 70, 3, 64, 3 become 3, 3, 64, 70: a single slot 3 on sender 3, then the set of slots 0 and 6
    // on sender 5.
    std::vector<uint16_t> sorted (indexes, indexes + count);
    std::sort (sorted.begin(), sorted.end());

    SlotChangeSender* current = nullptr;
    SlotBitMap slots;
    int numDistinct = 0;
    uint8_t firstSlot = 0;

    for (auto index : sorted)
    {
        auto* sender = getAttributeSender (index);

        if (sender == nullptr)
            continue;

        if (sender != current)
        {
            if (current != nullptr)
                registerGroup (*current, slots, numDistinct, firstSlot);

            current = sender;
            slots.clear();
            numDistinct = 0;
            firstSlot = static_cast<uint8_t> (index & 31);
        }

        const auto slot = static_cast<int> (index & 31);

        if (!slots.isSet (slot))
        {
            slots.setBit (slot);
            ++numDistinct;
        }
    }

    // The loop registers a group only when the next sender begins, so the last group is still open
    // here.
    if (current != nullptr)
        registerGroup (*current, slots, numDistinct, firstSlot);
}

void Processor::addBypassListener (Listener& l, DispatchType t)
{
    l.addToSourceQueue (*this, Bypassed, t);
}

void Processor::removeAttributeListener (Listener& l)
{
    // This also drops a bypass registration held by the same listener, as the walk covers all
    // senders.
    removeListener (l, sendNotification);
}

void Processor::removeBypassListener (Listener& l)
{
    removeListener (l, sendNotification);
}

} // namespace vezu::dispatch::library
