// The "Broadcaster" of Engine.createBroadcaster: a typed message bus with a fixed argument list.
// Sources make it send; targets (the script calls them listeners) receive every accepted message.
//
// Design: a message is accepted when a value changed (or the queue or the always-send flag is
// on), stored as the last values and delivered at once on the sending thread or as a job of the
// scripting thread pool; queued jobs coalesce to the newest values unless the queue is on. In
// realtime mode a synchronous message skips the comparison and is written in place, so that a
// module may send from the audio thread: a number or a boolean goes into a per-argument atomic
// word (no lock, no allocation), anything that owns memory is written under the value lock.
// Readers always see an argument through both (`readValue`).
#pragma once

#include "runtime/gui/ComponentWithPreferredSize.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "scripting/api/broadcasters/BroadcasterMetadata.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vezu::ScriptingObjects
{

class ScriptBroadcaster final : public ConstScriptingObject,
                                public WeakCallbackHolder::CallableObject,
                                public AssignableDotObject,
                                private juce::Timer
{
public:
    using Metadata = BroadcasterMetadata;
    class TargetBase;

    //==============================================================================
    /** Everything that hangs on a broadcaster. The item operations carry the names of the
        broadcaster's own description (getItemId, getNumInitialCalls, getInitialArgs, callItem,
        callSync, createChildArray); the script objects' summary calls them getItemTypeName,
        getNumInitialMessages, getInitialMessage, replayToTarget, deliverValues and
        getBoundObjects. */
    class ItemBase
    {
    public:
        /** mapView: the installed view the map shows the item's objects in; none when null. */
        explicit ItemBase (const Metadata& m, const juce::Identifier& mapView = {}) : metadata (m), view (mapView) {}
        virtual ~ItemBase() = default;

        /** The kind of item, as the broadcaster map shows it. */
        virtual juce::Identifier getItemId() const = 0;

        /** Adds the item's map view to the factory, if it has one. */
        void registerSpecialBodyItems (ComponentWithPreferredSize::BodyFactory& factory) const
        {
            if (view.isValid())
                factory.registerInstalledFunction (view);
        }

        /** The objects the item stands for, one map entry each. */
        virtual juce::Array<juce::var> createChildArray() const = 0;

        const Metadata metadata;

    private:
        const juce::Identifier view;

        JUCE_DECLARE_NON_COPYABLE (ItemBase)
    };

    /** A source: something the broadcaster listens to. Its metadata is read without checking. */
    class ListenerBase : public ItemBase
    {
    public:
        explicit ListenerBase (const juce::var& metadataValue, const juce::Identifier& mapView = {})
            : ItemBase (Metadata::fromVar (metadataValue, false), mapView)
        {
        }

        ListenerBase (const Metadata& m, const juce::Identifier& mapView) : ItemBase (m, mapView) {}

        /** How many messages the source sends when it is attached. */
        virtual int getNumInitialCalls() const { return 0; }
        virtual juce::Array<juce::var> getInitialArgs (int) const { return {}; }

        /** Gives one newly added target the source's current state: by default the initial
            calls again, passing over empty ones; the first failure stops it. */
        virtual juce::Result callItem (TargetBase* target);

        /** After every successful delivery outside realtime mode (radio groups and context menus
            follow the broadcaster's values). */
        virtual void deliveryEnded (ScriptBroadcaster&) {}

        /** A radio-group source answers the position of the component among its buttons (-1 when
            it is none of them); every other source answers -2. */
        virtual int getRadioButtonIndex (const juce::var&) const { return -2; }

        /** A script-call source remembers the call site: 1 when added, 0 when it knew it already;
            every other source answers -1. */
        virtual int addCallSite (const juce::Identifier&, const juce::String&, int) { return -1; }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (ListenerBase)
    };

    /** A target: receives every message. Its metadata is read with checking. */
    class TargetBase : public ItemBase
    {
    public:
        TargetBase (const juce::var& object, const juce::var& callback, const juce::var& metadataValue,
                    const juce::Identifier& mapView = {});

        /** The object's elements when it is an array, else [object]. */
        juce::Array<juce::var> createChildArray() const override;

        /** Delivers one message on the calling thread; a failure stops the delivery. */
        virtual juce::Result callSync (const juce::Array<juce::var>& args) = 0;

        const juce::var obj;
        std::atomic<bool> enabled{ true };
        // Removed while a message was being delivered: skipped, deleted once the delivery ends.
        std::atomic<bool> removed{ false };
        juce::String locationFile;
        int locationCharPosition = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (TargetBase)
    };

    class ScriptTarget;
    class DelayedItem;
    class DelayedFunction;

    /** The development tools' popup of a broadcaster; the interface layer builds it. */
    class Display;
    using DisplayFactory = std::function<juce::Component*(ScriptBroadcaster*)>;

    // The items on interface components (ScriptBroadcasterComponentItems.h).
    class ComponentPropertyListener;
    class ComponentVisibilityListener;
    class ComponentValueListener;
    class MouseEventListener;
    class RadioGroupListener;
    class ContextMenuListener;
    class InterfaceSizeListener;
    class ComponentValueItem;
    class ComponentPropertyItem;
    class ComponentRefreshItem;

    // Sources and targets on modules, the engine and other broadcasters.
    class ModuleParameterListener;
    class RoutingMatrixListener;
    class EqListener;
    class ComplexDataListener;
    class SamplemapListener;
    class ProcessingSpecSource;
    class NonRealtimeSource;
    class OtherBroadcasterListener;
    class OtherBroadcasterTarget;
    class ScriptCallListener;
    class DebugableObjectListener;
    class ModuleParameterSyncer;

    //==============================================================================
    /** The argument names and defaults come from defaultValues (see the construction rules). */
    ScriptBroadcaster (JavascriptProcessor* p, const juce::var& defaultValues);
    ~ScriptBroadcaster() override;

    juce::Identifier getObjectTypeName() const override { return "Broadcaster"; }
    bool objectExists() const override { return true; }

    //==============================================================================
    /** Accepts a message and delivers it (see the design note). Any thread; from the audio
        thread only synchronously in realtime mode. */
    void dispatchMessage (const juce::var& args, bool isSync);

    /** Delivers to every target on the calling thread; stops at the first failure. Arguments
        missing from args count as void: nothing is delivered then. */
    juce::Result sendToTargets (const juce::Array<juce::var>& args);

    /** Sends the last values again, also when they did not change. isSync follows the dispatch
        constants (true and SyncNotification are synchronous). */
    void resendLastMessage (const juce::var& isSync);

    /** What the interpreter's bypass statement calls: false resends asynchronously unless the
        broadcaster forces synchronous execution. */
    void resendCurrentValues (const juce::var& isSync) { resendLastMessage (isSync); }

    void setBypassed (bool shouldBeBypassed, bool sendMessageIfEnabled, bool resendSynchronously);
    bool isBypassed() const noexcept { return bypassed.load(); }

    /** The default values to every target; the last values stay. */
    void reset();

    /** Sends args asynchronously once the delay has passed; a second call replaces them. */
    void sendMessageWithDelay (const juce::var& args, int delayMs);

    /** Calls function with argArray once after the delay, as a scripting-thread job; replaces
        the call pending before. Without an array or a function it only cancels that call. */
    void callWithDelay (int delayMs, const juce::var& argArray, const juce::var& function);

    //==============================================================================
    /** Reports a metadata error of the item and replays a source's initial calls. */
    void initialiseItem (ItemBase* item);

    /** initialiseItem, then hands the new target the current state. */
    void initialiseTarget (TargetBase* target);

    /** Where a target of that priority goes in the target list (higher priorities first). */
    int getInsertPosition (int priority) const;

    /** initialiseTarget unless told otherwise, then the insertion by priority. */
    void addTarget (std::unique_ptr<TargetBase> target, bool initialise = true);
    void addSource (std::unique_ptr<ListenerBase> source, bool initialise = true);

    /** The first item whose metadata hash matches goes; false when none does. */
    bool removeTarget (const juce::var& metadataValue);
    bool removeSource (const juce::var& metadataValue);
    void removeAllTargets();
    void removeAllSources();

    /** A script target for the function, also for one that is no function or, in realtime mode,
        not realtime-safe; always true. */
    bool addListener (const juce::var& object, const juce::var& metadataValue, const juce::var& function);
    bool addDelayedListener (int delayMs, const juce::var& object, const juce::var& metadataValue,
                             const juce::var& function);

    //==============================================================================
    // The attach methods of the module, engine and forwarding sources. They report nothing; the
    // few they refuse attach nothing.
    void attachToModuleParameter (const juce::var& moduleIds, const juce::var& parameterIds,
                                  const juce::var& metadataValue);
    void attachToRoutingMatrix (const juce::var& moduleIds, const juce::var& metadataValue);
    void attachToEqEvents (const juce::var& moduleIds, const juce::var& eventTypes, const juce::var& metadataValue);
    void attachToComplexData (const juce::var& typeAndEvent, const juce::var& moduleIds, const juce::var& indexes,
                              const juce::var& metadataValue);
    void attachToSampleMap (const juce::var& samplerIds, const juce::var& eventTypes, const juce::var& metadataValue);
    void attachToOtherBroadcaster (const juce::var& otherBroadcasters, const juce::var& transformFunction, bool isSync,
                                   const juce::var& metadataValue);
    void attachToProcessingSpecs (const juce::var& metadataValue);
    void attachToNonRealtimeChange (const juce::var& metadataValue);

    /** False (nothing added) when the module is not found or the parameter is out of range. */
    bool addModuleParameterSyncer (const juce::var& moduleId, const juce::var& parameter,
                                   const juce::var& metadataValue);

    //==============================================================================
    // Flags, read and written without a lock.
    void setForceSynchronousExecution (bool b) noexcept { forceSynchronous.store (b); }
    void setEnableQueue (bool b) noexcept { queueEnabled.store (b); }
    void setRealtimeMode (bool b) noexcept { realtimeMode.store (b); }
    void setSendMessageForUndefinedArgs (bool b) noexcept { sendForUndefined.store (b); }
    void setReplaceThisReference (bool b) noexcept { replaceThisReference.store (b); }
    void setAlwaysSend (bool b) noexcept { alwaysSend.store (b); }
    bool isForcingSynchronousExecution() const noexcept { return forceSynchronous.load(); }
    bool isQueueEnabled() const noexcept { return queueEnabled.load(); }
    bool isRealtimeModeEnabled() const noexcept { return realtimeMode.load(); }

    /** Stored for the development tools, which decide what it does. */
    void setBreakpointEnabled (bool b) noexcept { breakpoint.store (b); }
    bool isBreakpointEnabled() const noexcept { return breakpoint.load(); }

    //==============================================================================
    int getNumArguments() const noexcept { return defaultValues.size(); }
    const juce::Array<juce::Identifier>& getArgumentIds() const noexcept { return argumentIds; }
    const juce::Array<juce::var>& getDefaultValues() const noexcept { return defaultValues; }
    const Metadata& getMetadata() const noexcept { return metadata; }

    /** Argument i as it stands now (void past the end). Any thread. */
    juce::var readValue (int index) const;

    /** A copy of the last values. Any thread. */
    juce::Array<juce::var> getLastValues() const;

    /** The failure text of the last synchronous delivery (empty: success). */
    juce::String getLastResult() const;

    int getNumTargets() const noexcept { return targets.size(); }
    int getNumSources() const noexcept { return sources.size(); }
    TargetBase* getTarget (int i) const noexcept { return targets[i]; }
    ListenerBase* getSource (int i) const noexcept { return sources[i]; }

    /** (item, message) of failing items; the broadcaster map listens. */
    LambdaBroadcaster<ItemBase*, juce::String> errorBroadcaster;

    //==============================================================================
    // WeakCallbackHolder::CallableObject
    juce::Result call (VezuJavascriptEngine* engine, const juce::var::NativeFunctionArgs& args,
                       juce::var* returnValue) override;
    bool isRealtimeSafe() const override { return realtimeMode.load(); }
    bool allowRefCount() const override { return false; }
    juce::Identifier getName() const override { return metadata.id; }

    /** A script object that calls the broadcaster: one source per object and name. */
    void addAsSource (DebugableObjectBase* object, const juce::Identifier& callbackId) override;

    // AssignableDotObject: the named arguments.
    bool assignDotProperty (const juce::Identifier& name, const juce::var& newValue) override;
    juce::var getDotProperty (const juce::Identifier& name) const override;

    // Only "sendMessage" and the argument names are watched.
    bool registerCallSite (const juce::Identifier& methodName, const juce::String& fileName, int charPosition) override;

    // The debugger: one live entry per argument.
    int getNumChildElements() const override { return defaultValues.size(); }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

    /** A Display from the installed factory; null before one is installed. Message thread. */
    juce::Component* createDebugPopupComponent (juce::Component* parent) override;

    /** The interface layer installs the Display's factory once at start-up. */
    static void setDisplayFactory (DisplayFactory f);

    /** Cancels the call under the delay lock and deletes it where its timer cannot be firing. */
    static void retireDelayedCall (std::unique_ptr<DelayedFunction> call);

private:
    friend class DelayedFunction;

    void timerCallback() override;
    void registerMethods();
    void readDefaultValues (const juce::var& defaultValues);

    /** argument i of a message: an array's entry (void past its end) or the value itself. */
    static juce::var argumentOf (const juce::var& args, int index);

    void sendRealtime (const juce::var& args);
    void queueAsyncDelivery();

    /** Writes one argument in place: atomically when it is plain data, else under the lock (a
        text or object written unlocked would race a reader copying it: a freed reference). */
    void writeInPlace (int index, const juce::var& value);
    void replaceLastValues (juce::Array<juce::var>&& newValues);

    /** null delivers the current values, copied for every target. */
    juce::Result deliver (const juce::Array<juce::var>* explicitArgs);

    /** A synchronous delivery of the last values; a failure stays in the last result. */
    void deliverNow();
    void setLastResult (const juce::Result& r, bool mayWait = true);

    // One word per argument holding a number or a boolean written in place, or `noPlainValue`.
    static constexpr juce::uint64 noPlainValue = ~(juce::uint64) 0;
    static bool encodePlain (const juce::var& v, juce::uint64& word) noexcept;
    static juce::var decodePlain (juce::uint64 word);
    juce::var readValueUnlocked (int index) const;

    std::atomic<bool> forceSynchronous{ false }, sendForUndefined{ false }, bypassed{ false }, realtimeMode{ false },
        queueEnabled{ false }, alwaysSend{ false }, replaceThisReference{ true }, breakpoint{ false };

    Metadata metadata;

    // Shared with the delayed calls, whose timers may fire while their owner goes away.
    std::shared_ptr<juce::CriticalSection> delayLock = std::make_shared<juce::CriticalSection>();
    std::unique_ptr<DelayedFunction> pendingDelayedCall;
    std::atomic<bool> asyncPending{ false };
    juce::var pendingDelayedArgs;

    juce::Array<juce::Identifier> argumentIds;
    mutable SimpleReadWriteLock valueLock;
    juce::Array<juce::var> defaultValues;
    juce::Array<juce::var> lastValues;
    juce::HeapBlock<std::atomic<juce::uint64>> plainValues;

    // What a realtime send hands its targets; one thread at a time (another one copies).
    juce::Array<juce::var> realtimeArgs;
    std::atomic<juce::Thread::ThreadID> realtimeSender{ nullptr };

    juce::SpinLock resultLock;
    juce::String lastResult;

    juce::OwnedArray<ListenerBase> sources;
    juce::OwnedArray<TargetBase> targets;

    // A listener may remove itself (or others) while it is called: the loops over the targets
    // keep their indices, and the removed ones go when the outermost delivery ends.
    // Realtime sends deliver on the audio thread beside the scripting thread's deliveries.
    std::atomic<int> deliveryDepth{ 0 };
    struct ScopedDelivery;
    void purgeRemovedTargets();

    juce::WeakReference<ScriptJobTarget> ownerTarget;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptBroadcaster)
    JUCE_DECLARE_NON_COPYABLE (ScriptBroadcaster)
};

} // namespace vezu::ScriptingObjects
