// The script's handles on the global routing manager ("GlobalRoutingManager") and on one of
// its cables ("GlobalCable"): values in a range of the script's choosing, value and data
// callbacks, event data, and cable connections to macros and module parameters that run
// without script code per value.
#pragma once

#include "control/ControlledObject.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/updaters/BroadcasterValue.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_osc/juce_osc.h>

#include <atomic>

namespace vezu::ScriptingObjects
{

class GlobalCableReference final : public ConstScriptingObject
{
public:
    using Cable = radedodade::routing::GlobalRoutingManager::Cable;
    using CableTargetBase = radedodade::routing::GlobalRoutingManager::CableTargetBase;

    GlobalCableReference (JavascriptProcessor* p, Cable::Ptr c);
    ~GlobalCableReference() override;

    juce::Identifier getObjectTypeName() const override { return "GlobalCable"; }
    bool objectExists() const override { return cable != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    double getValue() const;
    double getValueNormalised() const;
    void setValue (double inputWithinRange);
    void setValueNormalised (double normalisedInput);

    void setRange (double min, double max);
    void setRangeWithSkew (double min, double max, double midPoint);
    void setRangeWithStep (double min, double max, double stepSize);

    void sendData (const juce::var& dataToSend);
    void registerCallback (const juce::var& callbackFunction, const juce::var& synchronous);
    void registerDataCallback (const juce::var& dataCallbackFunction);
    bool deregisterCallback (const juce::var& callbackFunction);

    void connectToMacroControl (int macroIndex, bool macroIsTarget, bool filterRepetitions);

    /** The module of that id, when its sound generator is a global modulator container, sends
        its values into this cable (or, without addToMod, the container stops sending into it). */
    void connectToGlobalModulator (const juce::String& lfoId, bool addToMod);
    void connectToModuleParameter (const juce::String& processorId, const juce::var& parameterIndexOrId,
                                   const juce::var& targetObject);

    const radedodade::ParameterRange& getInputRange() const noexcept { return inputRange; }

    /** Any thread, no lock, no allocation: the range as the last setRange call left it, for
        callbacks that run on the sender's thread while the script may set a new range. */
    radedodade::ParameterRange getPublishedRange() const noexcept;
    Cable* getCable() const noexcept { return cable.get(); }

    /** The owning module's id, which the target ids start with. */
    juce::String getProcessorId() const;

    /** A value or data callback of the reference: it keeps where its function was defined. */
    struct FunctionTarget : public CableTargetBase
    {
        const DebugableObjectBase::Location& getDefinitionLocation() const noexcept { return location; }

    protected:
        DebugableObjectBase::Location location;
    };

    struct Callback;
    struct DataCallback;
    struct DummyTarget;

private:
    void storeRange (double min, double max, double interval, double skew);

    Cable::Ptr cable;
    std::unique_ptr<DummyTarget> dummyTarget;
    juce::OwnedArray<Callback> valueCallbacks;
    juce::OwnedArray<DataCallback> dataCallbacks;
    radedodade::ParameterRange inputRange;
    BroadcasterValue<true, double, double, double, double, bool> publishedRange; // start, end, interval, skew, identity
    std::atomic<bool> sendingData{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalCableReference)
};

class GlobalRoutingManagerReference final : public ConstScriptingObject,
                                            public ControlledObject,
                                            public radedodade::routing::GlobalRoutingManager::OSCErrorHandler,
                                            public radedodade::routing::GlobalRoutingManager::OSCMessageListener
{
public:
    using Manager = radedodade::routing::GlobalRoutingManager;

    explicit GlobalRoutingManagerReference (JavascriptProcessor* p);
    ~GlobalRoutingManagerReference() override;

    juce::Identifier getObjectTypeName() const override { return "GlobalRoutingManager"; }
    bool objectExists() const override { return manager != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** The viewer of every global cable and signal. */
    juce::Component* createDebugPopupComponent (juce::Component*) override
    {
        return Manager::createDebugComponent (ControlledObject::getMainController());
    }

    juce::var getCable (const juce::String& cableId);
    void setEventData (int eventId, int dataSlot, double value);
    juce::var getEventData (int eventId, int dataSlot) const;

    /** Connects the manager's OSC bridge with the object's settings; the bridge's error texts
        go to the function (when it is one) as scripting jobs. */
    bool connectToOSC (const juce::var& connectionData, const juce::var& errorFunction);

    /** False without a sender; a value or address OSC cannot carry is a script error. */
    bool sendOSCMessage (const juce::String& oscSubAddress, const juce::var& data);
    /** Calls the function (as a scripting job) with the sub-address and the value of every
        message whose address the domain + sub-address pattern matches; a message without
        arguments calls nothing. An address OSC cannot parse is a script error. */
    void addOSCCallback (const juce::String& oscSubAddress, const juce::var& callback);
    bool removeOSCCallback (const juce::String& oscSubAddress);

    /** The receiver's or sender's thread. */
    void onOSCError (const juce::String& message) override;

    /** The receiver's thread. */
    void oscMessageReceived (const juce::OSCMessage& message) override;

private:
    struct OSCCallback
    {
        juce::String subAddress;
        WeakCallbackHolder function;

        // domain + subAddress once a connection names the domain.
        std::unique_ptr<juce::OSCAddressPattern> fullAddress;
    };

    /** Builds the callback's pattern with the connection's domain (throws the parser's text). */
    void buildAddress (OSCCallback& c, const radedodade::OSCConnectionData& data);

    Manager::Ptr manager;

    // The receiver's thread reads the callbacks while scripts add and remove them.
    juce::CriticalSection callbackLock;
    std::vector<std::unique_ptr<OSCCallback>> oscCallbacks;
    juce::CriticalSection errorLock;
    std::unique_ptr<WeakCallbackHolder> errorFunction;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalRoutingManagerReference)
};

} // namespace vezu::ScriptingObjects
