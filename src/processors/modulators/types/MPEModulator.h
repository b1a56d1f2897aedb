// An envelope whose value per voice follows one MPE gesture of the voice's note (pressure,
// slide, glide, strike or lift velocity), read on the note's own MIDI channel, mapped through
// the module's table and smoothed by a one-pole filter. It runs only while MPE mode is on and
// the MPE data connects it; otherwise it bypasses itself.
//
// Threads: events, voice calls and blocks run on the audio thread; attributes are applied on the
// message or loading thread, and the parts that rebuild the lists the audio thread reads (the
// mode, the gesture, voice resets) run under the audio lock.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/modulators/Modulator.h"

#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

class MPEModulator final : public EnvelopeModulator,
                           public LookupTableProcessor,
                           public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    enum SpecialParameters
    {
        GestureCC = EnvelopeModulator::numEnvelopeParameters,
        SmoothingTime,
        DefaultValue,
        SmoothedIntensity,
        numTotalParameters
    };

    enum Gesture
    {
        NoGesture = 0,
        Press,  ///< channel pressure
        Slide,  ///< controller 74
        Glide,  ///< pitch bend
        Stroke, ///< note-on velocity
        Lift,   ///< note-off velocity
        numGestures
    };

    static constexpr int maxActiveStates = 255;

    /** One voice's smoothed gesture value: y = y * b + target * (1 - b) per sample. */
    struct MPEState : public EnvelopeModulator::ModulatorState
    {
        explicit MPEState (int v) : ModulatorState (v) {}

        /** Any thread but the audio thread; -1 or 0 ms follow the target at once. */
        void setSampleRate (double newSampleRate) noexcept;
        void setSmoothingTime (float ms) noexcept;

        float getSmoothingTime() const noexcept { return smoothingTime.load (std::memory_order_relaxed); }
        float getFeedback() const noexcept { return feedback.load (std::memory_order_relaxed); }

        // The state record's own description names the two flags isActive and stopped; the MPE
        // modulator's calls them playing and released. The coefficient is kept here rather than in
        // a Smoother: the step adds the target already weighted by its input factor, which the
        // shared smoother does not hold.
        int midiChannel = -1;
        bool isActive = false;
        bool stopped = false;
        float target = 0.0f;
        float value = 0.0f;
        float lastValue = 0.0f;
        float startValue = 0.0f;

    private:
        void updateFeedback() noexcept;

        std::atomic<double> sampleRate{ -1.0 };
        std::atomic<float> smoothingTime{ 0.0f };
        std::atomic<float> feedback{ 0.0f };
    };

    /** The latest Press, Slide and Glide values of every MIDI channel, for one shared state. */
    struct ChannelValues
    {
        ChannelValues() { clear(); }

        /** Stores the value of channel 1 ... 16 (other channels store nothing) and returns the
            combined value: the largest Press or Slide, the Glide farthest from the centre (a later
            channel wins a tie); 1 for every other gesture. */
        float update (int gesture, int channel, float value) noexcept;
        void clear() noexcept;

        std::array<float, 16> press, slide, glide;
    };

    MPEModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~MPEModulator() override;

    static juce::Identifier getClassType() { return "MPEModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MPE Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that uses MPE messages to create a polyphonic modulation signal.";
    }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;
    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    void reset (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void calculateBlock (int startSample, int numSamples) override;

    ModulatorState* createSubclassedState (int voiceIndex) const override { return new MPEState (voiceIndex); }

    /** The shared state in the monophonic mode, else the voice's; null for an unknown voice. */
    MPEState* getStateForVoice (int voiceIndex) const noexcept
    {
        return getStateAs<MPEState> (isMonophonic.load() ? -1 : voiceIndex);
    }

    /** Equal times change nothing; every state (the shared one too) takes the new time. */
    void setSmoothingTime (float ms);

    /** Gesture, start value, smoothing time, intensity and table back to their defaults;
        "Monophonic" and "Retrigger" stay. */
    void resetToDefaults();

    int getGesture() const noexcept { return gesture.load (std::memory_order_relaxed); }
    int getNumActiveStates() const noexcept { return numActiveStates; }

    /** The gesture table, or null once a linked object of another kind replaced it. */
    SampleLookupTable* getGestureTable() const noexcept;

    void externalDataLinked (DataType t, int index) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // MPE data listener
    void mpeModeChanged (bool isEnabled) override;
    void mpeModulatorAssigned (Processor* modulator, bool isConnected) override;
    void mpeDataReloaded() override {}

protected:
    void applyAttribute (int index, float value) override;

private:
    MidiControllerAutomationHandler::MPEData* getMPEData() const noexcept;

    /** The raw 0 ... 1 value of the current gesture that the event carries; false for others. */
    bool getGestureValue (const VezuEvent& e, float& value) const noexcept;

    float lookUp (float v, bool showPosition) noexcept;
    void installInputText();
    void addActiveState (MPEState* s) noexcept;

    /** Bypasses the modulator unless it should be active, under the audio lock. */
    void updateBypass (bool shouldBeActive, bool resetVoices);

    /** Empties the active list and resets every voice; the caller holds the audio lock. */
    void resetAllVoices() override;

    std::atomic<int> gesture{ Press };
    std::shared_ptr<std::atomic<int>> gestureForText = std::make_shared<std::atomic<int>> (Press);
    float smoothingTime = -1.0f;
    std::atomic<float> defaultValue{ 0.0f };
    std::atomic<float> intensityValue{ 1.0f };
    int lastNoteOnChannel = -1;
    float strokeValue = 0.0f;
    std::atomic<bool> mpeEnabled{ true };
    bool destroying = false;
    int monoVoiceCount = 0;

    std::array<MPEState*, maxActiveStates + 1> activeStates{};
    int numActiveStates = 0;
    ChannelValues channelValues;
};

} // namespace vezu
