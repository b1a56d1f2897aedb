// A synthesiser that plays the one audio file of its slot. Every note starts a voice that
// reads the file's sample range either free running (resampled, optionally looped or reversed)
// or synchronised to the host tempo (a chosen number of quarters of the file lasts as long at
// the host tempo, the whole range repeating).
#pragma once

#include "processors/data/AudioSampleProcessor.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "radedodade/nodes/core/StretchPlayer.h"
#include "streaming/stretch/TimeStretcher.h"

#include <atomic>

namespace vezu
{

class AudioLooper : public ModulatorSynth, public AudioSampleProcessor, private MultiChannelAudioBuffer::Listener
{
public:
    enum SpecialParameters
    {
        SyncMode = ModulatorSynth::numModulatorSynthParameters,
        LoopEnabled,
        PitchTracking,
        RootNote,
        SampleStartMod,
        Reversed,
        numAudioLooperParameters
    };

    /** The synth's help texts and the looper's own attributes. */
    struct Documentation : public ModulatorSynth::Documentation
    {
        Documentation();
    };

    AudioLooper (ModuleHost* mc, const juce::String& id, int numVoices);
    ~AudioLooper() override;

    static juce::Identifier getClassType() { return "AudioLooper"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Audio Loop Player"; }
    juce::String getDescription() const override { return "Plays a single audio sample."; }

    ProcessorDocumentation* getDocumentation() const override { return new Documentation(); }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    void setSyncMode (int newMode);
    int getSyncMode() const noexcept { return syncMode.load(); }
    bool isFreeRunning() const noexcept { return syncMode.load() == 1; }
    double getSyncLengthInQuarters() const noexcept { return syncLengthInQuarters.load(); }

    /** Audio thread: the followed tempo over the tempo the file has at its quarter count, at
        most 2. The follower hears the host tempo only while a synchronised mode is set. */
    double getTempoRatio() const noexcept;
    double getSourceTempo() const noexcept { return sourceTempo.load(); }

    bool isLoopEnabled() const noexcept { return loopEnabled.load(); }
    bool isReversed() const noexcept { return reversed.load(); }
    bool isPitchTrackingEnabled() const noexcept { return pitchTrackingEnabled.load(); }
    int getRootNote() const noexcept { return rootNote.load(); }
    int getSampleStartMod() const noexcept { return sampleStartMod.load(); }

    /** The note a frequency lies nearest to in the note table, or -1 outside it. */
    static int getNoteForFrequency (double hz) noexcept;

    /** Audio thread: the stretchers run at the file's rate; this many of their samples make one
        sample at the module's rate (1 when the rates are the same or unknown). */
    double getResampleRatio() const noexcept { return resampleRatio.load(); }

protected:
    void applyAttribute (int index, float value) override;

private:
    void refreshSyncState();
    void prepareStretchers();
    void bufferWasLoaded() override;
    void bufferWasModified() override {}

    /** Another module's audio file linked into the slot: the looper follows that file. */
    void externalDataLinked (DataType t, int index) override;

    std::atomic<bool> loopEnabled{ false }, reversed{ false }, pitchTrackingEnabled{ false };
    std::atomic<int> rootNote{ 64 }, sampleStartMod{ 0 }, syncMode{ 1 };
    std::atomic<double> syncLengthInQuarters{ 0.0 };
    std::atomic<double> sourceTempo{ 120.0 };
    radedodade::core::stretch_player<1>::tempo_syncer tempoSyncer;

    // The stretchers' output at the file's rate, resampled to the module's: one staging memory
    // for every voice (they render one after another), eight floats per sample of the block.
    std::atomic<double> resampleRatio{ 1.0 };
    juce::HeapBlock<float> stretchBuffer;
    int stretchBufferSize = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioLooper)
};

class AudioLooperVoice : public ModulatorSynthVoice
{
public:
    explicit AudioLooperVoice (AudioLooper* owner);

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int startSample, int numSamples) override;

    /** The position the display shows for a read position p of a loop of length n at offset o. */
    static int wrapDisplayPosition (int p, int n, int o, bool rev) noexcept;

    double getReadPosition() const noexcept { return voiceUptime; }

    /** Not the audio thread: makes (once) and shapes the stretcher the synchronised modes use. */
    void prepareStretcher (double sampleRate);

    /** With the audio held: free running needs no stretcher. */
    void releaseStretcher() { stretcher.setEnabled (false); }
    bool isStretcherEnabled() const noexcept { return stretcher.isEnabled(); }

    /** With the audio held: the stretcher runs at the file's rate and its output is resampled
        through the looper's staging memory. */
    void setStretcherResampling (double ratio, float* memory, int numFloats, double fileRate);

private:
    void renderSynchronised (const float* l, const float* r, int rangeLength, int startSample, int numSamples);

    AudioLooper& looper;
    // Made only for a synchronised mode: free-running voices need none.
    TimeStretcher stretcher{ false };
    // The fraction of an engine sample a block leaves, so the file keeps its length.
    double engineSampleCarry = 0.0;
    juce::Random random;
};

/** Applies to every note, channel and velocity. */
class AudioLooperSound : public ModulatorSynthSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace vezu
