/*
 * Plays an audio file as a loop, either stepping freely through it or stretching it to the host's
 * tempo. A new file, sync mode or sample rate leads to refreshSyncState, which derives the source
 * tempo, the resampling ratio and a scratch buffer shared by the voices, and switches the
 * stretchers on or off. A starting note sets the voice's position and its step, both counted in
 * file samples. Each block then takes the file's data lock without waiting and renders through the
 * interpolating loop or renderSynchronised. Gain, display position and voice effects follow for
 * both paths.
 */
#include "modules/synths/AudioLooper.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "runtime/math/PitchDetection.h"

#include <cmath>

namespace vezu
{

// AudioLooper ----------------------------------------------------------------------------------

AudioLooper::Documentation::Documentation()
{
    title = "Audio Loop Player";

    addParameter ({ SyncMode, "SyncMode", "Sync Mode", "Syncs the looper to the host tempo", {} });
    addParameter ({ LoopEnabled, "LoopEnabled", "Loop Enabled", "Enables looped playback", {} });
    addParameter ({ PitchTracking,
                    "PitchTracking",
                    "Pitch Tracking",
                    "Repitches the sample based on the note and the root note.",
                    {} });
    addParameter ({ RootNote, "RootNote", "Root Note", "Sets the root note when pitch tracking is enabled", {} });
    addParameter ({ SampleStartMod, "SampleStartMod", "Sample Start modulation", "Modulates the sample start", {} });
    addParameter ({ Reversed, "Reversed", "Reversed", "Reverses the sample", {} });
}

AudioLooper::AudioLooper (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices), AudioSampleProcessor (mc)
{
    listenToSlotFile (*this);
    tempoSyncer.clockSync.store (true);

    for (auto* name : { "SyncMode", "LoopEnabled", "PitchTracking", "RootNote", "SampleStartMod", "Reversed" })
        parameterNames.add (name);

    updateNumAttributes();

    for (int i = 0; i < numVoices; ++i)
        addVoice (new AudioLooperVoice (this));

    addSound (new AudioLooperSound());
}

AudioLooper::~AudioLooper()
{
    // The host is given a pointer to this member, so it has to be taken back before the member is
    // destroyed.
    if (auto* host = getModuleHost())
        host->removeTempoListener (&tempoSyncer);

    stopListeningToSlotFile();
}

float AudioLooper::getAttribute (int index) const
{
    // Indices below SyncMode belong to the base class. A negative index reads as 0, one past the
    // looper's own parameters as -1.
    if (index < SyncMode)
        return index < 0 ? 0.0f : ModulatorSynth::getAttribute (index);

    switch (index)
    {
    case SyncMode:
        return (float) syncMode.load();
    case LoopEnabled:
        return loopEnabled.load() ? 1.0f : 0.0f;
    case PitchTracking:
        return pitchTrackingEnabled.load() ? 1.0f : 0.0f;
    case RootNote:
        return (float) rootNote.load();
    case SampleStartMod:
        return (float) sampleStartMod.load();
    case Reversed:
        return reversed.load() ? 1.0f : 0.0f;
    default:
        return -1.0f;
    }
}

float AudioLooper::getDefaultValue (int index) const
{
    if (index < SyncMode)
        return index < 0 ? 0.0f : ModulatorSynth::getDefaultValue (index);

    switch (index)
    {
    case LoopEnabled:
        return 1.0f;
    case RootNote:
        return 64.0f;
    case SyncMode:
    case PitchTracking:
    case SampleStartMod:
    case Reversed:
        return 0.0f;
    default:
        return -1.0f;
    }
}

void AudioLooper::applyAttribute (int index, float value)
{
    // Switches turn on above 0.5, so exactly 0.5 is off; whole-number parameters drop their
    // fraction, so a root note of 59.9 becomes 59.
    switch (index)
    {
    case SyncMode:
        setSyncMode ((int) value);
        break;
    case LoopEnabled:
        loopEnabled.store (value > 0.5f);
        break;
    case PitchTracking:
        pitchTrackingEnabled.store (value > 0.5f);
        break;
    case RootNote:
        rootNote.store ((int) value);
        break;
    case SampleStartMod:
    {
        const int ms = (int) value;
        // Negative times and those under one millisecond mean no modulation: -5 and 0.7 both store
        // 0.
        sampleStartMod.store (ms < 1 ? 0 : ms);
        break;
    }
    case Reversed:
        reversed.store (value > 0.5f);
        break;
    default:
        if (index >= 0 && index < SyncMode)
            ModulatorSynth::applyAttribute (index, value);

        break;
    }
}

void AudioLooper::setSyncMode (int newMode)
{
    // Held until the function returns, so the file's rate and length cannot change while
    // refreshSyncState reads them. The audio lock is taken inside this one; keep that order.
    SimpleReadWriteLock::ScopedReadLock sl (getBuffer().getDataLock());

    syncMode.store (newMode);

    if (newMode == 1)
    {
        if (auto* host = getModuleHost())
            host->removeTempoListener (&tempoSyncer);
    }
    else
    {
        // Modes 3 to 9 pick from the table, others count as one quarter: mode 5 reads entry 2,
        // which is 8 quarters. Mode 1 leaves the previous count in place.
        static constexpr double quarters[] = { 2.0, 4.0, 8.0, 16.0, 32.0, 48.0, 64.0 };
        syncLengthInQuarters.store (newMode >= 3 && newMode <= 9 ? quarters[newMode - 3] : 1.0);
    }

    refreshSyncState();
}

void AudioLooper::prepareStretchers()
{
    // Before the module has a sample rate there is nothing to configure; prepareToPlay calls this
    // again once it has one.
    if (isFreeRunning() || ModulatorSynth::getSampleRate() <= 0.0)
        return;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<AudioLooperVoice*> (getVoice (i)))
            v->prepareStretcher (ModulatorSynth::getSampleRate());
}

// Works in two steps: the values that depend on the file are renewed on every call, while the
// tempo listener and the stretchers change only when the sync state differs from that of the
// voices.
void AudioLooper::refreshSyncState()
{
    const double fileRate = getBuffer().getSampleRate();
    const int length = juce::jmax (0, getBuffer().getTotalRange().getLength());

    // With no file, the last source tempo and ratio stay as they are, but the switch between
    // synced and free playback below still happens.
    if (length > 0 && fileRate > 0.0)
    {
        // No quarter count: the power of two nearest to the file's length in beats at the
        // followed tempo.
        tempoSyncer.setSourceLength (fileRate, length, syncLengthInQuarters.load());
        sourceTempo.store (tempoSyncer.slots[0].sourceTempo);

        // The stretchers read the file at its own rate; their output is resampled to the
        // module's. The wrapper steps its engine's output by the ratio per output sample, so the
        // ratio is the file's rate over the module's.
        if (const double moduleRate = ModulatorSynth::getSampleRate(); moduleRate > 0.0)
        {
            // A 44.1 kHz file in a 48 kHz module gives 0.91875. At exactly 1 no resampling memory
            // is needed; otherwise a block size of 512 asks for 4096 floats.
            const double ratio = fileRate / moduleRate;
            const int size = ratio == 1.0 ? 0 : 8 * juce::jmax (1, getLargestBlockSize());
            juce::HeapBlock<float> memory;

            // Allocated before the audio lock is taken, so rendering does not wait for the
            // allocation.
            if (size > 0)
                memory.calloc ((size_t) size);

            {
                LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
                // The old block moves into the local variable, which outlives the lock's scope, so
                // it is freed only after the lock is released.
                std::swap (memory, stretchBuffer);
                stretchBufferSize = size;
                resampleRatio.store (ratio);

                // The voices hold raw pointers to this one buffer. They must get the new address
                // under the same lock as the swap, or they would render into freed memory.
                for (int i = 0; i < getNumVoices(); ++i)
                    if (auto* v = dynamic_cast<AudioLooperVoice*> (getVoice (i)))
                        v->setStretcherResampling (ratio, stretchBuffer.get(), stretchBufferSize, fileRate);
            }
        }
    }

    const bool syncOn = !isFreeRunning();
    // Voice 0 stands for the whole set, because preparing and releasing run over every voice
    // together.
    auto* first = getNumVoices() > 0 ? dynamic_cast<AudioLooperVoice*> (getVoice (0)) : nullptr;

    // Already in the wanted state, as when another file is loaded during synced playback: the
    // listener is not registered again and the stretchers stay enabled.
    if (first != nullptr && first->isStretcherEnabled() == syncOn)
        return;

    if (auto* host = getModuleHost())
    {
        if (syncOn)
            host->addTempoListener (&tempoSyncer);
        else
            host->removeTempoListener (&tempoSyncer);
    }

    if (syncOn)
    {
        prepareStretchers();
        return;
    }

    // Rendering uses the stretchers, so they are released only while the audio lock keeps it out.
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<AudioLooperVoice*> (getVoice (i)))
            v->releaseStretcher();
}

double AudioLooper::getTempoRatio() const noexcept
{
    return tempoSyncer.getTempoRatio (1.0);
}

// Each note owns the band between the midpoints, in Hz, to its neighbours. Note 69 covers about
// 427.7 to 453.1 Hz, so 430 Hz gives 69 and 425 Hz gives 68. A frequency outside the bands gives
// -1, which bufferWasLoaded ignores.
int AudioLooper::getNoteForFrequency (double hz) noexcept
{
    auto fr = [] (int n) { return 440.0 * std::pow (2.0, (double) (n - 69) / 12.0); };

    if (hz >= 0.0 && hz < juce::jmax (0.0, 0.5 * fr (1)))
        return 0;

    for (int n = 1; n <= 125; ++n)
    {
        const double lower = (fr (n - 1) + fr (n)) * 0.5;
        const double upper = juce::jmax ((fr (n) + fr (n + 1)) * 0.5, lower);

        if (hz >= lower && hz < upper)
            return n;
    }

    return -1;
}

void AudioLooper::prepareToPlay (double sampleRate, int blockSize)
{
    // The base class comes first: the two calls after it read the module's sample rate and block
    // size.
    ModulatorSynth::prepareToPlay (sampleRate, blockSize);
    prepareStretchers();
    refreshSyncState();
}

void AudioLooper::externalDataLinked (DataType t, int index)
{
    // A newly linked slot file is handled like a freshly loaded one, including the root note
    // detection.
    if (followLinkedSlotFile (t, index))
        bufferWasLoaded();
}

void AudioLooper::bufferWasLoaded()
{
    refreshSyncState();

    // On the loading thread: the detector allocates. The file's own rate gives the frequency of
    // its samples (the module's rate would misread a file that is resampled for playback).
    if (!pitchTrackingEnabled.load())
        return;

    juce::AudioBuffer<float> copy;
    double fileRate = 0.0;
    // Detection works on a copy of the current range, along with the rate that belongs to it.
    getBuffer().copyCurrentRange (copy, fileRate);

    if (copy.getNumSamples() == 0)
        return;

    const auto rate = fileRate > 0.0 ? fileRate : ModulatorSynth::getSampleRate();
    const auto frequency = PitchDetection::detectPitch (copy, 0, copy.getNumSamples(), rate);

    // A frequency of 0 means no pitch was found, and the root note keeps its value.
    if (frequency == 0.0)
        return;

    if (const auto note = getNoteForFrequency (frequency); note >= 0)
        setAttribute (RootNote, (float) note, juce::sendNotificationAsync);
}

juce::ValueTree AudioLooper::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    for (int i : { (int) SyncMode, (int) PitchTracking, (int) LoopEnabled, (int) RootNote, (int) SampleStartMod,
                   (int) Reversed })
        v.setProperty (getIdentifierForParameterIndex (i), (double) getAttribute (i), nullptr);

    saveToValueTree (v);
    return v;
}

void AudioLooper::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);
    AudioSampleProcessor::restoreFromValueTree (v);

    // The file is in, so the sync mode sees its rate and length; missing values are 0.
    for (int i : { (int) SyncMode, (int) PitchTracking, (int) LoopEnabled, (int) RootNote, (int) SampleStartMod,
                   (int) Reversed })
        applyAttribute (i, (float) v.getProperty (getIdentifierForParameterIndex (i), 0.0));
}

// AudioLooperVoice -----------------------------------------------------------------------------

AudioLooperVoice::AudioLooperVoice (AudioLooper* owner) : ModulatorSynthVoice (owner), looper (*owner) {}

void AudioLooperVoice::prepareStretcher (double sampleRate)
{
    stretcher.setEnabled (true);

    // Until a file gives its rate, the engine runs at the module's.
    if (const auto ratio = looper.getResampleRatio(); sampleRate > 0.0 && ratio == 1.0)
        stretcher.configure (2, sampleRate);
}

void AudioLooperVoice::setStretcherResampling (double ratio, float* memory, int numFloats, double fileRate)
{
    // The ratio and memory come from refreshSyncState, which keeps ownership of the memory in the
    // module; the voice must not free it.
    stretcher.setResampleBuffer (ratio, memory, numFloats);

    if (fileRate > 0.0)
        stretcher.configure (2, fileRate);

    // The carried fraction was counted with the old ratio and has no meaning under the new one.
    engineSampleCarry = 0.0;
}

void AudioLooperVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);

    voiceUptime = (double) getCurrentEvent().getStartOffset();

    float r = random.nextFloat();

    // Keeps the factor below 1, so the random offset stays short of the full modulation time.
    if (r >= 1.0f)
        r = 0.99999988f;

    // Up to the modulation time is added to the start: 100 ms at 48 kHz with a random value of 0.5
    // adds 2400 samples.
    voiceUptime += (double) r * ((double) looper.getSampleStartMod() / 1000.0) * getSampleRate();

    auto& b = looper.getBuffer();
    SimpleReadWriteLock::ScopedTryReadLock sl (b.getDataLock());

    if (!sl.holdsLock())
        return;

    const auto& data = b.getBuffer();
    const double fileRate = b.getSampleRate();
    // The step is the number of file samples per output sample. A 44.1 kHz file at 48 kHz starts
    // from 0.91875, and a tracked note 12 semitones above the root doubles that to 1.8375. An
    // empty buffer gives 0, which the factors below cannot change.
    uptimeDelta = (data.getNumChannels() > 0 || data.getNumSamples() > 0) ? 1.0 : 0.0;

    if (fileRate > 0.0 && getSampleRate() > 0.0)
        uptimeDelta *= fileRate / getSampleRate();

    if (auto* host = looper.getModuleHost())
        uptimeDelta *= host->getScriptedEngineSettings().getGlobalPitchFactor();

    if (looper.isPitchTrackingEnabled())
        uptimeDelta *= std::pow (
            2.0, (double) (midiNoteNumber + getCurrentEvent().getTransposeAmount() - looper.getRootNote()) / 12.0);

    // The stretcher's latency is fed from the loop ahead, so the loop is heard from its start.
    if (!looper.isFreeRunning() && data.getNumSamples() > 0 && stretcher.isEnabled())
    {
        const int length = data.getNumSamples();
        // The random offset can exceed a short file. With 1000 samples and a position of 2400, the
        // start becomes 999, which leaves one readable sample for the pre-roll.
        const int p = juce::jlimit (0, length - 1, (int) std::nearbyint (voiceUptime));
        const float* in[2] = { data.getReadPointer (0, p), data.getReadPointer (data.getNumChannels() > 1 ? 1 : 0, p) };
        // The engine reads and writes at the file's rate: only the tempo stretches.
        voiceUptime = (double) p + (double) stretcher.preRoll (in, length - p, looper.getTempoRatio());
        engineSampleCarry = 0.0;
    }
}

// Maps the ever-growing position into the part shown. With length 400 and offset 100, position 550
// shows at 150 forwards; reversed, the offset is not used and it shows at 250.
int AudioLooperVoice::wrapDisplayPosition (int p, int n, int o, bool rev) noexcept
{
    if (n <= 0)
        return p;

    if (rev)
        return p > n ? n - (p % n) : n - p;

    return p < o ? p : o + (p - o) % n;
}

void AudioLooperVoice::renderSynchronised (const float* l, const float* r, int len, int startSample, int numSamples)
{
    // The caller holds the data lock for the whole call, which keeps both channel pointers valid.
    const double ratio = looper.getTempoRatio();
    const double resample = looper.getResampleRatio();

    // The engine runs at the file's rate and the wrapper resamples its output to the module's,
    // so the rate part of the pitch step is done there: only the pitch (tracking, modulation,
    // the global factor) transposes.
    const double transposition = uptimeDelta / resample;

    // Pitch modulation is read once, at the block's first sample, whereas the free-running path
    // follows it sample by sample.
    if (const auto* pitch = looper.getPitchValuesForVoice())
        stretcher.setTranspositionFactor ((double) pitch[startSample] * transposition, 0.17);
    else
        stretcher.setTranspositionFactor (transposition, 0.17);

    // The engine's samples for this block at the file's rate, the fraction carried on.
    engineSampleCarry += (double) numSamples * resample;
    // For 512 outputs at a ratio of 0.91875 the engine owes 470.4 samples: 470 now, with 0.4
    // carried. Without the carry, the loop would slowly drift from the tempo.
    const int engineSamples = (int) engineSampleCarry;
    engineSampleCarry -= (double) engineSamples;

    // What one call of the wrapper writes for n engine samples.
    const auto outputsFor = [resample] (int n, int room)
    { return juce::jlimit (0, room, resample == 1.0 ? n : (int) std::round ((double) n / resample)); };

    // The whole range repeats; a range shorter than the block's input wraps as often as it
    // needs, every read staying inside it.
    double need = (double) engineSamples * ratio;
    // Two counters at two rates: outDone counts module samples written, engineDone counts engine
    // samples at the file's rate.
    int outDone = 0, engineDone = 0;
    double p = std::nearbyint (voiceUptime);

    // The stored position can lie past the end, for instance after a shorter file was loaded
    // during the note; playback then goes on from the start.
    if (p >= len || p < 0)
        p = 0;

    while (outDone < numSamples && engineDone < engineSamples)
    {
        const double available = (double) len - p;
        const double take = juce::jmin (available, need);
        int engineOut = engineSamples - engineDone;

        // A piece cut off by the file's end gets its share of the engine samples. With 470 samples
        // owed for 564 inputs and 100 left in the file, this piece makes 83 and the next one 387.
        if (take < need && need > 0.0)
            engineOut = juce::jlimit (0, engineSamples - engineDone, (int) std::round (engineOut * take / need));

        // Rounding up must not read past the end, so the count is limited to what is left after
        // the position.
        const int inputs = juce::jlimit (0, len - (int) p, (int) std::round (take));
        const float* in[2] = { l + (int) p, r + (int) p };
        float* out[2] = { voiceBuffer.getWritePointer (0, startSample + outDone),
                          voiceBuffer.getWritePointer (1, startSample + outDone) };

        // A very short piece can round to no output. Its input is still counted below, so the loop
        // moves on.
        if (engineOut > 0)
        {
            stretcher.process (in, juce::jmax (1, inputs), out, engineOut, numSamples - outDone);
            outDone += outputsFor (engineOut, numSamples - outDone);
        }

        engineDone += engineOut;
        need -= take;
        p += take;

        // Within half a sample of the end counts as the end, so the next pass has at least one
        // sample to read.
        if (p >= (double) len - 0.5)
            p = 0.0;

        if (need <= 0.0)
            break;
    }

    // The resampling rounds its count per call: a sample it leaves continues the last one.
    if (const int missing = numSamples - outDone; outDone > 0 && missing > 0 && missing <= 2)
    {
        // In the example above at a ratio of 0.91875, the pieces write 90 and 421 samples, 511 of
        // 512. Repeating the last value avoids a one-sample drop to zero.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (voiceBuffer.getWritePointer (c, startSample + outDone),
                                               voiceBuffer.getSample (c, startSample + outDone - 1), missing);

        outDone = numSamples;
    }

    if (outDone < numSamples)
    {
        // Whatever the stretcher did not fill is silenced, or earlier buffer content would be
        // heard.
        voiceBuffer.clear (0, startSample + outDone, numSamples - outDone);
        voiceBuffer.clear (1, startSample + outDone, numSamples - outDone);
    }

    voiceUptime = p;
}

void AudioLooperVoice::calculateBlock (int startSample, int numSamples)
{
    auto& b = looper.getBuffer();
    SimpleReadWriteLock::ScopedTryReadLock sl (b.getDataLock());

    auto clearRange = [&]
    {
        for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
            voiceBuffer.clear (c, startSample, numSamples);
    };

    // A writer holds the file: this block is silent, the voice goes on.
    if (!sl.holdsLock())
    {
        // The position is not advanced, so the voice resumes where it stopped.
        clearRange();
        return;
    }

    const auto& data = b.getBuffer();
    const auto range = b.getCurrentRange();
    // The range may claim more than the buffer holds; the shorter of the two bounds the reads
    // below.
    const int len = juce::jmin (range.getLength(), data.getNumSamples());
    const bool freeRunning = looper.isFreeRunning();
    const bool looping = looper.isLoopEnabled();

    // Only free one-shot playback ends by position. Looped and synced voices wrap around instead,
    // and end here only when there is no audio.
    if (data.getNumChannels() == 0 || len <= 0 || (freeRunning && !looping && voiceUptime > len))
    {
        clearRange();
        resetVoice();
        return;
    }

    const auto loop = b.getLoopRange();
    int lo = range.getStart(), hi = range.getEnd();

    // An empty loop, or one that starts at or after the range's end, leaves the whole range as the
    // loop.
    if (!(loop.getStart() == loop.getEnd() || loop.getStart() >= range.getEnd()))
    {
        // The loop is cut to the range: a range of 1000 to 5000 with a loop of 500 to 3000 loops
        // 1000 to 3000.
        const int clampedLo = juce::jmax (loop.getStart(), range.getStart());
        const int clampedHi = juce::jmin (loop.getEnd(), range.getEnd());

        if (clampedHi > clampedLo)
        {
            lo = clampedLo;
            hi = clampedHi;
        }
    }

    const int loopLength = looping ? hi - lo : len;
    // The sample data is indexed from the range's start, so a loop at 2000 in a range starting at
    // 1000 has offset 1000.
    const int loopOffset = juce::jmax (0, lo - range.getStart());
    const int last = len - 1;
    const float* l = data.getReadPointer (0);
    const float* r = data.getReadPointer (data.getNumChannels() > 1 ? 1 : 0);
    bool endVoice = false;

    if (freeRunning)
    {
        const bool rev = looper.isReversed();
        const auto* pitch = looper.getPitchValuesForVoice();
        auto* outL = voiceBuffer.getWritePointer (0);
        auto* outR = voiceBuffer.getWritePointer (1);

        auto wrap = [&] (int p)
        {
            // Reversed playback counts back from the last sample and repeats the final loopLength
            // samples, without the offset: with 4000 samples and a loop of 1000, position 1250
            // reads 3749.
            if (rev)
                return last - (p % loopLength);

            // The part before the loop plays once, then the loop repeats: with offset and length
            // 1000, position 2300 reads 1300.
            return p < loopOffset ? p : loopOffset + (p - loopOffset) % loopLength;
        };

        const int forwardEnd = loopOffset + loopLength;
        // Unlike forwardEnd, which lies one past the loop, this is the last index still inside it:
        // 3000 for 4000 samples and a loop of 1000.
        const int reverseEnd = last - (loopLength - 1);

        // The wrapped index moves with the position and is wrapped again only when it leaves
        // the loop, which keeps the division out of almost every sample.
        int lastP = (int) voiceUptime;
        int wrapped = wrap (lastP);

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            const int p = (int) voiceUptime;

            // Interpolation needs the following sample too. With 1000 samples, position 998 still
            // plays from 998 and 999, while 999 ends the voice.
            if (!looping && p + 2 > loopLength)
            {
                for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
                    voiceBuffer.clear (c, i, startSample + numSamples - i);

                // The reset waits until the end of the method, so the samples already rendered
                // still get their gain and effects.
                endVoice = true;
                break;
            }

            if (const int step = p - lastP; step != 0)
            {
                wrapped = rev ? wrapped - step : wrapped + step;

                // A backward step or leaving the loop calls for the full calculation, which also
                // handles a step longer than the loop.
                if (step < 0 || (rev ? wrapped < reverseEnd : wrapped >= forwardEnd))
                    wrapped = wrap (p);

                lastP = p;
            }

            // The neighbour wraps with the loop, so the seam is interpolated as well: with a loop
            // of 1000 to 1999, index 1999 blends into 1000.
            const int next = rev ? (wrapped == reverseEnd ? last : wrapped - 1)
                                 : (wrapped + 1 == forwardEnd ? loopOffset : wrapped + 1);
            // The loop's bounds come from the range, which can be longer than the data; the limits
            // keep both reads inside the buffer.
            const int a = juce::jlimit (0, last, wrapped);
            const int bIndex = juce::jlimit (0, last, next);
            const float frac = (float) (voiceUptime - (double) p);

            // Linear interpolation: position 10.25 mixes 0.75 of sample 10 with 0.25 of sample 11.
            outL[i] = (1.0f - frac) * l[a] + frac * l[bIndex];
            outR[i] = (1.0f - frac) * r[a] + frac * r[bIndex];

            voiceUptime += (pitch != nullptr ? (double) pitch[i] : 1.0) * uptimeDelta;
        }
    }
    else
    {
        renderSynchronised (l, r, len, startSample, numSamples);
    }

    applyGainModulation (looper.getVoiceGainValues(), looper.getConstantGainModValue(), startSample, numSamples);

    // Several voices can sound at once, so only the one started last moves the displayed position.
    if (looper.isLastStartedVoice (this) && loopLength != 0)
        b.setDisplayPosition (
            (float) wrapDisplayPosition ((int) voiceUptime, loopLength, loopOffset, looper.isReversed()));

    if (auto* fx = looper.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);

    if (endVoice)
        resetVoice();
}

} // namespace vezu
