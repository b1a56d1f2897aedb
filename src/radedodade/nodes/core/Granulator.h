// "core.granulator": while notes are held (or kept by the sustain pedal) it starts short
// overlapping grains of its audio file, each at the pitch of one held note with random detune
// and stereo spread, and adds them to a stereo signal.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"
#include "runtime/events/VezuEvent.h"

#include <array>

namespace radedodade::core
{

/** A fixed pool of 128 grains and 8 held notes; nothing is allocated while it plays. Every grain
    window lies inside the audio: a file shorter than one grain starts none, and a start that
    the position or the spread pushes past the end is moved back.

    Threads: events and processing on the audio thread (which tries the data's read lock once and
    skips a busy block), setters on the thread that changes the parameter (plain fields). */
class granulator : public data::base
{
public:
    static constexpr int NumGrains = 128;
    static constexpr int NumHeldNotes = 8;

    struct Grain
    {
        enum State
        {
            FadeIn = 0,
            Sustain,
            FadeOut,
            Idle
        };

        /** Adds this frame of the grain to the sum; false once it is idle. */
        bool tick (float& left, float& right) noexcept;

        double position = 0.0;
        double increment = 1.0;
        int fadeLength = 0;
        float fadeIncrement = 1.0f;
        float envelope = 0.0f;
        int state = Idle;
        float gain = 1.0f, gainLeft = 1.0f, gainRight = 1.0f;
        diza::StereoSample::ChannelView left, right;
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A granular synthesiser"; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    void prepare (PrepareSpecs specs) noexcept;
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame&) noexcept {}
    /** Under the same one try of the data's read lock as a block. */
    void processFrame (StereoFrame& frame) noexcept;

    void setExternalData (const diza::ExternalData& d, int index) override;

    void setPosition (double v) noexcept;
    void setPitch (double v) noexcept;
    void setGrainSize (double ms) noexcept;
    void setDensity (double v) noexcept;
    void setSpread (double v) noexcept { spread = (float) v; }
    void setDetune (double v) noexcept { detune = juce::jlimit (0.0, 1.0, v); }

    void createParameters (ParameterDataList& list);

    // Tests.
    double getGrainLength() const noexcept { return grainLength; }
    int getGrainSpacing() const noexcept { return grainSpacing; }
    float getGainCompensation() const noexcept { return gainCompensation; }
    int getNumHeldNotes() const noexcept { return numHeldNotes; }
    int getNumActiveGrains() const noexcept;
    const std::array<Grain, NumGrains>& getGrains() const noexcept { return grains; }

private:
    void updateGrainTiming() noexcept;
    void noteOff (const vezu::VezuEvent& e) noexcept;
    void scheduleGrain() noexcept;
    void processStereo (float& left, float& right) noexcept;

    static double draw() noexcept;
    static float drawFloat() noexcept;

    diza::ExternalData sampleData;
    std::array<Grain, NumGrains> grains;
    float gainCompensation = 1.0f;
    int sampleCounter = 0;
    int nextGrainTime = 0;
    int grainSpacing = 20;
    int grainSizeMs = 9000;
    double grainLength = 2000.0;
    double pitch = 1.0;
    double sampleRate = 44100.0, dataSampleRate = 44100.0;
    double density = 1.0;
    double detune = 0.0;
    float spread = 0.0f;
    bool sustainPedal = false;
    std::array<vezu::VezuEvent, NumHeldNotes> heldNotes{};
    int numHeldNotes = 0;
    std::array<vezu::VezuEvent, NumHeldNotes> sustainedNoteOffs{};
    int numSustainedNoteOffs = 0;
    int randomNoteIndex = 0;
    double position = 0.0;
};

} // namespace radedodade::core
