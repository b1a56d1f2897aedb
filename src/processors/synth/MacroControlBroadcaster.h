// The eight macro controls of the root synth chain, their connections to module attributes and
// custom automation slots, and their "macro_controls" state tree.
//
// Threads: setValue may run on the audio thread (MIDI learn) and never waits there; connections
// are added and removed on the message or loading thread.
#pragma once

#include "processors/core/RestorableObject.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/dispatch/DispatchTypes.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace vezu
{

class ModuleHost;
class Processor;

class MacroControlBroadcaster
{
public:
    static constexpr int numMacros = 8;

    /** The custom automation slots a macro can drive (the user preset handler's), seen as MIDI
        learn sees them. */
    using CustomAutomationTargets = MidiControllerAutomationHandler::CustomAutomationTarget;

    /** Told when a connection is made or removed. */
    class MacroConnectionListener
    {
    public:
        virtual ~MacroConnectionListener() { masterReference.clear(); }
        virtual void macroConnectionChanged (int macroIndex, Processor* p, int parameterIndex, bool wasAdded) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (MacroConnectionListener)
    };

    /** One connection: a module attribute (or custom automation slot) and the part of its range
        the macro sweeps. */
    class MacroControlledParameterData : public RestorableObject
    {
    public:
        /** A dangling connection that restoreFromValueTree fills in. */
        explicit MacroControlledParameterData (MacroControlBroadcaster& broadcaster);
        ~MacroControlledParameterData() override;

        MacroControlledParameterData (MacroControlBroadcaster& broadcaster, Processor* p, int parameterIndex,
                                      const juce::String& parameterName, const ValueToTextConverter& converter,
                                      juce::NormalisableRange<double> range, bool readOnly = true);

        /** A "controlled_parameter" tree. */
        juce::ValueTree exportAsValueTree() const override;

        /** Finds the module by "id" and re-points the index by name when the stored one now names
            another attribute. */
        void restoreFromValueTree (const juce::ValueTree& v) override;

        /** The sweep value for a normalised macro value (limited to 0..1), inversion applied. */
        float mapFromMacroValue (double normalisedValue) const;

        /** Maps the value and sends it to the attribute or slot; nothing when the module is gone. */
        void setParameterValue (double normalisedValue);

        /** The module is alive, the target is a custom automation slot that exists and has the id. */
        bool matchesCustomAutomation (const juce::Identifier& id) const;

        juce::String getParameterName() const { return parameterName; }
        int getParameter() const noexcept { return parameterIndex; }
        Processor* getProcessor() const;
        juce::String getProcessorId() const { return processorId; }

        void setRangeStart (double v) noexcept { parameterRange.start = v; }
        void setRangeEnd (double v) noexcept { parameterRange.end = v; }
        juce::NormalisableRange<double> getParameterRange() const noexcept { return parameterRange; }
        juce::NormalisableRange<double> getTotalRange() const noexcept { return totalRange; }
        void setParameterRange (juce::NormalisableRange<double> r) noexcept { parameterRange = r; }

        bool isCustomAutomation() const noexcept { return customAutomation; }
        void setIsCustomAutomation (bool b) noexcept { customAutomation = b; }
        bool isInverted() const noexcept { return inverted; }
        void setInverted (bool b) noexcept { inverted = b; }
        bool isReadOnly() const noexcept { return readOnly; }
        const ValueToTextConverter& getConverter() const noexcept { return converter; }

    private:
        MacroControlBroadcaster& broadcaster;
        juce::String processorId;
        int parameterIndex = -1;
        juce::String parameterName;
        ValueToTextConverter converter;
        juce::WeakReference<Processor> processor;
        juce::NormalisableRange<double> totalRange{ 0.0, 1.0 };
        juce::NormalisableRange<double> parameterRange{ 0.0, 1.0 };
        bool inverted = false;
        bool readOnly = true;
        bool customAutomation = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (MacroControlledParameterData)
    };

    class MacroControlData : public RestorableObject
    {
    public:
        MacroControlData (int index, MacroControlBroadcaster& broadcaster);
        ~MacroControlData() override;

        /** A "macro" tree: "name", "value", "midi_cc" and one child per connection whose module lives. */
        juce::ValueTree exportAsValueTree() const override;

        /** Sets the value on the old connections, then replaces them with the tree's; sends no
            connection messages. */
        void restoreFromValueTree (const juce::ValueTree& v) override;

        juce::String getMacroName() const { return name; }
        void setMacroName (const juce::String& n) { name = n; }
        int getMacroIndex() const noexcept { return index; }

        /** Any thread, the audio thread included: stores v and moves every connection to v / 127
            of its sweep. When a writer holds the connection list, the writer applies the latest
            value once it is done, so the call never waits and no value is lost. */
        void setValue (float v) noexcept;
        float getCurrentValue() const noexcept { return value.load(); }

        int getMidiController() const noexcept { return midiController; }
        void setMidiController (int cc) noexcept { midiController = cc; }

        int getNumParameters() const;

        /** Null for a position outside the list. Callers on other threads than the writer's keep
            the returned connection only while no connection is removed. */
        MacroControlledParameterData* getParameter (int position) const;

        /** Weak references to the connections in list order, taken under one read lock. */
        juce::Array<juce::WeakReference<MacroControlledParameterData>> getParameterList() const;

        /** The first connection with the attribute name (and module when given). */
        MacroControlledParameterData* getParameterWithName (const juce::String& name, Processor* p = nullptr) const;

        /** Appends a connection (in exclusive mode after removing all others) and tells listeners. */
        void addParameter (Processor* p, int parameterIndex, const juce::String& parameterName,
                           const ValueToTextConverter& converter, juce::NormalisableRange<double> range,
                           bool readOnly = true, bool isCustomAutomation = false,
                           dispatch::DispatchType n = dispatch::sendNotificationSync);

        /** The first connection to that attribute of that module; null for none and for a null
            module (a connection whose module went is no match). */
        MacroControlledParameterData* getParameterWithProcessorAndIndex (const Processor* p, int parameterIndex) const;

        bool hasParameter (const Processor* p, int parameterIndex) const;
        bool isDanglingParameter (int position) const;

        // The macro controls' own description names it so; the automation's summary calls it
        // removeParametersAt.
        void removeParameters (const juce::Array<int>& positions,
                               dispatch::DispatchType n = dispatch::sendNotificationAsync);
        // The macro controls' own description names the removal by position removeParameter;
        // the widgets' summary calls it removeParameterAt. The macros' name holds: they own it.
        void removeParameter (int position, dispatch::DispatchType n = dispatch::sendNotificationAsync);

        /** The first match: a custom automation connection whose slot has the name, or an
            attribute connection with the name (and module, when given). */
        void removeParameter (const juce::String& name, Processor* p = nullptr,
                              dispatch::DispatchType n = dispatch::sendNotificationAsync);

        // The macro controls' own description names it removeAllParametersWithProcessor; the
        // envelopes' summary calls it removeAllParametersOf.
        void removeAllParametersWithProcessor (Processor* p,
                                               dispatch::DispatchType n = dispatch::sendNotificationAsync);

    private:
        friend class MacroControlBroadcaster;

        /** Refuses (assertion and console line) changes from a listener of this macro's own
            synchronous message: the list is locked for reading while it is sent. */
        bool isChangeRefused (const char* what) const;

        /** Runs f under the write lock, then applies a value that setValue could not. */
        template <typename F> void writeConnections (F&& f);
        /** Call with the lock held for reading. */
        void applyLatestValue();

        const int index;
        MacroControlBroadcaster& broadcaster;
        mutable SimpleReadWriteLock lock;
        juce::String name;
        std::atomic<float> value{ 0.0f };
        std::atomic<uint32_t> valueVersion{ 0 };
        std::atomic<bool> valuePending{ false };
        std::atomic<int> numWriters{ 0 };
        std::atomic<juce::Thread::ThreadID> notifyingThread{ nullptr };
        int midiController = -1;
        juce::OwnedArray<MacroControlledParameterData> parameters;

        JUCE_DECLARE_WEAK_REFERENCEABLE (MacroControlData)
    };

    /** The owner is the chain that contains the broadcaster (it may still be under construction). */
    MacroControlBroadcaster (Processor* ownerChain, ModuleHost* mc);
    virtual ~MacroControlBroadcaster();

    static const juce::Identifier macroControlsId;

    /** Null for an index outside 0 to 7. */
    MacroControlData* getMacroControlData (int index);
    const MacroControlData* getMacroControlData (int index) const;

    /** Connects a module attribute to macro m, taking it off every macro that drove it. Nothing
        when no module of the tree has the id. */
    void addControlledParameter (int macroIndex, const juce::String& processorId, int parameterIndex,
                                 const juce::String& parameterName, const ValueToTextConverter& converter,
                                 juce::NormalisableRange<double> range);

    /** The first macro driving the attribute (custom automation connections aside), or -1. */
    int getMacroIndexForParameter (const Processor* p, int parameterIndex) const;

    /** The first macro driving the custom automation slot, or -1. */
    int getMacroIndexForCustomAutomation (const juce::Identifier& slotId) const;

    void addMacroConnectionListener (MacroConnectionListener* l);
    void removeMacroConnectionListener (MacroConnectionListener* l);

    /** None: nothing; async: later on the message thread (dropped when the broadcaster or
        module is gone); any other kind: at once, on the calling thread. Named as the macro
        controls' description names its sibling for all; the automation's summary calls it
        notifyConnectionChange. */
    void sendMacroConnectionChangeMessage (int macroIndex, Processor* p, int parameterIndex, bool wasAdded,
                                           dispatch::DispatchType n);

    /** One message per connection of every macro, delivered later on the message thread. */
    void sendMacroConnectionChangeMessageForAll (bool wasAdded);
    void notifyAllConnections (bool wasAdded) { sendMacroConnectionChangeMessageForAll (wasAdded); }

    /** Appends a "macro_controls" child with all eight macros to the tree. */
    void saveMacrosToValueTree (juce::ValueTree& v) const;

    /** Restores the macros (connections always) from the tree's "macro_controls" child; with
        loadMacroValues the stored values are applied afterwards. The macros' own description
        reads the flag as "load values"; the main controller's reads it as "load connections",
        so that a host state restore (false) would keep the old connections. */
    void loadMacrosFromValueTree (const juce::ValueTree& v, bool loadMacroValues);

    /** Only the stored values. The macros' own description names it so; the main controller's
        summary calls it setMacroValuesFromValueTree. */
    void loadMacroValuesFromValueTree (const juce::ValueTree& v);

    void resetMacro (int index);
    void clearAllMacroControls();

    /** Removes the module's connections from every macro. A module about to be deleted passes a
        synchronous kind: a later message would find it gone and be dropped. */
    void removeAllConnectionsOf (Processor* p, dispatch::DispatchType n = dispatch::sendNotificationAsync);

    /** Set while the interface script names and drives the macros: the names in a tree are not
        read then, and state chunk and presets carry the macros. */
    void setUsingFrontendMacros (bool b) noexcept { frontendMacros = b; }
    bool isUsingFrontendMacros() const noexcept { return frontendMacros; }

    /** A macro then drives at most one connection. */
    void setMacroExclusiveMode (bool b) noexcept { exclusiveMode = b; }
    bool isMacroExclusiveMode() const noexcept { return exclusiveMode; }

    void setCustomAutomationTargets (CustomAutomationTargets* t) noexcept { customAutomationTargets = t; }
    CustomAutomationTargets* getCustomAutomationTargets() const noexcept { return customAutomationTargets.get(); }

    /** The slot with the id, or -1. */
    int getCustomAutomationSlotIndex (const juce::String& slotId) const;

    /** Any thread, the audio thread included: tells the owner chain's listeners (slot 1 of its
        "other" sender, later on the message thread) that a macro changed. */
    void sendMacroChangeMessage();

    /** Any thread, the audio thread included: the host refreshes its parameter display soon
        after, on the message thread (a macro's value shows in a parameter's text). */
    void refreshHostDisplay() noexcept { hostDisplayUpdater.triggerAsyncUpdate(); }

    /** Any thread: sets macro control index (below numMacros) to value (0..127). A kind of
        sendNotificationAsync also marks the change slot; sendNotification marks it and refreshes
        the host's display; any other kind sets the value only. */
    void setMacroControl (int index, float value, dispatch::DispatchType n);

private:
    struct HostDisplayUpdater final : LockfreeAsyncUpdater
    {
        explicit HostDisplayUpdater (MacroControlBroadcaster& b) : broadcaster (b) {}
        void handleAsyncUpdate() override;
        MacroControlBroadcaster& broadcaster;
    };

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<MacroConnectionListener>> listeners;
    juce::OwnedArray<MacroControlData> macroControls;
    Processor* owner;
    ModuleHost* host;
    juce::WeakReference<CustomAutomationTargets> customAutomationTargets;
    std::atomic<bool> frontendMacros{ false };
    std::atomic<bool> exclusiveMode{ false };
    HostDisplayUpdater hostDisplayUpdater{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MacroControlBroadcaster)
};

} // namespace vezu
