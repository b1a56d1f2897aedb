// Shared enumerations and identifiers of the dispatch library.

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vezu::dispatch
{

// How a change is delivered (when sending) and which queue a listener sits in (when
// registering): 2 selects a sender's synchronous queue, 4 its high-priority queue and every
// other value its asynchronous queue.
enum DispatchType : int
{
    dontSendNotification = 0,           // mark only; delivered on the next tick
    sendNotification = 1,               // mark, then deliver synchronously now
    sendNotificationSync = 2,           // mark, then deliver synchronously now
    sendNotificationAsync = 3,          // mark only; delivered on the next tick
    sendNotificationAsyncHiPriority = 4 // next tick, before the asynchronous queue
};

// States of the root, sources and listener queues.
enum State : int
{
    Running = 1,
    Suspended = 2,
    Shutdown = 4
};

// Event kinds; the same codes describe events and registrations.
enum class EventType : uint8_t
{
    nothing = 0,
    slotChange = 6,   // what a sender emits when it flushes
    senderQueue = 8,  // any change on one sender's queue
    singleValue = 9,  // the one slot of a single-value source
    singleSlot = 10,  // one slot of one sender
    slotSet = 11,     // a set of slots of one sender
    slotSetQueue = 12 // any change on one sender's queue, reported as the registration's slots
};

// The queue index of a dispatch type within a slot sender.
enum QueueIndex : int
{
    SyncQueue = 0,
    HiPriorityQueue = 1,
    AsyncQueue = 2,
    numQueues = 3
};

inline constexpr QueueIndex getQueueIndex (DispatchType t) noexcept
{
    return t == sendNotificationSync ? SyncQueue : t == sendNotificationAsyncHiPriority ? HiPriorityQueue : AsyncQueue;
}

inline constexpr DispatchType getTypeOfQueue (int queueIndex) noexcept
{
    return queueIndex == SyncQueue         ? sendNotificationSync
           : queueIndex == HiPriorityQueue ? sendNotificationAsyncHiPriority
                                           : sendNotificationAsync;
}

// Script notification names map to 2, 3 and 4.
DispatchType getDispatchTypeForScriptName (const juce::String& name) noexcept;

struct IDs
{
    static const juce::Identifier modules;
    static const juce::Identifier automation;
    static const juce::Identifier samplemap;
    static const juce::Identifier content;
    static const juce::Identifier broadcaster;
    static const juce::Identifier complex_data;
    static const juce::Identifier attribute;
    static const juce::Identifier bypassed;
    static const juce::Identifier other;
    static const juce::Identifier value;
    static const juce::Identifier property;
    static const juce::Identifier repaint;
    static const juce::Identifier intensity;
    static const juce::Identifier othermod;
    static const juce::Identifier namecolour;
};

} // namespace vezu::dispatch
