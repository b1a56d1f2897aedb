/*
 * Turns the noise part of an audio file into a list of short grains and layers them over each
 * voice's signal. Requests to rebuild the list end in buildOnce, which analyses the file without
 * holding the lock and swaps the result in under it. On the audio side applyEffect takes read
 * access, scales the dry signal and hands the list to the voice, whose slots hold bare pointers
 * into it. Those pointers belong to one list only, so the lock's write count decides whether a
 * voice may go on using them.
 */
#include "modules/effects/NoiseGrainPlayer.h"

#include "control/ModuleHost.h"
#include "modules/effects/EffectAttributeState.h"
#include "runtime/fft/SpectralAnalysisBuffer.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr float noiseGrainPlayerDefaults[NoiseGrainPlayer::numParameters] = { 0.0f, 1.0f, 0.0f, 6.0f };

int limitGrainSize (float v) noexcept
{
    // Written so that NaN lands on the smallest size.
    const float limited = v >= 1.0f ? (v <= 6.0f ? v : 6.0f) : 1.0f;
    return (int) limited;
}
} // namespace

// The voice table gets maxVoices entries whatever numVoices says, so startVoice and applyEffect
// find their entry without allocating.
NoiseGrainPlayer::NoiseGrainPlayer (ModuleHost* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor (mc, id, numVoices), AudioSampleProcessor (mc), voices ((size_t) maxVoices)
{
    listenToSlotFile (*this);

    // The chains are read by their InternalChains number, so the order of these calls has to match
    // that enum: the first scales the position, the second is added to it.
    addModulationChain ("Table Index Modulation", Modulation::GainMode);
    addModulationChain ("Table Index Bipolar", Modulation::OffsetMode);

    for (const char* name : { "Position", "Mix", "WhiteNoise", "GrainSize" })
        parameterNames.add (name);

    completeModulationChains();

    for (auto* c : getBufferedChains())
        c->setIncludeMonophonicValues (true);
}

NoiseGrainPlayer::~NoiseGrainPlayer()
{
    stopListeningToSlotFile();
}

float NoiseGrainPlayer::getAttribute (int index) const
{
    switch (index)
    {
    case Position:
        return position.load();
    case Mix:
        return mix.load();
    case WhiteNoise:
        return whiteNoise.load();
    case GrainSize:
        return (float) grainSize.load();
    default:
        return 0.0f;
    }
}

float NoiseGrainPlayer::getRestoreFallback (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? noiseGrainPlayerDefaults[index] : 0.0f;
}

// Position and Mix are stored as given, since applyEffect limits them to 0 ... 1 when it reads
// them. GrainSize is cut to a whole step first (2.9 becomes 2, 9 becomes 6) and is the one
// attribute that needs new grains.
void NoiseGrainPlayer::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Position:
        position.store (value);
        break;
    case Mix:
        mix.store (value);
        break;
    case WhiteNoise:
        whiteNoise.store (value);
        break;
    case GrainSize:
        grainSize.store (limitGrainSize (value));
        requestGrainRebuild();
        break;
    default:
        break;
    }
}

void NoiseGrainPlayer::externalDataLinked (DataType t, int index)
{
    if (followLinkedSlotFile (t, index))
        requestGrainRebuild();
}

void NoiseGrainPlayer::requestGrainRebuild()
{
    // The request is set before the schedule flag is tested. In the other order a rebuild could
    // finish between the two steps and leave the request with nobody to serve it.
    rebuildRequested.store (true);

    // One rebuild at a time: the running one takes up the request.
    if (rebuildScheduled.exchange (true))
        return;

    auto rebuild = [] (Processor* p)
    {
        if (auto* g = dynamic_cast<NoiseGrainPlayer*> (p))
            g->rebuildGrains();

        return SafeFunctionCall::OK;
    };

    // Without a host the grains are built on the calling thread, before this returns.
    if (auto* host = getModuleHost())
        host->killVoicesAndCall (this, rebuild, KillStateTypes::SampleLoadingThread);
    else
        rebuildGrains();
}

// Runs with rebuildScheduled already taken by requestGrainRebuild, and gives it back before it
// returns.
void NoiseGrainPlayer::rebuildGrains()
{
    for (;;)
    {
        // The request is cleared before the build reads the file and the size, so a change during
        // the build sets it again and costs one more round. Ten requests during one build still
        // add a single round.
        while (rebuildRequested.exchange (false))
            buildOnce();

        // Once the flag is down, another thread may schedule a rebuild of its own. The exchange
        // below then returns true and this one leaves the work to it.
        rebuildScheduled.store (false);

        // A request between the last build and the flag's release would otherwise wait for the
        // next one.
        if (!rebuildRequested.load() || rebuildScheduled.exchange (true))
            return;
    }
}

void NoiseGrainPlayer::buildOnce()
{
    juce::AudioSampleBuffer source;
    double sampleRate = 0.0;
    // The noise of the whole file: the sample range only moves the display position.
    getBuffer().copyFullBuffer (source, sampleRate);

    Grains newGrains;

    // With no channels, no samples or no rate the new list stays empty and is swapped in all the
    // same, which ends the playback of the former grains.
    if (source.getNumChannels() > 0 && source.getNumSamples() > 0 && sampleRate > 0.0)
    {
        SpectralAnalysisBuffer::Parameters p;
        p.slowFFTOrder = 13;
        // Grain sizes 1 ... 6 give orders 8 ... 13, so the largest equals the order of the slow
        // transform.
        p.fastFFTOrder = grainSize.load() + 7;
        p.freqResolution = 500.0;
        p.timeResolution = 0.2;
        p.calculateTransients = true;
        p.slowThreshold = { 0.8, 0.7 };
        p.fastThreshold = { 0.85, 0.75 };

        SpectralAnalysisBuffer analysis (p, sampleRate);
        analysis.pushBlock (source);
        newGrains = analysis.takeNoiseFrames();
    }

    {
        // The analysis is done by now, so the lock is held for a swap and a few stores only.
        // Length and period are stored inside it, so that a voice with read access finds the
        // values that belong to the list it sees.
        const SimpleReadWriteLock::ScopedWriteLock wl (grainLock);
        std::swap (grains, newGrains);

        const int length = grains.empty() ? 0 : grains.front().getNumSamples();
        grainLength.store (length);
        numGrains.store ((int) grains.size());
        // The division is one of whole numbers: a length of 1024 gives 256, while a length below 4
        // gives 0, with which GrainVoice::render starts nothing.
        grainPeriod.store ((double) (length / 4));
        fileSampleRate.store (sampleRate);
        updatePlaybackRatio();
    }

    ++numRebuilds;
    // The old list goes here, outside the lock.
}

// Called by prepareToPlay and by buildOnce, as either rate may become known first. Until both are,
// the ratio stays what it was, 1 at the start.
void NoiseGrainPlayer::updatePlaybackRatio()
{
    const double own = Processor::getSampleRate();
    const double file = fileSampleRate.load();

    if (own > 0.0 && file > 0.0)
        playbackRatio.store (own / file);
}

void NoiseGrainPlayer::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceEffectProcessor::prepareToPlay (sampleRate, blockSize);
    updatePlaybackRatio();
}

void NoiseGrainPlayer::startVoice (int voiceIndex, const VezuEvent& e)
{
    // applyEffect lets only this voice move the playhead, so that several voices don't pull it
    // back and forth.
    lastStartedVoice = voiceIndex;
    VoiceEffectProcessor::startVoice (voiceIndex, e);

    if (!juce::isPositiveAndBelow (voiceIndex, (int) voices.size()))
        return;

    auto& v = voices[(size_t) voiceIndex];
    v.clear();
    // Taken once per note: a later change of "WhiteNoise" is heard from the next started voice on.
    v.whiteNoise = whiteNoise.load (std::memory_order_relaxed);
}

void NoiseGrainPlayer::GrainVoice::clear() noexcept
{
    // Period numbers are never negative, so -1 makes the next render start a grain at once. The
    // elapsed time is not touched and runs on from the note before.
    lastGrainIndex = -1;
    lastPeriod = -1.0;

    for (auto& s : slots)
    {
        s.grain = nullptr;
        s.readPosition = 0.0;
    }
}

void NoiseGrainPlayer::applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (!juce::isPositiveAndBelow (voiceIndex, (int) voices.size()) || numSamples <= 0 || b.getNumChannels() == 0)
        return;

    // Without access (a rebuild swaps the list) the range is left as it is.
    const SimpleReadWriteLock::ScopedTryReadLock sl (grainLock);

    // Going on without the read lock is allowed in two cases: this thread holds the write lock
    // itself, or locking is switched off.
    if (!sl.holdsLock() && !grainLock.writeAccessIsLockedByCurrentThread() && grainLock.isEnabled())
        return;

    auto& voice = voices[(size_t) voiceIndex];

    // Grains of an older list are gone.
    if (const auto generation = grainLock.getNumWrites(); generation != voice.listGeneration)
    {
        for (auto& s : voice.slots)
            s.grain = nullptr;

        voice.listGeneration = generation;
    }

    const float m0 = getBufferedChain (TableIndexModulation)->getValueAt (startSample);
    const float m1 = getBufferedChain (TableIndexBipolar)->getValueAt (startSample);

    // The mix crosses over in two halves: 0.25 gives dry 1 and grains 0.5, 0.5 gives both in full,
    // and 0.75 gives dry 0.5 and grains 1.
    const float f = juce::jlimit (0.0f, 1.0f, mix.load (std::memory_order_relaxed)) * 2.0f;
    const float dryGain = juce::jlimit (0.0f, 1.0f, 2.0f - f);
    const float grainGain = juce::jlimit (0.0f, 1.0f, f);
    const float p = m0 * juce::jlimit (0.0f, 1.0f, position.load (std::memory_order_relaxed)) + m1;

    if (dryGain != 1.0f)
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.applyGain (c, startSample, numSamples, dryGain);

    voice.render (b, startSample, numSamples, playbackRatio.load (std::memory_order_relaxed), grains,
                  grainPeriod.load (std::memory_order_relaxed), p, grainGain, random);

    if (voiceIndex == lastStartedVoice)
    {
        // Clamped as the grain choice is: the playhead shows a grain that plays, never a place
        // outside the file that the bipolar offset can point at.
        const auto length = getBuffer().getCurrentRange().getLength();
        getBuffer().setDisplayPosition ((float) (int) ((float) length * juce::jlimit (0.0f, 1.0f, p)));
    }
}

void NoiseGrainPlayer::GrainVoice::render (juce::AudioSampleBuffer& b, int startSample, int numSamples, double ratio,
                                           const Grains& list, double period, float p, float gain,
                                           juce::Random& shared) noexcept
{
    if (!(period > 0.0) || list.empty())
        return;

    // The elapsed time is counted in grain samples, like the read position. With a period of 256,
    // a ratio of 1 and ranges of 64 samples, k changes on every fourth call. The test is made once
    // per call, so a call starts one grain at most.
    const double k = std::floor (elapsed / period);

    if (k != lastPeriod)
    {
        const int last = (int) list.size() - 1;
        // In a list of 101 grains a position of 0.5 picks grain 50. A position that isn't finite
        // picks grain 0, as it can't be rounded to an index.
        int i = juce::jlimit (0, last, std::isfinite (p) ? juce::roundToInt (p * (float) last) : 0);

        if (i == lastGrainIndex)
            i = juce::jlimit (0, last, i + shared.nextInt (10) - 5);

        // The first free slot takes the grain. With every slot in use none starts, and the period
        // counts as served all the same.
        for (auto& s : slots)
        {
            if (s.grain == nullptr)
            {
                s.grain = &list[(size_t) i];
                s.readPosition = 0.0;
                s.jitter = (double) whiteNoise * 10.0;
                break;
            }
        }

        lastGrainIndex = i;
        lastPeriod = k;
    }

    for (auto& s : slots)
        if (s.grain != nullptr && !s.render (b, startSample, numSamples, ratio, gain))
            s.grain = nullptr;

    elapsed += (double) numSamples * ratio;
}

// Reads with linear interpolation and one jitter draw per sample, which the channels share. A
// grain that ends inside the range returns false after the samples before its end were added.
bool NoiseGrainPlayer::GrainSlot::render (juce::AudioSampleBuffer& b, int startSample, int numSamples, double ratio,
                                          float gain) noexcept
{
    const int length = grain->getNumSamples();
    const int numGrainChannels = grain->getNumChannels();

    // A grain without channels or shorter than two samples has nothing to read between.
    if (numGrainChannels == 0 || length < 2)
        return false;

    const double span = (double) (length - 1);
    b.setNotClear();

    for (int j = 0; j < numSamples; ++j)
    {
        if (readPosition >= (double) length)
            return false;

        // With a jitter of 10 the read point moves by up to 5 samples either way.
        double x = ((double) random.nextFloat() - 0.5) * jitter + readPosition;

        // Points outside the grain wrap round to its other end. For 5 samples the span is 4: -1
        // becomes 3 and 4.5 becomes 0.5. The result stays below the span, so index + 1 is still
        // inside the grain.
        if (x < 0.0)
            x = span - std::fmod (-x, span);

        x = std::fmod (x, span);

        const int index = (int) x;
        const float frac = (float) (x - (double) index);

        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            // A mono grain feeds every channel of the buffer.
            const float* g = grain->getReadPointer (c % numGrainChannels);
            b.addSample (c, startSample + j, ((1.0f - frac) * g[index] + frac * g[index + 1]) * gain);
        }

        readPosition += ratio;
    }

    return true;
}

// An attribute has to stand in this list and in the one of restoreFromValueTree to survive saving
// and loading.
juce::ValueTree NoiseGrainPlayer::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();
    AudioSampleProcessor::saveToValueTree (v);
    EffectAttributeState::exportAttributes (*this, v, { Position, Mix, WhiteNoise, GrainSize });
    return v;
}

void NoiseGrainPlayer::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);
    AudioSampleProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Position, Mix, WhiteNoise, GrainSize },
                                             [this] (int i) { return getRestoreFallback (i); });
}

} // namespace vezu
