// The "Interface" MIDI processor of an interface written in code instead of a script: its
// parameters are the module's attributes (and its "Preset" state), and the events it sees reach
// listeners on the interface side asynchronously, in the order they arrived.
//
// Threads: processEvent runs on the audio thread and only pushes into a fixed-size lock-free
// queue (a full queue drops and counts the event); listeners are told on the message thread
// through the instance's pooled updater. Parameters change on the caller's thread; their
// listeners are added on the message thread.
#pragma once

#include "control/ControlledObject.h"
#include "processors/core/RestorableObject.h"
#include "processors/midi/MidiProcessor.h"
#include "runtime/realtime/LockfreeQueue.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <atomic>
#include <functional>

namespace vezu::raw
{

/** Listens to itself: an update posted on any thread (the audio thread too: no lock, no
    allocation) arrives as handleAsyncUpdate on the message thread. */
class SuspendableAsyncUpdater : public ControlledObject, public SafeChangeListener, public SafeChangeBroadcaster
{
public:
    explicit SuspendableAsyncUpdater (ModuleHost* host);
    ~SuspendableAsyncUpdater() override;

    /** False when an update is pending already or there is no updater. */
    bool triggerAsyncUpdate() { return postUpdate(); }

    virtual void handleAsyncUpdate() = 0;

private:
    void changeListenerCallback (SafeChangeBroadcaster*) override { handleAsyncUpdate(); }
};

/** A value stored under an id: exported as a "Control" tree with "id" and "value". */
class GenericStorage : public RestorableObject
{
public:
    explicit GenericStorage (const juce::Identifier& id) : storageId (id) {}

    const juce::Identifier& getStorageId() const noexcept { return storageId; }

    virtual juce::var getStoredValue() const = 0;
    virtual void setStoredValue (const juce::var& v) = 0;

    juce::ValueTree exportAsValueTree() const override;

    /** Only a tree whose "id" is this storage's. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

private:
    const juce::Identifier storageId;
};

/** Storage through a getter and a setter; without a getter the value is undefined. */
template <typename T> class LambdaStorage : public GenericStorage
{
public:
    using GenericStorage::GenericStorage;

    std::function<T()> getter;
    std::function<void (T)> setter;

    juce::var getStoredValue() const override { return getter ? juce::var (getter()) : juce::var(); }

    void setStoredValue (const juce::var& v) override
    {
        if (setter)
            setter (static_cast<T> (v));
    }
};

template <typename T> class ConnectedObject
{
public:
    explicit ConnectedObject (T* object) : connected (object) {}
    virtual ~ConnectedObject() = default;

    T* getConnectedObject() const noexcept { return connected.get(); }

protected:
    juce::WeakReference<T> connected;
};

class MainProcessor : public MidiProcessor
{
public:
    /** The event queue is made for this many events between two deliveries (it holds twice as
        many less one); what a full queue cannot take is dropped and counted. */
    static constexpr int queueCapacity = 1024;

    class ParameterBase;
    class AsyncVezuEventListener;

    explicit MainProcessor (MainController* mc, const juce::String& id = "Interface");
    ~MainProcessor() override;

    static juce::Identifier getClassType() { return "Interface"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Interface"; }
    juce::String getDescription() const override { return "the main interface"; }

    // Parameters (the attribute index is the position) ----------------------------------------

    /** Message thread, while the processor is built. Returns the parameter. */
    ParameterBase* addParameter (std::unique_ptr<ParameterBase> p);
    ParameterBase* getParameter (int index) const noexcept { return parameters[index]; }

    /** 0 beyond the parameters. */
    float getAttribute (int index) const override;
    juce::Identifier getIdentifierForParameterIndex (int index) const override;

    // Events --------------------------------------------------------------------------------------

    /** Audio thread: onVezuEvent, then a copy for the listeners when there are any. */
    void processEvent (VezuEvent& e) override;

    /** What a concrete interface does with each event, on the audio thread. */
    virtual void onVezuEvent (VezuEvent&) {}

    /** Message thread. */
    void addEventListener (AsyncVezuEventListener* l);
    void removeEventListener (AsyncVezuEventListener* l);
    int getNumEventListeners() const noexcept { return numEventListeners.load(); }

    /** Events a full queue could not take. */
    int getNumDroppedEvents() const noexcept { return numDroppedEvents.load(); }
    int getNumQueuedEvents() const noexcept { return messageHandler.queue.getNumReady(); }

    // State: a "Preset" tree with one property per parameter, keyed by its storage id -----------

    juce::ValueTree exportAsValueTree() const override;

    /** A missing property gives its parameter an undefined value (0). */
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    struct AsyncMessageHandler final : public SafeChangeBroadcaster, public SafeChangeListener
    {
        AsyncMessageHandler (MainProcessor& p);
        ~AsyncMessageHandler() override;

        void changeListenerCallback (SafeChangeBroadcaster*) override;

        MainProcessor& owner;
        LockfreeQueue<VezuEvent> queue{ queueCapacity };
    };

    juce::Array<juce::WeakReference<AsyncVezuEventListener>> eventListeners;
    std::atomic<int> numEventListeners{ 0 };
    std::atomic<int> numDroppedEvents{ 0 };
    AsyncMessageHandler messageHandler;
    juce::OwnedArray<ParameterBase> parameters;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainProcessor)
    JUCE_DECLARE_NON_COPYABLE (MainProcessor)
};

/** One parameter: its value, the listeners told at once and those told on the message thread. */
class MainProcessor::ParameterBase : public SuspendableAsyncUpdater, public LambdaStorage<float>
{
public:
    using Callback = std::function<void (float)>;

    ParameterBase (MainProcessor& owner, const juce::Identifier& storageId, const juce::String& name,
                   float initialValue = 0.0f, bool notifyAsync = false);
    ~ParameterBase() override;

    const juce::String& getName() const noexcept { return name; }
    float getValue() const noexcept { return value.load(); }

    /** The same value changes nothing; otherwise the synchronous listeners hear it now and, with
        notifyAsync, the asynchronous ones on the message thread. */
    void setValue (float x);

    /** The listener lives while the object does (any weak-referenceable class). Message thread. */
    template <class Object> void addSyncListener (Object* o, Callback f)
    {
        syncListeners.add ({ makeLiveness (o), std::move (f) });
    }

    template <class Object> void addAsyncListener (Object* o, Callback f)
    {
        asyncListeners.add ({ makeLiveness (o), std::move (f) });
    }

    void setNotifyAsync (bool shouldNotify) noexcept { notifyAsync = shouldNotify; }

    void handleAsyncUpdate() override;

private:
    struct Listener
    {
        std::function<bool()> isAlive;
        Callback f;
    };

    template <class Object> static std::function<bool()> makeLiveness (Object* o)
    {
        return [w = juce::WeakReference<Object> (o)] { return w.get() != nullptr; };
    }

    const juce::String name;
    std::atomic<float> value;
    juce::Array<Listener> syncListeners, asyncListeners;
    bool notifyAsync;
};

/** Gets the processor's events on the message thread while it lives. Registers itself. */
class MainProcessor::AsyncVezuEventListener : public ConnectedObject<MainProcessor>
{
public:
    explicit AsyncVezuEventListener (MainProcessor* p);
    ~AsyncVezuEventListener() override;

    virtual void onAsyncVezuEvent (const VezuEvent& e) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (AsyncVezuEventListener)
};

} // namespace vezu::raw
