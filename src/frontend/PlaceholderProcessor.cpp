// Stand-in audio processor of the plug-in until the frontend processor takes its place:
// passes audio through unchanged and keeps a small state so hosts can save and restore it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu
{

// An effect with one input and one output bus, stereo by default. JUCE hands input and output over
// in the same buffer, so passing audio through means leaving the samples where they are.
class PlaceholderProcessor final : public juce::AudioProcessor
{
public:
    PlaceholderProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return JucePlugin_Name; }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        // Mono to mono and stereo to stereo are accepted; mono in with stereo out is refused,
        // since nothing here would fill the second channel.
        const auto out = layouts.getMainOutputChannelSet();
        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;
        return layouts.getMainInputChannelSet() == out;
    }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Channels past the inputs carry no input and may hold leftover data, so they are
        // silenced. With 2 inputs and 2 buffer channels the loop does not run.
        for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
            buffer.clear(ch, 0, buffer.getNumSamples());
    }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    // One program is reported even though there is nothing to switch, as some hosts cope badly
    // with zero.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void getStateInformation(juce::MemoryBlock& dest) override
    {
        juce::ValueTree state("ControlData");
        state.setProperty("Version", JucePlugin_VersionString, nullptr);
        // The false makes the stream replace what dest held instead of appending to it. The block
        // gets its final size when the stream is destroyed at the end of the method.
        juce::MemoryOutputStream out(dest, false);
        state.writeToStream(out);
    }

    // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
    // length.
    void setStateInformation(const void* data, int size) override
    {
        // Unreadable chunks are ignored rather than trusted.
        auto state = juce::ValueTree::readFromData(data, static_cast<size_t>(juce::jmax(0, size)));
        juce::ignoreUnused(state);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlaceholderProcessor)
};

} // namespace vezu

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vezu::PlaceholderProcessor();
}
