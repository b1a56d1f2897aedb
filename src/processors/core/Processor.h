// The base class of every module of the module tree.
//
// A module has an identity (type, display name, id text), float attributes addressed by index
// whose changes go out through the dispatch library, a bypass state, the sample rate and block
// size it was prepared with, editor states that a user interface keeps per module, a weak link
// to its parent and delete listeners. It never renders audio itself.
//
// Threads: the tree is built, restored and edited on the message thread or, during preset and
// module-tree loads, on the sample-loading thread. setAttribute and setBypassed may be called
// from any thread. The audio-active flag tells structural operations whether they must lock
// against the audio thread.
#pragma once

#include "control/ControlledObject.h"
#include "control/EngineModule.h"
#include "control/ModuleHost.h"
#include "control/RuntimeTargets.h"
#include "processors/core/ProcessorDocumentation.h"
#include "processors/core/RestorableObject.h"
#include "processors/factory/FactoryType.h"
#include "runtime/dispatch/library/Processor.h"
#include "runtime/math/ModulationHelpers.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <juce_graphics/juce_graphics.h>
#include <atomic>

namespace vezu
{

class ModulatorChain;

namespace dummy
{
/** An empty base of the sound generators and effects, kept for profiling tools. */
struct DummyProfiledProcessor
{
};
} // namespace dummy

class Processor : public ControlledObject, public EngineModule, public dispatch::SourceOwner, public RestorableObject
{
public:
    /** Told when a module goes away and, through the deferred update, when its children changed. */
    class DeleteListener
    {
    public:
        virtual ~DeleteListener() { masterReference.clear(); }

        virtual void processorDeleted (Processor* deletedProcessor) = 0;
        virtual void updateChildEditorList (bool forceUpdate) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (DeleteListener)
    };

    /** Bypass changes of one module, delivered through the module's "bypassed" sender. */
    class BypassListener : public dispatch::ListenerOwner
    {
    public:
        explicit BypassListener (dispatch::RootObject& root);
        ~BypassListener() override;

        virtual void bypassStateChanged (Processor* p, bool bypassed) = 0;

    private:
        friend class Processor;
        void onBypass (dispatch::library::Processor* source, bool bypassed);

        dispatch::library::ProcessorHandler::BypassListener listener;
        juce::WeakReference<Processor> registeredAt;

        JUCE_DECLARE_NON_COPYABLE (BypassListener)
    };

    /** Attribute changes of one module, for the attribute indexes it registered. */
    class AttributeListener : public dispatch::ListenerOwner
    {
    public:
        explicit AttributeListener (dispatch::RootObject& root);
        ~AttributeListener() override;

        virtual void attributeChanged (Processor* p, int attributeIndex) = 0;

        /** Registers at the module for the indexes; the last registration is removed first. */
        void registerAt (Processor* p, const juce::Array<juce::uint16>& attributeIndexes,
                         dispatch::DispatchType n = dispatch::DispatchType::sendNotificationAsync);

    private:
        void onAttribute (dispatch::library::Processor* source, juce::uint16 index);
        void unregister();

        dispatch::library::ProcessorHandler::AttributeListener listener;
        juce::WeakReference<Processor> registeredAt;

        JUCE_DECLARE_NON_COPYABLE (AttributeListener)
    };

    /** Changes on the "other" sender: one slot, or any change for slot 0. Asynchronous. */
    class OtherListener : public dispatch::ListenerOwner
    {
    public:
        OtherListener (Processor* p, int slot);
        ~OtherListener() override;

        virtual void otherChange (Processor* p) = 0;

    private:
        void onOther (dispatch::library::Processor* source);

        juce::WeakReference<Processor> processor;
        dispatch::library::ProcessorHandler::OtherChangeListener listener;

        JUCE_DECLARE_NON_COPYABLE (OtherListener)
    };

    /** For listeners that still use plain change broadcasts; delivers through the pooled UI
        updater. */
    class OldBroadcaster : public SafeChangeBroadcaster
    {
    public:
        OldBroadcaster() : SafeChangeBroadcaster (juce::String()) {}
    };

    enum EditorState
    {
        Folded = 0,
        BodyShown,
        Visible,
        Solo,
        numEditorStates
    };

    Processor (ModuleHost* mc, const juce::String& id, int numVoices);
    ~Processor() override;

    // Identity ---------------------------------------------------------------------------------

    virtual juce::Identifier getType() const = 0;
    virtual juce::String getName() const { return getType().toString(); }
    virtual juce::String getDescription() const = 0;
    virtual juce::Colour getColour() const { return juce::Colour (0xff808080); }
    virtual juce::Path getSpecialSymbol() const { return {}; }

    /** A new record owned by the caller, or null when the type has none. The sound generators'
        descriptions call it createDocumentation; the processor base's name holds, as the base
        declares it for every module. */
    virtual ProcessorDocumentation* getDocumentation() const { return nullptr; }

    /** Any thread. */
    juce::String getId() const;

    /** The id as identifier, empty when the id is not a valid module id. */
    juce::Identifier getIDAsIdentifier() const;

    /** Stores the text; only a non-empty text of letters, digits and "_-:#@$%" also becomes the
        identifier form. Renames the dispatch source and sends the name change synchronously. */
    void setId (const juce::String& newId);

    static bool isValidId (const juce::String& id);

    /** A knob drag over a chain's intensities: begin records every active member's intensity;
        later calls set each recorded member to its recorded value + delta x 0.333 (limited to
        0 ... 1 in gain mode, -1 ... 1 otherwise). False, doing nothing, for a bypassed chain or
        one without active members. */
    static bool offsetChainIntensities (ModulatorChain& chain, bool begin, double delta);

    // Attributes -------------------------------------------------------------------------------

    virtual float getAttribute (int index) const = 0;
    virtual float getDefaultValue (int /*index*/) const { return 1.0f; }

    /** What a knob of the attribute asks to draw and drag its modulation; none by default. */
    virtual juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const;

    /** Connects the matrix source (a slot of the global modulator container) to the attribute;
        modules whose attributes the matrix can drive do it, the others ignore it. */
    virtual void connectMatrixSource (int /*parameterIndex*/, int /*sourceIndex*/) {}

    /** Applies the value, then notifies the attribute's listeners unless n is
        dontSendNotification or notifications are suppressed. Any thread. */
    void setAttribute (int index, float value, juce::NotificationType n);

    // The module's own description names these two so; the script objects' summary calls them
    // parameterNameOfIndex and parameterIndexOfName.
    virtual juce::Identifier getIdentifierForParameterIndex (int index) const;
    virtual int getParameterIndexForIdentifier (const juce::Identifier& id) const;
    virtual int getNumParameters() const { return parameterNames.size(); }

    /** The number of automatable attributes; script processors report their own count. */
    virtual int getNumAttributes() const { return getNumParameters(); }

    /** Grows the dispatch source to that many attribute slots (-1: getNumParameters()); never
        shrinks. Message thread, before attribute listeners register (a subclass constructor). */
    void updateNumAttributes (int numAttributes = -1);

    virtual juce::String getParameterName (int index) const
    {
        return getIdentifierForParameterIndex (index).toString();
    }

    /** Hands a parameter call on to whatever stands behind the attribute; a module whose
        attributes are its own does nothing. */
    virtual void forwardParameterCall (int /*index*/, float /*value*/) {}

    /** A modulation source dropped on the attribute's control: connects the global modulator of
        that index to it. Nothing in the base; the interface script processor adds the matrix
        connection. */
    virtual void addModulationConnection (int /*attributeIndex*/, int /*sourceIndex*/) {}

    /** While set, setAttribute sends nothing. */
    void setNotificationsSuppressed (bool shouldBeSuppressed) noexcept
    {
        suppressNotifications.store (shouldBeSuppressed);
    }
    bool areNotificationsSuppressed() const noexcept { return suppressNotifications.load(); }

    // Children ---------------------------------------------------------------------------------

    // The module tree's own description names them getChildProcessor and getNumChildProcessors;
    // the descriptions of modulators, chains and several modules call them getChildModule and
    // getNumChildModules. The tree's names hold: the base class is its.
    virtual Processor* getChildProcessor (int index) = 0;
    virtual const Processor* getChildProcessor (int index) const = 0;
    virtual int getNumChildProcessors() const = 0;

    /** How many of the first children are fixed internal chains. The module tree's own
        description names it so; the script and hardcoded modules' descriptions call it
        getInternalChainCount. The tree's name holds. */
    virtual int getNumInternalChains() const { return 0; }

    // Bypass and preparation -------------------------------------------------------------------

    /** Any thread. Unchanged values do nothing; a change clears the display values and goes out
        on the "bypassed" sender whatever the notification type. */
    virtual void setBypassed (bool shouldBeBypassed, juce::NotificationType n = juce::dontSendNotification);
    bool isBypassed() const noexcept { return bypassed.load(); }

    virtual void prepareToPlay (double newSampleRate, int newBlockSize);

    /** Per-voice hook for one voice index; synths, modulator chains and envelopes act on it. */
    virtual void restartVoice (bool /*flag*/, int /*voiceIndex*/) {}

    /** Offers the runtime targets this module can reach to the callback; by default those of the
        main controller. */
    virtual void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect);

    double getSampleRate() const noexcept { return sampleRate; }
    int getLargestBlockSize() const noexcept { return blockSize; }
    int getVoiceAmount() const noexcept { return numVoices; }

    struct DisplayValues
    {
        float inL = 0.0f, outL = 0.0f, inR = 0.0f, outR = 0.0f;
    };

    DisplayValues getDisplayValues() const noexcept;

    /** Audio thread: stores the level display values of the block. */
    void setDisplayValues (const DisplayValues& v) noexcept;

    // Editor states ----------------------------------------------------------------------------

    void setEditorState (const juce::Identifier& state, const juce::var& value);
    void setEditorState (int index, bool value);
    bool getEditorState (int index) const;
    juce::var getEditorState (const juce::Identifier& state) const;
    juce::Identifier getEditorStateForIndex (int index) const;
    const juce::NamedValueSet& getEditorStateValues() const noexcept { return editorStateValues; }

    // Tree links -------------------------------------------------------------------------------

    /** Stores the parent and re-parents every child to this module, so one call fixes a subtree. */
    void setParentProcessor (Processor* newParent);
    /** The parent link. Chains also answer Chain::getParentProcessor (their own module), which
        hides this one in a chain class: call it through a Processor pointer there. */
    Processor* getParentProcessor() const noexcept { return parent.get(); }

    /** True for the main controller's root synth chain and for every module with a parent. */
    bool isConnectedToModuleTree() const;

    /** Installs the constrainer on the factories of the internal modulator chains and below. */
    void setConstrainerForInternalChains (FactoryType::Constrainer* c);

    /** Callers hold the iterator lock and the audio lock when the module was active. The
        module's own description calls the flag audio-active; the sampler's summary calls it
        moduleLiveFlag. */
    void setAudioActiveRecursive (bool shouldBeActive);
    // The module's own description names it so; the settings' summary calls it isInAudioPath.
    bool isAudioActive() const noexcept { return audioActive.load(); }

    bool isPendingDeletion() const noexcept { return pendingDeletion.load(); }
    void markPendingDeletionRecursive();

    // Delete listeners and deferred update ------------------------------------------------------

    void addDeleteListener (DeleteListener* l);
    void removeDeleteListener (DeleteListener* l);

    /** Tells the delete listeners, last first, that this module goes away. */
    void sendDeleteMessage() override;

    /** Tells the delete listeners of the topmost pending module on the message thread that
        children changed; one job covers a module and everything below it. */
    void postDeferredUpdate();

    /** Slots of the "other" sender. Each module sets what a slot means for it; these are the
        meanings the engine's own senders and listeners share. */
    enum OtherChange : int
    {
        ColourChange = 0,        ///< name or icon colour
        MacroChange = 1,         ///< a macro, or the module's macro connections, changed
        StateRestoredChange = 2, ///< the state manager restored the module's stored data
        CustomChange = 4         ///< the module's own content (bands, script, sounds ...) changed
    };

    /** Sends change index 0 to 4 on the "other" sender; larger types send nothing. */
    void sendOtherChangeMessage (int changeType, juce::NotificationType n = juce::sendNotificationAsync);

    void addBypassListener (BypassListener* l, dispatch::DispatchType n);
    void removeBypassListener (BypassListener* l);

    dispatch::library::Processor& getDispatcher() noexcept { return dispatcher; }
    OldBroadcaster& getOldBroadcaster() noexcept { return oldBroadcaster; }

    // RestorableObject -------------------------------------------------------------------------

    /** "Processor" with "Type", "ID", "Bypassed", then "EditorStates" and "ChildProcessors". */
    juce::ValueTree exportAsValueTree() const override;

    /** Applies "Bypassed", rebuilds a chain's own children and restores every child from the
        entry with its id. Unknown child types are reported (see ModuleStateTree). */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // EngineModule -----------------------------------------------------------------------------

    Processor* getProcessor() noexcept override { return this; }
    bool isWaitingForDeletion() const noexcept override { return isPendingDeletion(); }
    void setIsWaitingForDeletion() override { markPendingDeletionRecursive(); }
    void postDeferredUpdateOfParent() override;
    bool isOnAir() const noexcept override { return isAudioActive(); }

protected:
    /** Stores the value in the subclass; setAttribute notifies afterwards. */
    virtual void applyAttribute (int index, float value) = 0;

    /** Subclasses fill this in their constructors, one identifier per attribute index. */
    juce::Array<juce::Identifier> parameterNames;

    /** Subclasses may append further editor states. */
    juce::Array<juce::Identifier> editorStateIdentifiers;

private:
    dispatch::library::Processor dispatcher;
    OldBroadcaster oldBroadcaster;
    ModuleHost::DestructionHook destructionHook;

    std::atomic<float> displayValues[4];
    std::atomic<bool> suppressNotifications{ false };
    std::atomic<bool> deferredUpdatePending{ false };

    juce::CriticalSection deleteListenerLock;
    juce::Array<juce::WeakReference<DeleteListener>> deleteListeners;

    std::atomic<bool> audioActive{ false };
    std::atomic<bool> pendingDeletion{ false };
    juce::WeakReference<Processor> parent;
    juce::NamedValueSet editorStateValues;

    const int numVoices;
    std::atomic<bool> bypassed{ false };
    double sampleRate = -1.0;
    int blockSize = -1;

    mutable juce::SpinLock idLock;
    juce::String id;
    juce::Identifier idAsIdentifier;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Processor)
    JUCE_DECLARE_NON_COPYABLE (Processor)
};

} // namespace vezu
