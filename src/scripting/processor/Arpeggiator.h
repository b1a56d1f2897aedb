// The arpeggiator: plays the keys held on its input channel as a sequence over a range of
// octaves, one step per tick of the owner synth's timer (following the host tempo), with a
// semitone offset, a velocity and a length per step from three slider packs.
//
// Threads: the keys, the sequence and the step state belong to the audio thread. A control
// change (message or loading thread) and the bypass and MPE notifications only store their value
// in a slot of their own; the audio thread applies the waiting values before it handles the next
// event, so nothing it reads changes while a step runs. The controls the step only reads (speed,
// octaves, stride ...) are read as the components' values, which are atomic.
#pragma once

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "scripting/processor/HardcodedScriptProcessor.h"

#include <array>
#include <atomic>

namespace vezu
{

class Arpeggiator final : public HardcodedScriptProcessor,
                          public MidiControllerAutomationHandler::MPEData::Listener,
                          public Processor::BypassListener
{
public:
    /** The components, in creation order (the attribute index of each). */
    enum Components
    {
        BypassButton = 0,
        ResetButton,
        NumStepSlider,
        StepReset,
        StepSkipSlider,
        SortKeysButton,
        SpeedKnob,
        SequenceComboBox,
        OctaveRange,
        Shuffle,
        CurrentValue,
        EnableTie,
        PackBackground,
        SemiToneSliderPack,
        VelocitySliderPack,
        LengthSliderPack,
        ChannelSelector,
        OutputChannelSelector,
        MPEStartChannel,
        MPEEndChannel,
        Hold,
        numControls
    };

    /** A key or sequence entry: note number and channel, 8 bits each (a note raised past 127
        wraps below 0 and plays nothing). */
    struct NoteEntry
    {
        juce::int8 note = -1;
        juce::int8 channel = -1;
    };

    /** A list that never allocates: 8-bit notes give at most 256 distinct entries. */
    template <class T, int Capacity> class FixedList
    {
    public:
        int size() const noexcept { return num; }
        bool isEmpty() const noexcept { return num == 0; }
        void clear() noexcept { num = 0; }
        const T& operator[] (int i) const noexcept { return items[(size_t) i]; }
        T& operator[] (int i) noexcept { return items[(size_t) i]; }
        const T* begin() const noexcept { return items.data(); }
        const T* end() const noexcept { return items.data() + num; }
        T* begin() noexcept { return items.data(); }
        T* end() noexcept { return items.data() + num; }

        /** False when full. */
        bool add (const T& v) noexcept
        {
            if (num == Capacity)
                return false;

            items[(size_t) num++] = v;
            return true;
        }

        void removeAt (int i) noexcept
        {
            for (int k = i; k < num - 1; ++k)
                items[(size_t) k] = items[(size_t) k + 1];

            --num;
        }

    private:
        std::array<T, (size_t) Capacity> items{};
        int num = 0;
    };

    static constexpr int maxEntries = 256;
    using NoteList = FixedList<NoteEntry, maxEntries>;
    using IdList = FixedList<juce::uint16, 2 * maxEntries>;

    Arpeggiator (MainController* mc, const juce::String& id, ModulatorSynth* ownerSynth);
    ~Arpeggiator() override;

    static juce::Identifier getClassType() { return "Arpeggiator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Arpeggiator"; }
    juce::String getDescription() const override { return "A arpeggiator module"; }

    void initialise() override;

    /** Audio thread: the waiting control values first. */
    void processEvent (VezuEvent& e) override;
    void addEventsQueuedElsewhere() noexcept override;

    void mpeModeChanged (bool isEnabled) override;
    void mpeModulatorAssigned (Processor*, bool) override {}
    void mpeDataReloaded() override {}
    void bypassStateChanged (Processor* p, bool bypassed) override;

    /** The component of that index (null outside). */
    ScriptComponent* getControl (int index) const { return content->getComponentByIndex (index); }

    // Audio thread (tests read them between events).
    const NoteList& getSequence() const noexcept { return sequence; }
    int getStepIndex() const noexcept { return stepIndex; }
    bool isTimerRunning() const noexcept { return timerRunning; }

protected:
    void updateParameterSlots() override;
    void onInit() override;
    void onNoteOn() override;
    void onNoteOff() override;
    void onController() override;
    void onTimer (int offset) override;
    void onControl (ScriptComponent* c, const juce::var& value) override;
    void onAllNotesOff() override;

private:
    struct PackMirror;

    /** Shows the step on the CurrentValue knob from the message thread: the knob's value write
        reads its property tree, which the control thread may be changing. */
    struct StepDisplay final : LockfreeAsyncUpdater
    {
        explicit StepDisplay (Arpeggiator& a) : owner (a) {}
        void handleAsyncUpdate() override;

        Arpeggiator& owner;
        std::atomic<int> step{ 0 };
    };

    enum Notifications
    {
        bypassNotification = numControls,
        mpeNotification,
        numSlots
    };

    struct MpeState
    {
        juce::uint8 pressure = 0;
        juce::uint8 cc74 = 64;
        juce::uint16 pitchBend = 8192;
    };

    // Audio thread.
    void post (int slot, float value) noexcept;
    void applyPendingControls() noexcept;
    void applyControl (int index, float value) noexcept;
    bool accepts (int channel) const noexcept;
    bool isBypassOn() const noexcept;
    void step() noexcept;
    void reset (bool allNotesOffRequest, bool stopNotes) noexcept;
    void releasePending() noexcept;
    void restartPosition() noexcept;
    int playEntry (NoteEntry e) noexcept;
    void playStepNotes() noexcept;
    float packValue (int pack, int index) const noexcept;
    int numPackSliders (int pack) const noexcept;
    double controlValue (int index) const;
    void setCurrentValue (int v);
    MpeState* getMpeState (int channel) noexcept;
    static int indexOfNote (const NoteList& list, int note) noexcept;
    static void removeNote (NoteList& list, int note) noexcept;
    void noteOff (int id, int delay) noexcept;

    bool consumeInput = true;
    bool mpeMode = false;
    int inputChannel = 0;
    double stepSeconds = 1.0;
    NoteList holdReleasedKeys, heldKeys, sortedHeldKeys, sequence, sortedSequence;
    IdList pendingIds;
    std::array<MpeState, 16> mpeStates{};
    double hostTempo = 60.0;
    int minNoteLength = 0;
    const double minStepSeconds = 0.04;
    int direction = 1;
    int position = 0;
    int resetCounter = 0;
    NoteEntry currentNote;
    int velocity = 0;
    int stepIndex = 0;
    int noteLength = 0;
    int outputChannel = 0;
    bool randomMode = false;
    bool timerRunning = false;
    bool tiePending = false;
    bool shufflePhase = false;
    juce::Random random;
    juce::uint16 lastPlayedFirst = 0, lastPlayedEnd = 0;
    IdList lateChordIds;
    double chordStartTime = 0.0;
    int sequenceMode = 1;
    bool hold = false;
    int mpeStart = 2, mpeEnd = 16;

    std::array<std::atomic<float>, numSlots> slotValues{};
    std::atomic<juce::uint32> pendingSlots{ 0 };
    std::array<std::unique_ptr<PackMirror>, 3> packs;
    StepDisplay stepDisplay{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Arpeggiator)
};

} // namespace vezu
