// The base through which a module owns DSP networks: it creates them by id, knows the active
// one, saves and restores them in its state's "Networks" child, and owns the one lock that all
// its networks share with the audio thread.

#pragma once

#include "control/RuntimeTargets.h"
#include "processors/modulators/ExtraModulatorRuntimeTargetSource.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"

namespace radedodade
{

class DspNetwork::Holder : public vezu::RuntimeTargetHolder
{
public:
    Holder();
    ~Holder() override;

    //==============================================================================
    // What the owning module answers.

    /** Polyphonic holders build polyphonic networks and keep a voice resetter. */
    virtual bool isPolyphonic() const { return false; }

    /** The host's extra modulation chains, or null. */
    virtual vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource* getExtraModulatorSource() { return nullptr; }

    /** The script processor that owns the networks' script objects, or none. */
    virtual vezu::ScriptingObject::ProcessorReference getHolderScriptProcessor() { return {}; }

    /** The main controller: the owning module's when it is a controlled object, else null. */
    virtual vezu::MainController* getHolderMainController();

    /** Makes the multi-sample set providers of the modules above the networks known to audio
        files; called when a network's own audio-file slot is bound to its node. */
    virtual void registerAudioFileProviders() {}

    //==============================================================================
    // Message or scripting thread.

    /** The network with the id, created with a single "container.chain" root when missing; it
        becomes the active network. */
    DspNetwork* getOrCreate (const juce::String& id);

    juce::StringArray getIdList() const;

    /** Under the write lock; then the module's attribute count follows the new parameter list. */
    void selectActiveNetwork (DspNetwork* n);
    DspNetwork* getActiveNetwork() const { return activeNetwork.get(); }

    /** Audio thread: the active network, without touching the weak reference the message
        thread reassigns. Dereference it only while holding a read lock of getNetworkLock(). */
    DspNetwork* getActiveNetworkForAudio() const noexcept { return audioNetwork.load (std::memory_order_acquire); }
    int getNumNetworks() const { return networks.size(); }
    DspNetwork* getNetwork (int index) const { return networks[index].get(); }

    /** Networks are released outside the lock. */
    void clearAllNetworks();

    /** Replaces the networks with the state's "Networks" (nothing without one). A childless entry
        names an embedded network; one that cannot be found is skipped and named on the console. */
    void restoreNetworks (const juce::ValueTree& moduleState);

    /** Appends "Networks" with a copy of each network; nothing without networks. */
    void saveNetworks (juce::ValueTree& moduleState) const;

    void setVoiceKillerToUse (diza::Types::VoiceResetter* r);

    void connectRuntimeTargets (vezu::Processor* owner);
    void disconnectRuntimeTargets (vezu::Processor* owner);
    void connectToRuntimeTargets (vezu::Processor* owner) override { connectRuntimeTargets (owner); }
    void disconnectAllRuntimeTargets (vezu::Processor* owner) override { disconnectRuntimeTargets (owner); }

    vezu::SimpleReadWriteLock& getNetworkLock() noexcept { return networkLock; }

    /** Any thread, never waits: a rebuild of one of the networks (of a node's oversampling, say)
        waits for the message thread, or runs there now. */
    bool hasPendingRebuild() const noexcept { return pendingRebuilds->isAnyPending(); }

    /** The active network's handler while it forwards its controls, else the default. */
    vezu::ScriptParameterHandler* getCurrentParameterHandler (vezu::ScriptParameterHandler* defaultHandler);

    /** The network editor listens; the holder's own operations do not send it. */
    vezu::LambdaBroadcaster<Holder*> holderBroadcaster;

private:
    DspNetwork* addNetwork (juce::ValueTree description);
    void updateAttributeCount();

    mutable vezu::SimpleReadWriteLock networkLock{ true };
    juce::WeakReference<diza::Types::VoiceResetter> voiceResetter;
    juce::WeakReference<DspNetwork> activeNetwork;
    std::atomic<DspNetwork*> audioNetwork{ nullptr };
    juce::ReferenceCountedArray<DspNetwork> networks;
    const DeferredRebuild::PendingCount::Ptr pendingRebuilds{ new DeferredRebuild::PendingCount() };

    friend class DspNetwork;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Holder)
    JUCE_DECLARE_NON_COPYABLE (Holder)
};

} // namespace radedodade
