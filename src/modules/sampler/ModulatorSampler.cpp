/*
 * Plays mapped samples as a polyphonic synth module and handles the loading, buffering, purging
 * and saving around that playback. Changes to voices, sounds or preload buffers mostly go through
 * callOnLoadingThread(), which runs them at once or hands them to the sample loading thread. Group
 * changes take another path: setters push commands into a queue, and the render path pops them
 * into groupState, which soundCanBePlayed() and getGroupGain() read. Code that walks the sounds
 * uses getSoundsForIteration(), while loadSampleMap() and clearSampleMap() hold a
 * ScopedSoundWrite. refreshStreamingBuffers() runs again after changes to sounds, voices or block
 * size.
 */
#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"
#include "modules/sampler/SamplerEnvelopeFilter.h"
#include "modules/sampler/TimestretchOptions.h"

#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "control/ModuleHost.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "engine/files/FrontendHandler.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "runtime/math/ModulationHelpers.h"

namespace vezu
{

// Stores the gain in decibels with -100 as the floor. A gain of 1 gives 0 dB, 0.5 gives about
// -6.02 dB, and 0 gives -100, which restoreFromValueTree() turns back into silence.
juce::ValueTree ModulatorSampler::ChannelData::exportAsValueTree() const
{
    juce::ValueTree v ("channelData");
    v.setProperty ("enabled", enabled, nullptr);
    v.setProperty ("level", level > 0.0f ? juce::jmax (-100.0f, juce::Decibels::gainToDecibels (level)) : -100.0f,
                   nullptr);
    v.setProperty ("suffix", suffix, nullptr);
    return v;
}

void ModulatorSampler::ChannelData::restoreFromValueTree (const juce::ValueTree& v)
{
    // A missing property reads as an empty var: "enabled" then becomes false, and "level" becomes
    // 0 dB, which is a gain of 1.
    enabled = static_cast<bool> (v["enabled"]);
    const auto db = static_cast<float> (v["level"]);
    level = db <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (db);
    suffix = v["suffix"].toString();
}

//==============================================================================
ModulatorSampler::SoundIterator::SoundIterator (const ModulatorSampler& s) : sampler (s), lock (s.soundLock)
{
    // When iteration is not allowed the list stays empty, so the caller's loop runs zero times. A
    // result built from such a loop is the one for a sampler without sounds, for example false
    // from isNoteNumberMapped().
    if (!canIterate())
        return;

    // A copy taken under the list's own lock, not a walk by index: sounds are added and removed
    // under that lock (and the sample lock), not under the guard, so a walk could read the list
    // while another thread reallocates it.
    const juce::ScopedLock sl (s.lock);

    // Sounds of another type are left out here, so the entries are non-null and callers can use
    // them without a check.
    for (int i = 0; i < s.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<ModulatorSamplerSound*> (s.getSound (i).get()))
            sounds.add (sound);
}

ModulatorSamplerSound* ModulatorSampler::SoundIterator::getNextSound()
{
    // JUCE's checked operator[] answers null past the last entry, so a caller can loop until it
    // gets null. The index does not go back to the start: one iterator serves one pass.
    return sounds[index++];
}

ModulatorSamplerSound** ModulatorSampler::SoundIterator::begin()
{
    return sounds.begin();
}

ModulatorSamplerSound** ModulatorSampler::SoundIterator::end()
{
    return sounds.end();
}

// Marks the sampler as being inside a sound change, then takes the sound lock for writing. The
// mark goes up before the lock is taken and comes down after it is released, so it covers the
// whole time the lock is held. The earlier value is kept because scopes can nest, and an inner one
// must not clear the outer one's mark.
ModulatorSampler::ScopedSoundWrite::ScopedSoundWrite (ModulatorSampler& s) : sampler (s), previousMark (s.inSoundChange)
{
    sampler.inSoundChange = true;

    // The scoped lock does nothing when it is disabled or already held by this thread.
    writeLock.emplace (sampler.soundLock);
}

ModulatorSampler::ScopedSoundWrite::~ScopedSoundWrite()
{
    // Released by hand, because a member is destroyed after the destructor's body, when the mark
    // would already be back at its earlier value.
    writeLock.reset();
    sampler.inSoundChange = previousMark;
}

//==============================================================================
ModulatorSampler::Documentation::Documentation()
{
    title = "Sampler";

    juce::String text ("A Sampler is a synthesiser which allows playback of samples.\n");
    text << "Features:\n";
    for (const auto* line :
         { "- Disk Streaming with fast MemoryMappedFile reading", "- Looping with crossfades & sample start modulation",
           "- Round - Robin groups",
           "- Application - wide sample pool with reference counting to ensure minimal memory usage.",
           "- Different playback modes(pitch tracking / one shot, etc.)" })
        text << line << "\n";
    setDescription (text);

    // Parameters and chains are listed under the same enum ids that the attribute methods and
    // getChildProcessor() use. An entry here describes an id and adds no behaviour.
    addParameter ({ PreloadSize,
                    "PreloadSize",
                    "Preload Size",
                    "The preload size in samples for all samples that are loaded into the sampler. If the preload "
                    "size is `-1`, then the whole sample will be loaded into memory.",
                    {} });
    addParameter ({ BufferSize,
                    "BufferSize",
                    "Buffer Size",
                    "The buffer size of the streaming buffers (2 per voice) in samples.  The sampler uses two buffers "
                    "which are swapped (one is used for reading from disk and one is used to supply the sampler with "
                    "the audio data)",
                    {} });
    addParameter ({ VoiceAmount, "VoiceAmount", "Soft Limit", "The amount of voices that the sampler can play. ", {} });
    addParameter ({ RRGroupAmount,
                    "RRGroupAmount",
                    "RR Groups",
                    "The number of groups that are cycled in a round robin manier. This is effectively just another "
                    "dimension for mapping samples and can be used for many different purposes (handling round "
                    "robins is just the default).",
                    {} });
    addParameter ({ SamplerRepeatMode,
                    "SamplerRepeatMode",
                    "Retrigger",
                    "Determines how the sampler treats repeated notes.  ",
                    {} });
    addParameter ({ PitchTracking,
                    "PitchTracking",
                    "PitchTracking",
                    "Enables pitch ratio modification for different notes than the root note. Disable this for drum "
                    "samples.",
                    {} });
    addParameter (
        { OneShot, "OneShot", "OneShot", "Plays the whole sample (ignores the note off) if set to enabled.", {} });
    addParameter ({ CrossfadeGroups,
                    "CrossfadeGroups",
                    "Group XF",
                    "If enabled, the groups are played simultanously and can be crossfaded with the Group-Fade "
                    "Modulation Chain.",
                    {} });
    addParameter ({ Purged,
                    "Purged",
                    "Purged",
                    "If *Enabled*, it will unload all preload buffers and deactivate the sample playback to save "
                    "memory. The **Lazy load** option unloads all preload buffers and delays the preloading of a "
                    "sample until it is triggered for the first time.",
                    {} });
    addParameter ({ Reversed,
                    "Reversed",
                    "Reversed",
                    "If this is true, the samples will be fully loaded into preload buffer and reversed",
                    {} });
    addParameter ({ UseStaticMatrix,
                    "UseStaticMatrix",
                    "UseStaticMatrix",
                    "If this is true, then the routing matrix will not be resized when you load a sample map with "
                    "another mic position amount.",
                    {} });

    addChain ({ SampleStartModulation,
                "SampleStartModulation",
                "Sample Start",
                "Allows modification of the sample start if the sound allows this. The modulation range is depending "
                "on the *SampleStartMod* value of each sample.",
                {} });
    addChain ({ GroupFadeModulation,
                "CrossFadeModulation",
                "Group Fade",
                "Fades between the RR groups. This can be used for crossfading dynamics samples.",
                {} });
}

// The sample map and both chain holders are made before setVoiceAmount() is called: the voice
// rebuild it starts creates voices that use the chains and ends in refreshStreamingBuffers(),
// which reads the map.
ModulatorSampler::ModulatorSampler (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices), LookupTableProcessor (mc, numCrossfadeTables), voiceLimitValue (numVoices)
{
    sampleMap = std::make_unique<SampleMap> (*this);
    timestretchOptions = std::make_unique<TimestretchOptions>();
    for (auto& v : groupVolumes)
        v.store (1.0f);

    using Holder = ModulatorChain::BufferedChain;
    sampleStartHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Sample Start", Holder::VoiceStart, Modulation::GainMode });
    groupFadeHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Group Fade", Holder::Ordinary, Modulation::GainMode });
    groupFadeHolder->disableBufferSharing();

    // Plain pointers to chains that live in the holders. They are valid as long as the holders
    // are, so the destructor clears them before it deletes the holders.
    sampleStartChain = sampleStartHolder->getChain();
    groupFadeChain = groupFadeHolder->getChain();
    setGain (1.0f);

    for (const auto* name :
         { "PreloadSize", "BufferSize", "VoiceAmount", "RRGroupAmount", "SamplerRepeatMode", "PitchTracking", "OneShot",
           "CrossfadeGroups", "Purged", "Reversed", "UseStaticMatrix", "LowPassEnvelopeOrder", "Timestretching" })
        parameterNames.add (name);

    updateNumAttributes();

    for (const auto* state : { "SampleStartChainShown", "SettingsShown", "WaveformShown", "MapPanelShown", "TableShown",
                               "MidiSelectActive", "CrossfadeTableShown", "BigSampleMap", "ChannelShown" })
        editorStateIdentifiers.add (state);

    setEditorState ("MapPanelShown", true);
    setEditorState ("BigSampleMap", true);

    sampleStartChain->setColour (juce::Colour (0xff5e8127));
    groupFadeChain->setColour (juce::Colour (0xff884b29));

    setVoiceAmount (numVoices);
    ModulatorSynth::setVoiceLimit (voiceLimitValue * getGroupFactor());

    for (int i = 0; i < numCrossfadeTables; ++i)
        getTable (i)->setYTextConverter (ModulationHelpers::getDecibelText);

    // The syncer's slots are addressed through the current voice slot; it starts active, and the
    // mode decides from the first options on.
    tempoSyncer.slots.prepare (&tempoSyncVoiceSlot);
    tempoSyncer.clockSync.store (true);
}

ModulatorSampler::~ModulatorSampler()
{
    // A voice's deferred pre-roll on the loading thread reads the sounds and buffers that go
    // below: it ends first.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
            for (int m = 0; m < v->getNumMicPositions(); ++m)
                v->getStreamingVoice (m).getLoader().finishPendingPreRoll();

    if (tempoListenerAdded)
        if (auto* host = getModuleHost())
            host->removeTempoListener (&tempoSyncer);

    // The collectors listen to the sample map: they go first.
    setSoundCollector (nullptr);
    // With the map gone, clearSounds() skips the pool cleanup and refreshStreamingBuffers()
    // returns at once, so neither works on a map that is being destroyed.
    sampleMap.reset();
    inSoundChange = true;
    clearSounds();
    masterReference.clear();

    // The voices read the chains' buffers: they go before those do, deleted outside the locks.
    {
        juce::OwnedArray<juce::SynthesiserVoice> oldVoices;

        {
            LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
            oldVoices = takeVoicesOut();
        }
    }

    sampleStartChain = nullptr;
    groupFadeChain = nullptr;
    sampleStartHolder = nullptr;
    groupFadeHolder = nullptr;
}

Processor* ModulatorSampler::getChildProcessor (int index)
{
    // Uses the lookup of the const overload, so the mapping from index to chain exists once.
    // Casting the const away is allowed because this object is not const here.
    return const_cast<Processor*> (static_cast<const ModulatorSampler*> (this)->getChildProcessor (index));
}

const Processor* ModulatorSampler::getChildProcessor (int index) const
{
    if (index == SampleStartModulation)
        return sampleStartChain;

    if (index == GroupFadeModulation)
        return groupFadeChain;

    return ModulatorSynth::getChildProcessor (index);
}

void ModulatorSampler::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    // Without a valid rate the chains keep their earlier setup, while the streaming buffers below
    // still follow a new block size.
    if (sampleRate > 0.0)
    {
        sampleStartHolder->prepareToPlay (sampleRate, blockSize);
        groupFadeHolder->prepareToPlay (sampleRate, blockSize);
    }

    // The voice buffers are sized as a multiple of the block size, so they are refreshed when it
    // changes. A repeated call with the same size skips this work.
    if (blockSize > 0 && blockSize != lastBlockSize)
    {
        lastBlockSize = blockSize;
        refreshStreamingBuffers (false);
    }

    // A new rate needs new coefficients, so the set is made again for it.
    if (envelopeFilter != nullptr)
        createEnvelopeFilter();

    prepareGroupManager();
}

//==============================================================================
void ModulatorSampler::setVoiceAmount (int n)
{
    // Inside a synth group, the group's number of voices replaces the requested one.
    if (auto* g = getGroup())
        n = g->getNumVoices();

    n = juce::jlimit (1, maxVoiceAmount, n);

    if (n == voiceAmount)
        return;

    voiceAmount = n;

    // The limit can't stay above the number of voices: with a limit of 128, a change to 64 voices
    // lowers it to 64. It goes through setAttribute() so that listeners are told.
    if (voiceLimitValue > voiceAmount)
    {
        setAttribute (VoiceLimit, (float) voiceAmount, juce::sendNotificationAsync);
    }

    // voiceAmount is already stored at this point and the job reads it when it runs. Two quick
    // changes that are both queued therefore build the latest amount, and not each its own.
    callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                s->rebuildVoices();

            return SafeFunctionCall::OK;
        },
        false);
}

// Moves the voices out by a swap and gives their ownership to the caller. Nothing is deleted here,
// so the synth's lock is held briefly and the caller decides when the voices are destroyed.
juce::OwnedArray<juce::SynthesiserVoice> ModulatorSampler::takeVoicesOut()
{
    juce::OwnedArray<juce::SynthesiserVoice> taken;
    const juce::ScopedLock sl (lock);
    forgetVoiceLists();
    taken.swapWith (voices);
    return taken;
}

// Replaces the voices with new ones of the kind the channel count needs, then brings them to the
// sampler's current state. A setting that is kept per voice has to be applied again here, or it is
// lost with the next change of the voice amount or the mic positions.
void ModulatorSampler::rebuildVoices()
{
    // Declared outside the locked block so that the old voices outlive the lock. They are deleted
    // by clear() once the audio lock is free, which keeps the time the audio thread may have to
    // wait short.
    juce::OwnedArray<juce::SynthesiserVoice> oldVoices;

    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
        oldVoices = takeVoicesOut();

        for (int i = 0; i < voiceAmount; ++i)
        {
            if (numChannels == 1)
                addVoice (new ModulatorSamplerVoice (this));
            else
                addVoice (new MultiMicModulatorSamplerVoice (this, numChannels));
        }
    }

    oldVoices.clear();

    // New voices stream the kind the voice buffer holds (16-bit under a monolith map): a loader of
    // the other kind copies nothing across a buffer end, so the block would play stale samples.
    const bool useFloat = voiceBuffer == nullptr || voiceBuffer->isFloatingPoint();

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
            v->setStreamingBufferDataType (useFloat);

    if (getSampleRate() > 0.0)
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
                v->prepareToPlay (getSampleRate(), getLargestBlockSize());

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
        {
            v->setNonRealtime (nonRealtime);
            sendTimestretchToVoice (v);
        }

    setKillFadeTime (ModulatorSynth::getAttribute (KillFadeTime));
    // Both walk the voice list, so they run once the new voices are in it: the first hands them
    // the shared render buffers, the second sets the size of their loaders and their purge
    // reloaders.
    refreshStreamingBuffers (false);
    refreshVoiceLoaders();
}

void ModulatorSampler::onNonRealtimeChange (bool isNonRealtime)
{
    // Kept in a member as well, because rebuildVoices() passes it on to voices made later.
    nonRealtime = isNonRealtime;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
            v->setNonRealtime (isNonRealtime);
}

void ModulatorSampler::setVoiceLimit (int n)
{
    // The member keeps the limit per group, with 2 as the lowest value. The base class gets that
    // number times the group factor, so the two differ as soon as several groups sound together.
    voiceLimitValue = juce::jmax (2, n);
    ModulatorSynth::setVoiceLimit (voiceLimitValue * getGroupFactor());
}

int ModulatorSampler::getGroupFactor() const noexcept
{
    // Number of groups one note can start together. With crossfaded groups this is each group, so
    // a limit of 64 with 4 groups gives the base class 256. Otherwise it is the count of selected
    // groups, raised to at least 1 so that a count of 0 does not bring the limit down to 0.
    return crossfadeGroups ? rrGroupAmount.load() : juce::jmax (multiGroupCount.load(), 1);
}

void ModulatorSampler::updateVoiceLimit()
{
    ModulatorSynth::setVoiceLimit (voiceLimitValue * getGroupFactor());
}

// Counts a voice once for each enabled mic position, since each one is streamed: 10 sounding
// voices with 3 of 4 positions enabled give 30. A purged sampler reports 0.
int ModulatorSampler::getNumActiveVoices() const
{
    if (purgeState == 1)
        return 0;

    int enabled = 0;

    for (int i = 0; i < numChannels; ++i)
        enabled += channelData[(size_t) i].enabled ? 1 : 0;

    return ModulatorSynth::getNumActiveVoices() * enabled;
}

void ModulatorSampler::registerModuleType()
{
    ModulatorSamplerSoundPool::install();
    ProcessorCreators::add (getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new ModulatorSampler (a.mainController, a.id, a.numVoices); });
}

float ModulatorSampler::getAttribute (int index) const
{
    switch (index)
    {
    case PreloadSize:
        return (float) preloadSize;
    case BufferSize:
        return (float) bufferSize;
    case VoiceLimit:
        return (float) voiceLimitValue;
    case VoiceAmount:
        return (float) voiceAmount;
    case RRGroupAmount:
        return (float) rrGroupAmount;
    case SamplerRepeatMode:
        return (float) repeatMode;
    case PitchTracking:
        return pitchTracking ? 1.0f : 0.0f;
    case OneShot:
        return oneShot ? 1.0f : 0.0f;
    case CrossfadeGroups:
        return crossfadeGroups ? 1.0f : 0.0f;
    case Purged:
        // One number holds three states: 0 for loaded, 1 for purged and 2 for lazy loading.
        // applyPurgeMode() takes the same numbers, so a saved value brings its mode back.
        return (float) purgeState.load();
    case Reversed:
        return reversed ? 1.0f : 0.0f;
    case UseStaticMatrix:
        return useStaticMatrix ? 1.0f : 0.0f;
    case LowPassEnvelopeOrder:
        return 6.0f * (float) lowPassEnvelopeOrder.load();
    default:
        break;
    }

    if (index < ModulatorSynth::numModulatorSynthParameters)
        return ModulatorSynth::getAttribute (index);

    // Reached by an id that has no case above and lies beyond the base class's parameters.
    return -1.0f;
}

float ModulatorSampler::getDefaultValue (int index) const
{
    return index < ModulatorSynth::numModulatorSynthParameters ? ModulatorSynth::getDefaultValue (index) : 0.0f;
}

// Plain flags are written directly. Values that affect buffers, voices or loaded samples go
// through their setters or callOnLoadingThread(), so their effect may come after this method has
// returned.
void ModulatorSampler::applyAttribute (int index, float value)
{
    switch (index)
    {
    case PreloadSize:
    {
        // Captured by value, since the job may run after this method has returned. The comparison
        // sits inside the job and so uses the size that is current at that time. 0 is ignored,
        // while -1 is a valid size and loads whole samples.
        const int n = (int) value;
        callOnLoadingThread (
            [n] (Processor* p)
            {
                if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                {
                    if (n != 0 && n != s->preloadSize)
                    {
                        s->preloadSize = n;
                        s->requestPreloadSizeRefresh();
                    }

                    s->refreshStreamingBuffers (false);
                }

                return SafeFunctionCall::OK;
            },
            true);
        return;
    }
    case BufferSize:
        // Stored before the job is handed over, because refreshVoiceLoaders() reads the member
        // when it runs. With a preload factor of 2, a value of 4096 gives each loader 8192.
        bufferSize = (int) value;
        callOnLoadingThread (
            [] (Processor* p)
            {
                if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                    s->refreshVoiceLoaders();

                return SafeFunctionCall::OK;
            },
            false);
        return;
    case VoiceLimit:
        setVoiceLimit ((int) value);
        return;
    case VoiceAmount:
        setVoiceAmount ((int) value);
        return;
    case RRGroupAmount:
        setRRGroupAmount ((int) value);
        updateVoiceLimit();
        return;
    case SamplerRepeatMode:
        repeatMode = (int) value;
        return;
    case PitchTracking:
        pitchTracking = value > 0.5f;
        return;
    case OneShot:
        oneShot = value > 0.5f;
        return;
    case CrossfadeGroups:
        crossfadeGroups = value > 0.5f;
        updateVoiceLimit();
        return;
    case Purged:
        // Rounded and not cut off, so that a float just below 2 still selects mode 2.
        applyPurgeMode ((int) std::nearbyint (value));
        return;
    case Reversed:
        setReversed (value > 0.5f);
        return;
    case UseStaticMatrix:
        useStaticMatrix = value > 0.5f;
        return;
    case LowPassEnvelopeOrder:
        // The parameter moves in steps of 6 and the member holds the number of steps: 24 is stored
        // as 4, and getAttribute() answers 24 again. Rounding keeps 23.999 at 4, where a plain
        // cast would give 3.
        lowPassEnvelopeOrder.store ((int) std::nearbyint (value / 6.0f));
        return;
    case Timestretching:
        return;
    default:
        break;
    }

    if (index < ModulatorSynth::numModulatorSynthParameters)
        ModulatorSynth::applyAttribute (index, value);
}

//==============================================================================
ModulatorSamplerSound* ModulatorSampler::getSamplerSound (int index) const
{
    // The lock covers the lookup. An index outside the list, or a sound of another type, gives
    // null. The returned pointer holds no reference, so the sound must be kept alive by the list
    // or by another owner while it is used.
    const juce::ScopedLock sl (lock);
    return dynamic_cast<ModulatorSamplerSound*> (getSound (index).get());
}

void ModulatorSampler::addSamplerSound (ModulatorSamplerSound* s)
{
    LockHelper sl (getModuleHost(), LockHelpers::Type::SampleLock);
    addSound (s);
}

void ModulatorSampler::clearSounds()
{
    // An empty list ends here, so no buffers are refreshed and no change message is sent.
    if (getNumSounds() == 0)
        return;

    // The voices stop before the sounds go, so that none of them keeps streaming from a sound that
    // is being removed.
    resetAllVoices();

    {
        // Keep this order, the sample lock first and the list's own lock second. addSamplerSound()
        // and deleteSound() take them in the same order, with the list's lock inside addSound()
        // and removeSound(). Two threads that took them in opposite orders could block each other
        // for good.
        LockHelper sl (getModuleHost(), LockHelpers::Type::SampleLock);
        const juce::ScopedLock soundListLock (lock);

        // Sounds are reference counted and can outlive this list if something else still holds
        // them, so each one is told that the map has dropped it.
        for (int i = 0; i < getNumSounds(); ++i)
            if (auto* s = dynamic_cast<ModulatorSamplerSound*> (getSound (i).get()))
                s->setDeletedByMap();

        juce::Synthesiser::clearSounds();
    }

    setEnvelopeFilter (nullptr);

    // Runs after the list has let go of its sounds, because a monolith counts as unreferenced once
    // no sound uses it. The destructor gets here without a map.
    if (sampleMap != nullptr)
        if (auto* pool = sampleMap->getSoundPool())
            pool->clearUnreferencedMonoliths();

    refreshStreamingBuffers (false);
    sendOtherChangeMessage (CustomChange);
}

void ModulatorSampler::deleteSound (int index)
{
    // An index outside the list ends the call without a change. Voices that play this sound are
    // reset before it is removed, so that none is left with a sound the list has released.
    auto* sound = juce::isPositiveAndBelow (index, getNumSounds()) ? getSound (index).get() : nullptr;

    if (sound == nullptr)
        return;

    // The other voices play on.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i));
            v != nullptr && v->getCurrentSamplerSound() == sound)
            v->resetVoice();

    {
        LockHelper sl (getModuleHost(), LockHelpers::Type::SampleLock);
        removeSound (index);
    }

    refreshStreamingBuffers (false);
    sendOtherChangeMessage (CustomChange);
}

void ModulatorSampler::suspendStateChanged (bool shouldBeSuspended)
{
    sampleMap->getNotifier().getCollectorTimer().suspendTimer (shouldBeSuspended);
}

void ModulatorSampler::loadSampleMap (const PoolEntryReference& reference)
{
    // A map that is already loaded is not loaded again. A hash code of 0 does not count as a
    // match, so two such references still lead to a load.
    if (reference.getHashCode() == sampleMap->getReference().getHashCode() && reference.getHashCode() != 0)
        return;

    ScopedSoundWrite sw (*this);
    sampleMap->loadFromPool (reference);
}

void ModulatorSampler::clearSampleMap()
{
    // Spans both steps, so that the sounds and the map's own data change as one unit for code that
    // respects the sound lock.
    ScopedSoundWrite sw (*this);
    clearSounds();
    sampleMap->clear (juce::dontSendNotification);
}

// Runs f now, or gives it to the host, which kills the voices and calls it on the sample loading
// thread. True means f has run, false means it was handed over, so code after a call must not
// count on the effects of f unless it checks the answer. When loadingThreadOnly is false, the
// scripting thread may run f directly too.
bool ModulatorSampler::callOnLoadingThread (const SafeFunctionCall::Function& f, bool loadingThreadOnly)
{
    auto* host = getModuleHost();

    // Without a host there is no other thread to hand the work to.
    if (host == nullptr)
    {
        f (this);
        return true;
    }

    const auto thread = host->getCurrentThread();
    // The right thread alone is not enough. While this sampler is part of the audio path, the
    // sample lock must be held as well, or f would change sounds and voices that the audio thread
    // may be rendering.
    const bool mayRun = thread == KillStateTypes::SampleLoadingThread ||
                        (!loadingThreadOnly && thread == KillStateTypes::ScriptingThread);

    // Outside the audio path nothing renders this sampler: no need to stop the audio.
    if (mayRun && (!isAudioActive() || host->isLockHeldByCurrentThread (LockHelpers::Type::SampleLock)))
    {
        f (this);
        return true;
    }

    host->killVoicesAndCall (this, f, KillStateTypes::SampleLoadingThread);
    return false;
}

void ModulatorSampler::loadEmbeddedSampleMap (const juce::ValueTree& tree)
{
    // Copying a ValueTree copies a handle to the same data, so the job sees later edits to the
    // tree. restoreFromValueTree() passes a deep copy.
    auto copy = tree;
    callOnLoadingThread (
        [copy] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                s->sampleMap->loadFromTree (copy);

            return SafeFunctionCall::OK;
        },
        false);
}

void ModulatorSampler::reloadSampleMap()
{
    // Taken before the job and captured by value, because the job clears the map first and still
    // needs the reference afterwards.
    const auto ref = sampleMap->getReference();

    // If the reference can't be loaded again, the current map stays as it is and is not cleared
    // for nothing.
    if (!ref.isValid() || (ref.getMode() == PoolEntryReference::AbsolutePath && !ref.getFile().existsAsFile()))
        return;

    callOnLoadingThread (
        [ref] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
            {
                // Cleared first, since loadSampleMap() returns early when the map it is asked for
                // is the one already loaded.
                s->clearSampleMap();
                s->loadSampleMap (ref);
            }

            return SafeFunctionCall::OK;
        },
        true);
}

void ModulatorSampler::setRRGroupAmount (int n)
{
    rrGroupAmount = juce::jmax (1, n);
    // Ends the notes that were started under the old group count.
    allNotesOff (1, true);

    // New entries start at 1; entries kept from before keep their volume.
    const int previous = numGroupVolumes.load();
    const int now = juce::jmin (rrGroupAmount.load(), maxGroupVolumes);

    // Going from 2 to 5 groups sets slots 2 to 4. numGroupVolumes is raised afterwards, so
    // getGroupGain(), which checks that number first, does not reach a slot that has not been set
    // yet.
    for (int i = previous; i < now; ++i)
        groupVolumes[(size_t) i].store (1.0f);

    numGroupVolumes.store (juce::jmax (previous, now));
    // Until the next setGroupVolume(), getGroupGain() answers 1 whenever the groups are not
    // crossfaded.
    groupVolumesUsed.store (false);
    updateVoiceLimit();
}

void ModulatorSampler::refreshRRGroupAmountFromSounds()
{
    // Starts at 1, so a sampler without sounds, or with groups below 1, still ends up with one
    // group.
    juce::int64 highest = 1;

    for (auto* s : getSoundsForIteration())
        highest = juce::jmax (highest, static_cast<juce::int64> (s->getSampleProperty (SampleIds::RRGroup)));

    setAttribute (RRGroupAmount, (float) highest, juce::sendNotificationSync);
}

// Sets the number of mic positions and everything that depends on it: the routing, the kind of
// voices, the voice limit and the per-position data. The last of these is reset here, so suffixes
// and levels have to be filled in after this call, as setMicPositions() and restoreFromValueTree()
// do.
void ModulatorSampler::setNumChannels (int n)
{
    numChannels = juce::jlimit (1, maxMicPositions, n);

    // A static matrix keeps the connections the user made, whatever the new number of positions
    // is.
    if (!useStaticMatrix)
    {
        auto& m = getMatrix();
        m.setNumSourceChannels (2 * numChannels);

        // Several mic pairs share the outputs: the stereo-pair rule would keep only the last one.
        m.setNumAllowedConnections (numChannels > 1 ? 2 * numChannels : 2);
        m.clearAllConnections();

        const bool stereoOut = m.getNumDestinationChannels() == 2;

        // Each position brings a stereo pair. With 3 positions and a stereo output, sources 0, 2
        // and 4 go to channel 0 and sources 1, 3 and 5 to channel 1. With another number of
        // outputs, source i goes to output i. The old connections are cleared above, so none of
        // them is left in the mix.
        for (int i = 0; i < 2 * numChannels; ++i)
            m.addConnection (i, stereoOut ? (i & 1) : i);
    }

    // The voice kind and its mic count follow the channels: rebuild even at the same amount.
    const int previousAmount = voiceAmount;
    // setVoiceAmount() clamps to at least 1, so no request equals 0 and its early return for an
    // unchanged amount can't apply.
    voiceAmount = 0;
    setVoiceAmount (previousAmount);
    updateVoiceLimit();

    for (int i = 0; i < maxMicPositions; ++i)
    {
        auto& c = channelData[(size_t) i];
        // Positions beyond the new count are switched off. A higher count leaves the flag of the
        // added ones as it was.
        c.enabled = c.enabled && i < numChannels;
        c.suffix = {};
        c.level = c.enabled ? 1.0f : 0.0f;
    }
}

void ModulatorSampler::setMicPositions (const juce::StringArray& suffixes)
{
    if (suffixes.isEmpty())
        return;

    setNumChannels (suffixes.size());

    for (int i = 0; i < numChannels; ++i)
        channelData[(size_t) i].suffix = suffixes[i];

    sendOtherChangeMessage (CustomChange);
}

const ModulatorSampler::ChannelData& ModulatorSampler::getChannelData (int index) const
{
    // An index out of range gets the first position, so the returned reference refers to a valid
    // entry for any argument.
    return channelData[(size_t) (juce::isPositiveAndBelow (index, numChannels) ? index : 0)];
}

// Caches whether any sound uses a release start, judged by its first mic position. handleNoteOff()
// can then decide without a walk over the sounds. refreshPreloadSizes() renews the flag after it
// got through the sounds.
void ModulatorSampler::refreshReleaseStartFlag()
{
    bool used = false;

    for (auto* s : getSoundsForIteration())
        if (auto* first = s->getReferenceToSound (0); first != nullptr && first->isReleaseStartEnabled())
            used = true;

    releaseStartUsed = used;
}

void ModulatorSampler::setReversed (bool shouldBeReversed)
{
    if (shouldBeReversed == reversed)
        return;

    callOnLoadingThread (
        [shouldBeReversed] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
            {
                // Changed inside the job, together with the sounds, so the flag does not run ahead
                // of the sample data. Sounds loaded later get it from refreshPreloadSizes().
                s->reversed = shouldBeReversed;

                for (auto* sound : s->getSoundsForIteration())
                    sound->setReversed (shouldBeReversed);

                // Reversed samples sit completely in memory, so the memory use has to be counted
                // again.
                s->refreshStreamingBuffers (false);
            }

            return SafeFunctionCall::OK;
        },
        true);
}

namespace
{
// Purging marks the sound. Unpurging also clears the mark on each mic sample, because
// preloadSound() gives a sample that is still marked a preload size of 0.
void applySoundPurge (ModulatorSamplerSound& sound, bool shouldBePurged)
{
    sound.setPurged (shouldBePurged);

    if (!shouldBePurged)
        for (int i = 0; i < sound.getNumMultiMicSamples(); ++i)
            if (auto* sample = sound.getReferenceToSound (i))
                sample->setPurged (false);
}
} // namespace

// Purges or unpurges the sounds. The synchronous form changes the flags and marks in place and
// leaves the preload buffers to the caller. The asynchronous form does the same in a job for the
// loading thread and refreshes the buffers too, so the old state stays visible until that job
// runs.
void ModulatorSampler::setPurged (bool shouldBePurged, bool asynchronous)
{
    if (shouldBePurged == purged)
        return;

    if (auto* host = getModuleHost())
    {
        const auto line = (shouldBePurged ? "**Purging samples** from " : "**Unpurging samples** from ") + getId();
        host->writeToConsole (line, 0, nullptr);
        host->getDebugLogger().logMessage (line);
    }

    if (!asynchronous)
    {
        purged = shouldBePurged;
        // Lazy loading takes priority over the purge flag in the published state.
        purgeState.store (lazyLoading ? 2 : (purged ? 1 : 0));

        for (auto* sound : getSoundsForIteration())
            applySoundPurge (*sound, shouldBePurged);

        return;
    }

    callOnLoadingThread (
        [shouldBePurged] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
            {
                s->purged = shouldBePurged;
                s->purgeState.store (s->lazyLoading ? 2 : (shouldBePurged ? 1 : 0));

                for (auto* sound : s->getSoundsForIteration())
                    applySoundPurge (*sound, shouldBePurged);

                // Requested after the marks have changed, since preloadSound() reads them to
                // choose between the full size and 0.
                s->requestPreloadSizeRefresh();
                s->refreshStreamingBuffers (false);
            }

            return SafeFunctionCall::OK;
        },
        true);
}

// Switches lazy loading on or off. Without the asynchronous part, the flag and the published state
// change and the buffers stay as they are.
void ModulatorSampler::setLazyLoading (bool shouldLoadLazily, bool asynchronous)
{
    if (shouldLoadLazily == lazyLoading)
        return;

    lazyLoading = shouldLoadLazily;
    purgeState.store (lazyLoading ? 2 : (purged ? 1 : 0));

    if (!asynchronous)
        return;

    callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
            {
                // Under lazy loading getEffectivePreloadSize() answers 0, so this refresh drops
                // the preload buffers. After lazy loading has been switched off, the same call
                // loads them at their normal size.
                if (s->getNumSounds() > 0)
                    s->requestPreloadSizeRefresh();

                s->refreshVoiceLoaders();
                s->refreshStreamingBuffers (false);
            }

            return SafeFunctionCall::OK;
        },
        true);
}

// Maps the one purge parameter onto two flags: 0 loads everything, 1 purges and 2 loads a sample
// when it is first triggered.
void ModulatorSampler::applyPurgeMode (int mode)
{
    if (mode == 2)
    {
        // A sample has to be unpurged before a trigger can load it. The synchronous form is used
        // so that the marks are gone before setLazyLoading() starts its refresh.
        setPurged (false, false);
        setLazyLoading (true, true);
        return;
    }

    const bool leavesLazyLoading = lazyLoading;

    if (lazyLoading)
    {
        // Set to the opposite of the wanted state on purpose, so that setPurged() below does not
        // return early as unchanged. Going from mode 2 to 0 sets purged to true, and setPurged
        // (false) then unpurges the sounds and loads them at full size.
        purged = mode != 1;
        lazyLoading = false;
        purgeState.store (purged ? 1 : 0);
    }

    setPurged (mode == 1, true);

    // The voices' reloaders go with lazy loading.
    if (leavesLazyLoading)
        callOnLoadingThread (
            [] (Processor* p)
            {
                if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                    s->refreshVoiceLoaders();

                return SafeFunctionCall::OK;
            },
            true);
}

//==============================================================================
// A refused change answers false, setMultiGroupState too: writing the 64th record into a slot
// that is never looked up, or dropping a command, while answering true would report a lost
// group change as done.
bool ModulatorSampler::pushGroupCommand (const GroupCommand& c)
{
    // Makes writers on different threads take turns. applyGroupCommands() pops without this lock,
    // so the audio thread does not wait for a setter.
    const juce::SpinLock::ScopedLockType sl (groupCommandWriteLock);

    if (groupCommands.push (c))
        return true;

    if (auto* host = getModuleHost())
        host->writeToConsole (getId() + ": too many group changes before the next block", 1, nullptr);

    return false;
}

// Claims a slot in the event table before the command is queued, so that the setter can refuse
// right away and the caller hears of it. An event id of -1 means the change is not tied to an
// event and needs no slot. renderNextBlock() sets the count back to 0 after each rendered block.
bool ModulatorSampler::reserveEventRecord (int eventId, const char* setter)
{
    if (eventId == -1)
        return true;

    int n = numReservedEventRecords.load();

    // On failure compare_exchange_weak loads the current count into n, so the next round works
    // with a fresh number. Two threads can't claim the same slot, and the loop ends once the table
    // is full.
    while (n < maxEventGroupRecords)
        if (numReservedEventRecords.compare_exchange_weak (n, n + 1))
            return true;

    if (auto* host = getModuleHost())
        host->writeToConsole (getId() + ": " + setter + " - more than " + juce::String (maxEventGroupRecords) +
                                  " event groups in one block, event " + juce::String (eventId) + " ignored",
                              1, nullptr);

    return false;
}

bool ModulatorSampler::setActiveGroup (int group, int eventId)
{
    // Groups count from 1 up to the group amount, and a number above it is refused before a slot
    // is claimed.
    if (group > rrGroupAmount)
        return false;

    if (!reserveEventRecord (eventId, "setActiveGroup"))
        return false;

    GroupCommand c;
    c.type = GroupCommand::ActiveGroup;
    c.group = group;
    c.eventId = eventId;

    if (!pushGroupCommand (c))
        return false;

    // The display follows at once, while groupState changes when the audio thread applies the
    // command. A change for a single event leaves the shown group alone until its note starts.
    if (eventId == -1)
        currentGroupShown.store (group);

    return true;
}

bool ModulatorSampler::setMultiGroupIndex (int group, bool enabled, int eventId)
{
    if (!reserveEventRecord (eventId, "setMultiGroupIndex"))
        return false;

    GroupCommand c;
    c.type = GroupCommand::MultiGroupIndex;
    c.group = group;
    c.enabled = enabled;
    c.eventId = eventId;

    if (!pushGroupCommand (c))
        return false;

    return group == -1 || group - 1 < rrGroupAmount;
}

bool ModulatorSampler::setMultiGroupState (const int* values, int count, int eventId)
{
    if (!reserveEventRecord (eventId, "setMultiGroupState"))
        return false;

    GroupCommand c;
    c.type = GroupCommand::MultiGroupState;
    c.count = count;
    c.eventId = eventId;

    // Reads 64 values whatever count says, so the array must hold at least that many. Each value
    // other than -1 sets the bit of its position: with entries 0 and 2 set, the mask is 5. The
    // count travels separately and serves the voice limit factor.
    for (int i = 0; i < 64; ++i)
        if (values[i] != -1)
            c.mask |= (juce::uint64) 1 << i;

    return pushGroupCommand (c);
}

void ModulatorSampler::applyGroupCommands() noexcept
{
    // What was queued when the block started; later commands wait for the next block.
    GroupCommand c;

    // The number of waiting commands is read once, so a setter that keeps pushing can't hold the
    // audio thread in this loop.
    for (auto n = groupCommands.getNumReady(); n > 0 && groupCommands.pop (c); --n)
    {
        applyGroupCommand (c);
        currentGroupShown.store (groupState.currentGroup);
    }
}

void ModulatorSampler::addEventRecord (int eventId, const GroupState& state) noexcept
{
    // The last slot is never looked up: the setters refuse what would land there.
    if (numEventGroupRecords >= maxEventGroupRecords)
        return;

    eventGroupTable[(size_t) numEventGroupRecords++] = { (juce::uint16) eventId, state };
}

void ModulatorSampler::applyGroupCommand (const GroupCommand& c) noexcept
{
    auto& st = groupState;

    if (c.type == GroupCommand::ActiveGroup)
    {
        if (c.eventId == -1)
        {
            st.currentGroup = (juce::uint8) c.group;
        }
        else
        {
            // A group for one event goes into the table and leaves the live state alone.
            // receiveEvent() fetches the record when that event's note starts and round robin is
            // off.
            GroupState d;
            d.currentGroup = (juce::uint8) c.group;
            addEventRecord (c.eventId, d);
        }

        return;
    }

    if (c.eventId != -1)
    {
        addEventRecord (c.eventId, GroupState());
        st = GroupState();
    }

    if (c.type == GroupCommand::MultiGroupState)
    {
        // The mask and the round robin flag exclude each other: a mask with bits set decides which
        // groups play, and an empty mask hands the choice back to the current group.
        st.mask = c.mask;
        st.roundRobin = st.mask == 0 ? 1 : 0;
        st.multiGroupCount = (juce::uint8) juce::jlimit (0, 255, c.count);
    }
    else if (c.group == -1)
    {
        // Group -1 stands for the whole mask, so one command selects or clears all 64 groups.
        st.mask = c.enabled ? ~(juce::uint64) 0 : 0;
        st.roundRobin = c.enabled ? 0 : 1;
        st.multiGroupCount = 0;
    }
    else
    {
        // Shifting a 64-bit value by 64 or more, or by a negative number, is undefined, so such
        // groups leave the mask as it is.
        if (juce::isPositiveAndBelow (c.group, 64))
        {
            const auto bit = (juce::uint64) 1 << c.group;

            if (c.enabled)
            {
                st.mask |= bit;
                st.roundRobin = 0;
            }
            else
            {
                st.mask &= ~bit;
                st.roundRobin = st.mask == 0 ? 1 : 0;
            }
        }

        // Clamped before it goes back into 8 bits: switching off a group at a count of 0 stays at
        // 0 and does not wrap to 255.
        st.multiGroupCount = (juce::uint8) juce::jlimit (0, 255, (int) st.multiGroupCount + (c.enabled ? 1 : -1));
    }

    // An atomic copy for getGroupFactor(), which code outside the audio thread can call as well.
    multiGroupCount.store (st.multiGroupCount);
}

void ModulatorSampler::setGroupVolume (int group, float gain)
{
    groupVolumesUsed.store (true);

    // -1 addresses the group that is currently shown.
    if (group == -1)
        group = currentGroupShown.load();

    // Groups count from 1 and the array from 0, so group 3 uses slot 2. Groups without a slot are
    // ignored.
    if (group < 1 || group > numGroupVolumes.load())
        return;

    // NaN, infinity and denormal numbers become 0. The first two would spread through everything
    // mixed with them, and denormals can slow the arithmetic down. Zero needs its own test because
    // fpclassify() does not report it as FP_NORMAL.
    const bool normal = std::isfinite (gain) && (gain == 0.0f || std::fpclassify (gain) == FP_NORMAL);
    groupVolumes[(size_t) (group - 1)].store (normal ? gain : 0.0f);
}

// Crossfaded groups use the fade chain's value, or 1 if that chain is bypassed or empty. Otherwise
// the stored volume of the current group applies once setGroupVolume() has been used. A current
// group without a stored volume then gives 0, which is silence.
float ModulatorSampler::getGroupGain() const noexcept
{
    if (crossfadeGroups)
        return groupFadeChain->isBypassed() || groupFadeChain->getNumChildProcessors() == 0 ? 1.0f : crossfadeValue;

    if (!groupVolumesUsed.load())
        return 1.0f;

    const int g = (int) groupState.currentGroup;
    return g >= 1 && g <= numGroupVolumes.load() ? groupVolumes[(size_t) (g - 1)].load() : 0.0f;
}

bool ModulatorSampler::isNoteNumberMapped (int note) const
{
    for (auto* s : getSoundsForIteration())
        if (s->appliesToNote (note))
            return true;

    return false;
}

// Decides whether a note may start a sound. Channel, note and velocity have to match, then the
// group, and at least one mic position must have sample data to play. Velocity arrives as 0 to 1
// and is cut down to a whole number, so 0.5 is tested as 63.
bool ModulatorSampler::soundCanBePlayed (juce::SynthesiserSound* s, int channel, int note, float velocity) const
{
    auto* sound = dynamic_cast<ModulatorSamplerSound*> (s);

    if (sound == nullptr || !sound->appliesToChannel (channel) || !sound->appliesToNote (note) ||
        !sound->appliesToVelocity ((int) (velocity * 127.0f)))
        return false;

    const auto group = (juce::int64) sound->getGroupMask();

    // With round robin, the sound's group has to be the current one, unless groups are crossfaded
    // and so sound together. Otherwise the mask decides: a sound in group 3 needs bit 3. The range
    // check comes first because it keeps the shift below 64.
    if (groupState.roundRobin != 0)
    {
        if (!crossfadeGroups && group != (juce::int64) groupState.currentGroup)
            return false;
    }
    else if (!juce::isPositiveAndBelow (group, (juce::int64) 64) ||
             (groupState.mask & ((juce::uint64) 1 << group)) == 0)
        return false;

    // Under lazy loading the trigger is what gets a sample loaded, so a missing preload must not
    // turn the note away.
    if (purgeState == 2)
        return true;

    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
        if (auto* streamed = sound->getReferenceToSound (i);
            streamed != nullptr && !streamed->isPurged() && streamed->getSampleLength() > 0)
            return true;

    return false;
}

void ModulatorSampler::receiveEvent (const VezuEvent& e)
{
    // Applied before the event is looked at, so a group command queued up to now already decides
    // which sounds this note starts.
    applyGroupCommands();

    auto* collector = getSoundCollector();

    if (collector != nullptr)
        collector->handleVezuEvent (e);

    // The group choice below is skipped while a sound collector is set.
    if (e.isNoteOn() && collector == nullptr)
    {
        // The switch scripts turn off before they choose groups per note, not the group state's
        // selection flag: with round robin off a note takes the group its record names.
        if (roundRobinEnabled.load (std::memory_order_relaxed))
        {
            // Moves on before the note plays: the group set last is the one the note after it leaves.
            const auto next = (juce::uint8) (groupState.currentGroup + 1);
            // With 3 groups the current group runs 1, 2, 3 and then 1 again.
            groupState.currentGroup =
                (int) next > rrGroupAmount.load (std::memory_order_relaxed) ? (juce::uint8) 1 : next;
        }
        else
        {
            // The first record with this event's id replaces the whole group state, and the sounds
            // for this note are then chosen by it. Without a record the state from before stays in
            // use.
            for (int i = 0; i < numEventGroupRecords; ++i)
            {
                if (eventGroupTable[(size_t) i].eventId == e.getEventId())
                {
                    groupState = eventGroupTable[(size_t) i].state;
                    multiGroupCount.store (groupState.multiGroupCount);
                    break;
                }
            }
        }
    }

    if (e.isNoteOn())
    {
        lastStartedGroup.store (groupState.currentGroup);
        currentGroupShown.store (groupState.currentGroup);
    }

    if (e.isNoteOn() || e.isNoteOff())
    {
        // Keeps the velocity of each held note and 0 for a released one. Transposing can move a
        // note outside 0 to 127, and such a note is left out because it has no slot.
        if (const int n = e.getNoteNumber() + e.getTransposeAmount(); juce::isPositiveAndBelow (n, 128))
            noteVelocities[(size_t) n].store (e.isNoteOn() ? (juce::uint8) e.getVelocity() : (juce::uint8) 0);

        sendOtherChangeMessage (CustomChange);
    }

    // The chains get the event before the one-shot check, so they also see the note-offs that the
    // synth below does not get.
    sampleStartHolder->handleVezuEvent (e);
    groupFadeHolder->handleVezuEvent (e);

    // In one-shot mode a note-off must not end the note, as the sample plays to its end.
    if (e.isNoteOff() && oneShot)
        return;

    ModulatorSynth::receiveEvent (e);
}

void ModulatorSampler::handleNoteOff (const VezuEvent& e)
{
    if (oneShot)
        return;

    // Comes before the base class handles the note-off. The cached flag spares samplers without
    // release starts the call.
    if (releaseStartUsed)
        jumpToReleaseStarts (e.getEventId(), e.getChannel());

    ModulatorSynth::handleNoteOff (e);
}

// Compares the numbers given out by prepareVoiceStart(), which differ even for voices with the
// same start time. A voice index beyond the table falls back to the start time.
bool ModulatorSampler::startedBefore (const ModulatorSynthVoice& a, const ModulatorSynthVoice& b) const noexcept
{
    const auto ia = (size_t) a.getVoiceIndex(), ib = (size_t) b.getVoiceIndex();

    if (ia < voiceStartOrder.size() && ib < voiceStartOrder.size())
        return voiceStartOrder[ia] < voiceStartOrder[ib];

    return a.getStartTime() < b.getStartTime();
}

void ModulatorSampler::markVoiceForRetriggerKill (ModulatorSynthVoice* v)
{
    if (v == nullptr || !v->isActive())
        return;

    // Mode 0 cuts the voice off, mode 1 lets it go through its normal release and mode 2 leaves it
    // playing.
    switch (repeatMode)
    {
    case 0:
        v->killVoice();
        break;
    case 1:
        v->stopNote (1.0f, true);
        break;
    case 2:
        break;
    default:
        // The other modes spare v and kill the voices on the same note that started before it. If
        // v started seventh, voices five and six on that note end. A voice that started after v is
        // left alone.
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* other = getSynthVoice (i); other != nullptr && other != v && other->isActive() &&
                                                 other->getCurrentlyPlayingNote() == v->getCurrentlyPlayingNote() &&
                                                 startedBefore (*other, *v))
                other->killVoice();

        break;
    }
}

void ModulatorSampler::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);

    // The counter rises with each start, which gives startedBefore() a strict order of the voices.
    if (juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
        voiceStartOrder[(size_t) voiceIndex] = ++voiceStartCounter;

    // Started before the chain's value is read further down, so that the value belongs to this
    // note.
    sampleStartHolder->startVoice (voiceIndex);
    groupFadeHolder->startVoice (voiceIndex);

    // The event's own start offset is passed with a negative sign: an offset of 480 becomes -480.
    // An active sample start modulation replaces it with the chain's value for this voice.
    float value = -(float) e.getStartOffset();

    if (!sampleStartChain->isBypassed() && sampleStartChain->hasActiveVoiceStartMods())
        value = sampleStartChain->getVoiceStartValueOfChain (voiceIndex);

    if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (voiceIndex)))
        v->setSampleStartValue (value);

    prepareTimestretchForVoice (voiceIndex);
}

void ModulatorSampler::renderNextBlock (juce::AudioSampleBuffer& outputBuffer, VezuEventList& inputEvents)
{
    // A purged sampler has nothing to play and leaves the output buffer as it is.
    if (purgeState == 1)
        return;

    applyGroupCommands();

    if (timestretchMode.load() == (int) TimestretchOptions::Mode::TimeVariant)
    {
        // Read once per block, so that the voices all work with the same ratio.
        const double ratio = getTimestretchRatio();

        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
                v->setTimestretchRatio (ratio);
    }

    ModulatorSynth::renderNextBlock (outputBuffer, inputEvents);
    updatePlaybackDisplay();

    // The state of the last record becomes the live one after the block: with group 2 set for one
    // event and group 4 for a later one, playback goes on from group 4. The records belong to this
    // block's notes, so the table is emptied.
    if (numEventGroupRecords > 0)
    {
        groupState = eventGroupTable[(size_t) (numEventGroupRecords - 1)].state;
        multiGroupCount.store (groupState.multiGroupCount);
        currentGroupShown.store (groupState.currentGroup);
        numEventGroupRecords = 0;
    }

    // Goes back to 0 after the table has been emptied, so that the setters can claim slots for the
    // next block.
    numReservedEventRecords.store (0);
}

//==============================================================================
void ModulatorSampler::setPreloadFactor (int factor)
{
    // The factor is at least 1 and multiplies both the preload size and the voices' streaming
    // buffers. Both are therefore refreshed below, the sounds first and then the loaders.
    factor = juce::jmax (1, factor);

    if (factor == preloadFactor.load())
        return;

    preloadFactor.store (factor);

    if (getNumSounds() > 0)
        requestPreloadSizeRefresh();

    callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
            {
                s->refreshVoiceLoaders();
                s->refreshStreamingBuffers (false);
            }

            return SafeFunctionCall::OK;
        },
        false);
}

// Size actually used for preloading: 0 under lazy loading, -1 for whole samples, otherwise the set
// size times the factor, so 8192 with a factor of 2 gives 16384. The value -1 is passed on
// unscaled, because -2 would no longer mean the whole sample.
int ModulatorSampler::getEffectivePreloadSize() const noexcept
{
    if (purgeState == 2)
        return 0;

    return preloadSize == -1 ? -1 : preloadFactor.load() * preloadSize;
}

void ModulatorSampler::requestPreloadSizeRefresh()
{
    if (getNumSounds() == 0)
        return;

    // While refreshes are deferred, a flag is set in place of a job. Many changes in a row then
    // lead to one refresh, started by runPendingPreloadRefresh().
    if (auto* host = getModuleHost(); host != nullptr && host->getSampleManager().isPreloadRefreshDeferred())
    {
        pendingPreloadRefresh.store (true);
        return;
    }

    queuePreloadSizeRefresh();
}

void ModulatorSampler::runPendingPreloadRefresh()
{
    // The flag is not cleared here. refreshPreloadSizes() does that once it got through the
    // sounds, so a refresh that was stopped or failed stays pending.
    if (!pendingPreloadRefresh.load())
        return;

    queuePreloadSizeRefresh();
}

void ModulatorSampler::queuePreloadSizeRefresh()
{
    callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                return s->refreshPreloadSizes() ? SafeFunctionCall::OK : SafeFunctionCall::cancelled;

            return SafeFunctionCall::OK;
        },
        true);
}

// Preloads one sample and answers false if that added a loading error. The error goes to the
// console, the log and the overlay, so callers just need to stop.
bool ModulatorSampler::preloadSound (StreamingSamplerSound* sample, int size)
{
    const auto name = sample->getFileName();
    // Compared with the count afterwards, since the list may still hold errors from earlier
    // attempts that must not be reported again.
    const int errorsBefore = sample->getLoadingErrors().size();
    // Missing or purged samples get a size of 0 and so take up no preload memory.
    sample->setPreloadSize (sample->isMissing() || sample->isPurged() ? 0 : size, true);
    // Closed after each sample and also after an error, so that a large map does not keep all its
    // files open.
    sample->closeFileHandle();

    if (sample->getLoadingErrors().size() > errorsBefore)
    {
        const auto& e = sample->getLoadingErrors().getReference (sample->getLoadingErrors().size() - 1);

        if (auto* host = getModuleHost())
        {
            const auto message = "Error at preloading sample " + name + ": " + e.errorDescription;
            host->writeToConsole (message, 1, nullptr);
            host->getDebugLogger().logMessage (message);
            host->getOverlayMessageBroadcaster().postOverlayMessage (OverlayMessageBroadcaster::CustomErrorMessage,
                                                                     message);
        }

        return false;
    }

    return true;
}

// Loads the preload buffers of the sounds again at the current size and answers false if it was
// stopped or a sample failed. It must run where callOnLoadingThread() allows it, because it resets
// the voices and replaces buffers they read.
bool ModulatorSampler::refreshPreloadSizes()
{
    const int size = getEffectivePreloadSize();

    resetAllVoices();
    refreshingPreload = true;
    bool ok = true;

    auto* host = getModuleHost();
    auto* manager = host != nullptr ? &host->getSampleManager() : nullptr;
    auto sounds = getSoundsForIteration();
    // At least 1, so that the progress below can't divide by 0 when there are no sounds.
    const double total = (double) juce::jmax ((int) (sounds.end() - sounds.begin()) * numChannels, 1);
    int n = 0;

    const auto reportProgress = [&]
    {
        // Reported before the step is counted: 2 sounds with 2 positions each give 0, 0.25, 0.5
        // and 0.75.
        if (manager != nullptr)
            manager->setPreloadProgress ((double) n / total);

        ++n;
    };

    for (auto* sound : sounds)
    {
        // A stopped loading job (shutdown) leaves the rest as it is.
        if (manager != nullptr && manager->getPreloadJob().shouldExit())
        {
            ok = false;
            break;
        }

        sound->checkFileReference();

        if (numChannels == 1)
        {
            reportProgress();

            if (auto* first = sound->getReferenceToSound (0); first != nullptr && !preloadSound (first, size))
            {
                ok = false;
                break;
            }
        }
        else
        {
            for (int i = 0; i < numChannels && ok; ++i)
            {
                reportProgress();
                auto* sample = sound->getReferenceToSound (i);

                if (sample == nullptr)
                    continue;

                // Disabled mic positions are purged and not loaded, so they use no preload memory.
                if (channelData[(size_t) i].enabled)
                    ok = preloadSound (sample, size);
                else
                    sample->setPurged (true);
            }

            if (!ok)
                break;
        }

        // Done after preloading, because the buffers that were just filled hold the data in its
        // normal direction.
        sound->setReversed (reversed);
    }

    if (ok)
    {
        refreshReleaseStartFlag();
        refreshStreamingBuffers (false);
        pendingPreloadRefresh.store (false);
        sendOtherChangeMessage (CustomChange);
    }

    // Reached on the stopped and failed paths too, since the loop above is left with break and not
    // with return.
    refreshingPreload = false;
    return ok;
}

// Gives the loaders their new buffer size and renews the lazy loading jobs. The voices are reset
// first, so none is streaming from a buffer while it is resized.
void ModulatorSampler::refreshVoiceLoaders()
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
        {
            v->resetVoice();
            v->setLoaderBufferSize (bufferSize * preloadFactor.load());
            // New jobs: a queued one never runs again and leaves its sound to the next note.
            v->setUsesPurgeReloader (false);
            v->setUsesPurgeReloader (isLoadingLazily());
        }

    // With the jobs replaced, a load that was under way will not report back, so the sounds are
    // released from that state here.
    for (auto* sound : getSoundsForIteration())
        sound->endLazyLoad();
}

// Sizes the buffers the voices share for rendering, counts the memory in use and tells the
// listeners. With skipResize the buffers stay untouched and just the memory count is renewed.
// Without a map or a known block size there is nothing to size, so the call ends at once.
void ModulatorSampler::refreshStreamingBuffers (bool skipResize)
{
    const int blockSize = getLargestBlockSize();

    if (sampleMap == nullptr || blockSize <= 0)
        return;

    const bool monolith = (int) sampleMap->getValueTree()["SaveMode"] == 2;

    if (!skipResize)
    {
        const bool useFloat = !monolith;

        if (voiceBuffer == nullptr || voiceBuffer->isFloatingPoint() != useFloat)
        {
            // Made with 0 samples, so the size check further down gives it its proper length.
            voiceBuffer = std::make_unique<zevu::ZevuSampleBuffer> (useFloat, 2, 0);

            // The loaders stream the same kind the voice buffer holds.
            for (int i = 0; i < getNumVoices(); ++i)
                if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
                    v->setStreamingBufferDataType (useFloat);
        }

        // Room for a pitch ratio of 8, as a voice reads up to that many source samples per output
        // sample. The buffers grow and are not shrunk here.
        if (voiceBuffer->getNumSamples() < blockSize * 8)
            voiceBuffer->setSize (2, blockSize * 8);

        if (floatScratch.getNumSamples() < 8 * blockSize)
            floatScratch.setSize (2, 8 * blockSize);
    }

    juce::int64 preloadMemory = 0;
    double highestRatio = 8.0;

    for (auto* sound : getSoundsForIteration())
    {
        for (int i = 0; i < numChannels; ++i)
            if (auto* sample = sound->getReferenceToSound (i))
                preloadMemory += (juce::int64) sample->getMemoryUsage();

        highestRatio = juce::jmax (highestRatio, sound->getMaxPitchRatio());
    }

    // Sounds that can be pitched higher need more. With a block of 512 and a ratio of 10, the
    // length goes from 4096 to 6144, which includes a margin of 20 percent.
    if (!skipResize && highestRatio > 8.0)
        if (const int needed = juce::roundToInt (blockSize * highestRatio * 1.2); voiceBuffer->getNumSamples() < needed)
            voiceBuffer->setSize (2, needed);

    if (!skipResize)
    {
        // The voices share one voice buffer and one scratch buffer. They get the addresses again
        // because the buffer object may have been replaced above.
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
                v->setTemporaryVoiceBuffers (voiceBuffer.get(), &floatScratch);
    }

    // With float streaming, one mic position, a buffer size of 4096 and 64 voices, the streaming
    // part is 4194304. The cast on the first factor makes the whole product 64 bits wide, so large
    // setups do not overflow an int.
    memoryUsage.store ((juce::int64) (monolith ? 8 : 16) * numChannels * bufferSize * getNumVoices() + preloadMemory);
    sendOtherChangeMessage (CustomChange);

    // The memory displays listen to the pool.
    if (auto* pool = sampleMap->getSoundPool())
        pool->sendChangeMessage();
}

//==============================================================================
juce::ValueTree ModulatorSampler::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    // Written through getAttribute(), so the numbers have the scale that applyAttribute() takes on
    // restore.
    for (const auto& [id, index] :
         std::initializer_list<std::pair<const char*, int>>{ { "PreloadSize", PreloadSize },
                                                             { "BufferSize", BufferSize },
                                                             { "VoiceAmount", VoiceAmount },
                                                             { "SamplerRepeatMode", SamplerRepeatMode },
                                                             { "RRGroupAmount", RRGroupAmount },
                                                             { "PitchTracking", PitchTracking },
                                                             { "OneShot", OneShot },
                                                             { "CrossfadeGroups", CrossfadeGroups },
                                                             { "Purged", Purged },
                                                             { "Reversed", Reversed } })
        v.setProperty (id, getAttribute (index), nullptr);

    v.setProperty ("NumChannels", numChannels, nullptr);
    v.setProperty ("UseStaticMatrix", useStaticMatrix, nullptr);

    juce::ValueTree channels ("channels");

    for (int i = 0; i < numChannels; ++i)
        channels.addChild (channelData[(size_t) i].exportAsValueTree(), -1, nullptr);

    v.addChild (channels, -1, nullptr);

    // Left out when disabled. restoreFromValueTree() treats a missing child as the default
    // options.
    if (const auto options = getTimestretchOptions(); options.mode != (int) TimestretchOptions::Mode::Disabled)
        v.addChild (options.exportAsValueTree(), -1, nullptr);

    for (int i = 0; i < numCrossfadeTables; ++i)
        v.setProperty ("Group" + juce::String (i) + "Table", getTableUnchecked (i)->exportPoints(), nullptr);

    exportGroupLayers (v);

    const auto& map = sampleMap->getValueTree();
    const bool fromPool = sampleMap->getReference().isValid();

    // The whole map is embedded if it has samples but no pool reference, or if it was edited since
    // it was saved. Otherwise its reference is enough, and later changes to the pooled map reach
    // this sampler.
    if ((!fromPool && map.getNumChildren() > 0) || sampleMap->hasUnsavedChanges())
        v.addChild (map.createCopy(), -1, nullptr);
    else
        v.setProperty ("SampleMapID", sampleMap->getReferenceText(), nullptr);

    return v;
}

void ModulatorSampler::restoreFromValueTree (const juce::ValueTree& v)
{
    if (auto* host = getModuleHost())
        host->getSampleManager().setPreloadMessage ("Loading " + getId());

    // Through the setters: the voices' loaders and the preload buffers follow the restored sizes.
    setAttribute (PreloadSize, (float) (int) v["PreloadSize"], juce::dontSendNotification);
    useStaticMatrix = (bool) v["UseStaticMatrix"];
    applyAttribute (BufferSize, (float) (int) v.getProperty ("BufferSize", 4096));
    pitchTracking = (bool) v["PitchTracking"];
    oneShot = (bool) v["OneShot"];

    // Comes before the channel data is restored, because setNumChannels() resets suffixes and
    // levels.
    if (const int n = (int) v.getProperty ("NumChannels", 1); n != numChannels)
        setNumChannels (n);

    const auto channels = v.getChildWithName ("channels");

    for (int i = 0; i < numChannels && i < channels.getNumChildren(); ++i)
        channelData[(size_t) i].restoreFromValueTree (channels.getChild (i));

    setVoiceAmount ((int) v.getProperty ("VoiceAmount", voiceAmount));
    setReversed ((bool) v["Reversed"]);
    repeatMode = (int) v["SamplerRepeatMode"];
    applyAttribute (Purged, (float) v["Purged"]);

    // An embedded map wins over a reference. It goes in as a deep copy, as the load may run after
    // the caller has changed or dropped its tree.
    if (const auto embedded = v.getChildWithName ("samplemap"); embedded.isValid())
        loadEmbeddedSampleMap (embedded.createCopy());
    else if (const auto text = v["SampleMapID"].toString(); text.isNotEmpty())
    {
        auto* host = getModuleHost();
        const PoolEntryReference ref (host != nullptr ? host->getFrontendHandler() : nullptr, text,
                                      FileHandlerBase::SampleMaps);

        // A reference to an absolute path whose file is gone is skipped, so restoring carries on
        // without a map from it.
        if (ref.isValid() && (ref.getMode() != PoolEntryReference::AbsolutePath || ref.getFile().existsAsFile()))
            loadSampleMap (ref);
    }

    // Set before the group amount, because setRRGroupAmount() ends with updateVoiceLimit(), which
    // reads this flag.
    crossfadeGroups = (bool) v["CrossfadeGroups"];
    setRRGroupAmount ((int) v.getProperty ("RRGroupAmount", 1));
    restoreGroupLayers (v);

    // Without a child the options go back to their defaults.
    TimestretchOptions options;
    options.restoreFromValueTree (v.getChildWithName (TimestretchOptions::getStaticId()));
    setTimestretchOptions (options);

    for (int i = 0; i < numCrossfadeTables; ++i)
        if (!getTable (i)->restorePoints (v.getProperty ("Group" + juce::String (i) + "Table").toString()))
            if (auto* host = getModuleHost())
                host->writeToConsole (getId() + ": the crossfade table of group " + juce::String (i + 1) +
                                          " could not be read and keeps its points",
                                      1, nullptr);

    ModulatorSynth::restoreFromValueTree (v);
}

//==============================================================================
juce::String ModulatorSampler::checkSampleMapFiles (const juce::ValueTree& sampleMap, const juce::File& sampleFolder,
                                                    const juce::Array<juce::File>& sampleFiles, ModuleHost* host)
{
    // An empty answer means that nothing is missing. Otherwise the text is the first file that
    // could not be found, or a message about the folder.
    if (sampleMap.getNumChildren() == 0)
        return {};

    if (!sampleFolder.isDirectory())
        return "Sample Root folder does not exist";

    // Counts the separators, so "close;room;" gives 2. A map with a single position may have none
    // and gives 0, which both branches below allow for.
    const int m = sampleMap["MicPositions"].toString().retainCharacters (";").length();
    // Maps in subfolders use a slash in their ID, which can't be part of a file name:
    // "Strings/Long" looks for "Strings_Long.ch1".
    const auto name = sampleMap["ID"].toString().replaceCharacter ('/', '_');

    if ((int) sampleMap["SaveMode"] != 2)
    {
        const auto check = [&] (const juce::ValueTree& t, bool warnAboutAbsolutePaths) -> juce::String
        {
            const auto text = t["FileName"].toString();

            if (text.isEmpty())
                return {};

            // An absolute path will not resolve on another system.
            if (isAbsolutePathString (text))
            {
                if (warnAboutAbsolutePaths && host != nullptr)
                    host->showMessageWindow ("Absolute File path detected",
                                             "The sample " + text +
                                                 " is a absolute path which will not be resolved when using the "
                                                 "library on another system",
                                             3);

                // Reported as missing even if the file exists on this system. The message window
                // comes up just for samples with several mic positions.
                return text;
            }

            // Brings the stored text into the form of a path below the sample folder:
            // "{PROJECT_FOLDER}Piano\\C3.wav" becomes "Piano/C3.wav".
            const auto relative =
                text.replace ("{PROJECT_FOLDER}", "").replace ("{SAMPLE_FOLDER}", "").replaceCharacter ('\\', '/');

            // Looked up in the list passed in and not on disk, so the caller has to supply the
            // complete list of sample files.
            return sampleFiles.contains (sampleFolder.getChildFile (relative)) ? juce::String() : text;
        };

        for (const auto& s : sampleMap)
        {
            // A sample without position children is checked itself, whatever "MicPositions" says.
            if (m == 1 || s.getNumChildren() == 0)
            {
                if (auto r = check (s, false); r.isNotEmpty())
                    return r;
            }
            else
                for (const auto& c : s)
                    if (auto r = check (c, true); r.isNotEmpty())
                        return r;
        }

        return {};
    }

    // One position has no ";" and still its ".ch1" file.
    for (int i = 1; i <= juce::jmax (1, m); ++i)
        if (const auto f = sampleFolder.getChildFile (name + ".ch" + juce::String (i)); !f.existsAsFile())
            return f.getFullPathName();

    return {};
}

} // namespace vezu
