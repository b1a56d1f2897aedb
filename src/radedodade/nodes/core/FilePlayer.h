// "core.file_player" and "core.recorder": the nodes that play the audio of their audio-file
// slot into the signal, and record the signal into it.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataBase.h"
#include "radedodade/nodes/core/Oscillators.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <atomic>
#include <memory>

namespace radedodade::core
{

/** How a player reads a sample view. */
namespace sampleread
{
/** At a normalised position (0 ... 1 across the view); beyond it the end samples. */
float atNormalised (const diza::StereoSample::ChannelView& v, float x) noexcept;

/** At a sample position: once up to the loop start, from there on the loop range repeats. An
    empty range repeats the whole view. Every index lies within the view. */
float looped (const diza::StereoSample::ChannelView& v, double p, int loopStart, int loopEnd) noexcept;

/** The loop mapping of one index. */
int loopIndex (juce::int64 k, int n, int loopStart, int loopEnd) noexcept;

/** The two neighbouring indexes of a position in a view of n samples, and the fraction. */
struct Position
{
    int i0, i1;
    float f;
};

Position locate (double p, int n, int loopStart, int loopEnd) noexcept;

inline float read (const diza::StereoSample::ChannelView& v, Position pos) noexcept
{
    const float a = v.data[pos.i0];
    return a + (v.data[pos.i1] - a) * pos.f;
}
} // namespace sampleread

/** Three modes: "Static" loops the file from the start while the gate is on, "Signal in" reads
    it at the position the first channel gives (0 ... 1), "MIDI" restarts a voice at each
    note-on at the note's pitch. Playback adds to the signal; "Signal in" replaces it.

    Threads: setExternalData under the data's write lock, prepare under the network's lock,
    parameter setters on the thread that changes them; the audio entries try the data's read
    lock once and leave the block untouched when it is busy. */
template <int NV> class file_player : public data::base, public polyphonic_base
{
public:
    /** One voice's playback: the position in output samples and its step per sample before
        the "FreqRatio" multiplier (0: stopped). */
    struct PlaybackState
    {
        double uptime = 0.0;
        double uptimeDelta = 0.0;
        double multiplier = 1.0;
    };

    enum PlaybackModes
    {
        Static = 0,
        SignalInput,
        MidiFreq,
        numPlaybackModes
    };

    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "A simple file player with multiple playback modes"; }
    bool isProcessingVezuEvent() const noexcept { return true; }

    file_player();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept;
    void processFrame (StereoFrame& frame) noexcept;

    void setExternalData (const diza::ExternalData& d, int index) override;

    void setPlaybackMode (double v) noexcept;
    void setGate (double v) noexcept;
    void setRootFrequency (double hz) noexcept;
    void setFreqRatio (double ratio) noexcept;

    void createParameters (ParameterDataList& list);

    // Tests and editors.
    PlaybackState& getCurrentState() noexcept { return state.getCurrent(); }
    const diza::StereoSample& getCurrentSample() noexcept { return currentSample.getCurrent(); }
    double getSampleRateRatio() const noexcept { return sampleRateRatio; }
    double getRootFrequency() const noexcept { return rootFrequency; }
    int getPlaybackMode() const noexcept { return playbackMode; }

private:
    /** f (state, sample) for the addressed voices: all of them outside a voice. */
    template <typename F> void forEachAddressedVoice (F&& f);

    /** Looks up the sample of a made-up note (note 64, velocity 1) for a voice. */
    void refreshVoice (PlaybackState& s, diza::StereoSample& sample) noexcept;

    template <size_t C> void processFrameT (std::array<float, C>& frame) noexcept;

    bool isUsable() const noexcept;
    double getLoopedDisplayPosition (const PlaybackState& s, const diza::StereoSample& sample) const noexcept;

    diza::ExternalData externalData;
    PerVoiceData<diza::StereoSample, NV> currentSample;
    double sampleRateRatio = 1.0;
    double rootFrequency = 440.0;
    int displayCounter = 0;
    int playbackMode = Static;
    PerVoiceData<PlaybackState, NV> state;
    PrepareSpecs lastSpecs;
};

/** Records its input into its audio-file slot: "State" on starts a recording of
    "RecordingLength" ms; when the buffer is full, the message thread hands it to the slot.

    Threads: the audio thread writes only while its try of the buffer lock succeeds (a busy
    block is not recorded) and never allocates; the buffer is made and handed over by the
    pooled UI updater's timer (or processPendingRequests) on the message thread. */
class recorder : public data::base
{
public:
    enum RecordingState
    {
        Idle = 0,
        Recording,
        Full
    };

    class InternalUpdater : public vezu::PooledUIUpdater::SimpleTimer
    {
    public:
        InternalUpdater (recorder& r, vezu::PooledUIUpdater* u);
        ~InternalUpdater() override;
        void timerCallback() override { parent.processPendingRequests(); }

    private:
        recorder& parent;
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Record the signal input into a audio file slot"; }

    recorder() = default;
    ~recorder() override;

    void prepare (PrepareSpecs specs) noexcept;
    void reset() noexcept { writePosition.store (0); }

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept { record (frame.data(), 1); }
    void processFrame (StereoFrame& frame) noexcept { record (frame.data(), 2); }

    void setExternalData (const diza::ExternalData& d, int index) override;

    void setState (double v) noexcept;
    void setRecordingLength (double milliseconds) noexcept;

    void createParameters (ParameterDataList& list);

    /** Message thread: a resize asked for by prepare or "RecordingLength", then the hand-over
        of a full buffer to the slot. */
    void processPendingRequests();

    int getRecordingState() const noexcept { return recordingState.load(); }
    int getWritePosition() const noexcept { return writePosition.load(); }
    int getBufferLength() const noexcept { return recordingBuffer.getNumSamples(); }
    int getBufferChannels() const noexcept { return recordingBuffer.getNumChannels(); }
    InternalUpdater* getInternalUpdater() const noexcept { return updater.get(); }

private:
    void record (const float* frame, int numChannels) noexcept;
    bool recordFrame (const float* const* channels, int index, int numChannels) noexcept;

    diza::ExternalData externalData;
    std::unique_ptr<InternalUpdater> updater;
    std::atomic<int> writePosition{ 0 };
    double recordingLength = 0.0;
    std::atomic<int> recordingState{ Idle };
    PrepareSpecs lastSpecs;
    std::atomic<bool> resizeRequested{ false }, flushRequested{ false };
    vezu::SimpleReadWriteLock bufferLock{ true };
    juce::AudioBuffer<float> recordingBuffer;
};

extern template class file_player<1>;
extern template class file_player<256>;

} // namespace radedodade::core
