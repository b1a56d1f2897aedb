// A sound generator without audio whose gain chain holds modulators that are computed once
// here and read elsewhere: by global modulators in other sound generators, which name a source
// as "<container id>:<modulator id>". For every active member it keeps a record of the latest
// output in the form each reader needs: per note number for voice-start modulators, one block
// for time-variant ones, one block per event slot (and a mono block) for envelopes.
//
// Members can also send their output into global cables: time-variant ones once per block,
// voice-start ones at each note-on, envelopes once per block of the last started voice.
//
// Threads: the records are rebuilt on the thread that changes the chain (the audio is held
// then); the audio thread fills them in preVoiceRendering and the voices, and readers in other
// sound generators read them without locks. The cable lists change under the write side of
// their lock; the audio thread only tries its read side and skips a block's sends on failure.
#pragma once

#include "control/SignalSource.h"
#include "processors/synth/GlobalCableSink.h"
#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"
#include "processors/synth/MatrixTargetProperties.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vezu
{

/** What every data record of a container holds: the member it belongs to, weakly (a moved
    record leaves its source empty). The type tells the kind of member. */
template <class ModulatorType> struct GlobalModulatorDataBase
{
    juce::WeakReference<Processor> modulator;
};

class GlobalModulatorContainer : public ModulatorSynth, public Chain::Handler::Listener
{
public:
    static constexpr int numSlots = 256;

    enum SlotState : juce::uint8
    {
        Playing = 0,
        Finished,
        Tail,
        Off
    };

    struct VoiceStartData : public GlobalModulatorDataBase<VoiceStartModulator>
    {
        std::array<float, 128> noteValues{};
    };

    struct TimeVariantData : public GlobalModulatorDataBase<TimeVariantModulator>
    {
        juce::AudioSampleBuffer valueBuffer{ 1, 0 };
        int numValidSamples = 0;
        bool bypassCleared = false;
    };

    struct EnvelopeData : public GlobalModulatorDataBase<EnvelopeModulator>
    {
        juce::AudioSampleBuffer monoBuffer{ 1, 0 };
        int numValidSamples = -1;
        bool monoInSlotZero = false;
        juce::AudioSampleBuffer slotBuffers{ numSlots, 0 };
        std::array<int, numSlots> slotValidSamples{};
        std::array<juce::uint8, numSlots> slotStates{};
    };

    GlobalModulatorContainer (ModuleHost* mc, const juce::String& id, int numVoices);
    ~GlobalModulatorContainer() override;

    static juce::Identifier getClassType() { return "GlobalModulatorContainer"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Global Modulator Container"; }
    juce::String getDescription() const override
    {
        return "A container that processes Modulator instances that can be used at different locations.";
    }

    int getNumActiveVoices() const override { return 0; }
    bool needsGainEnvelope() const override { return false; }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;
    void markVoiceForRetriggerKill (ModulatorSynthVoice* v) override;

    /** Offers its signal source to the callback (the modulation nodes of networks connect to it),
        holding the audio lock unless the module tree may change freely at the moment. */
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    // Readers (audio thread, no locks) -----------------------------------------------------------
    // The container's own description names getModulationValuesForModulator, getEnvelopeIndex
    // and getEnvelopeValuesForModulator; the sampler's summary calls them getModulationValues,
    // getEnvelopeRow and getEnvelopeValues.

    /** The source's last note-on value, or the value stored for the note when that is -1; 1.0
        for a source without a record and for notes outside 0..127. */
    float getConstantVoiceValue (const Processor* source, int noteNumber) const noexcept;
    const float* getModulationValuesForModulator (const Processor* source, int startSample) const noexcept;
    int getEnvelopeIndex (const Processor* source) const noexcept;

    /** The values of the event's slot, or null when the slot is off (or a polyphonic source is
        read for an empty event). */
    const float* getEnvelopeValuesForModulator (int recordIndex, int startSample, const VezuEvent& e) const noexcept;

    /** 0 for a monophonic source, else the low byte of the event id; -1 for no slot. */
    static int getSlotIndex (const Processor* source, const VezuEvent& e) noexcept;

    /** The gain chain's callback after an envelope rendered a voice's block. */
    void storeEnvelopeBlock (int voiceIndex, EnvelopeModulator* source, const float* values, int startSample,
                             int numSamples) noexcept;

    const std::vector<VoiceStartData>& getVoiceStartData() const noexcept { return voiceStartData; }
    const std::vector<TimeVariantData>& getTimeVariantData() const noexcept { return timeVariantData; }
    const std::vector<EnvelopeData>& getEnvelopeData() const noexcept { return envelopeData; }
    std::vector<EnvelopeData>& getEnvelopeData() noexcept { return envelopeData; }

    /** Rebuilds every record from the chain's active members; their values start over. */
    void rebuildModulatorData();
    void processorChanged (Chain::Handler::EventType, Processor*) override { rebuildModulatorData(); }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    const juce::ValueTree& getMatrixData() const noexcept { return runtimeSource.getMatrixData(); }

    /** The range records of the matrix targets, set by scripts and read by the targets. */
    MatrixIds::Helpers::Properties& getMatrixModulationProperties() noexcept { return matrixProperties; }

    /** The ids of the chain's modulators in chain order: a connection's "SourceIndex". */
    juce::StringArray getGlobalModulatorIds() const;

    /** The source a matrix editor shows as selected (an index of getGlobalModulatorIds, 0 at
        start). */
    LambdaBroadcaster<int>& getSelectedSourceBroadcaster() noexcept { return intBroadcaster; }

    /** The items a script adds to a target's "Edit connections" menu, and the broadcaster that
        sends (item index, target id) when one is chosen. Message or scripting thread. */
    const juce::StringArray& getCustomEditItems() const noexcept { return customEditItems; }
    void setCustomEditItems (const juce::StringArray& items) { customEditItems = items; }
    LambdaBroadcaster<int, juce::String>& getEditBroadcaster() noexcept { return editBroadcaster; }

    /** The popup section of a control whose target (or parameter) name is the id. Two of the
        container's summaries name it: createMatrixPopupData, which the controls' description
        also reads, and createMatrixModulationPopupData; the first is kept. */
    juce::ReferenceCountedObjectPtr<GlobalContainerMatrixModulationPopupData>
    createMatrixPopupData (const juce::String& targetId);

    // Value listeners and parameter connections (GlobalModulatorContainerListeners.cpp) -------

    /** Told (modulator, event) when the modulator's value changes for a voice; only voice
        starts report at the moment. Called on the audio thread. */
    struct ValueListener
    {
        const void* owner = nullptr; // what tells two listeners of one modulator apart
        std::function<void (Processor* modulator, const VezuEvent& e)> callback;
    };

    /** Message or scripting thread. Adding lists the listener under its modulator's kind (once
        per modulator and owner); removing takes it out of every kind. */
    void addOrRemoveValueListener (Processor* modulator, const ValueListener& listener, bool add);
    int getNumValueListeners() const;

    /** A modulator's values driving module parameters directly. */
    struct ParameterConnection
    {
        struct Target
        {
            juce::WeakReference<Processor> processor;
            int parameterIndex = -1;
        };

        juce::WeakReference<Processor> modulator;
        int kind = 0; // 0: one value, 1: a block of values
        juce::AudioSampleBuffer values{ 1, 0 };
        std::vector<Target> targets;
    };

    std::vector<std::unique_ptr<ParameterConnection>>& getParameterConnections() noexcept
    {
        return parameterConnections;
    }

    /** The modulator of the first connection that targets the processor's parameter; none when
        none does or its modulator has gone. The container's own description names it
        findModulatorForParameter; its summaries call it getModulatorForControlledParameter and
        findParameterTarget. */
    Processor* findModulatorForParameter (const Processor* processor, int parameterIndex) const;

    // Cables --------------------------------------------------------------------------------------

    /** Message or scripting thread. With add, the source's values go into the cable (a
        GlobalCableSink, kept alive while listed; once per pair); without, the cable's entries
        leave every list. False for a cable that is no sink or a source that is no modulator. */
    bool connectToGlobalCable (Processor* source, juce::ReferenceCountedObject* cable, bool add);

    /** Samples of the block preVoiceRendering handled last (audio thread). */
    int getNumSamplesInLastBlock() const noexcept { return lastBlockSize.load (std::memory_order_relaxed); }

    int getNumCableConnections() const;

    // Networks -----------------------------------------------------------------------------------

    /** What modulation source nodes of DSP networks and the rows of matrix modulators connect
        to: type 4, hash 1, one slot per modulator in chain order (the first 16; bypassed and
        other kinds are empty; a 17th and later are not published), rebuilt and pushed to the
        targets when the container is prepared and when its modulators change. It also owns the
        matrix data and keeps it tidy: a connection that loses its source or target goes, losing
        the aux source resets the aux intensity (both through the undo manager). */
    class RuntimeSource : public runtime_target::signal_source_list
    {
    public:
        explicit RuntimeSource (GlobalModulatorContainer& owner);
        ~RuntimeSource() override;

        int getRuntimeHash() const override { return 1; }
        int getType() const override { return 4; }

        /** Told of the source with (user data, added, the connection record). */
        using ConnectionFunction = void (*) (void* userData, bool added, const runtime_target::connection& c);

        /** Tells the listener of the source at once (added or not), then keeps it (once) or
            forgets it. The container calls it under the audio lock. */
        void setConnectionListener (ConnectionFunction f, void* userData, bool add);

        /** The same for a callback: told at once; kept (once per owner) or forgotten only
            when it names its owner (`KeyedRuntimeTargetCallback`). */
        void setConnectionListener (const RuntimeTargetCallback& callback, bool add);

        /** Empties the matrix data and tells every listener that the source is gone. */
        void clearConnectionListeners();

        /** Forgets the listeners without telling them (their owners may be gone already, as
            at shutdown, when nothing disconnects). */
        void forgetConnectionListeners() { connectionListeners.clear(); }

        int getNumConnectionListeners() const noexcept { return (int) connectionListeners.size(); }

        juce::ValueTree& getMatrixData() noexcept { return matrixData; }
        const juce::ValueTree& getMatrixData() const noexcept { return matrixData; }

        /** Replaces the connections by copies of the stored tree's children (no undo); an
            invalid tree leaves none. */
        void restoreMatrixData (const juce::ValueTree& stored);

    private:
        struct MatrixCleanUp : public juce::ValueTree::Listener
        {
            explicit MatrixCleanUp (RuntimeSource& s) : source (s) {}
            void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override;
            RuntimeSource& source;
        };

        struct Listener
        {
            bool operator== (const Listener& o) const noexcept
            {
                return f == o.f && userData == o.userData && owner == o.owner;
            }

            void tell (bool added, const runtime_target::connection& c) const
            {
                if (f != nullptr)
                    f (userData, added, c);
                else if (callback)
                    callback (added, c);
            }

            ConnectionFunction f = nullptr;
            void* userData = nullptr;
            const void* owner = nullptr;
            RuntimeTargetCallback callback;
        };

        void keepOrForget (Listener l, bool add);

        GlobalModulatorContainer& container;
        juce::ValueTree matrixData{ "MatrixData" };
        MatrixCleanUp cleanUp{ *this };
        std::vector<Listener> connectionListeners;
    };

    RuntimeSource& getRuntimeSource() noexcept { return runtimeSource; }

    /** Audio thread: the last started voice's envelope values (at the block start) into their
        cables. */
    void sendEnvelopeValuesToCables (ModulatorSynthVoice& voice, int startSample) noexcept;

private:
    struct CableConnection
    {
        juce::WeakReference<Processor> source;
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> cable;
        GlobalCableSink* sink = nullptr;
    };

    void sendTimeVariantValuesToCables (int startSample) noexcept;
    void sendVoiceStartValueToCables (const Processor* source, float value) noexcept;

    void sizeRecords (int blockSize);

    struct SlotContext
    {
        GlobalModulatorContainer* owner = nullptr;
        int record = -1;
    };

    void refreshSignalSource();
    static radedodade::modulation::ModulationSignal getVoiceStartSignal (void* context, const VezuEvent& e, bool);
    static radedodade::modulation::ModulationSignal getTimeVariantSignal (void* context, const VezuEvent&, bool);
    static radedodade::modulation::ModulationSignal getEnvelopeSignal (void* context, const VezuEvent& e,
                                                                       bool polyphonic);

    std::vector<VoiceStartData> voiceStartData;
    std::vector<TimeVariantData> timeVariantData;
    std::vector<EnvelopeData> envelopeData;
    MatrixIds::Helpers::Properties matrixProperties;
    LambdaBroadcaster<int> intBroadcaster;
    juce::StringArray customEditItems;
    LambdaBroadcaster<int, juce::String> editBroadcaster;
    int blockSize = 0;

    mutable SimpleReadWriteLock cableLock;
    std::vector<CableConnection> timeVariantCables, voiceStartCables, envelopeCables;
    std::atomic<int> lastBlockSize{ 0 };

    struct ValueListenerEntry
    {
        juce::WeakReference<Processor> modulator;
        ValueListener listener;
    };

    void sendVoiceStartToValueListeners (const Processor* modulator, const VezuEvent& e) noexcept;
    void prepareParameterConnections (int blockSize);

    mutable SimpleReadWriteLock valueListenerLock;
    std::vector<ValueListenerEntry> voiceStartListeners, envelopeListeners, timeVariantListeners;
    std::atomic<bool> voiceStartHook{ false };
    std::vector<std::unique_ptr<ParameterConnection>> parameterConnections;

    std::array<SlotContext, radedodade::modulation::SignalSource::numSlots> slotContexts;
    RuntimeSource runtimeSource{ *this };
};

class GlobalModulatorContainerVoice : public ModulatorSynthVoice
{
public:
    explicit GlobalModulatorContainerVoice (GlobalModulatorContainer* owner);

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void checkRelease() override;
    void calculateBlock (int startSample, int numSamples) override;

private:
    GlobalModulatorContainer& container;
};

/** Connects a global modulator's source by "<container id>:<modulator id>" over the containers
    below the root (the last one with the id wins). The references stay as they were when no
    container has the id. */
struct GlobalModulatorConnection
{
    /** True when, after the call, both the container and the source are alive; an empty text is
        true and changes nothing; a text naming no container is false. */
    bool connect (Processor* root, const juce::String& text);

    bool isConnected() const noexcept { return container != nullptr && source != nullptr; }

    juce::WeakReference<Processor> container;
    juce::WeakReference<Processor> source;
    juce::String pendingConnection;
};

} // namespace vezu
