/*
 * Plays a sample as a loop, through the time stretcher or by reading it directly, and can lock it
 * to the host. prepare() brings the output rate and block size, setExternalData() the sample and
 * its rate; both run the same two setup helpers, so whichever comes last completes the setup. Host
 * callbacks leave tempo, transport and a wanted position in atomics. process() picks these up once
 * per block in a fixed order: gate, jump, restart, fold into the loop, render. It then writes the
 * reached position back to the slot, where the next host position is compared with it.
 */
#include "radedodade/nodes/core/StretchPlayer.h"

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PolyHandler.h"

#include <cmath>
#include <optional>

namespace radedodade::core
{

//==============================================================================
template <int NV> stretch_player<NV>::tempo_syncer::~tempo_syncer()
{
    // The reference is weak, so a relay that was destroyed first reads as null and is not called.
    if (auto* r = static_cast<diza::Types::DllBoundaryTempoSyncer*> (relay.get()))
        r->removeTempoListener (this);
}

template <int NV> void stretch_player<NV>::tempo_syncer::attach (diza::Types::DllBoundaryTempoSyncer* newRelay)
{
    auto* old = static_cast<diza::Types::DllBoundaryTempoSyncer*> (relay.get());

    // Leaving the old relay first keeps this object from hearing two hosts' callbacks.
    if (old != nullptr && old != newRelay)
        old->removeTempoListener (this);

    relay = newRelay;

    // Registered once; it tells the tempo and transport at once.
    if (newRelay != nullptr)
        newRelay->addTempoListener (this);
}

template <int NV> void stretch_player<NV>::tempo_syncer::transportChanged (bool isPlaying, double ppq)
{
    transportPlaying.store (isPlaying);

    // A stop leaves the position alone; only a start carries a place to jump to.
    if (isPlaying)
        onResync (ppq);
}

template <int NV> void stretch_player<NV>::tempo_syncer::onResync (double ppq) noexcept
{
    slots.forEachAddressed (
        [ppq] (Slot& s)
        {
            const double q = s.numQuarters, n = s.sourceLength;

            // The negated comparisons also catch NaN. Without a loop length the division and fmod
            // below would give no usable position.
            if (!(q > 0.0) || !(n > 0.0) || !std::isfinite (ppq))
                return;

            // The added n lifts negative positions into the loop. With q = 4 and n = 1000, ppq -1
            // gives -250 + 1000 = 750, and ppq 5 gives 250 + 1000, folded to 250.
            const double p = std::fmod (std::fmod (ppq, q) / q * n + n, n);

            // process() stores its own position here after each rendered block, so a host position
            // equal to it asks for no jump.
            if ((float) p != s.resyncPosition.load())
            {
                // The position goes in before the flag, because the reader takes the flag first
                // and then loads the position.
                s.resyncPosition.store ((float) p);
                s.positionChanged.store (1);
            }
        });
}

template <int NV>
void stretch_player<NV>::tempo_syncer::setSourceLength (double sampleRate, int numSamples, double quarters) noexcept
{
    const double seconds = sampleRate > 0.0 ? (double) numSamples / sampleRate : 0.0;
    const double tempo = currentTempo.load();

    // The rounding is done on the logarithm: 2.9 s at 120 BPM are 5.8 quarters, log2 is about
    // 2.54, and the loop counts as 8 quarters, although 4 is closer by plain difference. Its
    // source tempo is then 60 / (2.9 / 8), about 165.5.
    if (quarters == 0.0 && seconds > 0.0 && tempo > 0.0)
        quarters = std::pow (2.0, std::round (std::log2 (seconds / (60.0 / tempo))));

    // Without a length there is no tempo to follow.
    const double sourceTempo = seconds > 0.0 && quarters > 0.0 ? 60.0 / (seconds / quarters) : 0.0;

    slots.forEachAddressed (
        [&] (Slot& s)
        {
            s.sourceTempo = sourceTempo;
            s.sourceLength = (double) numSamples;
            s.numQuarters = quarters;
        });
}

template <int NV> double stretch_player<NV>::tempo_syncer::getTempoRatio (double defaultRatio) const noexcept
{
    if (!clockSync.load())
        return defaultRatio;

    // Takes the first slot with a tempo, whichever voice is current. A slot that never got a
    // length still has its initial 120 and counts as having one.
    for (int i = 0; i < NV; ++i)
    {
        const auto& s = const_cast<PerVoiceData<Slot, NV>&> (slots)[i];

        if (s.sourceTempo != 0.0)
            return juce::jmin (2.0, currentTempo.load() / s.sourceTempo);
    }

    return defaultRatio;
}

template <int NV>
double stretch_player<NV>::tempo_syncer::getTempoRatioOfAddressedVoice (double defaultRatio) const noexcept
{
    const int voice = slots.getVoiceIndex();

    // A negative index means that no voice is addressed, so the search over the slots answers
    // instead.
    if (!clockSync.load() || voice < 0)
        return getTempoRatio (defaultRatio);

    // The limit lets a single-slot instance serve any voice number from slot 0.
    const auto& s = const_cast<PerVoiceData<Slot, NV>&> (slots)[juce::jmin (voice, NV - 1)];
    return s.sourceTempo != 0.0 ? juce::jmin (2.0, currentTempo.load() / s.sourceTempo) : defaultRatio;
}

//==============================================================================
template <int NV> juce::Identifier stretch_player<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("stretch_player");
    return id;
}

template <int NV> stretch_player<NV>::stretch_player() : polyphonic_base (getNodeTypeId()) {}

// The tempoSync member unregisters itself from the relay in its own destructor.
template <int NV> stretch_player<NV>::~stretch_player() = default;

template <int NV> void stretch_player<NV>::configureStretchers()
{
    // Called from both setup paths, so it does nothing until the sample rate of the data and the
    // prepared specs are known.
    if (sampleData.sampleRate > 0.0 && lastSpecs.numChannels > 0 && lastSpecs.blockSize > 0)
        for (auto& s : state)
            s.stretcher.configure (2, sampleData.sampleRate); // it plays two channels, whatever it was prepared for
}

template <int NV> void stretch_player<NV>::updateRatio()
{
    if (!(lastSpecs.sampleRate > 0.0) || sampleData.sampleRate == 0.0 || lastSpecs.blockSize <= 0)
        return;

    // Sample frames per output frame: a 44100 Hz file at 48000 Hz gives 0.91875.
    const double r = sampleData.sampleRate / lastSpecs.sampleRate;

    // A larger block with the same ratio needs larger buffers too.
    if (r == sampleRateRatio && lastSpecs.blockSize <= bufferBlockSize)
        return;

    sampleRateRatio = r;
    bufferBlockSize = lastSpecs.blockSize;

    const size_t channels = 2;
    const auto e = (size_t) std::ceil ((double) lastSpecs.blockSize * r);
    // Two halves, one per channel. A block of 512 at 0.91875 gives e = 471 and 3776 floats, so
    // 1888 per channel. At the highest ratio of 2 a block consumes about 940 samples, which fits.
    wrapBuffer.assign (4 * e * channels + 8, 0.0f);
    // The stretchers receive this vector's raw pointer below, and assign can move the storage, so
    // the two steps belong together. At ratio 1 the vector stays empty and they get null.
    resampleBuffer.assign (r == 1.0 ? 0 : e * channels, 0.0f);

    // setResampleBuffer and preRoll (below), as the stretcher's own description names them; the
    // player's summary of it says setResampleRatio and prefill.
    for (auto& s : state)
        s.stretcher.setResampleBuffer (r, resampleBuffer.empty() ? nullptr : resampleBuffer.data(),
                                       (int) resampleBuffer.size());
}

template <int NV> void stretch_player<NV>::prepare (PrepareSpecs specs)
{
    // Stored first, since both helpers read lastSpecs.
    lastSpecs = specs;
    configureStretchers();
    updateRatio();
    state.prepare (specs.voiceIndex);
    tempoSync.slots.prepare (specs.voiceIndex);

    // Comes after the slots are prepared, because registering can call back immediately and
    // onResync() visits them.
    if (specs.voiceIndex != nullptr)
        tempoSync.attach (specs.voiceIndex->tempoSyncer);
}

template <int NV> void stretch_player<NV>::reset() noexcept
{
    // Gate, ratio and pitch are kept: a stopped voice stays stopped, and a playing one starts
    // again at sample 0.
    for (auto& s : state)
    {
        s.stretcher.reset();
        s.position = 0.0;
        s.roundingCarry = 0.0;
    }
}

template <int NV> void stretch_player<NV>::setExternalData (const diza::ExternalData& d, int)
{
    if (auto* af = dynamic_cast<vezu::MultiChannelAudioBuffer*> (d.obj))
        af->setDisabledXYZProviders ({ "SampleMap", "SFZ" });

    // Assigned before the helpers below, which take the sample rate from it.
    sampleData = d;

    if (d.isEmpty() || d.isXYZ != 0 || d.dataType != diza::ExternalData::DataType::AudioFile)
    {
        // Empty views make process() return early, so blocks keep their input.
        left = {};
        right = {};
    }
    else
    {
        auto** channels = static_cast<float**> (d.data);
        left = { channels[0], d.numSamples };
        // A mono file gives index 0 here, so both views share its one channel.
        right = { channels[juce::jmin (1, d.numChannels - 1)], d.numSamples };
        configureStretchers();
        updateRatio();
        tempoSync.setSourceLength (d.sampleRate, d.numSamples, 0.0);
    }

    reset();
}

template <int NV> void stretch_player<NV>::startVoice (StretchState& s, double x)
{
    const int n = left.size;

    if (n > 0 && timestretchEnabled.load())
    {
        // Limited to n - 1 so that at least one sample is left for the pre-roll to read.
        const int start = juce::jlimit (0, n - 1, (int) std::round (x));
        const float* inputs[2] = { left.data + start, right.data + start };
        const int consumed = s.stretcher.preRoll (inputs, n - start, tempoSync.getTempoRatio (s.timeRatio));
        // The pre-roll has already taken these samples, so playback goes on behind them, wrapped
        // if they reached the end.
        s.position = std::fmod ((double) start + (double) consumed, (double) n);
    }
    else
        s.position = juce::jmin (x, (double) n);
}

template <int NV> float stretch_player<NV>::readCubic (const diza::StereoSample::ChannelView& v, double p) noexcept
{
    if (v.data == nullptr || v.size <= 0)
        return 0.0f;

    // At least 2, so a one-sample view yields wrapped indices 0 and 1; at() limits both to sample
    // 0.
    const int c = juce::jmax (v.size, 2);
    // Converting a double outside the int range is undefined. NaN fails both comparisons and takes
    // the fallback too.
    const int i = p >= -2147483648.0 && p < 2147483647.0 ? (int) p : std::numeric_limits<int>::min();

    auto at = [&v, c] (juce::int64 k)
    {
        // The second modulo handles negative indices: k = -1 with c = 1000 gives 999. The 64-bit
        // index keeps i - 1 from overflowing at the smallest int.
        const auto wrapped = (int) (((k % c) + c) % c);
        return v.data[juce::jmin (wrapped, v.size - 1)];
    };

    const float xm1 = at ((juce::int64) i - 1), x0 = at (i), x1 = at ((juce::int64) i + 1),
                x2 = at ((juce::int64) i + 2);
    // f is the fraction between x0 and x1. The cubic gives x0 at f = 0 and x1 at f = 1, with
    // slopes taken from the outer neighbours, so adjoining segments meet smoothly.
    const float f = (float) (p - (double) i);
    return x0 + f * (0.5f * (x1 - xm1) +
                     f * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2 + f * (0.5f * (x2 - xm1) + 1.5f * (x0 - x1))));
}

template <int NV> void stretch_player<NV>::processStretched (StretchState& s, ProcessDataDyn& data) noexcept
{
    const int n = left.size;
    // The block's length at the sample's own rate: 512 frames at 0.91875 become 470.
    const int o =
        sampleRateRatio == 1.0 ? data.numSamples : (int) std::round ((double) data.numSamples * sampleRateRatio);

    // A very short block can round to nothing at a low rate ratio; it then keeps its input.
    if (o <= 0)
        return;

    const double t = tempoSync.getTempoRatio (s.timeRatio);
    const double exact = (double) o * t + s.roundingCarry;
    // With o = 10 and t = 1.04, five blocks take 10, 11, 10, 11 and 10 samples: 52, exactly 5 *
    // 10.4.
    const int i = juce::jmax (0, (int) std::round ((float) exact));

    // The rest carries into the next block, so the input consumed follows the ratio exactly.
    // Carried the other way round (i - exact) the error would add up: 10.4 samples a block
    // would consume 10 on average.
    s.roundingCarry = exact - (double) i;

    const int start = juce::jlimit (0, n - 1, (int) s.position);
    const size_t perChannel = wrapBuffer.size() / 2;

    // A stretch of input that ends inside the loop is read straight from the sample without
    // copying.
    if (start + i <= n)
    {
        const float* inputs[2] = { left.data + start, right.data + start };
        s.stretcher.process (inputs, i, data.channels, o, data.numSamples);
        s.position += (double) i;
    }
    else if ((size_t) i <= perChannel)
    {
        // Across the loop's end (as often as a file shorter than the block's input needs).
        float* l = wrapBuffer.data();
        float* r = wrapBuffer.data() + perChannel;

        // With n = 3, start = 2 and i = 5 this reads 2, 0, 1, 2, 0. The position becomes 7, folded
        // below to 1, the sample due next.
        for (int k = 0, src = start; k < i; ++k)
        {
            l[k] = left.data[src];
            r[k] = right.data[src];
            src = src + 1 == n ? 0 : src + 1;
        }

        const float* inputs[2] = { l, r };
        s.stretcher.process (inputs, i, data.channels, o, data.numSamples);
        s.position = (double) start + (double) i;
    }

    s.position = std::fmod (s.position, (double) n);
}

// Ratio, pitch and tempo have no effect here; only the sample rates set the step. The host's
// position still counts, as process() has put it into s.position. Needs two channels and a
// position already inside the loop.
template <int NV> void stretch_player<NV>::processDirect (StretchState& s, ProcessDataDyn& data) noexcept
{
    const int n = left.size;
    float* l = data.channels[0];
    float* r = data.channels[1];

    for (int k = 0; k < data.numSamples; ++k)
    {
        // At equal rates the position advances in whole steps, so no interpolation is needed.
        if (sampleRateRatio == 1.0)
        {
            const int i = juce::jlimit (0, n - 1, (int) s.position);
            l[k] = left.data[i];
            r[k] = right.data[i];
        }
        else
        {
            l[k] = readCubic (left, s.position);
            r[k] = readCubic (right, s.position);
        }

        s.position += sampleRateRatio;

        // fmod rather than one subtraction, since a step may exceed a very short loop: position 2
        // plus 4 with n = 3 gives 0.
        if (s.position >= (double) n)
            s.position = std::fmod (s.position, (double) n);
    }
}

template <int NV> void stretch_player<NV>::process (ProcessDataDyn& data) noexcept
{
    if (data.numChannels != 2)
        return;

    // Only tried: the audio thread never waits for a writer (a file being loaded or replaced
    // would stall the whole audio callback); the block keeps its input meanwhile.
    std::optional<vezu::SimpleReadWriteLock::ScopedTryReadLock> sl;

    // The optional is declared outside this scope so that the read lock lasts until process()
    // returns.
    if (auto* obj = sampleData.obj)
    {
        auto& lock = obj->getDataLock();
        sl.emplace (lock);

        // A failed try is accepted when locking is disabled or this very thread is the writer, as
        // nobody else can then be changing the data under it.
        if (!sl->holdsLock() && lock.isEnabled() && !lock.writeAccessIsLockedByCurrentThread())
            return;
    }

    // Read only after the lock, because setExternalData() replaces the views under the write lock.
    const int n = left.size;

    if (n <= 0 || left.data == nullptr || right.data == nullptr)
        return;

    auto& s = state.getCurrent();
    auto& slot = tempoSync.slots.getCurrent();
    const bool sync = tempoSync.clockSync.load();

    // While synced, the transport overrides the "Gate" parameter. Once sync is off, the gate keeps
    // its last state.
    if (sync && tempoSync.transportPlaying.load() != s.gate)
    {
        s.gate = tempoSync.transportPlaying.load();

        if (s.gate)
        {
            slot.positionChanged.store (1);
            s.restartPending = timestretchEnabled.load();
        }
    }

    if (!s.gate)
        return;

    // Taking the flag with exchange makes one request cause one jump.
    if (sync && slot.positionChanged.exchange (0) != 0)
        s.position = (double) slot.resyncPosition.load();

    // Follows the host's jump, so the offset adds to the new position. It may pass the loop's end:
    // 0 + 4096 with n = 1000 is folded to 96 below.
    if (s.restartPending)
    {
        s.restartPending = false;
        s.stretcher.reset();
        s.position += 4096.0;
    }

    // Both renderers rely on a position within the loop. Negative, NaN or huge values restart at
    // 0.
    s.position = s.position >= 0.0 && s.position < 1.0e15 ? std::fmod (s.position, (double) n) : 0.0;

    if (timestretchEnabled.load())
        processStretched (s, data);
    else
        processDirect (s, data);

    if (sampleData.obj != nullptr)
        sampleData.obj->setDisplayPosition ((float) s.position);

    // Gives onResync() the place actually reached to compare with.
    slot.resyncPosition.store ((float) s.position);
    slot.positionChanged.store (0);
}

template <int NV> void stretch_player<NV>::setGate (double v)
{
    const bool on = v > 0.5;

    for (auto& s : state)
    {
        // Only the change from off to on starts the voice; a repeated "on" leaves a running loop
        // where it is.
        if (on && !s.gate)
        {
            s.gate = true;
            startVoice (s, 0.0);
        }
        else if (!on)
            s.gate = false;
    }
}

template <int NV> void stretch_player<NV>::setTimeRatio (double v) noexcept
{
    // The upper limit also bounds the input of one block, which has to fit into wrapBuffer.
    const double r = v < 0.5 ? 0.5 : juce::jmin (v, 2.0);

    for (auto& s : state)
        s.timeRatio = r;
}

template <int NV> void stretch_player<NV>::setPitch (double v)
{
    const double semitones = juce::jlimit (-24.0, 24.0, v);

    for (auto& s : state)
    {
        // An unchanged pitch does not reach the engine again.
        if (semitones != s.pitchSemitones)
        {
            s.pitchSemitones = semitones;

            if (auto* e = s.stretcher.getEngine())
                e->setTransposition (semitones, 0.17);
        }
    }
}

template <int NV> void stretch_player<NV>::setClockSync (double v) noexcept
{
    const bool on = v > 0.5;
    tempoSync.clockSync.store (on);

    // Requests a jump to the stored position, taken up by the next block with an open gate.
    if (on)
        for (auto& s : tempoSync.slots)
            s.positionChanged.store (1);
}

template <int NV> void stretch_player<NV>::createParameters (ParameterDataList& list)
{
    ParameterRange ratioRange (0.5, 2.0);
    // Ratio 1 sits at the centre, so slower and faster get half of the control each.
    ratioRange.setSkewForCentre (1.0);

    auto onOff = [] (ParameterData d)
    {
        d.setValueNames ({ "Off", "On" });
        return d;
    };

    list.add (
        onOff (createParameterData<&stretch_player::setGate> (*this, 0, "Gate", ParameterRange (0.0, 1.0, 1.0), 1.0)));
    list.add (createParameterData<&stretch_player::setTimeRatio> (*this, 1, "TimeRatio", ratioRange, 1.0));
    list.add (createParameterData<&stretch_player::setPitch> (*this, 2, "Pitch", ParameterRange (-12.0, 12.0), 0.0));
    list.add (onOff (
        createParameterData<&stretch_player::setEnabled> (*this, 3, "Enable", ParameterRange (0.0, 1.0, 1.0), 1.0)));
    list.add (onOff (createParameterData<&stretch_player::setClockSync> (*this, 4, "ClockSync",
                                                                         ParameterRange (0.0, 1.0, 1.0), 0.0)));
}

// The header declares this instantiation extern, so its code has to be generated here.
template class stretch_player<1>;

// The sampler keeps one per voice of its own (it does not host the player).
template class stretch_player<256>::tempo_syncer;

} // namespace radedodade::core
