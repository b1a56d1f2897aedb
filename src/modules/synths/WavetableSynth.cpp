/*
 * Plays banks of equally long single-cycle tables, crossfading between neighbouring tables by a
 * modulated table index. A bank comes from a monolith file, from loose bank files or from
 * resynthesis of the audio in the sample slot, and each of these routes ends in loadBankTree,
 * which builds the sounds and swaps them in under the synth lock. Loads run through
 * killVoicesAndCall when there is a host. While rendering, a voice takes its sound in startNote,
 * moves a read position through it block by block, and can change to another mip-map level between
 * blocks. Table index changes reach the ramp through atomics and a generation counter.
 */
#include "modules/synths/WavetableSynth.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "modules/synths/WavetableBanks.h"
#include "runtime/ProjectInfo.h"
#include "runtime/math/FloatKernels.h"
#include "runtime/math/Interpolation.h"
#include "runtime/math/PitchDetection.h"

#include <cmath>

namespace vezu
{

namespace
{
// The order matters: exportAsValueTree and restoreFromValueTree address these names by position, 0
// to 3, and the constructor appends them to parameterNames in the same order. The strings are also
// property names in saved states, so a renamed entry no longer finds its stored value.
const char* const wavetableSynthOwnIds[] = { "HqMode", "LoadedBankIndex", "TableIndexValue", "RefreshMipmap" };

// Converting a float outside the int range, or a NaN, is undefined in C++, so the value is limited
// first and anything not finite becomes 0. The fraction is dropped towards zero: 2.9 gives 2 and
// -1.7 gives -1.
int wavetableSynthTruncated (float v) noexcept
{
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e9f, 1.0e9f, v) : 0;
}

// A synth without a host plays at factor 1, which leaves the increment computed in updateSound
// unchanged.
double wavetableSynthGlobalPitchFactorOf (ModulatorSynth& s)
{
    auto* host = s.getModuleHost();
    return host != nullptr ? host->getScriptedEngineSettings().getGlobalPitchFactor() : 1.0;
}

template <typename F> void forEachVoice (WavetableSynth& s, F&& f)
{
    // The voice list is fixed after construction; the flags are single atomics.
    for (int i = 0; i < s.getNumVoices(); ++i)
        if (auto* v = dynamic_cast<WavetableSynthVoice*> (s.getVoice (i)))
            f (*v);
}

// Gives an empty File when there is no controller or no project handler. The const_cast is needed
// because getProjectFileHandler takes a non-const pointer, while getWavetableList calls this from
// a const method.
juce::File audioFileFolderOf (const MainController* mc)
{
    if (mc == nullptr)
        return {};

    if (auto* project = ExpansionHandler::getProjectFileHandler (const_cast<MainController*> (mc)))
        return project->getSubDirectory (FileHandlerBase::AudioFiles);

    return {};
}
} // namespace

WavetableSynth::WavetableSynth (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices), AudioSampleProcessor (mc)
{
    listenToSlotFile (*this);

    using Holder = ModulatorChain::BufferedChain;
    // The two chains combine differently in fillTableIndexValues: this one multiplies the ramp
    // value, so its neutral value is 1, while the bipolar one is added afterwards, with 0 as
    // neutral.
    tableIndexHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Table Index", Holder::Ordinary, Modulation::GainMode });
    tableIndexBipolarHolder =
        std::make_unique<Holder> (Holder::Setup{ this, "Table Index Bipolar", Holder::Ordinary, Modulation::PanMode });

    // Only the multiplying chain is held to 0..1. The bipolar chain has to keep its negative
    // values, and the sum is limited later, in fillTableIndexValues.
    tableIndexHolder->setClampToUnitRange (true);

    for (auto* h : { tableIndexHolder.get(), tableIndexBipolarHolder.get() })
    {
        // With detection on, fillTableIndexValues has two sources per chain: the sample buffer
        // when it gets a read pointer, and the single constant value when the pointer is null.
        h->setDetectConstantBlocks (true);
        h->disableBufferSharing();
    }

    tableIndexChain = tableIndexHolder->getChain();
    tableIndexBipolarChain = tableIndexBipolarHolder->getChain();

    for (const auto* name : wavetableSynthOwnIds)
        parameterNames.add (name);

    updateNumAttributes();
    editorStateIdentifiers.add ("TableIndexChainShown");

    for (int i = 0; i < numVoices; ++i)
        addVoice (new WavetableSynthVoice (this));

    for (auto* c : { tableIndexChain, tableIndexBipolarChain })
        c->setColour (juce::Colour (0xff4d54b3));
}

// Slot notifications are ended first, so that no change of the slot's audio can ask for a load
// while the synth is being taken apart.
WavetableSynth::~WavetableSynth()
{
    stopListeningToSlotFile();

    // The voices read the chains' buffers and the sounds: stop them before those go.
    deleteAllVoices();
}

// Attributes -----------------------------------------------------------------------------------

float WavetableSynth::getAttribute (int index) const
{
    switch (index)
    {
    case HqMode:
        return hqMode.load() ? 1.0f : 0.0f;
    case LoadedBankIndex:
        return (float) currentBankIndex.load();
    case TableIndexValue:
        return tableIndexRamp.target.load();
    case RefreshMipmap:
        return refreshMipmap.load() ? 1.0f : 0.0f;
    default:
        if (index < 0)
            return 0.0f;

        // Indices below HqMode belong to the base class, so the four own parameters must stay
        // directly after the base's. An index past the last own parameter reads as -1, a negative
        // one as 0.
        return index < HqMode ? ModulatorSynth::getAttribute (index) : -1.0f;
    }
}

float WavetableSynth::getDefaultValue (int index) const
{
    switch (index)
    {
    case HqMode:
    case TableIndexValue:
        return 1.0f;
    case LoadedBankIndex:
        return -1.0f;
    case RefreshMipmap:
        return 0.0f;
    default:
        if (index < 0)
            return 0.0f;

        return index < HqMode ? ModulatorSynth::getDefaultValue (index) : -1.0f;
    }
}

// HqMode and RefreshMipmap are kept twice: here for getAttribute and saved states, and as a copy
// in each voice that calculateBlock reads once per block. Both have to be written together.
// Unknown indices are ignored.
void WavetableSynth::applyAttribute (int index, float value)
{
    switch (index)
    {
    case HqMode:
        hqMode.store (value > 0.5f);
        // The stored flag is read once into the capture, so all voices receive the same value even
        // if another thread writes the attribute meanwhile.
        forEachVoice (*this, [b = hqMode.load()] (WavetableSynthVoice& v) { v.setCubicInterpolation (b); });
        break;
    case LoadedBankIndex:
        loadWavetableAtIndex (wavetableSynthTruncated (value));
        break;
    case TableIndexValue:
        setTableIndex (value);
        break;
    case RefreshMipmap:
        refreshMipmap.store (value > 0.5f);
        forEachVoice (*this, [b = refreshMipmap.load()] (WavetableSynthVoice& v) { v.setRefreshSound (b); });
        break;
    default:
        if (index >= 0 && index < HqMode)
            ModulatorSynth::applyAttribute (index, value);

        break;
    }
}

// Table index ------------------------------------------------------------------------------------

void WavetableSynth::setTableIndex (float value) noexcept
{
    auto& r = tableIndexRamp;
    // The target is written before the generation is raised with release order. pickUpRampTarget
    // reads the generation with acquire and only then the target, so whoever sees the new
    // generation also sees a target at least as new. A value that is not finite becomes 0.
    r.target.store (std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f);
    r.generation.fetch_add (1, std::memory_order_release);

    if (getNumActiveVoices() == 0)
    {
        const float rev = getReversedAmount();
        setDisplayTableIndex ((1.0f - value) * rev + (1.0f - rev) * value);
        triggerWaveformUpdate();
    }
}

// Hands a target set on any thread over to the ramp, which is touched only by the code that reads
// table index values. Several changes between two calls collapse into one, and the newest target
// wins.
void WavetableSynth::pickUpRampTarget() noexcept
{
    auto& r = tableIndexRamp;
    const int g = r.generation.load (std::memory_order_acquire);

    if (g == r.seenGeneration)
        return;

    // The length is set before the target so that the new glide already uses it. Setting the
    // target again on calls without a new generation is avoided by the early return above.
    r.seenGeneration = g;
    r.ramp.setRampLength (r.rampSteps.load (std::memory_order_relaxed));
    r.ramp.setTarget (r.target.load (std::memory_order_relaxed));
}

// Writes one final table position in 0..1 for each sample: ramp times the multiplying chain, plus
// the bipolar chain, limited, then mirrored for reversed banks. Both chains must have been
// calculated for this range beforehand, which calculateBlock does before it renders.
void WavetableSynth::fillTableIndexValues (float* dest, int startSample, int numSamples) noexcept
{
    pickUpRampTarget();

    const bool uActive = tableIndexChain->isActive();
    const bool bActive = tableIndexBipolarChain->isActive();
    // The pointer stays null for an inactive chain and can be null for a constant block. The loop
    // then takes the constant, which for inactive chains is the neutral 1 or 0.
    const float* u = uActive ? tableIndexHolder->getReadPointer (startSample) : nullptr;
    const float* b = bActive ? tableIndexBipolarHolder->getReadPointer (startSample) : nullptr;
    const float uConstant = uActive ? tableIndexHolder->getConstantValue() : 1.0f;
    const float bConstant = bActive ? tableIndexBipolarHolder->getConstantValue() : 0.0f;
    const float rev = reversedAmount.load (std::memory_order_relaxed);

    auto& ramp = tableIndexRamp.ramp;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = ramp.valueThenAdvance();

        // Written so that a NaN from a modulator reads as 0 (the reads take its integer part).
        const float raw = x * (u != nullptr ? u[i] : uConstant) + (b != nullptr ? b[i] : bConstant);
        const float t = raw > 0.0f ? (raw < 1.0f ? raw : 1.0f) : 0.0f;
        // A crossfade between t and 1 - t: rev = 0 keeps t, rev = 1 mirrors it. With a ramp value
        // of 0.8, a multiplier of 0.5 and an offset of 0.2, t is 0.6, and a reversed bank reads at
        // 0.4.
        dest[i] = (1.0f - t) * rev + (1.0f - rev) * t;
    }
}

float WavetableSynth::getTableIndexValue (int sampleIndex) noexcept
{
    float v = 0.0f;
    fillTableIndexValues (&v, sampleIndex, 1);
    return v;
}

// Called at note start so that the note begins on the set position instead of gliding to it. The
// pending target has to be picked up first: otherwise the jump would land on the old target and
// the next read would start a glide to the new one.
void WavetableSynth::jumpTableIndexRampToTarget() noexcept
{
    pickUpRampTarget();

    tableIndexRamp.ramp.jump();
}

// Chains ----------------------------------------------------------------------------------------

Processor* WavetableSynth::getChildProcessor (int index)
{
    // The lookup lives in the const overload alone. Casting the constness away is allowed here
    // because this object is itself not const.
    return const_cast<Processor*> (static_cast<const WavetableSynth*> (this)->getChildProcessor (index));
}

const Processor* WavetableSynth::getChildProcessor (int index) const
{
    if (index == TableIndexModulation)
        return tableIndexChain;

    if (index == TableIndexBipolarModulation)
        return tableIndexBipolarChain;

    return ModulatorSynth::getChildProcessor (index);
}

// Reaches only the sounds held right now. Sounds of a later load get the rate in loadBankTree, so
// the two places together keep every pitch ratio in line with the playback rate.
void WavetableSynth::updatePitchRatios (double rate)
{
    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* s = dynamic_cast<WavetableSound*> (getSound (i).get()))
            s->setPlaybackSampleRate (rate);
}

void WavetableSynth::prepareToPlay (double newSampleRate, int blockSize)
{
    {
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

        // The ratios are rewritten under the audio lock because voices read pitchRatio while they
        // render. A rate of -1 or a lock that reports it must stop leaves them as they are.
        if (newSampleRate > -1.0 && !audioLock.mustStop())
            updatePitchRatios (newSampleRate);
    }

    if (blockSize > 0 && newSampleRate > 0.0)
    {
        // Only the step count is published here. The ramp itself belongs to the rendering side,
        // and pickUpRampTarget gives it this length together with the next target.
        tableIndexRamp.rampSteps.store (LinearRamp<float>::stepsForMilliseconds (newSampleRate, rampTimeMs));
    }

    // The base class is called even for a rate or block size that the checks below reject. The
    // chains' buffers are prepared only when both are usable.
    ModulatorSynth::prepareToPlay (newSampleRate, blockSize);

    if (newSampleRate == -1.0 || blockSize <= 0)
        return;

    tableIndexHolder->prepareToPlay (newSampleRate, blockSize);
    tableIndexBipolarHolder->prepareToPlay (newSampleRate, blockSize);
}

// The monophonic part of both chains is computed once per block, before the voices add their own
// part through calculateVoiceValues.
void WavetableSynth::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);
    tableIndexHolder->calculateMonophonicValues (startSample, numSamples);
    tableIndexBipolarHolder->calculateMonophonicValues (startSample, numSamples);
}

void WavetableSynth::receiveEvent (const VezuEvent& e)
{
    ModulatorSynth::receiveEvent (e);
    tableIndexHolder->handleVezuEvent (e);
    tableIndexBipolarHolder->handleVezuEvent (e);
}

// Both chains start their modulators for this voice here, ahead of the per-voice values that
// calculateBlock asks of them under the same voice index.
void WavetableSynth::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);
    tableIndexHolder->startVoice (voiceIndex);
    tableIndexBipolarHolder->startVoice (voiceIndex);
}

// Banks ----------------------------------------------------------------------------------------

juce::File WavetableSynth::getWavetableMonolith() const
{
    // The current expansion is looked at first, but only when it really holds the file. The
    // project's path is returned without such a test, so the result can name a file that does not
    // exist and callers must check existsAsFile themselves.
    auto* mc = const_cast<MainController*> (getMainController());

    if (mc == nullptr)
        return {};

    if (auto* eh = hostOf (mc)->getExpansionHandler())
    {
        if (auto* e = eh->getCurrentExpansion())
        {
            const auto f =
                e->getSubDirectory (FileHandlerBase::SampleMaps).getChildFile (WavetableBanks::monolithFileName);

            if (f.existsAsFile())
                return f;
        }
    }

    if (auto* project = ExpansionHandler::getProjectFileHandler (mc))
    {
        const auto samples = project->getSubDirectory (FileHandlerBase::Samples);

        if (samples != juce::File())
            return samples.getChildFile (WavetableBanks::monolithFileName);
    }

    return {};
}

// The list follows the order in which reloadWavetable counts bank files, but starts at 0: its
// first name belongs to bank index 1, since index 0 stands for no bank.
juce::StringArray WavetableSynth::getWavetableList() const
{
    juce::StringArray names;
    const auto monolith = getWavetableMonolith();

    // An existing monolith hides the loose bank files completely. If it cannot be opened or its
    // header is not accepted, the list is empty rather than filled from the folder, which agrees
    // with the choice made in reloadWavetable.
    if (monolith != juce::File() && monolith.existsAsFile())
    {
        juce::FileInputStream in (monolith);

        if (in.openedOk())
            if (auto entries = WavetableBanks::readWavetableMonolithHeader (in, project::productName))
                for (const auto& e : *entries)
                    names.add (e.name);

        return names;
    }

    for (const auto& f : WavetableBanks::findBankFiles (audioFileFolderOf (getMainController())))
        names.add (WavetableBanks::getBankName (f));

    return names;
}

void WavetableSynth::loadWavetableAtIndex (int index)
{
    // Asking for the loaded bank again does nothing. Resynthesis is the exception, because the
    // audio or the options behind the same index may have changed; audioBufferChanged and
    // externalDataLinked rely on that.
    if (index == currentBankIndex.load() && index != resynthesisIndex)
        return;

    // Stored before the load is requested, because reloadWavetable takes no argument and reads the
    // index from here when it runs.
    currentBankIndex.store (index);

    // The lambda captures nothing and finds the synth through the processor it is given, so it
    // does not depend on locals of this call, which may be gone when the loading thread runs it.
    auto f = [] (Processor* p)
    {
        if (auto* s = dynamic_cast<WavetableSynth*> (p))
            s->reloadWavetable();

        return SafeFunctionCall::OK;
    };

    // With a host, the voices are stopped and the load runs on the sample loading thread. Without
    // one, it runs at once on the calling thread.
    if (auto* host = getModuleHost())
        host->killVoicesAndCall (this, f, KillStateTypes::SampleLoadingThread);
    else
        f (this);
}

void WavetableSynth::reloadWavetable()
{
    const int index = currentBankIndex.load();

    // Tested before the range checks, because this index names the sample slot and not a position
    // in a file list.
    if (index == resynthesisIndex)
    {
        loadResynthesisBank();
        return;
    }

    // Index 0 and the remaining negative indices mean no bank: an empty tree clears the sounds.
    // File banks count from 1.
    if (index <= 0)
    {
        loadBankTree ({});
        return;
    }

    const auto monolith = getWavetableMonolith();

    if (monolith != juce::File() && monolith.existsAsFile())
    {
        juce::FileInputStream in (monolith);
        loadBankTree (in.openedOk() ? WavetableBanks::readMonolithBank (in, project::productName, index)
                                    : juce::ValueTree());
        return;
    }

    const auto files = WavetableBanks::findBankFiles (audioFileFolderOf (getMainController()));

    // An index past the end, for example from a saved state whose folder has lost files since,
    // clears the bank instead of keeping the sounds of the previous one.
    if (index < 1 || index > files.size())
    {
        loadBankTree ({});
        return;
    }

    loadBankTree (WavetableBanks::readBankFile (files.getReference (index - 1)));
}

// Resynthesis -------------------------------------------------------------------------------------

void WavetableSynth::setResynthesisOptions (const WavetableResynthesisOptions& o)
{
    // converterLock guards the options, the cache folder, the kept blob and the last error. The
    // getters return copies, so no caller works on the shared members, and the lock is never held
    // during a resynthesis.
    const juce::ScopedLock sl (converterLock);
    converterSettings = o;
}

WavetableResynthesisOptions WavetableSynth::getResynthesisOptions() const
{
    const juce::ScopedLock sl (converterLock);
    return converterSettings;
}

void WavetableSynth::setCacheFolder (const juce::File& f)
{
    const juce::ScopedLock sl (converterLock);
    cacheFolder = f;
}

juce::File WavetableSynth::getCacheFolder() const
{
    const juce::ScopedLock sl (converterLock);
    return cacheFolder;
}

juce::MemoryBlock WavetableSynth::getCacheBlob() const
{
    const juce::ScopedLock sl (converterLock);
    return cacheBlob;
}

juce::String WavetableSynth::getLastResynthesisError() const
{
    const juce::ScopedLock sl (converterLock);
    return lastResynthesisError;
}

juce::String WavetableSynth::getResynthesisCacheName() const
{
    // The name joins a hash of the audio reference with a hash of the options, so changing either
    // one leads to a different file. The post-processing list is not added to it, because the
    // cached tables are stored before post-processing.
    auto& audio = getBuffer();
    auto reference = audio.toBase64String();

    // Every buffer loaded from memory has the same reference: its samples tell them apart.
    if (reference == "{INTERNAL}")
    {
        juce::AudioBuffer<float> samples;
        double rate = 0.0;
        audio.copyCurrentRange (samples, rate);

        juce::uint64 h = 14695981039346656037ull;
        const auto mix = [&h] (const void* data, size_t numBytes)
        {
            for (size_t i = 0; i < numBytes; ++i)
                h = (h ^ static_cast<const juce::uint8*> (data)[i]) * 1099511628211ull;
        };

        // The rate goes into the hash first, since the same samples at another rate give another
        // resynthesis. Each byte is combined with XOR and then multiplied (64-bit FNV-1a), which
        // makes the order of the samples count as well as their values.
        mix (&rate, sizeof (rate));

        for (int c = 0; c < samples.getNumChannels(); ++c)
            mix (samples.getReadPointer (c), (size_t) samples.getNumSamples() * sizeof (float));

        reference << ":" << juce::String::toHexString ((juce::int64) h);
    }

    return juce::String ((juce::uint64) reference.hashCode64()) + "_" +
           juce::String (getResynthesisOptions().getHash());
}

// Returns false for a missing folder, no matching file, or a file that cannot be read or parsed.
// loadResynthesisBank treats all of these alike and analyses the audio again.
bool WavetableSynth::readResynthesisCache (WavetableTableSet& set)
{
    const auto folder = getCacheFolder();

    if (!folder.isDirectory())
        return false;

    const auto name = getResynthesisCacheName();

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.tmp"))
    {
        if (f.getFileNameWithoutExtension() != name)
            continue;

        juce::MemoryBlock mb;

        if (!f.loadFileAsData (mb))
            return false;

        {
            // The raw blob is kept so that rebuildFromStoredTables can apply new post-processing
            // without the file. The lock covers only this copy, not the parsing below.
            const juce::ScopedLock sl (converterLock);
            cacheBlob = mb;
        }

        return set.fromCacheBlob (mb);
    }

    return false;
}

// Called with the tables as analysed, before applyPostFx. Storing processed tables would make the
// effects pile up with each rebuild. Without a folder it returns before keeping the blob, and
// loadResynthesisBank then keeps it itself.
bool WavetableSynth::writeResynthesisCache (const WavetableTableSet& set)
{
    const auto folder = getCacheFolder();

    if (!folder.isDirectory())
        return false;

    auto mb = set.toCacheBlob();

    {
        const juce::ScopedLock sl (converterLock);
        cacheBlob = mb;
    }

    return folder.getChildFile (getResynthesisCacheName() + ".tmp").replaceWithData (mb.getData(), mb.getSize());
}

// Post-processing ---------------------------------------------------------------------------------

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Reads a copy of the table at a moving position. The weight 1 - f goes to the next sample and
// f to the current one; banks made so far were shaped this way.
template <bool Wrap, typename Speed> void readAtMovingPosition (float* t, int n, Speed speed)
{
    // The loop writes into t while it still reads samples on either side of the position, so it
    // needs the untouched original.
    std::vector<float> u (t, t + n);
    double p = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double f = std::fmod (p, 1.0);
        const int j = juce::jlimit (0, n - 1, (int) p);
        // The wrapping form joins the last sample to the first, as in a repeating cycle. The other
        // form stops at the end and repeats the last sample.
        const int next = Wrap ? (j + 1) % n : juce::jmin (j + 1, n - 1);
        // At p = 2.25, f is 0.25, and the result is 0.75 of sample 3 plus 0.25 of sample 2.
        t[i] = (float) (u[(size_t) next] * (1.0 - f) + u[(size_t) j] * f);

        p += speed (i);

        if (Wrap)
        {
            // fmod keeps the sign of its first argument, so a position that has run backwards past
            // the start is first lifted by one table length. With n = 2048, -3 becomes 2045.
            if (p < 0.0)
                p += n;

            p = std::fmod (p, (double) n);
        }
        else
            p = juce::jlimit (0.0, (double) (n - 1), p);
    }
}

template <int M> void fm (float* t, int n, float v)
{
    // The speed swings around 1 in M full sine periods per table, so the swings cancel out and the
    // position advances by about n in all. For v above 1 the speed turns negative in places, which
    // the wrap takes care of.
    readAtMovingPosition<true> (t, n, [n, v] (int i) { return 1.0 + v * std::sin (2.0 * pi * M * i / n); });
}
} // namespace

juce::StringArray WavetableSynth::PostFXProcessor::getTypeNames()
{
    return { "Identity", "Custom", "Sin",  "Warp",     "FM1",           "FM2",  "FM3",       "FM4",  "Sync",
             "Root",     "Clip",   "Tanh", "Bitcrush", "SampleAndHold", "Fold", "Normalise", "Phase" };
}

// The functions work in place on one channel of n samples. Types without a case yield nullptr, and
// applyPostFx skips those.
WavetableSynth::PostFXProcessor::Function WavetableSynth::PostFXProcessor::getFunction (int type) noexcept
{
    switch (type)
    {
    case Sin:
        return [] (float* t, int n, float v)
        {
            // v = 0 gives a factor of 1, which still bends the table to sin(t): a sample of 1
            // becomes about 0.84. v = 1 gives about 7.28, so the sine folds over more than once.
            const auto k = (double) (2.0f * v * juce::MathConstants<float>::pi + 1.0f);

            for (int i = 0; i < n; ++i)
                t[i] = (float) std::sin (t[i] * k);
        };
    case Warp:
        return [] (float* t, int n, float v)
        {
            // The speed runs in a straight line from 1 - 2(v - 0.5) at the first sample to 1 + 2(v
            // - 0.5) at the last, averaging 1. v = 0.5 keeps it constant; v = 1 starts at 0 and
            // ends at 2. A table of one sample has no slope, which avoids a division by zero.
            const double slope = n > 1 ? 4.0 / (n - 1) : 0.0;
            readAtMovingPosition<false> (t, n, [=] (int i) { return 1.0 + (slope * i - 2.0) * (v - 0.5); });
        };
    case FM1:
        return fm<1>;
    case FM2:
        return fm<2>;
    case FM3:
        return fm<3>;
    case FM4:
        return fm<4>;
    case Sync:
        return [] (float* t, int n, float v)
        {
            // Reading slower stretches the start of the table over its whole length: v = 0.5 uses
            // about the first half. The floor of 0.01 keeps the position moving forwards for v at
            // or above 1.
            const double speed = juce::jmax (1.0 - v, 0.01);
            readAtMovingPosition<false> (t, n, [=] (int) { return speed; });
        };
    case Root:
        return [] (float* t, int n, float v)
        {
            for (int i = 0; i < n; ++i)
                t[i] += (float) (v * std::sin (2.0 * pi * i / n));
        };
    case Clip:
        return [] (float* t, int n, float v)
        {
            // The limit runs from 1 at v = 0 down to 0.01, and the sign of v does not matter.
            // Capping at 0.99 keeps the table from being flattened to zero.
            const float l = 1.0f - juce::jmin (std::abs (v), 0.99f);
            juce::FloatVectorOperations::clip (t, t, -l, l, n);
        };
    case Tanh:
        return [] (float* t, int n, float v)
        {
            // v sets both the drive and the mix. At 0 the table is unchanged, at 1 only the shaped
            // signal with a drive of 10 remains.
            for (int i = 0; i < n; ++i)
                t[i] = v * FloatKernels::tanh (10.0f * v * t[i]) + (1.0f - v) * t[i];
        };
    case Bitcrush:
        return [] (float* t, int n, float v)
        {
            // Samples are cut towards zero to multiples of q. At v = 0.99, q is 0.25, so 0.6
            // becomes 0.5 and -0.6 becomes -0.5. A q of exactly 0 has to be left out, because fmod
            // by zero gives NaN.
            const float q = (v + 0.01f) * 0.25f;

            if (q == 0.0f)
                return;

            for (int i = 0; i < n; ++i)
                t[i] -= std::fmod (t[i], q);
        };
    case SampleAndHold:
        return [] (float* t, int n, float v)
        {
            // The hold length goes up to an eighth of the table: 256 samples for n = 2048 and v =
            // 1. At least 1 is needed because the loop divides by it.
            int h = juce::roundToInt (n * v * 0.125);
            h = h <= 0 ? 1 : juce::jmin (h, n);

            for (int i = 0; i < n; ++i)
                t[i] = t[(i / h) * h];
        };
    case Fold:
        return [] (float* t, int n, float v)
        {
            // Samples beyond the threshold are mirrored back once: with v = 0.5, 0.8 becomes 0.2
            // and -0.8 becomes -0.2. There is no second reflection, so with a low threshold the
            // result can lie beyond it on the other side.
            const float a = juce::jlimit (0.0f, 1.0f, 1.0f - v);

            for (int i = 0; i < n; ++i)
            {
                if (t[i] > a)
                    t[i] = 2.0f * a - t[i];
                else if (t[i] < -a)
                    t[i] = -2.0f * a - t[i];
            }
        };
    case Normalise:
        return [] (float* t, int n, float v)
        {
            if (v == 0.0f)
                return;

            const auto r = juce::FloatVectorOperations::findMinAndMax (t, n);
            const float peak = juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd()));

            // A silent table has nothing to scale (and would divide by zero).
            if (!(peak > 0.0f))
                return;

            const float c = juce::jlimit (0.0f, 1.0f, v);
            // Mixes the full normalising gain with 1. For a peak of 0.5 and v = 0.5 the gain is 1
            // + 0.5 = 1.5, which brings the peak to 0.75; v = 1 brings it to 1.
            juce::FloatVectorOperations::multiply (t, c / peak + 1.0f - c, n);
        };
    case Phase:
        return [] (float* t, int n, float v)
        {
            // Sample k becomes the first one: with n = 2048 and v = 0.25 the table starts at
            // sample 512. The limit keeps k inside the table, so v = 1 rotates by n - 1.
            const int k = juce::jlimit (0, n - 1, juce::roundToInt (n * (double) v));
            std::rotate (t, t + k, t + n);
        };
    default:
        return nullptr;
    }
}

float WavetableSynth::PostFXProcessor::getValue (double controlValue) const
{
    // Inversion mirrors the control before the range is applied, so the parameter's own limits and
    // any skew stay in force. An inverted control of 0.25 is looked up in the range as 0.75.
    const double x = juce::jlimit (0.0, 1.0, inverted ? 1.0 - controlValue : controlValue);
    return (float) range.convertFrom0to1 (x);
}

void WavetableSynth::setPostFXProcessors (std::vector<PostFXProcessor> newProcessors)
{
    {
        // Swapping pointers under the lock keeps the wait of a running applyPostFx short, and
        // leaves the old list in the argument.
        const juce::ScopedLock sl (postFxLock);
        std::swap (postFxProcessors, newProcessors);
    }

    // The old list goes here, outside the lock.
    newProcessors.clear();
}

int WavetableSynth::getNumPostFXProcessors() const
{
    const juce::ScopedLock sl (postFxLock);
    return (int) postFxProcessors.size();
}

void WavetableSynth::applyPostFx (WavetableTableSet& set)
{
    const int n = (int) set.tables.size();

    for (int t = 0; t < n; ++t)
    {
        // The place of a table in the set drives the effects, from 0 for the first to 1 for the
        // last: table 2 of 5 gets 0.5. A single table gets 0.
        const double position = n > 1 ? (double) t / (n - 1) : 0.0;
        auto& table = set.tables[(size_t) t];

        // Held for one table at a time, so setPostFXProcessors waits for one table at most and not
        // for the whole set.
        const juce::ScopedLock sl (postFxLock);

        for (const auto& p : postFxProcessors)
        {
            if (p.function == nullptr)
                continue;

            double control = position;

            // A processor with a lookup table bends the position through its curve; without one
            // the position is used directly. The result is limited again before getValue maps it
            // to the parameter range.
            if (auto* lookup = dynamic_cast<SampleLookupTable*> (p.table.get()))
                control =
                    juce::jlimit (0.0f, 1.0f, lookup->getInterpolatedValue (position, juce::dontSendNotification));

            const float value = p.getValue (control);

            // Each channel receives the same value, so both sides of a stereo table are shaped
            // alike.
            for (int c = 0; c < table.getNumChannels(); ++c)
                p.function (table.getWritePointer (c), table.getNumSamples(), value);
        }
    }

    // Has to come last, since the processors above can raise or lower the level of the tables.
    set.normalise();
}

// Accepts exactly the form built by getResynthesisCacheName: digits, one underscore, digits with
// an optional minus, then .tmp. "123_-45.tmp" passes, while "123.tmp", "_45.tmp" and "1_2_3.tmp"
// do not. If the naming changes, this test has to follow, or setResynthesisCacheFolder will leave
// the new files in place.
bool WavetableSynth::isCacheFileName (const juce::String& fileName)
{
    if (!fileName.endsWith (".tmp"))
        return false;

    const auto stem = fileName.dropLastCharacters (4);
    const int sep = stem.indexOfChar ('_');

    if (sep <= 0 || sep != stem.lastIndexOfChar ('_'))
        return false;

    const auto first = stem.substring (0, sep);
    auto second = stem.substring (sep + 1);

    if (second.startsWithChar ('-'))
        second = second.substring (1);

    return first.containsOnly ("0123456789") && second.isNotEmpty() && second.containsOnly ("0123456789");
}

void WavetableSynth::setResynthesisCacheFolder (const juce::File& folder, bool clear)
{
    setCacheFolder (folder);

    if (!clear || !folder.isDirectory())
        return;

    // Only our own cache names: the folder is the user's choice, and any other .tmp file in it
    // (another program's scratch data) would be lost.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.tmp"))
        if (isCacheFileName (f.getFileName()))
            f.deleteFile();
}

juce::AudioBuffer<float> WavetableSynth::getTablesAsBuffer() const
{
    // The counted reference keeps the sound alive after the lock is released, so the copying below
    // does not hold up rendering even if a load replaces the bank meanwhile.
    juce::ReferenceCountedObjectPtr<WavetableSound> s;

    {
        const juce::ScopedLock sl (lock);

        if (getNumSounds() > 0)
            s = dynamic_cast<WavetableSound*> (getSound (0).get());
    }

    if (s == nullptr || !s->isPlayable())
        return {};

    const int numChannels = s->stereo ? 2 : 1;
    juce::AudioBuffer<float> b (numChannels, s->tableSize * s->amount);

    for (int c = 0; c < numChannels; ++c)
        b.copyFrom (c, 0, s->wavetables, juce::jmin (c, s->wavetables.getNumChannels() - 1), 0, b.getNumSamples());

    return b;
}

void WavetableSynth::buildMipMapBank (WavetableTableSet& set)
{
    const auto o = getResynthesisOptions();
    const WavetableWriteOptions wo{ o.reverseOrder, false, o.phaseMode };

    // A range of no notes would never end; one semitone is the smallest step. Each range spans
    // the whole step: ending at k*step + 2*(step/2) - 1 would leave the last note of every odd
    // step without a table.
    const int step = juce::jmax (1, o.mipMapSize);

    // With a step of 12, the first level has root 6 and covers notes 0 to 11, and the next has
    // root 18 and covers notes 12 to 23.
    for (int k = 0, root = step / 2; root < 128; ++k, root += step)
        WavetableMipMap::build (root, k * step, k * step + step - 1, set).writeTree (wo);

    loadBankTree (set.bankTree);
}

// The route is: copy the audio, try the cache, otherwise analyse, keep the unprocessed tables,
// then post-process and build the levels. Cached and fresh tables join in the same last two steps,
// so the effects are applied exactly once either way.
void WavetableSynth::loadResynthesisBank()
{
    auto& audio = getBuffer();
    juce::AudioBuffer<float> source;
    double rate = 0.0;
    juce::Range<int> selection;

    {
        // Samples and range are taken under one lock so that they describe the same audio. The
        // slow work afterwards runs on the copy, with the slot free again.
        const juce::ScopedLock sl (audio.getBufferLock());
        audio.copyCurrentRange (source, rate);
        selection = audio.getLoopRange(); // the sample range, narrowed to the loop when it has one
    }

    if (source.getNumChannels() == 0 || source.getNumSamples() == 0)
    {
        // An empty slot is recorded as no bank, so a later change of the post-processing does not
        // try to rebuild from it.
        currentBankIndex.store (0);
        loadBankTree ({});
        return;
    }

    // A failed load must not leave the tables of the audio before it to rebuild from.
    {
        const juce::ScopedLock sl (converterLock);
        cacheBlob.reset();
    }

    const int length = juce::jmax (0, selection.getLength());
    // A selection of a power of two up to 2048 samples is taken as the cycle length itself: a loop
    // of 1024 needs no detection, one of 1000 does. A cycle of 0 leads to resynthesis further
    // down.
    const int cycle = (length > 0 && length <= 2048 && PitchDetection::isPowerOfTwo (length))
                          ? length
                          : WavetableResynthesis::detectCycleLength (source);

    const auto options = getResynthesisOptions();
    WavetableTableSet set;
    set.sampleRate = rate;
    set.numChannels = source.getNumChannels();

    if (readResynthesisCache (set))
    {
        applyPostFx (set);
        buildMipMapBank (set);
        return;
    }

    auto result = juce::Result::ok();

    // Exceptions become a failed result, so they share the error route below and do not escape
    // into the thread that runs the load. Tables finished before the failure are not used.
    try
    {
        if (cycle != 0 && !options.forceResynthesis)
            result = WavetableResynthesis::splitIntoCycles (source, cycle, set.tables);
        else
            result = WavetableResynthesis::resynthesise (source, rate, options, set, makeReporter());
    }
    catch (const std::exception& e)
    {
        result = juce::Result::fail (e.what());
    }
    catch (...)
    {
        result = juce::Result::fail ("Resynthesis failed");
    }

    {
        const juce::ScopedLock sl (converterLock);
        lastResynthesisError = result.getErrorMessage();
    }

    if (result.failed())
        WeakErrorHandler::deliver (options.errorHandler, result.getErrorMessage());

    if (result.failed() || set.tables.empty())
    {
        loadBankTree ({});
        return;
    }

    // Taken from the tables actually produced, whose channel count need not be that of the source.
    // It must be right before the set is written to the blob.
    set.numChannels = set.tables.front().getNumChannels();

    // Without a cache folder the blob is still kept: a new post-processing rebuilds from it.
    if (!writeResynthesisCache (set))
    {
        auto blob = set.toCacheBlob();
        const juce::ScopedLock sl (converterLock);
        cacheBlob = std::move (blob);
    }

    applyPostFx (set);
    buildMipMapBank (set);
}

// Without a main controller only the source name is filled in and both callbacks stay empty. They
// hold the controller by plain pointer, so the reporter must not outlive it.
WavetableResynthesis::Reporter WavetableSynth::makeReporter()
{
    WavetableResynthesis::Reporter r;
    r.sourceName = getBuffer().toBase64String();

    if (auto* mc = getMainController())
    {
        r.status = [mc] (const juce::String& text) { hostOf (mc)->getSampleManager().setPreloadMessage (text); };
        r.progress = [mc] (double p) { hostOf (mc)->getSampleManager().setPreloadProgress (p); };
    }

    return r;
}

// Repeats only the last two steps of a resynthesis from the kept, unprocessed tables, which spares
// the analysis when nothing but the effects has changed.
void WavetableSynth::rebuildFromStoredTables()
{
    if (currentBankIndex.load() != resynthesisIndex)
        return;

    const auto blob = getCacheBlob();
    WavetableTableSet set;

    // Nothing kept (the last load failed, or none ran yet): the whole load again.
    if (blob.isEmpty() || !set.fromCacheBlob (blob))
    {
        loadResynthesisBank();
        return;
    }

    applyPostFx (set);
    buildMipMapBank (set);
}

void WavetableSynth::applyPostFXAndRebuild (std::vector<PostFXProcessor> newProcessors)
{
    setPostFXProcessors (std::move (newProcessors));

    // For other banks the new list is only stored; it takes effect with the next resynthesis.
    if (currentBankIndex.load() != resynthesisIndex)
        return;

    auto f = [] (Processor* p)
    {
        if (auto* s = dynamic_cast<WavetableSynth*> (p))
            s->rebuildFromStoredTables();

        return SafeFunctionCall::OK;
    };

    if (auto* host = getModuleHost())
        host->killVoicesAndCall (this, f, KillStateTypes::SampleLoadingThread);
    else
        f (this);
}

void WavetableSynth::loadBankTree (const juce::ValueTree& bankTree)
{
    // Sounds are built (and the old ones freed) here, never on the audio thread.
    juce::ReferenceCountedArray<WavetableSound> newSounds;
    const double rate = Processor::getSampleRate();
    // Starts with the present value, so an empty tree keeps the reversal. Otherwise the last
    // wavetable child decides for the whole bank, as the synth holds only one such value.
    float rev = getReversedAmount();

    for (const auto& child : bankTree)
    {
        if (!child.hasType ("wavetable"))
            continue;

        auto* s = newSounds.add (new WavetableSound (child));
        s->setPlaybackSampleRate (rate);
        rev = s->reversed;
    }

    {
        // Rendering sees either the old set of sounds or the complete new one, because both the
        // clearing and the adding happen under this lock.
        const juce::ScopedLock sl (lock);
        clearSounds();

        for (auto* s : newSounds)
            addSound (s);
    }

    loadedBankTree = bankTree;
    reversedAmount.store (rev);
    triggerWaveformUpdate();
    // Raised last and with release order: a reader that sees the new count with acquire also sees
    // the sounds, tree and reversal stored before it.
    numBankLoads.fetch_add (1, std::memory_order_release);
}

void WavetableSynth::audioBufferChanged()
{
    loadWavetableAtIndex (resynthesisIndex);
}

// The external-data base's own description names this hook externalDataLinked; the wavetable
// synthesiser's description calls it onExternalDataChange. The base owns it: its name holds.
void WavetableSynth::externalDataLinked (DataType t, int index)
{
    // The call comes first in the condition on purpose: the link has to be followed with any bank
    // loaded, while a reload is needed only when the slot feeds the tables.
    if (followLinkedSlotFile (t, index) && currentBankIndex.load() == resynthesisIndex)
        loadWavetableAtIndex (resynthesisIndex);
}

// Display and state ------------------------------------------------------------------------------

void WavetableSynth::getWaveformTableValues (int, const float*& data, int& numValues, float& normalisation)
{
    auto* v = dynamic_cast<WavetableSynthVoice*> (getLastStartedVoice());

    if (v == nullptr)
    {
        data = nullptr;
        numValues = 0;
        normalisation = 1.0f;
        return;
    }

    // The voice's sound counts only while the bank still holds it (a load may have replaced it).
    const juce::ScopedLock sl (lock);

    if (auto* s = v->getCurrentSound(); s != nullptr && sounds.contains (s) && s->isPlayable())
    {
        const float rev = getReversedAmount();
        const float x = getDisplayTableIndex();
        const int k = juce::jlimit (0, s->amount - 1,
                                    juce::roundToInt (((1.0f - rev) * x + (1.0f - x) * rev) * (float) (s->amount - 1)));
        data = s->getTable (0, k);
        numValues = s->tableSize;
        normalisation = 1.0f / s->displayGainDivisor;
    }
}

juce::ValueTree WavetableSynth::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    v.setProperty (wavetableSynthOwnIds[0], (double) getAttribute (HqMode), nullptr);
    v.setProperty (wavetableSynthOwnIds[1], (double) getAttribute (LoadedBankIndex), nullptr);

    // The slot's audio goes into the state only when the bank is made from it. Other banks are
    // restored from their index alone.
    if (currentBankIndex.load() == resynthesisIndex)
        saveToValueTree (v);

    v.setProperty (wavetableSynthOwnIds[2], (double) getAttribute (TableIndexValue), nullptr);
    v.setProperty (wavetableSynthOwnIds[3], (double) getAttribute (RefreshMipmap), nullptr);
    return v;
}

void WavetableSynth::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);

    const auto bank = (float) (double) v.getProperty (wavetableSynthOwnIds[1], 0.0);

    if (wavetableSynthTruncated (bank) == resynthesisIndex)
    {
        // Stored directly and not through applyAttribute, which would start a resynthesis before
        // the audio from this tree is in the slot.
        currentBankIndex.store (resynthesisIndex);
        AudioSampleProcessor::restoreFromValueTree (v);
    }
    else
    {
        applyAttribute (LoadedBankIndex, bank);
    }

    // A tree without HqMode restores 0, meaning linear reads, although getDefaultValue gives 1 for
    // a new synth.
    applyAttribute (HqMode, (float) (double) v.getProperty (wavetableSynthOwnIds[0], 0.0));
    applyAttribute (TableIndexValue, (float) (double) v.getProperty (wavetableSynthOwnIds[2], 1.0));
    applyAttribute (RefreshMipmap, (float) (double) v.getProperty (wavetableSynthOwnIds[3], 0.0));
}

// Voice ----------------------------------------------------------------------------------------

WavetableSynthVoice::WavetableSynthVoice (WavetableSynth* owner) : ModulatorSynthVoice (owner), wavetableSynth (*owner)
{
    cubicInterpolation.store (owner->getAttribute (WavetableSynth::HqMode) > 0.5f);
    refreshSound.store (owner->getAttribute (WavetableSynth::RefreshMipmap) > 0.5f);
}

void WavetableSynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    // The transposed note sets both the frequency used to pick a level and the increment in
    // updateSound, while the base class below still receives the note as played.
    noteNumber = midiNoteNumber + getCurrentEvent().getTransposeAmount();
    // Sound and increment are cleared before updateSound. A leftover sound equal to the new one
    // would make it return early, and a leftover increment would scale the new note by its ratio
    // to the old one.
    currentSound.store (nullptr, std::memory_order_relaxed);
    baseDelta = 0.0;

    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);
    uptimeDelta = 0.0;

    noteFrequency = WavetableSound::noteToFrequency (noteNumber);
    // Must precede the start position below, because it sets tableSize. If the given sound is no
    // wavetable sound, the search by frequency takes over.
    updateSound (1.0, dynamic_cast<WavetableSound*> (s));
    wavetableSynth.jumpTableIndexRampToTarget();

    voiceUptime = ((double) getCurrentEvent().getStartOffset() / 441.0) * (double) tableSize;

    // renderTables expects the position inside one cycle. The test for 0 avoids a remainder by
    // zero, which would turn the position into NaN.
    if (tableSize > 0)
        voiceUptime = std::fmod (voiceUptime, (double) tableSize);
}

void WavetableSynthVoice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();
    currentSound.store (nullptr, std::memory_order_relaxed);
    baseDelta = 0.0;
}

// With a sound given, that sound is taken. With null, the level is chosen by the sounding
// frequency, and true is returned only when the voice really changed its sound.
bool WavetableSynthVoice::updateSound (double pitchFactor, WavetableSound* s) noexcept
{
    auto* current = getCurrentSound();

    if (s == nullptr)
    {
        // The pitch factor is included, so a bent note can leave its band: 440 Hz at factor 2
        // looks for the level containing 880 Hz. The band includes its lower end but not its upper
        // one, so adjoining bands never both match.
        const double f = pitchFactor * noteFrequency;

        const auto contains = [f] (const WavetableSound& w) noexcept
        { return w.lowestFrequency <= f && f < w.highestFrequency; };

        if (current != nullptr && contains (*current))
            return false;

        for (int i = 0; i < wavetableSynth.getNumSounds() && s == nullptr; ++i)
            if (auto* w = dynamic_cast<WavetableSound*> (wavetableSynth.getSound (i).get());
                w != nullptr && contains (*w))
                s = w;

        // A frequency outside all bands keeps the current sound instead of silencing the note.
        if (s == nullptr)
            return false;
    }

    if (s == current)
        return false;

    currentSound.store (s, std::memory_order_relaxed);
    tableSize = s->tableSize;

    // Table samples per output sample, before modulation. Note 72 on a root of 60 with a
    // pitchRatio of 2.5 and a global factor of 1 gives 2 * 2.5 = 5.
    const double d = std::pow (2.0, (double) (noteNumber - s->rootNote) / 12.0) * s->pitchRatio *
                     wavetableSynthGlobalPitchFactorOf (wavetableSynth);

    // The read position keeps its place in the cycle when the table length changes. The
    // increment and the note-start increment the base recomputes it from each block are scaled
    // alike: set to d alone, the next block would take the old sound's increment back (and lose
    // the pitch factor the base applies).
    if (baseDelta != 0.0)
    {
        const double ratio = d / baseDelta;
        voiceUptime *= ratio;
        uptimeDelta *= ratio;
        startUptimeDelta *= ratio;
    }
    else
    {
        uptimeDelta = d;
    }

    baseDelta = d;
    return true;
}

template <bool Cubic, bool PowerOfTwo>
void WavetableSynthVoice::renderTables (const WavetableSound& s, int startSample, int numSamples,
                                        const float* pitch) noexcept
{
    const int n = s.tableSize;
    const int a = s.amount;
    const int mask = n - 1;
    const bool stereo = s.stereo;

    // Negative indices need care: for a power of two the mask alone gives the right place, while %
    // keeps the sign, hence the added n and the second %.
    const auto wrap = [=] (int i) noexcept
    {
        if constexpr (PowerOfTwo)
            return i & mask;
        else
            return ((i % n) + n) % n;
    };

    float* left = voiceBuffer.getWritePointer (0, startSample);
    float* right = voiceBuffer.getWritePointer (1, startSample);
    const float* tables[2] = { s.getTable (0, 0), s.getTable (1, 0) };
    const double tableLength = (double) n;

    constexpr int chunkSize = 64;
    float tableIndex[chunkSize];

    for (int j = 0; j < numSamples; ++j)
    {
        // Table index values are fetched in runs of up to 64, which avoids a buffer of the block's
        // size on the audio thread. The last run is shortened to the samples left.
        if (j % chunkSize == 0)
            wavetableSynth.getTableIndexValues (tableIndex, startSample + j, juce::jmin (chunkSize, numSamples - j));

        const int i = (int) voiceUptime;
        // Neighbours wrap around the cycle: at i = 0 with n = 2048 they are 2047, 0, 1 and 2.
        // Adding n keeps the first index from going negative.
        const int p0 = wrap (i - 1 + n), p1 = wrap (i), p2 = wrap (i + 1), p3 = wrap (i + 2);

        // An index of 0.5 over 64 tables gives 31.5, an even blend of tables 31 and 32. An index
        // of 1 gives 63, where lo and hi coincide and the second read is skipped.
        const float t = tableIndex[j % chunkSize] * (float) (a - 1);
        const int lo = juce::jlimit (0, a - 1, (int) t);
        const int hi = juce::jmin (lo + 1, a - 1);
        const float tf = t - (float) lo;
        const float x = (float) voiceUptime - (float) i;

        const auto read = [&] (const float* y) noexcept
        {
            if constexpr (Cubic)
                return interpolateCatmullRom (y[p0], y[p1], y[p2], y[p3], x);
            else
                return (1.0f - x) * y[p1] + x * y[p2];
        };

        const auto blend = [&] (int channel) noexcept
        {
            const float va = read (tables[channel] + lo * n);
            return lo == hi ? va : (1.0f - tf) * va + tf * read (tables[channel] + hi * n);
        };

        left[j] = blend (0);

        if (stereo)
            right[j] = blend (1);

        // The increment is advanced per sample, so pitch modulation acts within the block. Without
        // pitch values the plain uptimeDelta is used.
        voiceUptime += (pitch != nullptr ? (double) pitch[startSample + j] : 1.0) * uptimeDelta;

        // The wrap covers the reads, but the position must stay within an int, even for a
        // long table played high.
        if (voiceUptime >= tableLength)
            voiceUptime = std::fmod (voiceUptime, tableLength);
    }
}

void WavetableSynthVoice::calculateBlock (int startSample, int numSamples)
{
    const float* pitch = wavetableSynth.getPitchValuesForVoice();
    auto* s = getCurrentSound();

    // Both chains must be calculated before rendering, as renderTables reads their buffers through
    // the table index values. They run for a silent voice too, so its modulators move on with
    // time.
    wavetableSynth.getTableIndexHolder().calculateVoiceValues (getVoiceIndex(), startSample, numSamples);
    wavetableSynth.getTableIndexBipolarHolder().calculateVoiceValues (getVoiceIndex(), startSample, numSamples);

    // Read now, because updateSound may replace the voice's sound further down, while the copy to
    // the right channel must follow the sound that filled this block.
    const bool stereo = s != nullptr && s->stereo;

    // The stored tableSize is the length to which the read position belongs. A sound of another
    // length would be read at a position that does not fit it, so the voice stays silent instead.
    if (s == nullptr || !s->isPlayable() || s->tableSize != tableSize)
    {
        voiceBuffer.clear (0, startSample, numSamples);
        voiceBuffer.clear (1, startSample, numSamples);
    }
    else
    {
        // Interpolation and index wrapping are fixed for the whole block here, so the sample loop
        // carries no tests for them.
        const bool cubicReads = cubicInterpolation.load (std::memory_order_relaxed);
        const bool powerOfTwo = juce::isPowerOfTwo (tableSize);

        if (cubicReads)
            powerOfTwo ? renderTables<true, true> (*s, startSample, numSamples, pitch)
                       : renderTables<true, false> (*s, startSample, numSamples, pitch);
        else
            powerOfTwo ? renderTables<false, true> (*s, startSample, numSamples, pitch)
                       : renderTables<false, false> (*s, startSample, numSamples, pitch);
    }

    // The level is changed after rendering, so a block is played from a single sound and the new
    // one starts with the next block.
    if (refreshSound.load (std::memory_order_relaxed) && baseDelta != 0.0)
    {
        // The pitch in the middle of the block stands for the whole block. Without pitch values,
        // the ratio of the current increment to the unmodulated one gives the factor.
        const double p = pitch != nullptr ? (double) pitch[startSample + numSamples / 2] : uptimeDelta / baseDelta;
        updateSound (p, nullptr);
    }

    // Mono tables fill only the left channel. The copy has to happen before the gain and the voice
    // effects, which work on both.
    if (!stereo)
        voiceBuffer.copyFrom (1, startSample, voiceBuffer, 0, startSample, numSamples);

    applyGainModulation (wavetableSynth.getVoiceGainValues(), wavetableSynth.getConstantGainModValue(), startSample,
                         numSamples);

    if (auto* fx = wavetableSynth.getEffectChain())
        fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);

    // Only the voice started last drives the display; otherwise several sounding voices would
    // overwrite each other's position.
    if (wavetableSynth.isLastStartedVoice (this))
    {
        wavetableSynth.setDisplayTableIndex (wavetableSynth.getTableIndexValue (startSample));
        wavetableSynth.triggerWaveformUpdate();

        // Resynthesised audio shows where in the slot's range the table index reads. A load
        // holding the slot skips this block's position rather than wait.
        if (wavetableSynth.getCurrentBankIndex() == WavetableSynth::resynthesisIndex)
        {
            auto& file = wavetableSynth.AudioSampleProcessor::getBuffer();
            const juce::ScopedTryLock sl (file.getBufferLock());

            if (sl.isLocked())
            {
                // The index is scaled to the length of the range: 48000 samples at an index of
                // 0.25 show position 12000.
                const auto r = file.getCurrentRange();
                file.setDisplayPosition ((float) (r.getEnd() - r.getStart()) * wavetableSynth.getDisplayTableIndex());
            }
        }
    }
}

} // namespace vezu
