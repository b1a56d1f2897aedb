// Recorded drawing: what a paint routine or a look-and-feel function draws, kept as a list of
// actions that the message thread replays into a juce::Graphics as often as it paints.
//
// Design: the recording thread (normally the scripting thread) appends to a pending list that
// only it touches; flush swaps that list into the published one under a short spin lock and
// tells the listeners on the message thread. Replay copies the published list (reference
// counts only) under the same lock and draws outside it, so a paint never sees a half-made
// recording and a recording never waits for a paint.
#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace vezu::DrawActions
{

/** One recorded drawing operation. Actions are shared by reference count, so one action may
    stand in several lists. */
class ActionBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ActionBase>;
    using List = juce::ReferenceCountedArray<ActionBase>;

    ~ActionBase() override = default;

    /** Message thread (or any thread that owns the target). */
    virtual void perform (juce::Graphics& g) = 0;

    /** The operation name (tables of recorded calls, the debugger). */
    virtual juce::Identifier getName() const = 0;
};

class Handler
{
public:
    /** Told on the message thread after a flush published a new list. */
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void newPaintActionsAvailable (juce::uint64 flushCount) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    Handler();
    ~Handler();

    // Recording thread --------------------------------------------------------------------------

    /** Drops what was recorded since the last flush. */
    void clearPending();

    void addDrawAction (ActionBase* action);

    /** The list recorded since the last flush. */
    const ActionBase::List& getPendingActions() const noexcept { return pending; }

    /** Publishes the pending list (which then starts empty) and tells the listeners. */
    void flush();

    // Any thread --------------------------------------------------------------------------------

    /** A copy of the last published list. */
    ActionBase::List getPublishedActions() const;

    /** The number of flushes so far. */
    juce::uint64 getFlushCount() const noexcept { return flushCount.load(); }

    /** Replays the published list into the graphics context. */
    void draw (juce::Graphics& g) const;

    /** Replays into a new ARGB image of the given logical size; pixelScale scales every action. */
    juce::Image drawToImage (int width, int height, float pixelScale = 1.0f) const;

    // Message thread ----------------------------------------------------------------------------

    void addListener (Listener* l);
    void removeListener (Listener* l);

private:
    struct Notifier;

    ActionBase::List pending;

    mutable juce::SpinLock publishLock;
    ActionBase::List published;
    std::atomic<juce::uint64> flushCount{ 0 };

    juce::Array<juce::WeakReference<Listener>> listeners;
    std::unique_ptr<Notifier> notifier;

    JUCE_DECLARE_NON_COPYABLE (Handler)
};

} // namespace vezu::DrawActions
