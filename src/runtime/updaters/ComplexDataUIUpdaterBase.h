// Change events of complex data objects (tables, slider packs, audio-file buffers, ring
// buffers): delivered at once on the calling thread, or coalesced and delivered on the message
// thread by a pooled timer within one 30 ms tick.
//
// Asynchronous posts come from the audio thread every block (display positions), so they take
// no lock: the pending type and the value of the last stored post live together in one atomic
// word, written with compare-and-swap by any number of threads and taken by the tick. Values
// that do not fit a word (strings, objects, arrays) are kept behind a lock; only threads that
// may lock post those.

#pragma once

#include "runtime/updaters/PooledUIUpdater.h"

#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

class ComplexDataUIUpdaterBase
{
public:
    // Ordered: a higher type outranks a lower one while events wait. The updater's own
    // description names them DisplayPosition, ValueChange and ContentReplaced; the data objects'
    // description says DisplayIndex, ContentChange and ContentRedirected (and NoEvent for Idle),
    // and the aliases below are older names of the data objects' listeners.
    enum class EventType : int
    {
        Idle = 0,
        DisplayPosition, // the value is the position
        ValueChange,     // the value is the index of the changed element
        ContentReplaced, // void, or an object describing the new content

        // The same events under the names the data objects' listeners use.
        DisplayPositionChanged = DisplayPosition,
        ContentChanged = ValueChange,
        SourceRedirected = ContentReplaced
    };

    static constexpr int maxListeners = 127;

    class EventListener
    {
    public:
        virtual ~EventListener() = default;

        // Called on the posting thread (synchronous posts) or the message thread (the tick).
        virtual void onComplexDataEvent (EventType t, juce::var value) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (EventListener)
    };

    ComplexDataUIUpdaterBase();
    virtual ~ComplexDataUIUpdaterBase();

    // Any thread. Only juce::sendNotificationSync dispatches at once; the other sending kinds
    // store the event for the next tick. forceUpdate skips the duplicate checks.
    void postComplexDataEvent (EventType t, const juce::var& value, juce::NotificationType n, bool forceUpdate = false);

    // Audio thread: the play position for the displays, delivered on the next tick.
    void setDisplayPosition (float position);

    // Any thread that may post with this notification type.
    void sendDisplayPositionMessage (float position, juce::NotificationType n, bool forceUpdate = false);

    // A forced ValueChange with the index. These names (and setPooledUpdater below) are those
    // of the data objects' own description, which owns the updater; the runtime's event summary
    // calls them sendContentChangeMessage, sendContentRedirectMessage and setGlobalUIUpdater.
    void sendContentChange (juce::NotificationType n, int index);

    // A forced synchronous ContentReplaced with a void value.
    void sendSourceRedirect();

    // Message thread; a second updater is ignored.
    void setPooledUpdater (PooledUIUpdater* updater);
    PooledUIUpdater* getGlobalUIUpdater() const noexcept { return globalUpdater; }

    // Message thread. Throws std::length_error past maxListeners: such a listener would never
    // hear anything.
    void addEventListener (EventListener* l);
    void removeEventListener (EventListener* l);

    int getNumEventListeners() const;
    bool hasPooledUpdater() const;

    float getLastDisplayPosition() const noexcept { return lastDisplayPosition.load (std::memory_order_acquire); }
    EventType getPendingType() const noexcept;
    juce::var getLastValue() const;

private:
    class Updater;

    // Under listenerLock: creates the pooled updater (not yet started) or hands the old one
    // out. Starting and deleting it lock the updater's timer list, which the tick holds while
    // it takes listenerLock, so both happen after listenerLock is released.
    struct UpdaterChange
    {
        Updater* toStart = nullptr;
        std::unique_ptr<Updater> retired;
    };

    UpdaterChange ensurePooledUpdater();
    static void apply (UpdaterChange& change);
    void addToTable (EventListener* l);
    void dispatch (EventType t, const juce::var& value, EventType pendingRank);
    void storeAsync (EventType t, const juce::var& value);

    // Takes the pending event, leaving the stored value in place. Returns the old word.
    uint64_t takePending() noexcept;
    juce::var valueOf (uint64_t word) const;

    PooledUIUpdater* globalUpdater = nullptr;
    juce::CriticalSection listenerLock;
    std::unique_ptr<Updater> updater;
    // The data objects' description calls these two lastDisplayValue and pendingEvent; the
    // updater's own names hold, as this class is the updater's.
    std::atomic<float> lastDisplayPosition{ 1.0f };

    // Bits 0-1 the pending type, 2-3 the value kind, 4-63 the value (the last stored value).
    std::atomic<uint64_t> pendingType{ 0 };

    juce::CriticalSection objectLock;
    juce::var objectValue;

    std::array<juce::WeakReference<EventListener>, maxListeners> listeners;
    int numListeners = 0;

    JUCE_DECLARE_NON_COPYABLE (ComplexDataUIUpdaterBase)
};

} // namespace vezu
