/*
 * Carries parameter values and MIDI events between the processor and interface code. Attribute
 * writes and state restores both end in ParameterBase::setValue, which calls the synchronous
 * listeners on the spot and may post an update for the asynchronous ones. Events pass from
 * processEvent into the queue, and a posted update makes the message handler drain it to the event
 * listeners. Updaters and handler listen to themselves, so their destructors detach before their
 * members go.
 */
#include "modules/midi/RawMainProcessor.h"

#include "control/ModuleHost.h"

namespace vezu::raw
{

namespace
{
/** A post queues a weak reference to the broadcaster; the first one made allocates the shared
    part, so it is made here rather than on the audio thread. */
void primeWeakReference (PooledUIUpdater::Broadcaster& b)
{
    const juce::WeakReference<PooledUIUpdater::Broadcaster> ref (&b);
    juce::ignoreUnused (ref);
}
} // namespace

//==============================================================================
SuspendableAsyncUpdater::SuspendableAsyncUpdater (ModuleHost* host) : ControlledObject (host)
{
    // Without a host no updater is attached, so triggerAsyncUpdate returns false and asynchronous
    // listeners hear nothing.
    if (host != nullptr)
        attachToUpdater (host->getGlobalUIUpdater());

    addPooledChangeListener (this);
    primeWeakReference (*this);
}

SuspendableAsyncUpdater::~SuspendableAsyncUpdater()
{
    // No tick reaches the half-destroyed object.
    clearPooledReference();
    removePooledChangeListener (this);
}

//==============================================================================
juce::ValueTree GenericStorage::exportAsValueTree() const
{
    juce::ValueTree v ("Control");
    v.setProperty ("id", storageId.toString(), nullptr);
    v.setProperty ("value", getStoredValue(), nullptr);
    return v;
}

void GenericStorage::restoreFromValueTree (const juce::ValueTree& v)
{
    if (v["id"].toString() == storageId.toString())
        setStoredValue (v["value"]);
}

//==============================================================================
MainProcessor::ParameterBase::ParameterBase (MainProcessor& owner, const juce::Identifier& storageId,
                                             const juce::String& n, float initialValue, bool async)
    : SuspendableAsyncUpdater (owner.getModuleHost()), LambdaStorage<float> (storageId), name (n), value (initialValue),
      notifyAsync (async)
{
    // Export and restore go through these two, so restoring a value tells the listeners just as
    // setting the attribute does.
    getter = [this] { return value.load(); };
    setter = [this] (float x) { setValue (x); };
}

MainProcessor::ParameterBase::~ParameterBase()
{
    // The base destructor detaches too, but by then the listener arrays are gone and
    // handleAsyncUpdate is pure virtual again, so ticks have to be shut out here.
    clearPooledReference();
}

void MainProcessor::ParameterBase::setValue (float x)
{
    // The exchange stores and compares in one step, so when two threads set the same new value
    // only one of them goes on to tell the listeners. NaN never equals itself and is passed on
    // each time.
    if (value.exchange (x) == x)
        return;

    for (const auto& l : syncListeners)
        if (l.isAlive())
            l.f (x);

    if (notifyAsync)
        triggerAsyncUpdate();
}

void MainProcessor::ParameterBase::handleAsyncUpdate()
{
    // The value is read at delivery, not at the post: after 0.2 and then 0.7 before one tick, the
    // listeners hear 0.7 once.
    const auto current = value.load();

    for (const auto& l : asyncListeners)
        if (l.isAlive())
            l.f (current);
}

//==============================================================================
MainProcessor::AsyncVezuEventListener::AsyncVezuEventListener (MainProcessor* p) : ConnectedObject<MainProcessor> (p)
{
    if (p != nullptr)
        p->addEventListener (this);
}

MainProcessor::AsyncVezuEventListener::~AsyncVezuEventListener()
{
    if (auto* p = connected.get())
        p->removeEventListener (this);

    // From here weak references to this listener give null, so a delivery already walking its copy
    // of the list skips it.
    masterReference.clear();
}

//==============================================================================
MainProcessor::AsyncMessageHandler::AsyncMessageHandler (MainProcessor& p) : owner (p)
{
    if (auto* host = p.getModuleHost())
        attachToUpdater (host->getGlobalUIUpdater());

    addPooledChangeListener (this);
    primeWeakReference (*this);
}

MainProcessor::AsyncMessageHandler::~AsyncMessageHandler()
{
    clearPooledReference();
    removePooledChangeListener (this);
}

void MainProcessor::AsyncMessageHandler::changeListenerCallback (SafeChangeBroadcaster*)
{
    VezuEvent e;

    // Posts made while one is pending add no further callback, so a single callback has to empty
    // the queue.
    while (queue.pop (e))
    {
        // A listener may remove listeners while it is told.
        const auto listeners = owner.eventListeners;

        for (const auto& l : listeners)
            if (auto* listener = l.get())
                listener->onAsyncVezuEvent (e);
    }
}

//==============================================================================
MainProcessor::MainProcessor (MainController* mc, const juce::String& id)
    : MidiProcessor (hostOf (mc), id), messageHandler (*this)
{
}

MainProcessor::~MainProcessor()
{
    parameters.clear();
    masterReference.clear();
}

MainProcessor::ParameterBase* MainProcessor::addParameter (std::unique_ptr<ParameterBase> p)
{
    if (p == nullptr)
        return nullptr;

    parameterNames.add (juce::Identifier (p->getName()));
    auto* added = parameters.add (p.release());
    updateNumAttributes();
    return added;
}

float MainProcessor::getAttribute (int index) const
{
    auto* p = parameters[index];
    return p != nullptr ? p->getValue() : 0.0f;
}

void MainProcessor::applyAttribute (int index, float value)
{
    if (auto* p = parameters[index])
        p->setValue (value);
}

juce::Identifier MainProcessor::getIdentifierForParameterIndex (int index) const
{
    auto* p = parameters[index];
    return p != nullptr ? juce::Identifier (p->getName()) : juce::Identifier();
}

void MainProcessor::processEvent (VezuEvent& e)
{
    // Runs before the copy is queued, so listeners get the event with any changes made here.
    onVezuEvent (e);

    // The audio thread reads this count rather than the listener array, which the message thread
    // may be changing.
    if (numEventListeners.load (std::memory_order_relaxed) == 0)
        return;

    if (!messageHandler.queue.push (e))
    {
        numDroppedEvents.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // The post follows the push: the other way round, the handler could find the queue empty and
    // leave the event waiting for a later post.
    messageHandler.postUpdate();
}

void MainProcessor::addEventListener (AsyncVezuEventListener* l)
{
    if (l == nullptr)
        return;

    for (const auto& existing : eventListeners)
        if (existing.get() == l)
            return;

    eventListeners.add (l);
    numEventListeners.store (eventListeners.size());
}

void MainProcessor::removeEventListener (AsyncVezuEventListener* l)
{
    // Also drops entries whose listener is already gone, so the count stored next covers neither.
    eventListeners.removeIf ([l] (const juce::WeakReference<AsyncVezuEventListener>& w)
                             { return w.get() == nullptr || w.get() == l; });
    numEventListeners.store (eventListeners.size());
}

juce::ValueTree MainProcessor::exportAsValueTree() const
{
    juce::ValueTree v ("Preset");

    // Parameters with the same storage id share one property: the last one's value is kept, and a
    // restore gives it to each of them.
    for (const auto* p : parameters)
        v.setProperty (p->getStorageId(), p->getStoredValue(), nullptr);

    return v;
}

void MainProcessor::restoreFromValueTree (const juce::ValueTree& v)
{
    for (auto* p : parameters)
        p->setStoredValue (v.getProperty (p->getStorageId()));
}

} // namespace vezu::raw
