// An audio processor that does nothing, for handlers and hosts that need one to talk to.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu::test
{

// Answers the calls that juce::AudioProcessor leaves pure virtual, so it can be created as it is;
// a subclass such as DriverHost overrides only those it needs.
class StandInProcessor : public juce::AudioProcessor
{
public:
    explicit StandInProcessor (juce::String processorName = "Stand-in") : name (std::move (processorName)) {}

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Leaves the buffer as it came: audio passes through unchanged, it is not silenced.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // The null editor agrees with hasEditor() returning false; a subclass that offers an editor
    // must override both.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // JUCE expects at least one program even where programs mean nothing, so 0 is the one valid
    // index.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const juce::String name;
};

} // namespace vezu::test
