#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"

#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "engine/files/FrontendHandler.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/synth/ModulatorSynthGroup.h"

namespace vezu
{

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
    enabled = static_cast<bool> (v["enabled"]);
    const auto db = static_cast<float> (v["level"]);
    level = db <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (db);
    suffix = v["suffix"].toString();
}

//==============================================================================
ModulatorSampler::SoundIterator::SoundIterator (const ModulatorSampler& s) : sampler (s), lock (s.soundLock)
{
    if (!canIterate())
        return;

    const juce::ScopedLock sl (s.lock);

    for (int i = 0; i < s.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<ModulatorSamplerSound*> (s.getSound (i).get()))
            sounds.add (sound);
}

ModulatorSamplerSound* ModulatorSampler::SoundIterator::getNextSound()
{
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

ModulatorSampler::ScopedSoundWrite::ScopedSoundWrite (ModulatorSampler& s) : sampler (s), previousMark (s.inSoundChange)
{
    sampler.inSoundChange = true;

    // The scoped lock does nothing when it is disabled or already held by this thread.
    writeLock.emplace (sampler.soundLock);
}

ModulatorSampler::ScopedSoundWrite::~ScopedSoundWrite()
{
    writeLock.reset();
    sampler.inSoundChange = previousMark;
}

//==============================================================================
namespace
{
juce::String gainToDecibelText (float gain)
{
    if (gain <= 0.0f)
        return "-INF dB";

    return juce::String (juce::Decibels::gainToDecibels (gain), 1) + " dB";
}
} // namespace

ModulatorSampler::ModulatorSampler (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices), LookupTableProcessor (mc, numCrossfadeTables), voiceLimitValue (numVoices)
{
    sampleMap = std::make_unique<SampleMap> (*this);
    groupVolumes.add (1.0f);

    using Holder = ModulatorChain::BufferedChain;
    sampleStartHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Sample Start", Holder::VoiceStart, Modulation::GainMode });
    groupFadeHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Group Fade", Holder::Ordinary, Modulation::GainMode });
    groupFadeHolder->disableBufferSharing();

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
        getTable (i)->setYTextConverter (gainToDecibelText);
}

ModulatorSampler::~ModulatorSampler()
{
    sampleMap.reset();
    inSoundChange = true;
    clearSounds();
    masterReference.clear();

    // The voices read the chains' buffers: stop them before those go.
    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
        clearVoices();
    }

    sampleStartChain = nullptr;
    groupFadeChain = nullptr;
    sampleStartHolder = nullptr;
    groupFadeHolder = nullptr;
}

Processor* ModulatorSampler::getChildProcessor (int index)
{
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

    if (sampleRate > 0.0)
    {
        sampleStartHolder->prepareToPlay (sampleRate, blockSize);
        groupFadeHolder->prepareToPlay (sampleRate, blockSize);
    }

    if (blockSize > 0 && blockSize != lastBlockSize)
        lastBlockSize = blockSize;
}

//==============================================================================
void ModulatorSampler::setVoiceAmount (int n)
{
    if (auto* g = getGroup())
        n = g->getNumVoices();

    n = juce::jlimit (1, maxVoiceAmount, n);

    if (n == voiceAmount)
        return;

    voiceAmount = n;

    if (voiceLimitValue > voiceAmount)
    {
        setAttribute (VoiceLimit, (float) voiceAmount, juce::sendNotificationAsync);
    }

    callOnLoadingThread (
        [] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
                s->rebuildVoices();

            return SafeFunctionCall::OK;
        },
        false);
}

void ModulatorSampler::rebuildVoices()
{
    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());
        clearVoices();

        for (int i = 0; i < voiceAmount; ++i)
        {
            if (numChannels == 1)
                addVoice (new ModulatorSamplerVoice (this));
            else
                addVoice (new MultiMicModulatorSamplerVoice (this, numChannels));
        }
    }

    if (getSampleRate() > 0.0)
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
                v->prepareToPlay (getSampleRate(), getLargestBlockSize());

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
            v->setNonRealtime (nonRealtime);

    setKillFadeTime (ModulatorSynth::getAttribute (KillFadeTime));
}

void ModulatorSampler::nonRealtimeModeChanged (bool isNonRealtime)
{
    nonRealtime = isNonRealtime;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (getVoice (i)))
            v->setNonRealtime (isNonRealtime);
}

void ModulatorSampler::setVoiceLimit (int n)
{
    voiceLimitValue = juce::jmax (2, n);
    ModulatorSynth::setVoiceLimit (voiceLimitValue * getGroupFactor());
}

int ModulatorSampler::getGroupFactor() const noexcept
{
    return crossfadeGroups ? rrGroupAmount : juce::jmax (multiGroupCount, 1);
}

void ModulatorSampler::updateVoiceLimit()
{
    ModulatorSynth::setVoiceLimit (voiceLimitValue * getGroupFactor());
}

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
        return (float) purgeState;
    case Reversed:
        return reversed ? 1.0f : 0.0f;
    case UseStaticMatrix:
        return useStaticMatrix ? 1.0f : 0.0f;
    case LowPassEnvelopeOrder:
        return 6.0f * (float) lowPassEnvelopeOrder;
    default:
        break;
    }

    if (index < ModulatorSynth::numModulatorSynthParameters)
        return ModulatorSynth::getAttribute (index);

    return -1.0f;
}

float ModulatorSampler::getDefaultValue (int index) const
{
    return index < ModulatorSynth::numModulatorSynthParameters ? ModulatorSynth::getDefaultValue (index) : 0.0f;
}

void ModulatorSampler::applyAttribute (int index, float value)
{
    switch (index)
    {
    case PreloadSize:
        preloadSize = (int) value;
        return;
    case BufferSize:
        bufferSize = (int) value;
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
        purgeState = juce::jlimit (0, 2, (int) value);
        return;
    case Reversed:
        setReversed (value > 0.5f);
        return;
    case UseStaticMatrix:
        useStaticMatrix = value > 0.5f;
        return;
    case LowPassEnvelopeOrder:
        lowPassEnvelopeOrder = (int) std::nearbyint (value / 6.0f);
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
    if (getNumSounds() == 0)
        return;

    resetAllVoices();

    {
        LockHelper sl (getModuleHost(), LockHelpers::Type::SampleLock);
        const juce::ScopedLock soundListLock (lock);

        for (int i = 0; i < getNumSounds(); ++i)
            if (auto* s = dynamic_cast<ModulatorSamplerSound*> (getSound (i).get()))
                s->setDeletedByMap();

        juce::Synthesiser::clearSounds();
    }

    if (sampleMap != nullptr)
        if (auto* pool = sampleMap->getSoundPool())
            pool->clearUnreferencedMonoliths();

    sendOtherChangeMessage (CustomChange);
}

void ModulatorSampler::deleteSound (int index)
{
    if (!juce::isPositiveAndBelow (index, getNumSounds()) || getSound (index) == nullptr)
        return;

    resetAllVoices();

    {
        LockHelper sl (getModuleHost(), LockHelpers::Type::SampleLock);
        removeSound (index);
    }

    sendOtherChangeMessage (CustomChange);
}

void ModulatorSampler::loadSampleMap (const PoolEntryReference& reference)
{
    if (reference.getHashCode() == sampleMap->getReference().getHashCode() && reference.getHashCode() != 0)
        return;

    ScopedSoundWrite sw (*this);
    sampleMap->loadFromPool (reference);
}

void ModulatorSampler::clearSampleMap()
{
    ScopedSoundWrite sw (*this);
    clearSounds();
    sampleMap->clear (juce::dontSendNotification);
}

bool ModulatorSampler::callOnLoadingThread (const SafeFunctionCall::Function& f, bool loadingThreadOnly)
{
    auto* host = getModuleHost();

    if (host == nullptr)
    {
        f (this);
        return true;
    }

    const auto thread = host->getCurrentThread();
    const bool mayRun = thread == KillStateTypes::SampleLoadingThread ||
                        (!loadingThreadOnly && thread == KillStateTypes::ScriptingThread);

    if (mayRun && host->isLockHeldByCurrentThread (LockHelpers::Type::SampleLock))
    {
        f (this);
        return true;
    }

    host->killVoicesAndCall (this, f, KillStateTypes::SampleLoadingThread);
    return false;
}

void ModulatorSampler::loadEmbeddedSampleMap (const juce::ValueTree& tree)
{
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
    const auto ref = sampleMap->getReference();

    if (!ref.isValid() || (ref.getMode() == PoolEntryReference::AbsolutePath && !ref.getFile().existsAsFile()))
        return;

    callOnLoadingThread (
        [ref] (Processor* p)
        {
            if (auto* s = dynamic_cast<ModulatorSampler*> (p))
            {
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
    allNotesOff (1, true);

    while (groupVolumes.size() < rrGroupAmount)
        groupVolumes.add (1.0f);

    groupVolumesUsed = false;
    updateVoiceLimit();
}

void ModulatorSampler::refreshRRGroupAmountFromSounds()
{
    juce::int64 highest = 1;

    for (auto* s : getSoundsForIteration())
        highest = juce::jmax (highest, static_cast<juce::int64> (s->getSampleProperty (SampleIds::RRGroup)));

    applyAttribute (RRGroupAmount, (float) highest);
}

void ModulatorSampler::setNumChannels (int n)
{
    numChannels = juce::jlimit (1, maxMicPositions, n);

    if (!useStaticMatrix)
    {
        auto& m = getMatrix();
        m.setNumSourceChannels (2 * numChannels);

        // Several mic pairs share the outputs: the stereo-pair rule would keep only the last one.
        m.setNumAllowedConnections (numChannels > 1 ? 2 * numChannels : 2);
        m.clearAllConnections();

        const bool stereoOut = m.getNumDestinationChannels() == 2;

        for (int i = 0; i < 2 * numChannels; ++i)
            m.addConnection (i, stereoOut ? (i & 1) : i);
    }

    // The voice kind and its mic count follow the channels: rebuild even at the same amount.
    const int previousAmount = voiceAmount;
    voiceAmount = 0;
    setVoiceAmount (previousAmount);
    updateVoiceLimit();

    for (int i = 0; i < maxMicPositions; ++i)
    {
        auto& c = channelData[(size_t) i];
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
    return channelData[(size_t) (juce::isPositiveAndBelow (index, numChannels) ? index : 0)];
}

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
    reversed = shouldBeReversed;
}

//==============================================================================
juce::ValueTree ModulatorSampler::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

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

    const auto& map = sampleMap->getValueTree();
    const bool fromPool = sampleMap->getReference().isValid();

    if ((!fromPool && map.getNumChildren() > 0) || sampleMap->hasUnsavedChanges())
        v.addChild (map.createCopy(), -1, nullptr);
    else
        v.setProperty ("SampleMapID", sampleMap->getReferenceText(), nullptr);

    return v;
}

void ModulatorSampler::restoreFromValueTree (const juce::ValueTree& v)
{
    if (auto* mc = getMainController())
        mc->getSampleManager().setPreloadMessage ("Loading " + getId());

    preloadSize = (int) v.getProperty ("PreloadSize", preloadSize);
    useStaticMatrix = (bool) v["UseStaticMatrix"];
    bufferSize = (int) v.getProperty ("BufferSize", 4096);
    pitchTracking = (bool) v["PitchTracking"];
    oneShot = (bool) v["OneShot"];

    if (const int n = (int) v.getProperty ("NumChannels", 1); n != numChannels)
        setNumChannels (n);

    const auto channels = v.getChildWithName ("channels");

    for (int i = 0; i < numChannels && i < channels.getNumChildren(); ++i)
        channelData[(size_t) i].restoreFromValueTree (channels.getChild (i));

    setVoiceAmount ((int) v.getProperty ("VoiceAmount", voiceAmount));
    setReversed ((bool) v["Reversed"]);
    repeatMode = (int) v["SamplerRepeatMode"];
    applyAttribute (Purged, (float) v["Purged"]);

    if (const auto embedded = v.getChildWithName ("samplemap"); embedded.isValid())
        loadEmbeddedSampleMap (embedded.createCopy());
    else if (const auto text = v["SampleMapID"].toString(); text.isNotEmpty())
    {
        auto* mc = getMainController();
        const PoolEntryReference ref (mc != nullptr ? mc->getFrontendHandler() : nullptr, text,
                                      FileHandlerBase::SampleMaps);

        if (ref.isValid() && (ref.getMode() != PoolEntryReference::AbsolutePath || ref.getFile().existsAsFile()))
            loadSampleMap (ref);
    }

    crossfadeGroups = (bool) v["CrossfadeGroups"];
    setRRGroupAmount ((int) v.getProperty ("RRGroupAmount", 1));

    ModulatorSynth::restoreFromValueTree (v);
}

//==============================================================================
juce::String ModulatorSampler::checkSampleMapFiles (const juce::ValueTree& sampleMap, const juce::File& sampleFolder,
                                                    const juce::Array<juce::File>& sampleFiles)
{
    if (sampleMap.getNumChildren() == 0)
        return {};

    if (!sampleFolder.isDirectory())
        return "Sample Root folder does not exist";

    const int m = sampleMap["MicPositions"].toString().retainCharacters (";").length();
    const auto name = sampleMap["ID"].toString().replaceCharacter ('/', '_');

    if ((int) sampleMap["SaveMode"] != 2)
    {
        const auto check = [&] (const juce::ValueTree& t) -> juce::String
        {
            const auto text = t["FileName"].toString();

            if (text.isEmpty())
                return {};

            // An absolute path will not resolve on another system.
            if (isAbsolutePathString (text))
                return text;

            const auto relative =
                text.replace ("{PROJECT_FOLDER}", "").replace ("{SAMPLE_FOLDER}", "").replaceCharacter ('\\', '/');

            return sampleFiles.contains (sampleFolder.getChildFile (relative)) ? juce::String() : text;
        };

        for (const auto& s : sampleMap)
        {
            // A sample without position children is checked itself, whatever "MicPositions" says.
            if (m == 1 || s.getNumChildren() == 0)
            {
                if (auto r = check (s); r.isNotEmpty())
                    return r;
            }
            else
                for (const auto& c : s)
                    if (auto r = check (c); r.isNotEmpty())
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
