// The host-facing audio processor base of the plug-in: bus layout, the fixed program list,
// channel names, the host parameters made from the project, and the delay lines that keep the
// dry signal aligned with the reported latency while the host bypasses the plug-in.
#pragma once

#include "runtime/math/DelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vezu
{

class MainController;

/** Keeps a bypassed plug-in's output as late as its processed output: one per channel. A delay
    change cross-fades over the fade length (0 jumps at the next sample); a change during a fade
    starts the next fade when that one ends. */
class BypassDelayLine : public DelayLine
{
public:
    static constexpr int bufferSize = 32768;

    BypassDelayLine() : DelayLine (bufferSize) {}

    /** The host's prepare thread, while no audio runs for this line. */
    void setFadeTimeSamples (int numSamples) noexcept { setFadeLength (numSamples); }

    /** Any thread; at most bufferSize - 1. */
    int getDelayTimeSamples() const noexcept { return getDelaySamples(); }
};

class PluginParameterAudioProcessor : public juce::AudioProcessor
{
public:
    explicit PluginParameterAudioProcessor (const juce::String& name);
    ~PluginParameterAudioProcessor() override;

    const juce::String getName() const override { return pluginName; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    /** Mono in/mono out and stereo in/stereo out, nothing else. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void setNonRealtime (bool isNonRealtime) noexcept override;

    /** Message thread, once the module tree and its scripts are ready: fills the group with the
        host parameters of the project and numbers them from 0. */
    void createParameters (juce::AudioProcessorParameterGroup& group);

    /** A parameter without a group name goes to the tree's top level; one with a name into the
        top-level group of that name, which is made (and appended) when there is none yet. */
    static void addParameterToItsGroup (juce::AudioProcessorParameterGroup& tree,
                                        std::unique_ptr<juce::AudioProcessorParameter> parameter);

    /** A new group through createParameters, which then becomes the parameter tree. */
    void setupParameters();

    /** The prepare step: one delay line per output channel, each delaying by the reported
        latency (0 passes the host's audio unchanged). */
    void updateBypassDelays (double sampleRate);

    /** Sets the order of the host parameters (negative: the first comes first); an empty
        function puts back the default, compareHostIndices, which keeps the creation order. Used
        the next time the parameters are made. */
    using SortFunction = std::function<int (juce::AudioProcessorParameter*, juce::AudioProcessorParameter*)>;
    void setParameterSortFunction (SortFunction f);

    /** The default order: -1 when a's host index is lower, 1 when b's is, else 0. Before the
        parameters have their place in the host's list, the index is their creation order. */
    static int compareHostIndices (juce::AudioProcessorParameter* a, juce::AudioProcessorParameter* b);

    /** Message thread, before the main controller goes: every host parameter stops listening
        and lets go of what it drives; a script's sort function gives way to the default. */
    void disconnectHostParameters();

    /** Handed the finished parameter group when the host parameters are made, before they are
        numbered. */
    struct ParameterTreeListener
    {
        virtual ~ParameterTreeListener() = default;
        virtual void parameterTreeCreated (juce::AudioProcessorParameterGroup& group) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterTreeListener)
    };

    /** Message thread; held weakly. */
    void addParameterTreeListener (ParameterTreeListener* l) { parameterTreeListeners.addIfNotAlreadyThere (l); }

protected:
    /** The main controller this processor belongs to (set by the frontend processor). */
    void setOwnerController (MainController* mc) noexcept { ownerController = mc; }

    /** The bypassed path: channel i runs through delay line i while a latency is reported. */
    void processBypassDelays (juce::AudioBuffer<float>& buffer);

    int getLastLatency() const noexcept { return lastLatency; }

private:
    juce::String pluginName;
    juce::OwnedArray<BypassDelayLine> bypassDelays;
    int lastLatency = 0;
    SortFunction sortFunction;
    juce::Array<juce::WeakReference<ParameterTreeListener>> parameterTreeListeners;
    MainController* ownerController = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginParameterAudioProcessor)
};

} // namespace vezu
