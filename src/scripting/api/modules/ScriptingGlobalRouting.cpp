/*
 * Gives scripts access to the global routing manager: named cables that carry a normalised value
 * or JSON data, event data slots and OSC messages. The manager reference hands out cable
 * references, and each of those keeps its own value range and registers its callbacks as targets
 * of the shared cable. Values pass the cable normalised and are converted at its ends, by the
 * reference on the script's side and by the target on the side of a macro or module parameter.
 * Script callbacks belong to their reference and leave the cable with it, before the reference
 * lets the cable go; macro and parameter targets are handed to the cable itself. OSC callbacks
 * hold a pattern made from the connection's domain and their own sub-address, which is rebuilt on
 * a new connection.
 */
#include "scripting/api/modules/ScriptingGlobalRouting.h"
#include "scripting/api/core/ScriptReports.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/DispatchTypes.h"
#include "runtime/text/JSONReader.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "runtime/math/RangeSkew.h"
#include "runtime/realtime/LinearRamp.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

using Manager = radedodade::routing::GlobalRoutingManager;
using CableTargetBase = Manager::CableTargetBase;

namespace
{
// A null processor gives a null host, so callers can test one pointer for both cases.
ModuleHost* hostOf (JavascriptProcessor* p)
{
    return p != nullptr ? vezu::hostOf (p->getScriptMainController()) : nullptr;
}

MainController* scriptingGlobalRoutingMainControllerOf (JavascriptProcessor* p)
{
    auto* h = hostOf (p);
    return h != nullptr ? h->asMainController() : nullptr;
}

GlobalCableReference& cableRef (ApiClass* o)
{
    // A static cast is enough because this helper is used only by the functions that
    // GlobalCableReference registers on itself; calling it with another ApiClass would be
    // undefined behaviour.
    return *static_cast<GlobalCableReference*> (o);
}

GlobalRoutingManagerReference& managerRef (ApiClass* o)
{
    return *static_cast<GlobalRoutingManagerReference*> (o);
}

// The name becomes part of a target id. A holder without a callable gives an empty name, so the id
// then ends after its fixed part.
juce::String callableName (const WeakCallbackHolder& f)
{
    if (auto* c = f.getCallable())
        return c->getName().toString();

    return {};
}

// From the function's debug information; a callable without it may still know where it was made.
DebugableObjectBase::Location cableCallbackLocation (const WeakCallbackHolder& f)
{
    // dynamic_cast accepts null, so a holder without a callable reaches the last line and gets a
    // default location.
    auto* c = f.getCallable();

    if (auto* d = dynamic_cast<const DebugableObjectBase*> (c))
        return d->getLocation();

    return c != nullptr ? c->getDefinitionLocation() : DebugableObjectBase::Location();
}

// The script constants of the asynchronous modes, and false, give an asynchronous callback.
bool isSynchronousMode (const juce::var& mode)
{
    // Numbers are compared as integers, so 912.0 counts like 912. Any other number is decided by
    // its truth value below: 1 is synchronous, 0 is not.
    if (mode.isInt() || mode.isInt64() || mode.isDouble())
    {
        const auto n = (int) mode;

        if (n == 912 || n == 913)
            return false;
    }

    return (bool) mode;
}

// Drives a macro control (0..127) from the cable.
struct MacroCableTarget final : public CableTargetBase, public ControlledObject
{
    MacroCableTarget (MainController* mc, int index, bool filter)
        : ControlledObject (mc), macroIndex (index), filterRepetitions (filter)
    {
        lookUpMacro();
    }

    // Run from the constructor and again by sendValue while no macro is held, so a target made
    // before the synth chain exists, or whose macro data has been deleted, can find its macro
    // later. An index outside the macro range leaves it null, and such a target ignores what it is
    // sent.
    void lookUpMacro()
    {
        macro = nullptr;

        if (auto* chain = getModuleHost()->getMainSynthChain())
            if (juce::isPositiveAndBelow (macroIndex, MacroControlBroadcaster::numMacros))
                macro = chain->getMacroControlData (macroIndex);
    }

    // The id counts macros from one while macroIndex counts from zero: index 0 reads "Macro 1".
    juce::String getTargetId() const override { return "Macro " + juce::String (macroIndex + 1); }

    void sendValue (double x) override
    {
        if (macro.get() == nullptr)
            lookUpMacro();

        // Clipped before scaling, so the macro gets 0 to 127 whatever the cable carries: 0.5 gives
        // 63.5 and 1.2 gives 127.
        const auto m = juce::jlimit (0.0f, 1.0f, (float) x) * 127.0f;

        if (filterRepetitions && m == lastSent)
            return;

        // lastSent is stored only when the macro really receives the value. If it were stored
        // without a macro, the repetition filter would swallow the same value once the macro is
        // there.
        if (auto* d = macro.get())
        {
            lastSent = m;
            d->setValue (m);
        }
    }

    const int macroIndex;
    const bool filterRepetitions;
    // Starts outside the 0 to 127 range, so the first value passes the repetition filter, even 0.
    float lastSent = -1.0f;
    // Weak because the synth chain owns the data; it turns null when the data is deleted.
    juce::WeakReference<MacroControlBroadcaster::MacroControlData> macro;
};

// Drives one module attribute from the cable, through an output range and optional smoothing.
struct ProcessorParameterTarget final : public CableTargetBase, public ControlledObject
{
    ProcessorParameterTarget (Processor* p, int index, const radedodade::ParameterRange& r, double smoothingMs)
        : ControlledObject (p->getMainController()), attributeIndex (index), range (r), processor (p)
    {
        // One step per value the cable sends, at the block rate. A negative time is no smoothing:
        // as a negative step count it would hold the attribute at the range's start whatever the
        // cable sends.
        if (p->getLargestBlockSize() > 0)
            ramp.prepare (p->getSampleRate() / p->getLargestBlockSize(), smoothingMs);
    }

    juce::String getTargetId() const override
    {
        // The module's id is read on each call, so a renamed module shows its current name. An
        // index past the last parameter leaves the part after the colons empty, and a deleted
        // module gives an empty id.
        if (auto* p = processor.get())
        {
            const auto id = attributeIndex < p->getNumParameters()
                                ? p->getIdentifierForParameterIndex (attributeIndex).toString()
                                : juce::String();
            return p->getId() + "::" + id;
        }

        return {};
    }

    juce::Path getTargetIcon() const override { return getParameterIcon(); }

    void sendValue (double x) override
    {
        // The ramp runs on the normalised value, before the output range is applied, so a skewed
        // range is smoothed along its curve. It moves only when the cable sends, and it keeps
        // moving when the module is gone.
        ramp.setTarget (x);
        const double toApply = ramp.valueThenAdvance();

        if (auto* p = processor.get())
        {
            // Clipped again after the ramp, since a cable value is not limited to 0 to 1 here;
            // convertFrom0to1 then gets an input it is defined for.
            const auto v = juce::jlimit (0.0f, 1.0f, (float) toApply);
            p->setAttribute (attributeIndex, (float) range.convertFrom0to1 (v, true), juce::sendNotification);
        }
    }

    const int attributeIndex;
    const radedodade::ParameterRange range;
    // The target belongs to the cable and can outlive the module, so each use tests this reference
    // first.
    juce::WeakReference<Processor> processor;
    LinearRamp<double> ramp;
};
} // namespace

// Cable targets of the reference ------------------------------------------------------------------

struct GlobalCableReference::DummyTarget final : public CableTargetBase
{
    explicit DummyTarget (GlobalCableReference& o) : owner (o) {}

    ~DummyTarget() override
    {
        // Needs the owner's cable, so the owner has to destroy this target before it clears its
        // cable pointer.
        if (owner.cable != nullptr)
            owner.cable->removeTarget (this);
    }

    juce::String getTargetId() const override { return owner.getProcessorId() + ".GlobalCable (Script Reference)"; }
    void sendValue (double) override {}

    GlobalCableReference& owner;
};

// Calls a script function with the cable's value, converted to the owner's range. A synchronous
// callback runs inside sendValue on the sender's thread. An asynchronous one only leaves the value
// in atomics there, and the timer picks it up and calls the script.
struct GlobalCableReference::Callback final : public FunctionTarget, public PooledUIUpdater::SimpleTimer
{
    Callback (GlobalCableReference& o, const juce::var& f, bool isSync)
        : SimpleTimer (updaterOf (o), true), owner (o), function (o.getScriptProcessor(), &o, f, 1),
          synchronous (isSync)
    {
        function.incRefCount();
        function.setHighPriority (true);
        id = owner.getProcessorId() + "." + callableName (function);
        location = cableCallbackLocation (function);
    }

    ~Callback() override
    {
        // Comes first so that the updater cannot call timerCallback while the members are being
        // destroyed. The cable is asked to remove only a target that connect() really added.
        detachFromUpdater();

        if (registered && owner.cable != nullptr)
            owner.cable->removeTarget (this);
    }

    static PooledUIUpdater* updaterOf (GlobalCableReference& o)
    {
        auto* h = hostOf (o.getScriptProcessor());
        return h != nullptr ? h->getGlobalUIUpdater() : nullptr;
    }

    // Kept apart from the constructor because adding the target lets other threads call sendValue,
    // and by then the object must be complete. The timer is already set up by the base class, so
    // both synchronous paths stop it: they never use it.
    void connect()
    {
        if (synchronous && !function.isRealtimeSafe())
        {
            ScriptReports::report (owner.getScriptProcessor(), "A synchronous cable callback must be an inline "
                                                               "function: this one is kept and never called");
            stop();
            return;
        }

        registered = true;
        owner.cable->addTarget (this);

        if (synchronous)
            stop();
    }

    juce::String getTargetId() const override { return id; }

    bool isConnected() const noexcept { return registered; }

    void sendValue (double x) override
    {
        // The sender's thread: the script may be setting a new range meanwhile.
        const auto v = owner.getPublishedRange().convertFrom0to1 (x, false);

        if (synchronous)
        {
            juce::var arg (v);
            function.callSyncWithArgs (&arg, 1);
            return;
        }

        // A value equal to the last one is not announced again. The comparison is made in float,
        // the type that is stored, because a double such as 0.1 would never equal its own rounded
        // copy.
        if ((float) v != lastValue.load())
        {
            // The value is stored before the flag, so a timer tick that sees the flag also finds
            // this value or a newer one.
            lastValue.store ((float) v);
            pending.store (true);
        }
    }

    void timerCallback() override
    {
        // The flag is cleared before the value is read, so a value that arrives in between raises
        // it again and is not lost. Values that come between two ticks collapse into the latest:
        // 0.2, 0.5 and 0.7 lead to one call with 0.7.
        if (pending.exchange (false))
            function.callWithVar ((double) lastValue.load());
    }

    GlobalCableReference& owner;
    WeakCallbackHolder function;
    const bool synchronous;
    // Stays false for a synchronous function that connect() turned down; the destructor relies on
    // it.
    bool registered = false;
    // Written by the sending thread and taken by the timer, together with lastValue; atomics keep
    // the sender free of locks.
    std::atomic<bool> pending{ false };
    std::atomic<float> lastValue{ 0.0f };
    juce::String id;
};

// Receives the cable's data messages and hands them to the script as parsed JSON, the counterpart
// of GlobalCableReference::sendData. It does nothing with plain values.
struct GlobalCableReference::DataCallback final : public FunctionTarget
{
    DataCallback (GlobalCableReference& o, const juce::var& f) : owner (o), function (o.getScriptProcessor(), &o, f, 1)
    {
        function.incRefCount();
        function.setHighPriority (true);
        id = owner.getProcessorId() + ".dataCallback" + callableName (function);
        location = cableCallbackLocation (function);
        // Last in the constructor, because the cable may deliver as soon as the target is added.
        // The cable is not tested here: registerDataCallback creates this object only when there
        // is one.
        owner.cable->addTarget (this);
    }

    ~DataCallback() override
    {
        if (owner.cable != nullptr)
            owner.cable->removeTarget (this);
    }

    juce::String getTargetId() const override { return id; }
    void sendValue (double) override {}

    void sendData (const void* data, size_t numBytes) override
    {
        // The flag is up while this same reference is sending, so a script does not get its own
        // message back. Other references to the cable have flags of their own and do receive it.
        if (owner.sendingData.load())
            return;

        function.callWithVar (
            JSONReader::parse (juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes)));
    }

    GlobalCableReference& owner;
    WeakCallbackHolder function;
    juce::String id;
};

// GlobalCableReference ---------------------------------------------------------------------------

GlobalCableReference::GlobalCableReference (JavascriptProcessor* p, Cable::Ptr c)
    : ConstScriptingObject (p, 0), cable (std::move (c))
{
    // Made even when there is no cable: the methods of this class test for a null cable
    // themselves, so such a reference can be used and does nothing.
    dummyTarget = std::make_unique<DummyTarget> (*this);

    if (cable != nullptr)
        cable->addTarget (dummyTarget.get());

    // The default range is 0 to 1 without step or skew, so getValue equals getValueNormalised
    // until the script sets a range.
    storeRange (0.0, 1.0, 0.0, 1.0);

    addFunction0 ("getValue", [] (ApiClass* o) { return juce::var (cableRef (o).getValue()); });
    addFunction0 ("getValueNormalised", [] (ApiClass* o) { return juce::var (cableRef (o).getValueNormalised()); });
    addFunction1 ("setValue",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      cableRef (o).setValue ((double) v);
                      return juce::var::undefined();
                  });
    addFunction1 ("setValueNormalised",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      cableRef (o).setValueNormalised ((double) v);
                      return juce::var::undefined();
                  });
    addFunction2 ("setRange",
                  [] (ApiClass* o, const juce::var& a, const juce::var& b)
                  {
                      cableRef (o).setRange ((double) a, (double) b);
                      return juce::var::undefined();
                  });
    addFunction3 ("setRangeWithSkew",
                  [] (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c)
                  {
                      cableRef (o).setRangeWithSkew ((double) a, (double) b, (double) c);
                      return juce::var::undefined();
                  });
    addFunction3 ("setRangeWithStep",
                  [] (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c)
                  {
                      cableRef (o).setRangeWithStep ((double) a, (double) b, (double) c);
                      return juce::var::undefined();
                  });
    addFunction1 ("sendData",
                  [] (ApiClass* o, const juce::var& d)
                  {
                      cableRef (o).sendData (d);
                      return juce::var::undefined();
                  });
    addFunction2 ("registerCallback",
                  [] (ApiClass* o, const juce::var& f, const juce::var& sync)
                  {
                      cableRef (o).registerCallback (f, sync);
                      return juce::var::undefined();
                  });
    addFunction1 ("registerDataCallback",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      cableRef (o).registerDataCallback (f);
                      return juce::var::undefined();
                  });
    addFunction1 ("deregisterCallback",
                  [] (ApiClass* o, const juce::var& f) { return juce::var (cableRef (o).deregisterCallback (f)); });
    addFunction3 ("connectToMacroControl",
                  [] (ApiClass* o, const juce::var& index, const juce::var& isTarget, const juce::var& filter)
                  {
                      cableRef (o).connectToMacroControl ((int) index, (bool) isTarget, (bool) filter);
                      return juce::var::undefined();
                  });
    addFunction2 ("connectToGlobalModulator",
                  [] (ApiClass* o, const juce::var& lfoId, const juce::var& addToMod)
                  {
                      cableRef (o).connectToGlobalModulator (lfoId.toString(), (bool) addToMod);
                      return juce::var::undefined();
                  });
    addFunction3 ("connectToModuleParameter",
                  [] (ApiClass* o, const juce::var& id, const juce::var& parameter, const juce::var& target)
                  {
                      cableRef (o).connectToModuleParameter (id.toString(), parameter, target);
                      return juce::var::undefined();
                  });
}

GlobalCableReference::~GlobalCableReference()
{
    // The order matters. Callbacks and the dummy target remove themselves from the cable in their
    // destructors, through this object's cable pointer, so that pointer is cleared last; otherwise
    // the cable would keep pointers to deleted targets. Macro and parameter targets are not
    // touched, since the cable owns them.
    masterReference.clear();
    valueCallbacks.clear();
    dataCallbacks.clear();
    dummyTarget = nullptr;
    cable = nullptr;
}

juce::String GlobalCableReference::getProcessorId() const
{
    if (auto* p = dynamic_cast<Processor*> (getScriptProcessor()))
        return p->getId();

    return {};
}

// Every range change goes through here so that both copies agree: inputRange for the calls made by
// the script, and publishedRange for callbacks on the sender's thread. The identity is updated
// before publishing because it travels with the other four values.
void GlobalCableReference::storeRange (double min, double max, double interval, double skew)
{
    inputRange = radedodade::ParameterRange (min, max, interval, skew);
    inputRange.updateIdentity();
    publishedRange.store ({ min, max, interval, skew, inputRange.identity });
}

radedodade::ParameterRange GlobalCableReference::getPublishedRange() const noexcept
{
    // Loads the five values in one step, so a reader never mixes the start of an old range with
    // the end of a new one. The stored identity is copied over instead of being worked out again
    // on the sender's thread.
    const auto [start, end, interval, skew, identity] = publishedRange.load();
    radedodade::ParameterRange r (start, end, interval, skew);
    r.identity = identity;
    return r;
}

// With a range of 0 to 100 and a last cable value of 0.25 this gives 25. Without a cable the
// normalised value is 0, so the result is the start of the range.
double GlobalCableReference::getValue() const
{
    return inputRange.convertFrom0to1 (getValueNormalised(), false);
}

double GlobalCableReference::getValueNormalised() const
{
    return cable != nullptr ? cable->getLastValue() : 0.0;
}

// The reverse of getValue: with a range of 0 to 100, setting 25 sends 0.25. Other references to
// the same cable read that 0.25 through their own ranges.
void GlobalCableReference::setValue (double inputWithinRange)
{
    if (cable != nullptr)
        cable->sendValue (nullptr, inputRange.convertTo0to1 (inputWithinRange, false));
}

// Bypasses the range and passes the number on as it is, without limiting it to 0 to 1.
void GlobalCableReference::setValueNormalised (double normalisedInput)
{
    if (cable != nullptr)
        cable->sendValue (nullptr, normalisedInput);
}

// Replaces the whole range, so a step or skew set earlier is dropped. The two variants below do
// the same with whatever they do not take as an argument.
void GlobalCableReference::setRange (double min, double max)
{
    storeRange (min, max, 0.0, 1.0);
}

void GlobalCableReference::setRangeWithSkew (double min, double max, double midPoint)
{
    // A middle outside (min, max) has no skew: a non-finite or negative one would send values
    // that are no number or lie outside the range, so the range stays linear, silently.
    const auto skew = RangeSkew::fromMiddle (min, max, midPoint);

    if (!std::isfinite (skew) || skew <= 0.0)
    {
        storeRange (min, max, 0.0, 1.0);
        return;
    }

    storeRange (min, max, 0.0, skew);
}

void GlobalCableReference::setRangeWithStep (double min, double max, double stepSize)
{
    storeRange (min, max, stepSize, 1.0);
}

void GlobalCableReference::sendData (const juce::var& dataToSend)
{
    if (cable == nullptr)
        return;

    // As JSON text: the binary var form drops objects.
    juce::MemoryOutputStream out (256);
    out << juce::JSON::toString (dataToSend, true);

    // Restores the former state instead of writing false, so a send nested inside another one on
    // this reference does not lift the outer one's block on its own data callbacks.
    const auto wasSending = sendingData.exchange (true);
    cable->sendData (out.getData(), out.getDataSize());
    sendingData.store (wasSending);
}

// Registering the same function twice is not prevented: it is then called twice per value, and
// each deregisterCallback removes one of the two. An invalid function or a missing cable registers
// nothing.
void GlobalCableReference::registerCallback (const juce::var& f, const juce::var& synchronous)
{
    if (cable == nullptr || !WeakCallbackHolder (getScriptProcessor(), nullptr, f, 1).isValid())
        return;

    const auto sync = isSynchronousMode (synchronous);
    // A synchronous callback that is no inline function stays in the list and is never called:
    // only an inline function may run on the sending thread. The plug-in says nothing of it; a
    // development reader gets the script report that connect() makes.
    valueCallbacks.add (new Callback (*this, f, sync))->connect();
}

void GlobalCableReference::registerDataCallback (const juce::var& f)
{
    if (cable == nullptr || !WeakCallbackHolder (getScriptProcessor(), nullptr, f, 1).isValid())
        return;

    dataCallbacks.add (new DataCallback (*this, f));
}

// Removes one registration per call and looks at the data callbacks first. A function registered
// both for data and for values therefore needs two calls; the result tells whether one was found.
// Removal deletes the callback, which takes itself off the cable.
bool GlobalCableReference::deregisterCallback (const juce::var& f)
{
    for (int i = 0; i < dataCallbacks.size(); ++i)
        if (dataCallbacks[i]->function.matches (f))
        {
            dataCallbacks.remove (i);
            return true;
        }

    for (int i = 0; i < valueCallbacks.size(); ++i)
        if (valueCallbacks[i]->function.matches (f))
        {
            valueCallbacks.remove (i);
            return true;
        }

    return false;
}

// Connects only in the direction from cable to macro; with macroIsTarget false nothing happens. An
// index of -1 removes all macro targets of this cable, including those added through other
// references to it.
void GlobalCableReference::connectToMacroControl (int macroIndex, bool macroIsTarget, bool filterRepetitions)
{
    auto* mc = scriptingGlobalRoutingMainControllerOf (getScriptProcessor());

    if (cable == nullptr || !macroIsTarget || mc == nullptr)
        return;

    // The old target goes before the new one is added, so calling this again for the same macro
    // replaces the connection, for instance with another filter setting, instead of doubling it.
    cable->removeOwnedTargets (
        [macroIndex] (CableTargetBase& t)
        {
            auto* m = dynamic_cast<MacroCableTarget*> (&t);
            return m != nullptr && (macroIndex == -1 || m->macroIndex == macroIndex);
        });

    if (macroIndex != -1)
        cable->addOwnedTarget (std::make_unique<MacroCableTarget> (mc, macroIndex, filterRepetitions));
}

// A missing module, or one that is not inside a global modulator container, changes nothing. The
// container makes or ends the connection according to addToMod, so this reference keeps no record
// of it.
void GlobalCableReference::connectToGlobalModulator (const juce::String& lfoId, bool addToMod)
{
    auto* mc = scriptingGlobalRoutingMainControllerOf (getScriptProcessor());
    auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;

    if (cable == nullptr || chain == nullptr)
        return;

    // Only a modulator whose own sound generator is a global modulator container sends.
    auto* module = ProcessorHelpers::findProcessorById (chain, lfoId);
    auto* container =
        module != nullptr
            ? dynamic_cast<GlobalModulatorContainer*> (ProcessorHelpers::findParentProcessor (chain, module, true))
            : nullptr;

    if (container != nullptr)
        container->connectToGlobalCable (module, cable.get(), addToMod);
}

// Replaces the cable's connection to one module parameter. An empty processor id with -1 removes
// all parameter targets; a module's id with -1 removes those of that module and adds none. Macro
// targets are never touched.
void GlobalCableReference::connectToModuleParameter (const juce::String& processorId,
                                                     const juce::var& parameterIndexOrId, const juce::var& targetObject)
{
    auto* mc = scriptingGlobalRoutingMainControllerOf (getScriptProcessor());

    if (cable == nullptr || mc == nullptr)
        return;

    // A null p matches every parameter target, and an index of -1 matches every parameter of p. A
    // target whose module has been deleted no longer equals any p, so only the null form removes
    // it.
    auto isParameterTarget = [] (CableTargetBase& t, Processor* p, int index)
    {
        auto* pt = dynamic_cast<ProcessorParameterTarget*> (&t);
        return pt != nullptr &&
               (p == nullptr || (pt->processor.get() == p && (index == -1 || pt->attributeIndex == index)));
    };

    // The value's own conversion: the text "-1" counts as -1 too.
    const bool removesAll = processorId.isEmpty() && (int) parameterIndexOrId == -1;

    if (removesAll)
        cable->removeOwnedTargets ([&] (CableTargetBase& t) { return isParameterTarget (t, nullptr, -1); });

    // The plug-in discards these reports; the call goes on as if nothing was found.
    auto report = [] (const juce::String&) {};

    auto* chain = hostOf (mc)->getMainSynthChain();
    auto* p = chain != nullptr ? ProcessorHelpers::findProcessorById (chain, processorId) : nullptr;

    // The call that removes everything normally ends here as well, since its empty id names no
    // module; that is why it is not reported.
    if (p == nullptr)
    {
        if (!removesAll)
            report ("Can't find module with ID " + processorId);

        return;
    }

    int index = -1;

    if (parameterIndexOrId.isString())
    {
        const auto name = parameterIndexOrId.toString();

        if (name.isNotEmpty())
            index = p->getParameterIndexForIdentifier (juce::Identifier (name));

        if (index == -1)
            report ("Can't find parameter ID " + name);
    }
    else
        index = (int) parameterIndexOrId;

    // Removing first makes a second call for the same parameter replace the former range and
    // smoothing time instead of adding a second target that writes to the same attribute.
    cable->removeOwnedTargets ([&] (CableTargetBase& t) { return isParameterTarget (t, p, index); });

    const auto range = radedodade::getRangeFromObject (targetObject, radedodade::RangeIdSet::RadedodadeIds);
    // Without an object, or without the SmoothingTime property, this stays 0, since an undefined
    // var converts to 0.
    double smoothing = 0.0;

    if (auto* o = targetObject.getDynamicObject())
        smoothing = (double) o->getProperty ("SmoothingTime");

    if (index != -1)
        cable->addOwnedTarget (std::make_unique<ProcessorParameterTarget> (p, index, range, smoothing));
}

// GlobalRoutingManagerReference ------------------------------------------------------------------

GlobalRoutingManagerReference::GlobalRoutingManagerReference (JavascriptProcessor* p)
    : ConstScriptingObject (p, 0), ControlledObject (hostOf (p), true),
      manager (Manager::getOrCreate (scriptingGlobalRoutingMainControllerOf (p)))
{
    // The arguments are converted to their plain types here, except OSC data and functions, which
    // the methods examine themselves.
    addFunction1 ("getCable",
                  [] (ApiClass* o, const juce::var& id) { return managerRef (o).getCable (id.toString()); });
    addFunction3 ("setEventData",
                  [] (ApiClass* o, const juce::var& e, const juce::var& s, const juce::var& v)
                  {
                      managerRef (o).setEventData ((int) e, (int) s, (double) v);
                      return juce::var::undefined();
                  });
    addFunction2 ("getEventData", [] (ApiClass* o, const juce::var& e, const juce::var& s)
                  { return managerRef (o).getEventData ((int) e, (int) s); });
    addFunction2 ("connectToOSC", [] (ApiClass* o, const juce::var& data, const juce::var& f)
                  { return juce::var (managerRef (o).connectToOSC (data, f)); });
    addFunction2 ("sendOSCMessage", [] (ApiClass* o, const juce::var& address, const juce::var& data)
                  { return juce::var (managerRef (o).sendOSCMessage (address.toString(), data)); });
    addFunction2 ("addOSCCallback",
                  [] (ApiClass* o, const juce::var& address, const juce::var& f)
                  {
                      managerRef (o).addOSCCallback (address.toString(), f);
                      return juce::var::undefined();
                  });
    addFunction1 ("removeOSCCallback", [] (ApiClass* o, const juce::var& address)
                  { return juce::var (managerRef (o).removeOSCCallback (address.toString())); });
}

// The removals come before any lock is taken: they wait for a delivery that may itself be waiting
// for callbackLock or errorLock, so holding either here could block both threads for good. Only
// after them can the functions be destroyed, and the manager goes last because the removals need
// it.
GlobalRoutingManagerReference::~GlobalRoutingManagerReference()
{
    // Waits for an error text or a message being delivered on the bridge's thread.
    if (manager != nullptr)
    {
        manager->removeOSCErrorHandler (this);
        manager->removeOSCMessageListener (this);

        for (auto& c : oscCallbacks)
            if (c->fullAddress != nullptr)
                manager->removeScriptOSCAddress (c->fullAddress->toString());
    }

    masterReference.clear();

    {
        const juce::ScopedLock sl (callbackLock);
        oscCallbacks.clear();
    }

    {
        const juce::ScopedLock sl (errorLock);
        errorFunction = nullptr;
    }

    manager = nullptr;
}

// Each call makes a new reference, with its own range and its own callbacks, even for a cable id
// asked for before. Only the cable behind them is shared, so a range set on one reference does not
// show on another.
juce::var GlobalRoutingManagerReference::getCable (const juce::String& cableId)
{
    auto c = manager != nullptr ? manager->getCable (cableId) : nullptr;

    if (c == nullptr)
        return juce::var();

    return new GlobalCableReference (getScriptProcessor(), c);
}

void GlobalRoutingManagerReference::setEventData (int eventId, int dataSlot, double value)
{
    if (manager != nullptr)
        manager->setEventData (eventId, dataSlot, value);
}

// Returns undefined when the slot holds no value, so a script can tell that apart from a stored 0.
juce::var GlobalRoutingManagerReference::getEventData (int eventId, int dataSlot) const
{
    double v = 0.0;

    if (manager != nullptr && manager->getEventData (eventId, dataSlot, v))
        return v;

    return juce::var();
}

// Replaces the error function, opens the connection and renews the callback patterns. The error
// function is installed before connecting so that a message raised during the attempt already
// reaches the script. A value that is no function removes the former one.
bool GlobalRoutingManagerReference::connectToOSC (const juce::var& connectionData, const juce::var& f)
{
    // Carries the outcome out of the locked block, because the handler is set or removed after
    // errorLock is released: removing waits for a running delivery, and onOSCError needs that
    // lock.
    bool hasFunction = false;

    {
        const juce::ScopedLock sl (errorLock);
        errorFunction = nullptr;

        if (WeakCallbackHolder probe (getScriptProcessor(), nullptr, f, 1); probe.isValid())
        {
            errorFunction = std::make_unique<WeakCallbackHolder> (getScriptProcessor(), this, f, 1);
            errorFunction->incRefCount();
            hasFunction = true;
        }
    }

    if (manager == nullptr)
        return false;

    if (hasFunction)
        manager->setOSCErrorHandler (this);
    else
        manager->removeOSCErrorHandler (this);

    radedodade::OSCConnectionData::Ptr data = new radedodade::OSCConnectionData (connectionData);
    const bool ok = manager->connectToOSC (data);

    // Without a receiver nothing can arrive, so neither the listener nor the patterns are set up.
    if (ok && manager->getOSCReceiver() != nullptr)
    {
        manager->addOSCMessageListener (this);

        // The patterns follow the new domain.
        const juce::ScopedLock sl (callbackLock);

        for (auto& c : oscCallbacks)
        {
            try
            {
                buildAddress (*c, *data);
            }
            catch (const juce::String&)
            {
                c->fullAddress = nullptr; // cannot match under this domain
            }
        }
    }

    return ok;
}

// Joins domain and sub-address as they are: "/synth" and "/cutoff" give "/synth/cutoff", so the
// sub-address has to bring its own slash. A malformed address is thrown on as a juce::String. The
// former fullAddress is still in place then, which is why connectToOSC clears it in its catch
// block.
void GlobalRoutingManagerReference::buildAddress (OSCCallback& c, const radedodade::OSCConnectionData& data)
{
    try
    {
        auto pattern = std::make_unique<juce::OSCAddressPattern> (data.domain + c.subAddress);
        c.fullAddress = std::move (pattern);
        manager->addScriptOSCAddress (c.fullAddress->toString());
    }
    catch (const juce::OSCFormatError& e)
    {
        throw juce::String (e.description);
    }
}

void GlobalRoutingManagerReference::oscMessageReceived (const juce::OSCMessage& message)
{
    // A registered pattern is matched against one concrete address, so a message whose own address
    // holds wildcards cannot be handled and is dropped, as is one without arguments.
    if (manager == nullptr || message.isEmpty() || message.getAddressPattern().containsWildcards())
        return;

    std::unique_ptr<juce::OSCAddress> address;

    try
    {
        address = std::make_unique<juce::OSCAddress> (message.getAddressPattern().toString());
    }
    catch (const juce::OSCFormatError&)
    {
        return;
    }

    // An argument of another type, such as a blob, becomes undefined instead of being left out, so
    // the later elements of a list keep their positions.
    auto convert = [] (const juce::OSCArgument& a) -> juce::var
    {
        if (a.isFloat32())
            return (double) a.getFloat32();
        if (a.isString())
            return a.getString();
        if (a.isInt32())
            return (int) a.getInt32();
        return {};
    };

    juce::var value;

    // One argument reaches the script as a plain value, several as an array in the order of the
    // message.
    if (message.size() == 1)
        value = convert (message[0]);
    else
    {
        juce::Array<juce::var> list;

        for (const auto& a : message)
            list.add (convert (a));

        value = list;
    }

    const juce::ScopedLock sl (callbackLock);

    // There is no early exit: several callbacks can match the same address, and each of them is
    // called.
    for (auto& c : oscCallbacks)
    {
        if (c->fullAddress == nullptr || !c->function.isValid() || !c->fullAddress->matches (*address))
            continue;

        // The script gets the sub-address as it was registered, pattern characters included, and
        // not the address of the message. It can thus tell its callbacks apart whatever the domain
        // is.
        const juce::var args[2] = { c->subAddress, value };
        c->function.callWithArgs (args, 2);
    }
}

bool GlobalRoutingManagerReference::sendOSCMessage (const juce::String& oscSubAddress, const juce::var& data)
{
    return manager != nullptr && manager->sendOSCMessageToOutput (oscSubAddress, data);
}

void GlobalRoutingManagerReference::onOSCError (const juce::String& message)
{
    // Held during the call so that connectToOSC or the destructor cannot delete the function while
    // it is in use.
    const juce::ScopedLock sl (errorLock);

    if (errorFunction != nullptr)
        errorFunction->callWithString (message);
}

// May be called before connectToOSC: fullAddress then stays null, which matches nothing, until a
// connection builds it. With a connection present a malformed sub-address throws before the
// callback is added, so the list does not change.
void GlobalRoutingManagerReference::addOSCCallback (const juce::String& oscSubAddress, const juce::var& f)
{
    auto c = std::make_unique<OSCCallback> (
        OSCCallback{ oscSubAddress, WeakCallbackHolder (getScriptProcessor(), this, f, 2), nullptr });
    c->function.incRefCount();
    c->function.setHighPriority (true);

    if (auto data = manager != nullptr ? manager->getOSCConnectionData() : nullptr)
        buildAddress (*c, *data);

    // Taken only for the insertion, after the pattern is built; it keeps the list from changing
    // while oscMessageReceived walks through it.
    const juce::ScopedLock sl (callbackLock);
    oscCallbacks.push_back (std::move (c));
}

// Compares the text exactly as it was registered, without pattern matching, and removes the first
// hit. A sub-address that was added twice needs two calls.
bool GlobalRoutingManagerReference::removeOSCCallback (const juce::String& oscSubAddress)
{
    const juce::ScopedLock sl (callbackLock);

    for (auto it = oscCallbacks.begin(); it != oscCallbacks.end(); ++it)
        if ((*it)->subAddress == oscSubAddress)
        {
            oscCallbacks.erase (it);
            return true;
        }

    return false;
}

} // namespace vezu::ScriptingObjects
