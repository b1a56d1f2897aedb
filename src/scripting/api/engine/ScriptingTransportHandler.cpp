/*
 * Passes clock and bypass events on to script functions. Each clock event has two slots: a
 * synchronous function runs inside the event call itself, while a deferred one has its values
 * stored and an update posted, which handlePooledMessage later turns into the script call. The
 * clock methods store the tempo, play state and signature before sending them, so setOnEvent can
 * call a newly set function at once with the present state. Slots are swapped under slotLock plus,
 * when there is a controller, the audio lock. Bypass has its own single slot and broadcaster entry
 * and never goes through the posted path.
 */
#include "scripting/api/engine/ScriptingTransportHandler.h"

#include "control/LockHelpers.h"
#include "engine/MainController.h"
#include "engine/PluginBypassHandler.h"
#include "runtime/converters/TempoSyncer.h"
#include "runtime/threading/AudioThreadMark.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/interpreter/InlineFunctionNodes.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <optional>

namespace vezu::ScriptingApi
{

namespace
{
using V = const juce::var&;
using InlineFunction = VezuJavascriptEngine::RootObject::InlineFunction::Object;

// Runs in the constructor's base initialiser, before the object can be asked for its own
// controller; hence the processor as the argument.
ModuleHost* hostOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

// The types text holds one letter per argument, read by fillArguments: 'b' makes a bool, 'i' an
// int, and another letter leaves the double.
struct EventInfo
{
    const char* name;
    int numArgs;
    const char* types;
};

// Indexed by Event, so the rows must keep the order of that enum. Each count must equal the length
// of its types text and stay within the three values a Callback stores.
constexpr EventInfo events[TransportHandler::numEvents] = {
    { "onTempoChange", 1, "d" }, { "onTransportChange", 1, "b" }, { "onTimeSignatureChange", 2, "ii" },
    { "onBeatChange", 2, "ib" }, { "onGridChange", 3, "iib" },
};

constexpr int numGridTempoFactors = 19;

// The event is a template argument, so each instance is a plain function that registerMethods can
// pass by address, with nothing captured.
template <TransportHandler::Event e> juce::var setOn (ApiClass* o, V sync, V f)
{
    ApiClass::as<TransportHandler> (o).setOnEvent (e, sync, f);
    return juce::var::undefined();
}
} // namespace

// Callback ----------------------------------------------------------------------------------------

TransportHandler::Callback::Callback (TransportHandler& p, const juce::Identifier& name, const juce::var& f,
                                      bool isSync, int n, const char* argumentTypes)
    : parent (&p), synchronous (isSync), numArgs (n), types (argumentTypes), holder (p.getScriptProcessor(), &p, f, n)
{
    // Synchronous functions must be inline functions with exactly the event's number of
    // parameters: for onGridChange, one with two parameters throws and names 3 as expected. The
    // checks stand before the source and listener registrations because a constructor that throws
    // gets no destructor call to undo them.
    if (synchronous)
    {
        auto* inlineFunction = dynamic_cast<InlineFunction*> (f.getObject());

        if (inlineFunction == nullptr)
            throw juce::String ("Must use inline functions for synchronous callback");

        if (inlineFunction->getNumParameters() != n)
            throw "Parameter amount mismatch for callback. Expected " + juce::String (n);
    }

    holder.addAsSource (&p, name.toString());
    holder.incRefCount();
    holder.setHighPriority (!synchronous);

    if (auto* mc = p.getMainController())
        attachToUpdater (mc->getGlobalUIUpdater());

    // Makes the handler the receiver of this callback's posted updates; handlePooledMessage then
    // gets the callback as its broadcaster.
    addPooledChangeListener (&p);
}

TransportHandler::Callback::~Callback()
{
    // The callback leaves the updater before its function is let go, so no update finds it half
    // cleared.
    clearPooledReference();
    holder.clear();
}

// Turns the stored doubles into the types the script expects and returns how many were written;
// args needs room for numArgs entries. For a grid event, 5.0, 480.0 and 1.0 with "iib" become 5,
// 480 and true.
int TransportHandler::Callback::fillArguments (juce::var* args) const noexcept
{
    for (int i = 0; i < numArgs; ++i)
    {
        const auto v = values[(size_t) i].load();

        switch (types[i])
        {
        case 'b':
            args[i] = v != 0.0;
            break;
        case 'i':
            args[i] = (int) v;
            break;
        default:
            args[i] = v;
            break;
        }
    }

    return numArgs;
}

// The values are stored first in either case, as fillArguments reads them from there. A deferred
// callback keeps one set only: an event that comes before the posted update is handled overwrites
// it, and the function sees the latest values. With force, even a deferred function runs now, on
// the calling thread; setOnEvent and setOnBypass use this for the first call.
void TransportHandler::Callback::call (double a, double b, double c, bool force)
{
    values[0].store (a);
    values[1].store (b);
    values[2].store (c);

    if (synchronous || force)
    {
        // Primitive values only: nothing here allocates on the audio thread.
        juce::var args[3];
        const auto n = fillArguments (args);
        holder.callSyncWithArgs (args, n);
        return;
    }

    postUpdate();
}

// TransportHandler -------------------------------------------------------------------------------

TransportHandler::TransportHandler (JavascriptProcessor* p) : ConstScriptingObject (p, 6), ControlledObject (hostOf (p))
{
    // Six constants, matching the number given to the base class.
    addConstant ("Inactive", Inactive);
    addConstant ("ExternalOnly", ExternalOnly);
    addConstant ("InternalOnly", InternalOnly);
    addConstant ("PreferInternal", PreferInternal);
    addConstant ("PreferExternal", PreferExternal);
    addConstant ("SyncInternal", SyncInternal);

    registerMethods();

    // Comes last, once the object is ready to take events. The pulse listener is added later, by
    // setOnEvent, when a script sets a beat or grid function.
    if (auto* mc = getMainController())
        mc->addTempoListener (this);
}

TransportHandler::~TransportHandler()
{
    // The handler leaves the controller's listener lists before its slots are emptied, so that no
    // event meets a slot on its way out. The bypass entry exists only after setOnBypass has set
    // the flag.
    if (auto* mc = getMainController())
    {
        if (listensToBypass)
            mc->getPluginBypassHandler().bypassBroadcaster.removeListener (this);

        mc->removeTempoListener (this);
        mc->removePulseListener (this);
    }

    masterReference.clear();

    // No thread calls the slots any more.
    const juce::ScopedLock sl (slotLock);

    for (int i = numEvents; --i >= 0;)
        deferredSlots[i] = nullptr;

    bypassCallback = nullptr;

    for (int i = numEvents; --i >= 0;)
        syncSlots[i] = nullptr;
}

juce::Identifier TransportHandler::getObjectTypeName() const
{
    static const juce::Identifier id ("TransportHandler");
    return id;
}

// Puts a new callback into a slot, or empties it when given null. newOne is passed by value, so
// after the swap it holds the old callback, and only two pointers change hands while the locks are
// held.
void TransportHandler::replaceSlot (std::unique_ptr<Callback>& slot, std::unique_ptr<Callback> newOne)
{
    {
        // The message thread reads the deferred slots, the audio thread (under its lock) the
        // synchronous ones.
        const juce::ScopedLock sl (slotLock);
        // An optional, because without a controller there is no audio lock to take. Declared after
        // sl, it is released before it.
        std::optional<LockHelper> audioLock;

        if (auto* mc = getMainController())
            audioLock.emplace (mc, LockHelpers::Type::AudioLock);

        std::swap (slot, newOne);
    }

    // The old one goes outside the locks.
    newOne = nullptr;
}

void TransportHandler::clearCallbackIfSameFunction (std::unique_ptr<Callback>& slot, const juce::var& f)
{
    // A function set first as deferred and then as synchronous leaves the deferred slot here;
    // otherwise one event would run it twice. A different function in that slot stays, so an event
    // can serve one of each kind.
    if (slot != nullptr && slot->matches (f))
        replaceSlot (slot, nullptr);
}

void TransportHandler::setOnEvent (Event e, const juce::var& sync, const juce::var& f)
{
    auto* mc = getMainController();

    // Only these two events need the pulse listener; tempo, transport and signature use the one
    // added in the constructor. An undefined function ends the call here, before a Callback is
    // built from it.
    if (e == Beat || e == Grid)
    {
        if (f.isUndefined() || f.isVoid())
        {
            if (mc != nullptr)
                mc->removePulseListener (this);

            return;
        }

        if (mc != nullptr)
            mc->addPulseListener (this);
    }

    const auto synchronous = ApiHelpers::isSynchronous (sync);
    const auto& info = events[e];

    // Built first: a function that does not fit throws and changes nothing.
    auto callback = std::make_unique<Callback> (*this, info.name, f, synchronous, info.numArgs, info.types);

    // One function is never registered for both kinds of delivery.
    clearCallbackIfSameFunction (synchronous ? deferredSlots[e] : syncSlots[e], f);

    // A reference to the slot, not to the callback: after replaceSlot it leads to the new one,
    // which the switch below calls.
    auto& own = synchronous ? syncSlots[e] : deferredSlots[e];
    replaceSlot (own, std::move (callback));

    // The audio thread calls a synchronous slot under its lock: the first call here takes it
    // too, so the function never runs on both threads at once.
    std::optional<LockHelper> audioLock;

    if (synchronous && mc != nullptr)
        audioLock.emplace (mc, LockHelpers::Type::AudioLock);

    // Tempo, transport and signature have a present state, so the function hears it at once
    // instead of waiting for the next change; a running transport goes in as 1.0 and arrives as
    // true. A beat or grid position is a moment, so those functions wait for the next pulse.
    switch (e)
    {
    case Tempo:
        own->call (bpm.load(), 0.0, 0.0, true);
        break;
    case Transport:
        own->call (playing.load() ? 1.0 : 0.0, 0.0, 0.0, true);
        break;
    case Signature:
        own->call (nominator.load(), denominator.load(), 0.0, true);
        break;
    default:
        break;
    }
}

void TransportHandler::setOnBypass (const juce::var& f)
{
    // Built before the lock is taken, so a throw leaves the current function in place. After the
    // swap this variable holds the old callback, which is then deleted outside the lock.
    auto callback = std::make_unique<Callback> (*this, "onBypass", f, false, 1, "b");

    {
        const juce::ScopedLock sl (slotLock);
        std::swap (bypassCallback, callback);
    }

    callback = nullptr;

    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto& broadcaster = mc->getPluginBypassHandler().bypassBroadcaster;

    // One listener entry, whatever the number of registrations: it calls the current function.
    // A second entry would run that function twice for every bypass change.
    if (listensToBypass)
    {
        // No new listener is added on this path, so the new function gets the present bypass state
        // by a direct call.
        const juce::var arg (mc->getPluginBypassHandler().isBypassed());
        bypassCallback->call ((bool) arg ? 1.0 : 0.0, 0.0, 0.0, true);
        return;
    }

    // Remembered for two reasons: later calls take the branch above, and the destructor knows it
    // has an entry to remove.
    listensToBypass = true;
    broadcaster.addListener (this,
                             [] (TransportHandler& t, bool bypassed)
                             {
                                 // The call works on a copy because setOnBypass can swap and
                                 // delete the slot's callback as soon as the lock is free. With an
                                 // empty slot the copy stays empty and nothing runs.
                                 std::optional<WeakCallbackHolder> copy;

                                 {
                                     const juce::ScopedLock sl (t.slotLock);

                                     if (t.bypassCallback != nullptr)
                                         copy.emplace (t.bypassCallback->holder);
                                 }

                                 // Outside the lock: the function may register another one.
                                 if (copy.has_value())
                                 {
                                     const juce::var arg (bypassed);
                                     copy->callSyncWithArgs (&arg, 1);
                                 }
                             });
}

void TransportHandler::setEnableGrid (bool shouldBeEnabled, int tempoFactor)
{
    // The unsigned comparison refuses negative factors as well: -1 turns into a very large number.
    // 18 still passes and 19 does not; a refused factor leaves the clock's grid as it was.
    if ((unsigned int) tempoFactor >= (unsigned int) numGridTempoFactors)
    {
        reportScriptError ("Illegal tempo value. Use 1-18");
        return;
    }

    if (auto* mc = getMainController())
        mc->getMasterClock().setClockGrid (shouldBeEnabled, tempoFactor);
}

// Starts or stops the internal clock at the given timestamp. When changeState returns false,
// nothing is sent. On a thread other than the audio thread the method ends after changeState, and
// the listeners are not called from here.
void TransportHandler::setInternalClock (int timestamp, bool start)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto& clock = mc->getMasterClock();

    if (!clock.changeState (timestamp, true, start))
        return;

    // Inside the block (an inline callback), the change and its notifications happen now.
    if (AudioThreadMark::isCurrentThreadAudio())
    {
        // Stands in for a host position, which this call does not have: 120 bpm in 4/4.
        MasterClock::PositionInfo defaultHead;
        defaultHead.bpm = 120.0;
        defaultHead.timeSigNumerator = 4;
        defaultHead.timeSigDenominator = 4;

        // The update comes before the send, which passes its grid result on together with the play
        // head created after it.
        const auto grid = clock.updateFromExternalPlayback (mc->getInternalBlockSize(), defaultHead);
        mc->sendTransportToListeners (clock.createInternalPlayHead(), grid);
    }
}

// Clock events ------------------------------------------------------------------------------------

void TransportHandler::send (Event e, double a, double b, double c)
{
    // The synchronous function runs to its end before the deferred one is even posted. slotLock is
    // not taken here: the caller has to hold the audio lock, which replaceSlot also takes for a
    // swap.
    if (auto& s = syncSlots[e])
        s->call (a, b, c, false);

    if (auto& d = deferredSlots[e])
        d->call (a, b, c, false);
}

void TransportHandler::tempoChanged (double newTempo)
{
    // Stored before it is sent, so a function that is set while the event goes out starts with the
    // new tempo. The transport and signature methods keep the same order.
    bpm.store (newTempo);
    send (Tempo, newTempo);
}

// The second argument is not used. The play state travels as 1.0 or 0.0, since a Callback stores
// doubles only, and becomes a bool again through the type letter 'b'.
void TransportHandler::transportChanged (bool isPlaying, double)
{
    playing.store (isPlaying);
    send (Transport, isPlaying ? 1.0 : 0.0);
}

void TransportHandler::signatureChanged (int numerator, int denom)
{
    nominator.store (numerator);
    denominator.store (denom);
    send (Signature, numerator, denom);
}

// The index and the bar flag reach the script as an int and a bool: beat 4 at a new bar is sent as
// 4.0 and 1.0 and arrives as 4 and true.
void TransportHandler::beatReached (int index, bool isNewBar)
{
    beatIndex.store (index);
    newBar.store (isNewBar);
    send (Beat, index, isNewBar ? 1.0 : 0.0);
}

void TransportHandler::gridReached (int index, int timestamp, bool first)
{
    gridIndex.store (index);
    // Only the low 16 bits are kept, here and in the value sent, so the two agree: 480 stays 480,
    // while 70000 becomes 4464.
    gridTimestamp.store ((int) (juce::uint16) timestamp);
    firstGridInPlayback.store (first);
    send (Grid, index, (juce::uint16) timestamp, first ? 1.0 : 0.0);
}

// Runs the function of a deferred callback whose update was posted. The broadcaster is looked up
// among the current slots, so an update from a callback that has since been replaced finds no
// match and runs nothing.
void TransportHandler::handlePooledMessage (PooledUIUpdater::Broadcaster* b)
{
    std::optional<WeakCallbackHolder> copy;
    juce::var args[3];
    int n = 0;

    {
        const juce::ScopedLock sl (slotLock);

        for (auto& slot : deferredSlots)
        {
            // The null test matters: an empty slot also gives null, so a null broadcaster would
            // match it and the next line would use a callback that is not there.
            if (slot.get() == b && b != nullptr)
            {
                // The arguments and the holder are both copied under the lock; once it is
                // released, the slot's callback may be deleted.
                n = slot->fillArguments (args);
                copy.emplace (slot->holder);
                break;
            }
        }
    }

    // Outside the lock: the pool may run the function now, and it may register another one.
    if (copy.has_value())
        copy->callWithArgs (args, n);
}

// Counts functions, not events: a tempo event with one function of each kind plus a bypass
// function gives 3.
int TransportHandler::getNumCallbacks() const
{
    const juce::ScopedLock sl (slotLock);
    int n = bypassCallback != nullptr ? 1 : 0;

    for (int i = 0; i < numEvents; ++i)
        n += (syncSlots[i] != nullptr ? 1 : 0) + (deferredSlots[i] != nullptr ? 1 : 0);

    return n;
}

// Covers the clock events only; the bypass function has no Event value and shows up just in
// getNumCallbacks.
bool TransportHandler::hasCallback (Event e, bool synchronous) const
{
    const juce::ScopedLock sl (slotLock);
    return (synchronous ? syncSlots[e] : deferredSlots[e]) != nullptr;
}

void TransportHandler::registerMethods()
{
    // The script passes the sync mode first and the function second. The method name can differ
    // from the callback's name in the events table: setOnSignatureChange registers
    // "onTimeSignatureChange".
    addFunction2 ("setOnTempoChange", &setOn<TransportHandler::Tempo>);
    addFunction2 ("setOnBeatChange", &setOn<TransportHandler::Beat>);
    addFunction2 ("setOnGridChange", &setOn<TransportHandler::Grid>);
    addFunction2 ("setOnSignatureChange", &setOn<TransportHandler::Signature>);
    addFunction2 ("setOnTransportChange", &setOn<TransportHandler::Transport>);

    // The comma makes one expression of a void call and the undefined result that the script gets;
    // the clock entries below do the same.
    addFunction1 ("setOnBypass", [] (ApiClass* o, V f)
                  { return ApiClass::as<TransportHandler> (o).setOnBypass (f), juce::var::undefined(); });
    addFunction1 ("setSyncMode",
                  [] (ApiClass* o, V mode)
                  {
                      if (auto* mc = ApiClass::as<TransportHandler> (o).getMainController())
                          mc->getMasterClock().setSyncMode ((MasterClock::SyncModes) (int) mode);

                      return juce::var::undefined();
                  });
    // Starting and stopping share setInternalClock and differ only in the last argument, so both
    // send their notifications at once when called on the audio thread.
    addFunction1 ("startInternalClock",
                  [] (ApiClass* o, V timestamp) {
                      return ApiClass::as<TransportHandler> (o).setInternalClock ((int) timestamp, true),
                             juce::var::undefined();
                  });
    addFunction1 ("stopInternalClock",
                  [] (ApiClass* o, V timestamp) {
                      return ApiClass::as<TransportHandler> (o).setInternalClock ((int) timestamp, false),
                             juce::var::undefined();
                  });
    addFunction2 ("setEnableGrid",
                  [] (ApiClass* o, V enabled, V factor) {
                      return ApiClass::as<TransportHandler> (o).setEnableGrid ((bool) enabled, (int) factor),
                             juce::var::undefined();
                  });
    // This and the other clock switches go straight to the master clock and keep nothing in the
    // handler; without a controller they do nothing and still return undefined.
    addFunction0 ("sendGridSyncOnNextCallback",
                  [] (ApiClass* o)
                  {
                      if (auto* mc = ApiClass::as<TransportHandler> (o).getMainController())
                          mc->getMasterClock().setNextGridIsFirst();

                      return juce::var::undefined();
                  });
    addFunction1 ("stopInternalClockOnExternalStop",
                  [] (ApiClass* o, V shouldStop)
                  {
                      if (auto* mc = ApiClass::as<TransportHandler> (o).getMainController())
                          mc->getMasterClock().setStopInternalClockOnExternalStop ((bool) shouldStop);

                      return juce::var::undefined();
                  });
    addFunction1 ("setLinkBpmToSyncMode",
                  [] (ApiClass* o, V shouldLink)
                  {
                      if (auto* mc = ApiClass::as<TransportHandler> (o).getMainController())
                          mc->getMasterClock().setLinkBpmToSyncMode ((bool) shouldLink);

                      return juce::var::undefined();
                  });
    addFunction0 ("isNonRealtime",
                  [] (ApiClass* o)
                  {
                      // Without a controller the answer is false, so a script then takes its
                      // real-time path.
                      auto* mc = ApiClass::as<TransportHandler> (o).getMainController();
                      return juce::var (mc != nullptr && mc->isNonRealtime());
                  });
}

} // namespace vezu::ScriptingApi
