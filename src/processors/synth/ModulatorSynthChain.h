// The container synth and root of the module tree ("Master Chain", type "SynthChain").
//
// Per block the root chain runs its effect chain over the host buffer, prepares the block's
// events (timers, MIDI clock, MIDI processor chain) and passes the surviving events to its
// effects. Its child synths are built, prepared, restored and exported but not rendered.
//
// Threads: renderNextBlock on the audio thread under the main controller's audio lock;
// structural edits on the message or sample-loading thread; restore while audio is suspended.
#pragma once

#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/factory/Constrainers.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/ChildSynthHandler.h"
#include "processors/synth/MacroControlBroadcaster.h"
#include "processors/synth/ModulatorSynth.h"

#include <memory>

namespace vezu
{

class ModulatorSynthChain : public ModulatorSynth, public MacroControlBroadcaster, public Chain
{
public:
    static constexpr int numMidiChannels = 16;

    ModulatorSynthChain (ModuleHost* mc, const juce::String& id, int numVoices);
    ~ModulatorSynthChain() override;

    juce::Identifier getType() const override { return ChainTypeRecords::synthChain.getType(); }
    juce::String getName() const override { return ChainTypeRecords::synthChain.getName(); }
    juce::String getDescription() const override { return ChainTypeRecords::synthChain.getDescription(); }

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numInternalChains + handler.getNumProcessors(); }

    /** Chain's: the chain's own module. */
    using Chain::getParentProcessor;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void numSourceChannelsChanged() override;

    /** Audio thread: the whole audio road of one block. */
    void renderNextBlock (juce::AudioSampleBuffer& buffer, VezuEventList& events) override;

    // Non-finite output ---------------------------------------------------------------------------

    /** Any thread but the audio one: true once for each run of blocks the main chain silenced
        because they held NaN or infinity (a host must never receive them). */
    bool takeNonFiniteOutputReport() noexcept { return nonFiniteOutputReport.exchange (false); }

    /** The blocks silenced so, over every main chain of the process. */
    static juce::uint64 getNumSilencedNonFiniteBlocks() noexcept;

    int getNumActiveVoices() const override;
    void resetAllVoices() override;
    void killAllVoices() override;
    bool isActive() const override;
    bool areVoicesActive() const override { return isActive(); }

    // Channel filter (settings and plug-in state) -----------------------------------------------

    void setMidiChannelEnabled (int channel, bool enabled) noexcept;
    void setAllChannelsEnabled (bool enabled) noexcept { allChannelsEnabled.store (enabled); }
    bool isMidiChannelEnabled (int channel) const noexcept;

    /** Bit 0 is the all-channels flag, bit n (1 to 16) channel n. */
    void restoreChannelsFromBits (int mask) noexcept;
    int exportChannelsToBits() const noexcept;

    /** The sample offset of the next grid point inside a block, or -1 when the block holds none. */
    static int getClockOffset (double positionInQuarters, double bpm, double sampleRate, int numSamples,
                               int gridExponent, int* gridIndex = nullptr) noexcept;

    void setPackageName (const juce::String& name) { packageName = name; }
    juce::String getPackageName() const { return packageName; }

    /** After a whole tree was restored: compiles every script module of the tree again (parents
        first) and then rebuilds every runtime-target connection. Nothing while the main
        controller's switch for it is off. The thread that restored the tree. The controller's
        own description names it so; the settings' summary calls it recompileAllScripts. */
    void compileAllScripts();

    /** The host's state restore, audio held off: each front-interface script of the MIDI chain
        takes its control values from the first child of interfaceData whose "Processor" is its
        id; scripts without one, and children that name no script, are left alone. */
    void restoreInterfaceControls (const juce::ValueTree& interfaceData);

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** Back to an empty root: no child synths, empty MIDI, gain and effect chains (the pitch
        chain keeps its modulators), routing 0>0 and 1>1, default attributes and macros. Voices
        killed. */
    void resetRootChain();

    class ModulatorSynthChainHandler : public ChildSynthHandler
    {
    public:
        explicit ModulatorSynthChainHandler (ModulatorSynthChain& c) : chain (c) {}

        void add (Processor* newProcessor, Processor* siblingToInsertBefore) override;
        void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) override;
        void clear() override;

    private:
        friend class ModulatorSynthChain;
        ModulatorSynthChain& chain;
    };

protected:
    void addMidiClockEvents (int numSamples) override;

private:
    std::atomic<bool> channelFilter[numMidiChannels];
    std::atomic<bool> allChannelsEnabled{ true };
    ModulatorSynthChainHandler handler{ *this };
    NoMidiInputConstrainer constrainer;
    juce::String packageName;

    void silenceNonFiniteOutput (juce::AudioSampleBuffer& buffer) noexcept;

    std::atomic<bool> nonFiniteOutputReport{ false };
    bool lastBlockWasNonFinite = false; // audio thread

    int lastClockGridIndex = 0;
    bool storedPlayState = false;

    JUCE_DECLARE_NON_COPYABLE (ModulatorSynthChain)
};

/** Registers the creators of the synth chain and of the internal chain types with the module
    catalogue. Idempotent; any thread before modules are built from trees. */
void registerAudioRoadModuleTypes();

} // namespace vezu
