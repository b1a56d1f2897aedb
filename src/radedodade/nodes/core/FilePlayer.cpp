/*
 * Plays audio file data per voice, or uses the incoming signal to look it up, and records audio
 * into a buffer that is handed to an audio file object. A player voice consists of a sample view,
 * a position and a step; new data, notes, resets and the gate set them, and the audio calls read
 * and advance them under a read lock that is only tried. The views point into the external data,
 * so they are cleared and looked up again when it is replaced. In the recorder, the audio calls
 * write frames and raise atomic flags, while processPendingRequests allocates, swaps and hands
 * over the buffer.
 */
#include "radedodade/nodes/core/FilePlayer.h"

#include "radedodade/core/OpaqueNode.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace radedodade::core
{

namespace
{
/** Whether the audio thread may read the data: its try of the read lock succeeded, or this
    thread writes it, or the lock is off. */
struct DataReadScope
{
    // A null object leaves ok() false, so callers test the object first and read data without an
    // object unlocked.
    explicit DataReadScope (vezu::ComplexDataUIBase* obj) noexcept
    {
        if (obj == nullptr)
            return;

        auto& lock = obj->getDataLock();
        registered = lock.tryEnterRead();
        // Kept apart from registered, because the destructor may release only a read lock that
        // this scope has taken.
        held = lock.writeAccessIsLockedByCurrentThread() || !lock.isEnabled();
        l = &lock;
    }

    ~DataReadScope()
    {
        if (registered)
            l->exitRead();
    }

    bool ok() const noexcept { return registered || held; }

    vezu::SimpleReadWriteLock* l = nullptr;
    bool registered = false, held = false;
};

// The lookup key for refreshVoice, which runs where there is no played note to ask with.
vezu::VezuEvent makeLookupEvent() noexcept
{
    return vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, 64, 1, 1);
}
} // namespace

//==============================================================================
namespace sampleread
{
// Reads the view at x, where 0 to 1 spans its whole length, with linear interpolation. For n = 4,
// x = 0.625 gives p = 2.5, halfway between samples 2 and 3. An empty view reads as silence.
float atNormalised (const diza::StereoSample::ChannelView& v, float x) noexcept
{
    const int n = v.size;

    if (n <= 0 || v.data == nullptr)
        return 0.0f;

    // Limited before it becomes an index, to where every further position reads the same: at n
    // the last sample, at -1 the first; between -1 and 0 the first two extrapolate. NaN reads
    // the start.
    float p = (float) n * x;
    p = p >= 0.0f ? juce::jmin (p, (float) n) : (p > -1.0f ? p : -1.0f);

    // The cast cuts toward zero: p = -0.5 gives index 0 with fraction -0.5, which extrapolates
    // backwards. At p = n both indexes are limited to n - 1, so their difference vanishes.
    const int i = (int) p;
    const int i0 = juce::jlimit (0, n - 1, i);
    const int i1 = juce::jlimit (0, n - 1, i + 1);
    const float a = v.data[i0];
    return a + (v.data[i1] - a) * (p - (float) i);
}

// Frames before the loop start play straight through once; from there the index wraps within
// loopStart up to, but not including, loopEnd. With a loop from 10 to 14, k = 15 has offset 5, 5 %
// 4 = 1, and gives 11. n must be at least 1, which the callers check.
int loopIndex (juce::int64 k, int n, int loopStart, int loopEnd) noexcept
{
    if (k < (juce::int64) loopStart)
        return (int) juce::jlimit ((juce::int64) 0, (juce::int64) n - 1, k);

    // An empty or reversed loop falls back to the full length, which also keeps the modulo below
    // from dividing by zero.
    const int length = loopEnd - loopStart > 0 ? loopEnd - loopStart : juce::jmax (n, 1);
    const auto offset = k - (juce::int64) loopStart;
    const auto wrapped = (juce::int64) loopStart + (offset < (juce::int64) length ? offset : offset % length);

    // Loop ranges come from the data; whatever they hold, the index stays in the view.
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) n - 1, wrapped);
}

// Turns a position into two indexes and the fraction between them. Each index wraps on its own, so
// the loop end blends into the loop start: with a loop from 0 to 4 in a view of at least 4 frames,
// p = 3.25 gives indexes 3 and 0 and fraction 0.25.
Position locate (double p, int n, int loopStart, int loopEnd) noexcept
{
    // Far beyond any file, and negative and NaN positions read from the start.
    p = p >= 0.0 ? juce::jmin (p, 1.0e15) : 0.0;
    // The limit above keeps this cast in the 64-bit range; converting a larger or infinite double
    // would be undefined.
    const auto i = (juce::int64) p;
    return { loopIndex (i, n, loopStart, loopEnd), loopIndex (i + 1, n, loopStart, loopEnd), (float) (p - (double) i) };
}

float looped (const diza::StereoSample::ChannelView& v, double p, int loopStart, int loopEnd) noexcept
{
    if (v.size <= 0 || v.data == nullptr)
        return 0.0f;

    return read (v, locate (p, v.size, loopStart, loopEnd));
}
} // namespace sampleread

//==============================================================================
template <int NV> juce::Identifier file_player<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("file_player");
    return id;
}

template <int NV> file_player<NV>::file_player() : polyphonic_base (getNodeTypeId()) {}

// Applies f to the state and sample view of the voices a change is meant for: a negative voice
// index means all of them, any other index just that one.
template <int NV> template <typename F> void file_player<NV>::forEachAddressedVoice (F&& f)
{
    const int index = state.getVoiceIndex();

    if (index < 0)
    {
        for (int i = 0; i < NV; ++i)
            f (state[i], currentSample[i]);
    }
    else
    {
        // An index past the end lands on the last voice, so the one-voice variant also works when
        // the handler reports voice 5.
        const int i = juce::jmin (index, NV - 1);
        f (state[i], currentSample[i]);
    }
}

template <int NV> bool file_player<NV>::isUsable() const noexcept
{
    return externalData.dataType != diza::ExternalData::DataType::numDataTypes && externalData.numSamples != 0 &&
           externalData.numChannels != 0 && externalData.data != nullptr;
}

template <int NV> void file_player<NV>::refreshVoice (PlaybackState& s, diza::StereoSample& sample) noexcept
{
    // Note 72 with root note 60 gives 2 ^ (12 / 12) = 2, double speed. If the lookup fails, the
    // old step stays, but the position below still restarts.
    if (externalData.getSampleForEvent (sample, makeLookupEvent()))
        s.uptimeDelta = std::pow (2.0, (sample.noteNumber - sample.rootNote) / 12.0);

    s.uptime = 0.0;
}

template <int NV> void file_player<NV>::prepare (PrepareSpecs specs)
{
    // Kept for setExternalData, which prepares the voices again when data arrives later.
    lastSpecs = specs;

    // File frames per output frame: a 44100 Hz file at 48000 Hz gives 0.91875. Without a valid
    // rate the former ratio stays.
    if (specs.sampleRate > 0.0)
        sampleRateRatio = externalData.sampleRate / specs.sampleRate;

    currentSample.prepare (specs.voiceIndex);
    state.prepare (specs.voiceIndex);
    // Must follow the two prepare calls, since it asks state for the voice index to find the
    // voices it refreshes.
    reset();
}

template <int NV> void file_player<NV>::reset() noexcept
{
    // MIDI voices get their sample and step from a note; refreshing them here would replace both
    // with those of the fixed lookup event.
    if (playbackMode == MidiFreq)
        return;

    forEachAddressedVoice ([this] (PlaybackState& s, diza::StereoSample& sample) { refreshVoice (s, sample); });
}

template <int NV> void file_player<NV>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (playbackMode != MidiFreq || !e.isNoteOn())
        return;

    auto& s = state.getCurrent();
    auto& sample = currentSample.getCurrent();

    // Without a sample for the note, the step comes from its frequency: 880 Hz over a root of 440
    // Hz gives 2.
    if (externalData.getSampleForEvent (sample, e))
        s.uptimeDelta = std::pow (2.0, (sample.noteNumber - sample.rootNote) / 12.0);
    else
        s.uptimeDelta = e.getFrequency() / rootFrequency;

    s.uptime = 0.0;
}

template <int NV> void file_player<NV>::setExternalData (const diza::ExternalData& d, int)
{
    externalData = d;

    // The views point into the data that was replaced: no voice may read them any more, also
    // the "MIDI" voices that wait for their next note.
    for (auto& sample : currentSample)
        sample.clear();

    // Data can arrive before usable specs do; the first prepare then computes the ratio and looks
    // up the samples.
    if (lastSpecs.numChannels > 0 && lastSpecs.sampleRate > 0.0 && lastSpecs.blockSize > 0)
    {
        sampleRateRatio = externalData.sampleRate / lastSpecs.sampleRate;
        currentSample.prepare (lastSpecs.voiceIndex);
        state.prepare (lastSpecs.voiceIndex);
        reset();
    }

    // A step of 0 silences the voice. Outside MIDI mode the reset below sets the step again if it
    // finds a sample; in MIDI mode that reset returns at once, so the voice waits for its next
    // note.
    forEachAddressedVoice (
        [] (PlaybackState& s, diza::StereoSample&)
        {
            s.uptime = 0.0;
            s.uptimeDelta = 0.0;
        });

    reset();
}

template <int NV>
double file_player<NV>::getLoopedDisplayPosition (const PlaybackState& s,
                                                  const diza::StereoSample& sample) const noexcept
{
    const double p = juce::jlimit (0.0, 1.0e15, s.uptime);
    return (double) sampleread::loopIndex ((juce::int64) p, sample.left.size, sample.loopStart, sample.loopEnd);
}

template <int NV> void file_player<NV>::process (ProcessDataDyn& data) noexcept
{
    if (data.numChannels != 1 && data.numChannels != 2)
        return;

    // Lives until the method returns, because the sample views read below point into data that a
    // writer may replace.
    const DataReadScope scope (externalData.obj);

    // While a writer is busy the block passes unchanged and the position stands still.
    if (externalData.obj != nullptr && !scope.ok())
        return;

    auto& sample = currentSample.getCurrent();
    const int n = sample.left.size;
    float* l = data.channels[0];
    float* r = data.numChannels == 2 ? data.channels[1] : nullptr;

    // Signal input replaces the buffer, so without data it has to be cleared, or the position
    // signal itself would be heard. The other modes add to the buffer and can leave it alone.
    if (!isUsable() || n == 0)
    {
        if (playbackMode == SignalInput)
            for (int c = 0; c < data.numChannels; ++c)
                juce::FloatVectorOperations::clear (data.channels[c], data.numSamples);

        return;
    }

    if (playbackMode == SignalInput)
    {
        // The display follows the first frame of the block; an empty block has no l[0] to read.
        if (externalData.obj != nullptr && data.numSamples > 0)
            externalData.setDisplayedValue ((double) n * (double) juce::jlimit (0.0f, 1.0f, l[0]));

        for (int i = 0; i < data.numSamples; ++i)
        {
            // Taken before l[i] is overwritten, since the left input is the position for both
            // channels.
            const float x = l[i];
            l[i] = sampleread::atNormalised (sample.left, x);

            if (r != nullptr)
                r[i] = sampleread::atNormalised (sample.right, x);
        }

        return;
    }

    auto& s = state.getCurrent();

    if (externalData.obj != nullptr)
        externalData.setDisplayedValue (getLoopedDisplayPosition (s, sample));

    // A step of 0 is the stopped state, left by a closed gate or by new data.
    if (s.uptimeDelta == 0.0)
        return;

    // Pitch and FreqRatio multiply: 2 and 0.5 give 1. The file's rate is applied only on reading,
    // so uptime itself counts at the output rate.
    const double step = s.uptimeDelta * s.multiplier;

    const bool sameLength = sample.right.size == n && sample.right.data != nullptr;
    double uptime = s.uptime;

    for (int i = 0; i < data.numSamples; ++i)
    {
        const double p = uptime * sampleRateRatio;
        uptime += step;

        // The channels of one sample share their length, so one position serves both.
        const auto pos = sampleread::locate (p, n, sample.loopStart, sample.loopEnd);
        // Added rather than assigned, so the file mixes with what the buffer already holds.
        l[i] += sampleread::read (sample.left, pos);

        // A right view of another length needs its own wrapped position; a missing one reads as 0.
        if (r != nullptr)
            r[i] += sameLength ? sampleread::read (sample.right, pos)
                               : sampleread::looped (sample.right, p, sample.loopStart, sample.loopEnd);
    }

    // Stored without wrapping: it keeps growing through the loops, and locate wraps it at each
    // read.
    s.uptime = uptime;
}

template <int NV> template <size_t C> void file_player<NV>::processFrameT (std::array<float, C>& frame) noexcept
{
    const DataReadScope scope (externalData.obj);

    if (externalData.obj != nullptr && !scope.ok())
        return;

    auto& sample = currentSample.getCurrent();
    const int n = sample.left.size;
    // Compared before it is incremented, so the display is refreshed on one call in 1025 instead
    // of on each frame.
    const bool updateDisplay = displayCounter++ >= 1024;

    if (updateDisplay)
        displayCounter = 0;

    if (playbackMode == SignalInput)
    {
        // The frame carries a position here, so it is silenced instead of passed on, as in
        // process.
        if (n == 0)
        {
            frame.fill (0.0f);
            return;
        }

        const float x = frame[0];

        if (updateDisplay && externalData.obj != nullptr)
            externalData.setDisplayedValue ((double) n * (double) juce::jlimit (0.0f, 1.0f, x));

        frame[0] = sampleread::atNormalised (sample.left, x);

        if constexpr (C == 2)
            frame[1] = sampleread::atNormalised (sample.right, x);

        return;
    }

    auto& s = state.getCurrent();

    if (updateDisplay && externalData.obj != nullptr && n > 0)
        externalData.setDisplayedValue (std::fmod (sampleRateRatio * s.uptime, (double) n));

    if (s.uptimeDelta == 0.0 || n == 0)
        return;

    // Read before the step is added, so the first frame after a start comes from position 0.
    const double p = s.uptime * sampleRateRatio;
    s.uptime += s.uptimeDelta * s.multiplier;
    frame[0] += sampleread::looped (sample.left, p, sample.loopStart, sample.loopEnd);

    if constexpr (C == 2)
        frame[1] += sampleread::looped (sample.right, p, sample.loopStart, sample.loopEnd);
}

// Out of line: the explicit instantiations below then cover the frame template, which a caller
// in another file could not instantiate.
template <int NV> void file_player<NV>::processFrame (MonoFrame& frame) noexcept
{
    processFrameT (frame);
}

template <int NV> void file_player<NV>::processFrame (StereoFrame& frame) noexcept
{
    processFrameT (frame);
}

template <int NV> void file_player<NV>::setPlaybackMode (double v) noexcept
{
    // Set before the reset, which checks it: a change to MIDI leaves the voices as they are, while
    // a change to another mode looks up their samples and restarts them.
    playbackMode = (int) v;
    reset();
}

template <int NV> void file_player<NV>::setGate (double v) noexcept
{
    const bool on = v > 0.5;

    forEachAddressedVoice (
        [on] (PlaybackState& s, diza::StereoSample&)
        {
            if (on)
            {
                // Opening the gate starts from the beginning with step 1, in place of the step
                // that the sample lookup gave; FreqRatio still multiplies it.
                s.uptimeDelta = 1.0;
                s.uptime = 0.0;
            }
            else
                s.uptimeDelta = 0.0;
        });
}

template <int NV> void file_player<NV>::setRootFrequency (double hz) noexcept
{
    // The lower limit also keeps the division by rootFrequency in handleVezuEvent away from zero.
    rootFrequency = juce::jlimit (20.0, 8000.0, hz);
}

template <int NV> void file_player<NV>::setFreqRatio (double ratio) noexcept
{
    // Leaves the position alone, so a running voice changes speed without a jump.
    forEachAddressedVoice ([ratio] (PlaybackState& s, diza::StereoSample&) { s.multiplier = ratio; });
}

template <int NV> void file_player<NV>::createParameters (ParameterDataList& list)
{
    auto mode = createParameterData<&file_player::setPlaybackMode> (*this, 0, "PlaybackMode");
    mode.setValueNames ({ "Static", "Signal in", "MIDI" });
    list.add (std::move (mode));
    list.add (createParameterData<&file_player::setGate> (*this, 1, "Gate", ParameterRange (0.0, 1.0, 1.0), 1.0));
    list.add (createParameterData<&file_player::setRootFrequency> (*this, 2, "RootFrequency",
                                                                   ParameterRange (20.0, 2000.0), 440.0));
    list.add (
        createParameterData<&file_player::setFreqRatio> (*this, 3, "FreqRatio", ParameterRange (0.0, 2.0, 0.01), 1.0));
}

template class file_player<1>;
template class file_player<256>;

//==============================================================================
recorder::InternalUpdater::InternalUpdater (recorder& r, vezu::PooledUIUpdater* u) : SimpleTimer (u, true), parent (r)
{
}

recorder::InternalUpdater::~InternalUpdater()
{
    detachFromUpdater();
}

juce::Identifier recorder::getNodeTypeId()
{
    static const juce::Identifier id ("recorder");
    return id;
}

recorder::~recorder()
{
    // No tick may reach the recorder while it goes.
    updater.reset();
}

void recorder::prepare (PrepareSpecs specs) noexcept
{
    // Only notes the specs and raises a flag; the allocation waits for processPendingRequests.
    lastSpecs = specs;
    resizeRequested.store (true);
}

// Writes one frame and tells whether recording goes on, which process uses to end its loop. The
// callers hold bufferLock, because the length read here must stay valid for the write.
bool recorder::recordFrame (const float* const* channels, int index, int numChannels) noexcept
{
    const int length = recordingBuffer.getNumSamples();
    int wp = writePosition.load();

    if (recordingState.load() == Recording && wp < length)
    {
        // A mono buffer takes only the first channel of a stereo input; buffer channels that the
        // input lacks keep their content.
        const int bufferChannels = juce::jmin (numChannels, recordingBuffer.getNumChannels());

        for (int c = 0; c < bufferChannels; ++c)
            recordingBuffer.setSample (c, wp, channels[c][index]);

        writePosition.store (++wp);
    }

    // Tested apart from the write, so a buffer of length 0 finishes as well, since 0 >= 0. With
    // length 4, the fourth frame raises wp to 4 and ends the recording in the same call.
    if (wp >= length && recordingState.load() == Recording)
    {
        writePosition.store (0);
        // Leaving Recording before the flag is raised stops further frames from being written into
        // the buffer that is about to be handed over.
        recordingState.store (Full);
        flushRequested.store (true);
        return false;
    }

    return recordingState.load() == Recording;
}

void recorder::process (ProcessDataDyn& data) noexcept
{
    if ((data.numChannels != 1 && data.numChannels != 2) || recordingState.load() != Recording)
        return;

    // Only tried: the audio thread never waits while the message thread resizes or hands over
    // the buffer (that would stall the whole audio callback); those frames are not recorded.
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (bufferLock);

    if (!sl.holdsLock() && !bufferLock.writeAccessIsLockedByCurrentThread())
        return;

    for (int i = 0; i < data.numSamples; ++i)
        if (!recordFrame (data.channels, i, data.numChannels))
            break;
}

void recorder::record (const float* frame, int numChannels) noexcept
{
    if (recordingState.load() != Recording)
        return;

    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (bufferLock);

    if (!sl.holdsLock() && !bufferLock.writeAccessIsLockedByCurrentThread())
        return;

    // recordFrame expects one pointer per channel, so the interleaved frame is split and read at
    // index 0. For mono the second pointer is not read, as numChannels limits the loop.
    const float* channels[2] = { frame, frame + 1 };
    recordFrame (channels, 0, numChannels);
}

void recorder::setExternalData (const diza::ExternalData& d, int)
{
    // Created once, from the first object that offers an updater; later data objects reuse it.
    if (updater == nullptr && d.obj != nullptr)
        if (auto* u = d.obj->getUpdater().getGlobalUIUpdater())
            updater = std::make_unique<InternalUpdater> (*this, u);

    // For a null object or another data type the cast yields null and the step is skipped.
    if (auto* af = dynamic_cast<vezu::MultiChannelAudioBuffer*> (d.obj))
        af->setDisabledXYZProviders ({ "SampleMap", "SFZ" });

    externalData = d;
}

void recorder::setState (double v) noexcept
{
    const int next = v > 0.5 ? Recording : Idle;

    // Repeating the current state does nothing, so a second 1 while recording does not rewind the
    // write position.
    if (next != recordingState.load())
    {
        recordingState.store (next);
        writePosition.store (0);
    }
}

void recorder::setRecordingLength (double milliseconds) noexcept
{
    if (milliseconds != recordingLength)
    {
        recordingLength = milliseconds;
        resizeRequested.store (true);
    }
}

void recorder::processPendingRequests()
{
    // exchange reads and clears the flag in one step, so a request raised during the work stays
    // set for the next call.
    if (resizeRequested.exchange (false))
    {
        // 500 ms at 48000 Hz gives 24000 frames.
        const double wanted = recordingLength / 1000.0 * lastSpecs.sampleRate;

        // A length that is no number, negative or beyond an hour at 192 kHz records nothing.
        const int frames = wanted >= 0.0 && wanted <= 691200000.0 ? (int) wanted : 0;
        const int channels = juce::jlimit (0, 2, lastSpecs.numChannels);

        if (frames != recordingBuffer.getNumSamples() || channels != recordingBuffer.getNumChannels())
        {
            // Allocated and cleared before the lock is taken, so the lock covers little more than
            // the swap. The old memory then sits in next, which is destroyed after the lock, since
            // locals go in reverse order.
            juce::AudioBuffer<float> next (channels, frames);
            next.clear();

            const vezu::SimpleReadWriteLock::ScopedWriteLock wl (bufferLock);
            std::swap (next, recordingBuffer);
            // Rewound under the same lock, because the old position belongs to the old buffer and
            // may lie past the end of a shorter one.
            writePosition.store (0);
        }
    }

    if (flushRequested.exchange (false))
    {
        // The buffer is only read here, so shared access is enough to keep a resize out.
        const vezu::SimpleReadWriteLock::ScopedReadLock rl (bufferLock);

        if (auto* af = dynamic_cast<vezu::MultiChannelAudioBuffer*> (externalData.obj))
            af->loadBuffer (recordingBuffer, lastSpecs.sampleRate);

        // Reached even when there is no audio file object to load into, so the recorder does not
        // stay in Full.
        recordingState.store (Idle);
    }
}

void recorder::createParameters (ParameterDataList& list)
{
    auto s = createParameterData<&recorder::setState> (*this, 0, "State", ParameterRange (0.0, 1.0, 1.0), 0.0);
    // Stored networks and linked combo boxes know the names in this order: 1 (recording) shows "Off".
    s.setValueNames ({ "On", "Off" });
    list.add (std::move (s));
    list.add (createParameterData<&recorder::setRecordingLength> (*this, 1, "RecordingLength",
                                                                  ParameterRange (0.0, 2000.0, 0.1), 0.0));
}

} // namespace radedodade::core
