// MIDI learn of one plug-in instance: the assignments through which a MIDI controller drives a
// module attribute, a custom automation slot or a macro control, their "MidiAutomation" state
// tree, and the MPE settings ("MPEData") that travel with them.
//
// The main controller owns one handler for its lifetime and registers it, and then its MPE
// data, as user-preset state managers.
//
// Threads: handleControllerMessage runs on the audio thread inside the locked block render;
// the edits outside state loading take the audio lock; restoreFromValueTree and clear run while
// audio is held off (or before it starts); export and the pending state go through stateLock.
// The popup's names and label are set by scripts and read by the interface under nameLock,
// which the audio thread never takes; the allowed controllers are read whole without a lock.
#pragma once

#include "control/ControlledObject.h"
#include "control/Dispatchable.h"
#include "processors/core/Processor.h"
#include "processors/core/UserPresetStateManager.h"
#include "runtime/containers/MidiLearnTable.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/BroadcasterValue.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <atomic>
#include <bitset>

namespace vezu
{

class VezuEvent;

class MidiControllerAutomationHandler : public UserPresetStateManager, public SafeChangeBroadcaster
{
public:
    static const juce::Identifier typeId;

    using ControllerKey = MidiControllerKey;

    /** The user preset handler as MIDI learn sees it: its custom automation slots and its
        internal-load flag. The owner of the slots sets itself with setCustomAutomationTarget. */
    class CustomAutomationTarget
    {
    public:
        virtual ~CustomAutomationTarget() = default;

        /** Whether the presets use the custom data model, so controllers drive slots. */
        virtual bool isUsingCustomDataModel() const noexcept = 0;
        virtual int getNumCustomAutomationSlots() const = 0;
        virtual juce::String getCustomAutomationSlotId (int index) const = 0;

        /** Audio thread: sets the slot's value and calls its connections. */
        virtual void setCustomAutomationValue (int index, float value) noexcept = 0;

        /** Whether a host state restore is applying a preset now. */
        virtual bool isInternalPresetLoad() const noexcept { return false; }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (CustomAutomationTarget)
    };

    /** One assignment; copied by value, every copy independent. */
    struct AutomationData : public RestorableObject
    {
        AutomationData() = default;
        explicit AutomationData (ModuleHost* host) : mainController (host) {}

        /** A "Controller" tree; an assignment restored for a module that did not exist gives
            back the tree it came from. */
        juce::ValueTree exportAsValueTree() const override;
        void restoreFromValueTree (const juce::ValueTree& v) override;

        /** Back to an empty assignment; mainController and lastValue stay. */
        void clear();

        /** Where the module knows the values of the attribute: keeps the full range inside
            them and the connected range inside the full one. */
        void limitRangesToParameter();

        /** Audio thread: converts the 0 ... 127 value and sends it to the target; returns whether
            the assignment handled it. */
        bool applyControllerValue (int controllerValue, bool consume) noexcept;

        ModuleHost* mainController = nullptr;
        juce::WeakReference<Processor> processor;
        int attribute = -1;
        juce::NormalisableRange<double> parameterRange;
        juce::NormalisableRange<double> fullRange;
        float lastValue = -1.0f;
        int macroIndex = -1;
        ControllerKey key;
        bool inverted = false;
        bool used = false;
        ValueToTextConverter converter;

        juce::WeakReference<CustomAutomationTarget> customTarget;
    };

    class MPEData;

    explicit MidiControllerAutomationHandler (ModuleHost* host);
    ~MidiControllerAutomationHandler() override;

    // State ---------------------------------------------------------------------------------------

    /** A "MidiAutomation" tree: the any-channel assignments, then the per-channel ones; a copy
        of the pending tree while one is set. */
    juce::ValueTree exportAsValueTree() const override;

    /** Ignores a tree of another type; otherwise replaces every assignment. Keys outside the
        table are refused with a console line. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    juce::Identifier getUserPresetStateId() const override { return typeId; }
    void resetUserPresetState() override { clear(); }

    /** Empties the table and the pending learn target. */
    void clear();

    /** A full module-tree load keeps its "MidiAutomation" tree here until the scripts are built. */
    void setPendingTree (const juce::ValueTree& v);
    void applyPendingAutomationData();
    bool hasPendingState() const;

    // Controller events -----------------------------------------------------------------------------

    /** Audio thread: applies a controller, pitch-bend (128) or aftertouch (129) event to its
        assignments; true when one consumed it. The handler's own description names it
        handleControllerMessage; the matrix's summary calls it handleControllerEvent. */
    bool handleControllerMessage (const VezuEvent& e) noexcept;

    // Assignments ---------------------------------------------------------------------------------

    /** Removes every any-channel assignment of that attribute; only sendNotification sends the
        change message. */
    void removeMidiControlledParameter (Processor* p, int attributeIndex, juce::NotificationType n);
    void refreshAnyUsedState();
    bool isAnyUsed() const noexcept { return anyUsed.load(); }

    /** The key of the first any-channel assignment of that attribute; {254, 0} without one. */
    ControllerKey getControllerKeyForParameter (const Processor* p, int attributeIndex) const;

    /** Assignments of the any-channel row (0 while none is used). */
    int getNumActiveConnections() const;

    // The main controller's description names these operations, and MIDI learn's own defers
    // them to it (its summary calls them getDataAtIndex, setInvertedAtIndex, isControllerAllowed,
    // isControllerAvailable and applyPendingState, and the table helper getAutomationVector
    // getAssignmentsForKey); the walk of the running index is MIDI learn's: the any-channel row only.

    /** A copy of the assignment at that running index (an empty one past the end). The macro
        controls' description calls it getAutomationDataAtIndex; MIDI learn's name holds. */
    AutomationData getDataFromIndex (int index) const;
    bool setDataFromIndex (int index, const AutomationData& data);
    bool setInvertedFromIndex (int index, bool inverted);
    bool setParameterRangeAtIndex (int index, const juce::NormalisableRange<double>& range);

    /** The list of a cell; empty for a key outside the table. Message thread. */
    const std::vector<AutomationData>& getAutomationVector (const ControllerKey& k) const;
    /** Removes the any-channel assignments that match the key; returns how many. The table
        iterator's removeMatching under the audio lock, with the used state and listeners kept up
        to date: the name is the one the panels' summary gives this entry point. */
    int removeAssignmentsForKey (const ControllerKey& k);

    /** The text shown for an assignment's target: the module's own name for the attribute
        (a script module gives its control's text), else the parameter identifier. */
    static juce::String getPrettyNameForAutomatedParameter (const AutomationData& data);

    // Learning ------------------------------------------------------------------------------------

    void setPendingLearnTarget (Processor* p, int attributeIndex, juce::NormalisableRange<double> range,
                                int macroIndex = -1, const ValueToTextConverter& converter = {});
    bool isPendingLearnTarget (const Processor* p, int attributeIndex) const;
    void cancelLearning();
    void learnPendingTarget (ControllerKey k);

    // Settings ------------------------------------------------------------------------------------

    void setUsePerChannelMode (bool shouldUse) noexcept { perChannelMode.store (shouldUse); }
    bool isUsingPerChannelMode() const noexcept { return perChannelMode.load(); }
    void setExclusiveMode (bool shouldBeExclusive) noexcept { exclusiveMode.store (shouldBeExclusive); }
    bool isExclusiveMode() const noexcept { return exclusiveMode.load(); }
    void setConsumeAutomatedControllers (bool shouldConsume) noexcept
    {
        consumeAutomatedControllers.store (shouldConsume);
    }
    bool shouldConsumeAutomatedControllers() const noexcept { return consumeAutomatedControllers.load(); }

    void setControllerNames (const juce::String& label, const juce::StringArray& names);
    juce::String getControllerName (int index) const;
    juce::String getHandlerName() const;

    /** An empty set allows every controller. Any thread, no lock. */
    void setAllowedControllers (const std::bitset<128>& allowed) noexcept;
    bool isControllerNumberAllowed (int controllerNumber) const noexcept;
    bool hasSelectedControllers() const noexcept;

    /** Whether the controller may be learned now (in exclusive mode: unused on every channel). */
    bool isMappable (int controllerNumber) const;

    void setCustomAutomationTarget (CustomAutomationTarget* t);

    MPEData& getMPEData() noexcept { return *mpeData; }
    const MPEData& getMPEData() const noexcept { return *mpeData; }

private:
    using Table = MidiLearnTable<AutomationData>;

    bool handleList (std::vector<AutomationData>* list, int value) noexcept;
    AutomationData* getAtIndex (int index) const;
    void sendChangeForRestore();

    ModuleHost* const host;
    std::atomic<bool> perChannelMode{ false };
    std::atomic<bool> exclusiveMode{ false };
    std::atomic<bool> consumeAutomatedControllers{ true };
    juce::CriticalSection nameLock;
    juce::StringArray controllerNames;
    juce::String controllerLabel{ "MIDI CC" };
    BroadcasterValue<true, uint64_t, uint64_t> allowedControllers; // controllers 0 ... 63, 64 ... 127
    mutable SimpleReadWriteLock stateLock;
    juce::ValueTree pendingState;
    std::atomic<bool> anyUsed{ false };
    mutable Table assignments;
    AutomationData pendingLearn;
    juce::WeakReference<CustomAutomationTarget> customTarget;
    std::unique_ptr<MPEData> mpeData;

    JUCE_DECLARE_NON_COPYABLE (MidiControllerAutomationHandler)
};

/** The MPE settings: the mode, and the MPE modulators connected to MPE gestures. A module is an
    MPE modulator when its type is "MPEModulator". */
class MidiControllerAutomationHandler::MPEData : public ControlledObject,
                                                 public UserPresetStateManager,
                                                 public Dispatchable
{
public:
    static const juce::Identifier typeId;

    enum class Notification
    {
        ModeChanged = 0,
        ModulatorConnected = 1,
        ModulatorDisconnected = 2,
        DataReloaded = 3
    };

    // The MPE data's own description names the slots mpeModeChanged ... mpeModulatorListChanged;
    // the matrix's summary calls them modeChanged, connectionChanged, dataRestored and
    // modulatorListChanged.
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void mpeModeChanged (bool isEnabled) = 0;
        virtual void mpeModulatorAssigned (Processor* modulator, bool isConnected) = 0;
        virtual void mpeDataReloaded() = 0;
        virtual void mpeModulatorListChanged() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    explicit MPEData (ModuleHost* host);
    ~MPEData() override;

    /** "MPEData" with "Enabled" and one child per connected modulator (its state without
        "EditorStates", "ChildProcessors", "Type" and "Intensity"). */
    juce::ValueTree exportAsValueTree() const override;

    /** Keeps the tree and rebuilds from it through the kill-state handler (at once while no
        audio runs). */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    juce::Identifier getUserPresetStateId() const override { return typeId; }
    void resetUserPresetState() override { reset(); }

    /** Queues controller 74 = 64 and the pitch-wheel centre on channel 1 (every call), marks the
        state changed and tells the listeners when the mode changes. */
    void setMpeMode (bool shouldBeEnabled);
    bool isMpeEnabled() const noexcept { return enabled.load(); }

    /** Tells the other listeners (later, on the message thread) only with sendNotification. */
    void addConnection (Processor* modulator, juce::NotificationType n = juce::sendNotification);
    void removeConnection (Processor* modulator);
    bool isConnected (const Processor* p) const;
    int getNumConnectedModulators() const { return connections.size(); }
    Processor* getConnectedModulator (int index) const;

    /** The module with that id below the main chain when it is an MPE modulator. */
    Processor* findMPEModulator (const juce::String& id) const;

    // The MPE data's own description names it getListOfUnconnectedModulators; the matrix's summary calls it
    // getUnconnectedModulatorIds.
    juce::StringArray getListOfUnconnectedModulators (bool readableNames) const;

    /** The id without "MPE", with a space before each upper-case letter that follows a
        lower-case one ("MPEGainMod" reads "Gain Mod"). */
    static juce::String getReadableName (const juce::String& id);

    /** Disconnects everything and resets every MPE modulator to its defaults. */
    void clear();

    /** clear, mode off, and a deferred mode notification. */
    void reset();

    void sendAsyncNotification (Processor* modulator, Notification kind);
    void sendModulatorListChanged();

    void addListener (Listener* l);
    void removeListener (Listener* l);

    static bool isMPEModulator (const Processor* p);

private:
    struct DeleteWatcher : public Processor::DeleteListener
    {
        explicit DeleteWatcher (MPEData& d) : data (d) {}
        void processorDeleted (Processor* p) override;
        void updateChildEditorList (bool) override {}
        MPEData& data;
    };

    void reload();
    juce::Array<juce::WeakReference<Processor>> collectModulators() const;

    juce::ValueTree storedState;
    std::atomic<bool> enabled{ false };
    DeleteWatcher watcher{ *this };
    juce::Array<juce::WeakReference<Processor>> connections;
    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE (MPEData)
};

} // namespace vezu
