// The modulators of one modulated quantity (a synth's gain or pitch, an effect parameter, an
// envelope time ...), and the owner-side holder that computes the chain's values per block.
//
// The chain is itself an envelope modulator of the module tree. Its handler keeps, next to
// the member arrays, fixed-size lists of the members that are not bypassed, by kind; the audio
// thread reads only those lists, which change under the iterator and audio locks.
#pragma once

#include "control/SignalSource.h"
#include "processors/chains/ChainModule.h"
#include "processors/modulators/Modulator.h"
#include "runtime/containers/UnorderedStack.h"
#include "runtime/math/ModulationHelpers.h"

#include <array>
#include <bitset>
#include <functional>
#include <memory>

namespace vezu
{

class ModulatorChain : public ChainModule<EnvelopeModulator, ChainTypeRecords::modulatorChain>
{
public:
    class ExtraModulatorRuntimeTargetSource;
    class BufferedChain;

    // Knob queries (ModulationQueries.h).
    class SelfQueryFunction;
    template <int N> class GetModulationOutput;
    struct SpecialQueryFunctions;

    static constexpr int maxModulatorsPerKind = 63;
    static constexpr int maxModulators = 191;

    ModulatorChain (ModuleHost* mc, const juce::String& id, int numVoices, int mode, Processor* parent);
    ~ModulatorChain() override;

    juce::Colour getColour() const override;

    float getAttribute (int) const override { return -1.0f; }

    /** The module that owns the chain. */
    Processor* getOwnerProcessor() const noexcept { return ownerProcessor.get(); }

    // Modulation ----------------------------------------------------------------------------

    Processor* getModulatorProcessor() override { return this; }

    /** Installs a factory for the mode (gain in place of combined); members take every mode
        but the combined one. */
    void setMode (int newMode, juce::NotificationType n) override;
    void setScaleOrigin (float origin) override;

    void setupVoiceStartChain();
    bool isVoiceStartChain() const noexcept { return voiceStartChain; }

    float scaleDisplayValue (float x) noexcept;

    // Base value --------------------------------------------------------------------------

    /** Any thread. The neutral value of the mode clears the custom value; in the pitch mode
        the value is in semitones. */
    void setBaseValue (float x) noexcept;
    float getBaseValue() const noexcept;

    // Activity ----------------------------------------------------------------------------

    // The chain's own description names it isActive; the matrix's summary calls it hasActiveModulation.
    bool isActive() const noexcept;
    bool hasVoiceModulators() const noexcept;
    bool hasMonophonicTimeModulators() const noexcept;
    bool hasActiveEnvelopes() const noexcept;
    bool hasActiveMonoEnvelopes() const noexcept;
    bool hasActivePolyEnvelopes() const noexcept;
    bool hasActiveTimeVariantMods() const noexcept;
    bool hasActiveVoiceStartMods() const noexcept;
    bool hasActivePolyMods() const noexcept;

    // Voices (audio thread) ---------------------------------------------------------------

    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    void allNotesOff() override;
    void reset (int voiceIndex) override;
    void restartVoice (bool flag, int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void handleVezuEvent (const VezuEvent& e) override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    ModulatorState* createSubclassedState (int) const override { return nullptr; }
    void calculateBlock (int, int) override {}

    /** The voice-start part of the voice's value. */
    float getCurrentValueForVoice (int voiceIndex) noexcept;
    float getEnvelopeStartValue() const noexcept { return envelopeStartValue; }
    float getVoiceStartValueOfChain (int voiceIndex) const noexcept;

    void setPostEventFunction (std::function<void (Modulator*, const VezuEvent&)> f)
    {
        postEventFunction = std::move (f);
    }

    // Display -----------------------------------------------------------------------------

    /** Message thread: how far the members move a parameter of the range at the value. */
    ModulationDisplayValue getModulationRangeForValue (double value, juce::NormalisableRange<double> range) const;

    struct CombinedRange
    {
        float gain = 1.0f, offset = 0.0f, minimum = 0.0f, maximum = 0.0f;
    };

    CombinedRange getCombinedRange() const;

    std::function<juce::String (float)> getPlotterValueText() const override;

    // Runtime target ------------------------------------------------------------------------

    /** What a DSP network reads of the chain: its last monophonic or voice block. Each target
        gets a table whose slot 0 reads the chain's buffer (kind 3, the valid length as count);
        a disconnect hands it an empty table. */
    class RuntimeTargetSource : public runtime_target::signal_source_list
    {
    public:
        explicit RuntimeTargetSource (ModulatorChain& c) : chain (c) {}

        /** 90002 for a sound generator's gain chain, 90001 for its pitch chain, 5000 for any
            other chain, -1 when the chain is not among its owner's children. */
        int getRuntimeHash() const override;
        int getType() const override { return runtimeType; }
        static constexpr int runtimeType = 5;

        /** Message thread, while networks are built: one more or one less reader, with the
            table of the chain's rate and block size. */
        bool connectTarget (runtime_target::typed_target<radedodade::modulation::SignalSource>* target) override;
        bool disconnectTarget (runtime_target::typed_target<radedodade::modulation::SignalSource>* target) override;

        /** The count and the buffer: the buffer grows to the block size (it never shrinks) and
            goes with the last reader. */
        void updateConnectionCount (bool add, int blockSize);

        /** The chain was prepared: connected readers get the new rate and a buffer that fits. */
        void refreshConnections();

        int getConnectionCount() const noexcept { return connectionCount; }
        int getValidLength() const noexcept { return validLength; }
        const float* getSignal() const noexcept
        {
            return buffer.getNumSamples() > 0 ? buffer.getReadPointer (0) : nullptr;
        }

        /** Audio thread. */
        void publish (const float* values, float constant, int startSample, int numSamples, int blockLength) noexcept;

    private:
        friend class ExtraModulatorRuntimeTargetSource;

        radedodade::modulation::SignalSource createTable() const;
        static radedodade::modulation::ModulationSignal readChain (void* context, const VezuEvent&, bool) noexcept;

        ModulatorChain& chain;
        juce::AudioBuffer<float> buffer;
        int validLength = 0;
        int connectionCount = 0;
    };

    /** Offers the chain's own source (nothing while the instance shuts down). */
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    RuntimeTargetSource& getRuntimeTargetSource() noexcept { return runtimeTargetSource; }

    // Handler -------------------------------------------------------------------------------

    class ModulatorChainHandler : public Chain::Handler, public Processor::BypassListener
    {
    public:
        explicit ModulatorChainHandler (ModulatorChain& c);
        ~ModulatorChainHandler() override;

        void add (Processor* newProcessor, Processor* siblingToInsertBefore) override;
        void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) override;
        Processor* getProcessor (int i) override { return chain.allModulators[i]; }
        const Processor* getProcessor (int i) const override { return chain.allModulators[i]; }
        int getNumProcessors() const override { return chain.allModulators.size(); }
        void clear() override;

        /** Moves the module between the active lists. */
        void bypassChanged (Processor* p, bool isBypassed);
        void bypassStateChanged (Processor* p, bool isBypassed) override { bypassChanged (p, isBypassed); }

        void setTableValueConverter (std::function<juce::String (float)> f);
        std::function<juce::String (float)> getTableValueConverter() const { return tableValueConverter; }

        // Fixed slots, one more than they hold: no allocation when members are (un)bypassed.
        UnorderedStack<VoiceStartModulator*, maxModulatorsPerKind + 1> activeVoiceStartList;
        UnorderedStack<TimeVariantModulator*, maxModulatorsPerKind + 1> activeTimeVariantList;
        UnorderedStack<EnvelopeModulator*, maxModulatorsPerKind + 1> activeEnvelopeList;
        UnorderedStack<Modulator*, maxModulators + 1> activeAllList;
        UnorderedStack<EnvelopeModulator*, maxModulatorsPerKind + 1> activeMonoEnvelopeList;

        bool hasActiveVoiceStartMods = false, hasActivePolyEnvelopes = false, hasActiveTimeVariantMods = false,
             hasActiveMonoEnvelopes = false, hasActiveMods = false;

    private:
        void sortLists();
        void insertActive (Processor* p);
        void removeActive (Processor* p);
        /** Adds the module unless it is listed; a full list keeps it out and says so. */
        template <class List, class T> void insertCounted (List& list, T* p);
        void listenToBypass (Processor* p);
        void stopListeningToBypass (Processor* p);

        struct ExtraBypassListener;
        juce::OwnedArray<ExtraBypassListener> extraBypassListeners;
        ModulatorChain& chain;
        std::function<juce::String (float)> tableValueConverter;
    };

    ModulatorChainHandler& getModulatorHandler() noexcept { return handler; }
    const ModulatorChainHandler& getModulatorHandler() const noexcept { return handler; }

    /** Fills count samples from start to target by the ramp rule: a step per sample when they
        differ by more than 0.01, otherwise the target throughout. */
    static void fillRamp (float* buffer, int count, float target, float start) noexcept;

protected:
    void applyAttribute (int, float) override {}

private:
    friend class BufferedChain;
    friend class Processor;

    struct CombinedModeBuffers
    {
        void setBlockSize (int blockSize);
        void clear() noexcept;

        // Whether an active member of each kind is in the offset mode.
        bool hasOffsetVoiceStartMods = false, hasOffsetMonophonicMods = false, hasOffsetPolyEnvelopes = false;
        juce::HeapBlock<float> monophonicOffsets, voiceOffsets;
        int size = 0;
        float voiceStartOffset = 0.0f, monophonicOffset = 0.0f;
    };

    void updateCombinedModeFlags() noexcept;

    std::atomic<float> baseValue{ 0.0f };
    std::atomic<bool> customBase{ false };

    RuntimeTargetSource runtimeTargetSource{ *this };
    std::unique_ptr<CombinedModeBuffers> combinedModeBuffers;
    std::vector<float> dragStartIntensities;
    std::function<void (Modulator*, const VezuEvent&)> postEventFunction;
    std::bitset<256> activeVoices;

    juce::Array<Processor*> allModulators;
    juce::Array<VoiceStartModulator*> voiceStartModulators;
    juce::Array<EnvelopeModulator*> envelopeModulators;
    juce::Array<TimeVariantModulator*> timeVariantModulators;
    ModulatorChainHandler handler{ *this };

    juce::WeakReference<Processor> ownerProcessor;
    juce::Identifier chainIdentifier;
    int preparedBlockSize = 0;
    std::array<float, 256> voiceStartValues;
    float envelopeStartValue = 1.0f;
    bool voiceStartChain = false;

    JUCE_DECLARE_NON_COPYABLE (ModulatorChain)
};

/** One modulated quantity of an owning module: the chain and its value buffers. Owners call, per
    block: handleVezuEvent for each event, calculateMonophonicValues once, then per voice
    calculateVoiceValues and read getReadPointer / getConstantValue. The modulation chain's own
    description names it BufferedChain, and that holds: the effects' summary calls an effect's
    record of this kind ChainValueRecord, the module tree's summary ModulatorChainHolder. */
class ModulatorChain::BufferedChain
{
public:
    enum Kind
    {
        Ordinary = 0,
        VoiceStart = 1
    };

    struct Setup
    {
        Processor* parent = nullptr;
        juce::String id;
        int kind = Ordinary;
        int mode = Modulation::GainMode;
    };

    explicit BufferedChain (const Setup& s);
    ~BufferedChain();

    void prepareToPlay (double sampleRate, int blockSize);

    void handleVezuEvent (const VezuEvent& e);
    void startVoice (int voiceIndex);
    void stopVoice (int voiceIndex);
    void resetVoice (int voiceIndex);

    void calculateMonophonicValues (int startSample, int numSamples) noexcept;
    void calculateVoiceValues (int voiceIndex, int startSample, int numSamples) noexcept;
    // The chain holder's own description names it detectVoiceConstant; the sampler's summary calls it
    // testBlockFlatness.
    void detectVoiceConstant (int voiceIndex, int startSample, int numSamples) noexcept;
    void detectMonophonicConstant (int startSample, int numSamples) noexcept;
    void updateDisplayValue (int voiceIndex, int startSample, int numSamples) noexcept;

    /** Master and monophonic effects: the whole computation of one block as voice 0. */
    void calculateAsVoiceZero (int startSample, int numSamples) noexcept;

    void applyMonophonicValues (float* target, const float* monophonic, int numSamples) const noexcept;

    float getValueAt (int sampleIndex) const noexcept
    {
        return currentValues != nullptr ? currentValues[sampleIndex] : currentConstantValue;
    }
    float getConstantValue() const noexcept { return currentConstantValue; }
    const float* getReadPointer (int startSample) const noexcept
    {
        return currentValues != nullptr ? currentValues + startSample : nullptr;
    }
    float* getWritePointer (int startSample) noexcept;
    float* getMonophonicValues (int startSample) noexcept;
    float* getScratchBuffer() noexcept { return scratch; }

    void clearCurrentValues() noexcept;
    void setConstantVoiceValue (int voiceIndex, float value) noexcept;
    void setVoiceStartValue (int voiceIndex, float value) noexcept;
    void setDisplayValue (float value) noexcept { chain->setDisplayValue (value); }
    void setIncludeMonophonicValues (bool b) noexcept { includeMonophonicValues = b; }
    void setDetectConstantBlocks (bool b) noexcept { detectConstantBlocks = b; }
    bool getDetectConstantBlocks() const noexcept { return detectConstantBlocks; }
    void setClampToUnitRange (bool b) noexcept { clampToUnitRange = b; }
    void setAlwaysCalculateMonophonic (bool b) noexcept { alwaysCalculateMonophonic = b; }
    void disableBufferSharing() noexcept { shareMonophonicBuffer = false; }
    void setEnvelopeCallback (std::function<void (int, EnvelopeModulator*, float*, int, int)> f)
    {
        envelopeCallback = std::move (f);
    }

    ModulatorChain* getChain() const noexcept { return chain.get(); }
    int getKind() const noexcept { return kind; }
    int getBufferCapacity() const noexcept { return bufferCapacity; }
    int getBufferBlockSize() const noexcept { return bufferBlockSize; }
    float getInitialVoiceValue (int voiceIndex) const noexcept;

private:
    bool hasMonophonicMembers() const noexcept;
    bool hasVoiceMembers() const noexcept;
    void renderMonophonicMembers (int start, int n) noexcept;
    void limit (float* values, int n) const noexcept;

    std::function<void (int, EnvelopeModulator*, float*, int, int)> envelopeCallback;
    std::unique_ptr<ModulatorChain> chain;
    const int kind;

    float *voiceValues = nullptr, *monophonicValues = nullptr, *scratch = nullptr;
    juce::HeapBlock<float> bufferMemory;
    int bufferCapacity = 0, bufferBlockSize = 0;

    bool monophonicPending = false, constantDetectionRan = false, valuesWrittenExternally = false;
    bool detectConstantBlocks = false, includeMonophonicValues = true, shareMonophonicBuffer = true;
    bool clampToUnitRange = false, alwaysCalculateMonophonic = false;

    float currentConstantValue = 1.0f, monophonicStartValue = 1.0f, lastConstantValue = 1.0f;
    float lastMonophonicValue = 0.0f;
    std::array<float, 256> voiceConstantValues, initialVoiceValues;
    float monophonicConstant;
    float* currentValues = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BufferedChain)
};

} // namespace vezu
