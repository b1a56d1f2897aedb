// The object the host sees as the plug-in: the audio processor the VST3 wrapper drives, the
// global settings and the engine's main controller in one. It is built from the unpacked
// embedded project (see FrontendStartup.h).
#pragma once

#include "engine/MainController.h"
#include "engine/automation/PluginParameterAudioProcessor.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "engine/settings/GlobalSettingManager.h"
#include "runtime/realtime/LinearRamp.h"

namespace vezu
{

class FrontendProcessor : public PluginParameterAudioProcessor, public AudioProcessorDriver, public MainController
{
public:
    /** Message thread. Takes the module tree, the four pool streams (images, audio files, sample
        maps, MIDI files; each may be null) and the external-files tree (may be null). */
    FrontendProcessor (const juce::ValueTree& moduleTree, std::unique_ptr<juce::InputStream> imageData,
                       std::unique_ptr<juce::InputStream> audioFileData,
                       std::unique_ptr<juce::InputStream> sampleMapData,
                       std::unique_ptr<juce::InputStream> midiFileData, const juce::ValueTree* externalFiles);

    ~FrontendProcessor() override;

    // The host side --------------------------------------------------------------------------

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    /** Hosts reset on transport jumps and bounces (from the VST3 wrapper's setProcessing, with
        no audio running): every effect forgets the audio heard so far, so the next block of
        silence is silent. The voices are stopped. Allocation-free. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    /** The tails of the active effects in series, as the last report found them. Any thread. */
    double getTailLengthSeconds() const override { return tailSeconds.load(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The result of the last host state restore (a refused chunk changes nothing). */
    juce::Result getLastStateRestoreResult() const { return lastStateRestore; }

    // The engine side -------------------------------------------------------------------------

    ModulatorSynthChain* getMainSynthChain() override { return rootChain.get(); }
    const ModulatorSynthChain* getMainSynthChain() const override { return rootChain.get(); }
    EngineModule* getMainSynthChainModule() override;
    juce::AudioPlayHead* getHostPlayHead() override { return getPlayHead(); }

    /** The root of the module tree, "Master Chain". */
    ModulatorSynthChain& getRootChain() noexcept { return *rootChain; }

    /** The external-files children as they were handed over (invalid trees when absent). */
    const juce::ValueTree& getNetworkTree() const noexcept { return networks; }
    const juce::ValueTree& getExternalScriptTree() const noexcept { return externalScripts; }
    const juce::ValueTree& getCustomFontTree() const noexcept { return customFonts; }
    const juce::ValueTree& getDefaultPreset() const noexcept { return defaultPreset; }

    /** The pool streams the pools have not taken over (none once the pools exist). */
    int getNumPoolStreams() const noexcept;

    /** The entries of the module tree that the restore could not build. */
    const juce::StringArray& getUnbuiltModules() const noexcept { return unbuiltModules; }

    // Interface timers ----------------------------------------------------------------------------

    /** Message thread, from an editor's constructor: the interface timers run while it is open. */
    void editorOpened();

    /** Message thread, from an editor's destructor: the last one to close pauses the interface
        timers 500 ms later, unless another editor opens first. */
    void editorClosed();

    /** Applies the requested suspend state to the modules' timers and the UI updater. Message thread. */
    void updateSuspendState();

    /** Message thread (every reportIntervalMs, and after the module tree is built): measures the
        active chain's tail and latency. A changed latency is passed to the host, whose delay
        compensation follows it; a latency a script set stays until the chain's own changes. */
    void updateHostReports();
    static constexpr int reportIntervalMs = 100;

    /** The work buffer of mono hosts (two channels; grows at prepare). */
    const juce::AudioBuffer<float>& getStereoWorkBuffer() const noexcept { return stereoWorkBuffer; }

protected:
    juce::String getStateVersion() const override;

private:
    juce::Result lastStateRestore = juce::Result::ok();
    void restoreModuleTree (const juce::ValueTree& moduleTree);

    /** Applies the suspend request once, 500 ms after it was made. */
    struct SuspendUpdater final : public juce::Timer
    {
        explicit SuspendUpdater (FrontendProcessor& p) : owner (p) {}
        ~SuspendUpdater() override { stopTimer(); }

        void timerCallback() override
        {
            owner.updateSuspendState();
            stopTimer();
        }

        bool suspended = false;
        FrontendProcessor& owner;
    };

    SuspendUpdater suspender{ *this };

    struct HostReporter final : public juce::Timer
    {
        explicit HostReporter (FrontendProcessor& p) : owner (p) {}
        ~HostReporter() override { stopTimer(); }
        void timerCallback() override { owner.updateHostReports(); }
        FrontendProcessor& owner;
    };

    HostReporter hostReporter{ *this };

    /** Hears the host parameters change: a host's snapshot (a preset of its own, most of the
        controls set at once) ducks the sound while the values go in. Automation never does: a
        host steps a few lanes together at most, and one control, moved by hand or by
        automation, is smoothed. So it takes snapshotJumps different controls, each jumping by
        more than jumpSize, within togetherMs; the instance's own changes that it tells the host
        of never count. A jump counts where the value changes, whichever thread the host tells
        it on: with the block on the audio thread, or before it from another thread. No duck
        follows another within holdOffMs of its start, so that fast steps never chain ducks into
        silence. */
    struct HostJumpWatcher final : juce::AudioProcessorListener
    {
        static constexpr int maxWatched = 64;
        static constexpr float jumpSize = VezuPluginParameterBase::snapshotJumpSize;
        static constexpr juce::uint32 togetherMs = 20;
        static constexpr int snapshotJumps = 5; // one more than the lanes automation steps together
        static constexpr juce::uint32 holdOffMs = 1000;

        explicit HostJumpWatcher (FrontendProcessor& p) : owner (p) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        /** Message thread, before the first change is heard: the values the jumps are measured
            from. */
        void takeCurrentValues();

        /** Whether the jump at now makes a snapshot, and this thread is the one to duck for it. */
        bool takeSnapshotAt (int index, juce::uint32 now) noexcept;

        FrontendProcessor& owner;
        int numWatched = 0;
        std::atomic<float> lastValues[maxWatched] = {};
        std::atomic<juce::uint32> lastJumpMs[maxWatched] = {}; // 0: never jumped
        std::atomic<juce::uint32> lastDuckMs{ 0 };             // 0: never ducked
    };

    HostJumpWatcher hostJumps{ *this };
    std::atomic<double> tailSeconds{ 0.0 };
    int lastChainLatency = 0;
    int openEditorCount = 0;
    juce::AudioBuffer<float> stereoWorkBuffer;
    juce::MidiBuffer pieceMidi;

    /** The host's bypass crossfades both ways over this long; the chain plays while it runs.
        Only delaying the dry signal while bypassed stepped the output from the processed signal
        to the dry one and back at each switch (0.084 into the bypass and 0.246 out of it on a
        110 Hz sine at 0.25), a click the host's bypass must not make. */
    static constexpr double hostBypassFadeSeconds = 0.01;

    /** Audio thread: a block in the host's bypass state, crossfading from the other one. */
    void processHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    juce::AudioBuffer<float> dryBuffer; // the input delayed by the latency, as the bypass plays it
    LinearRamp<float> hostBypassMix;    // 0 processed, 1 bypassed
    bool hostBypassed = false;          // audio thread: the state the last block ended in
    bool hostBypassKnown = false;       // false until the first block after a prepare
    std::unique_ptr<ModulatorSynthChain> rootChain;
    int programNumber = 0;

    std::unique_ptr<juce::InputStream> poolStreams[4];
    juce::ValueTree networks, externalScripts, customFonts, markdownDocs, webViewResources, defaultPreset;
    juce::StringArray unbuiltModules;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontendProcessor)
};

} // namespace vezu
