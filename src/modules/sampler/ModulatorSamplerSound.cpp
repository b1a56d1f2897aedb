/*
 * Turns one sample's property tree into values the voices can read, and keeps the tree's numbers
 * consistent when they are edited. An edit moves dependent markers, is clamped to a range derived
 * from the current values and lands in the tree; applying the changed property then updates a
 * cached field or, for markers and loop settings, the streamed samples. Changes to streamed
 * samples run as jobs on the sample-loading thread after the voices are killed, except during
 * construction, where they take effect at once. Those jobs hold weak references, because the sound
 * may be deleted before they run. The pattern selection at the end works on the display text of
 * the file names.
 */
#include "modules/sampler/ModulatorSamplerSound.h"

#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"
#include "pools/pools/AudioFormatRegistry.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <cmath>
#include <regex>

namespace vezu
{

namespace
{

// Tree values may be numbers or text: "64" gives 64, and text that doesn't start with a number
// gives 0.
int toInt (const juce::var& v)
{
    if (v.isString())
        return v.toString().getIntValue();

    return static_cast<int> (v);
}

// These hold a table's text, so setSampleProperty stores them before its integer step, which would
// reduce the text to a number.
bool isTableProperty (const juce::Identifier& id)
{
    return id == SampleIds::GainTable || id == SampleIds::PitchTable || id == SampleIds::LowPassTable;
}

// Reads of these through getSampleProperty are limited to 0..127; the value in the tree stays as
// it is.
bool isSevenBitProperty (const juce::Identifier& id)
{
    return id == SampleIds::Root || id == SampleIds::HiKey || id == SampleIds::LoKey || id == SampleIds::HiVel ||
           id == SampleIds::LoVel || id == SampleIds::LowerVelocityXFade || id == SampleIds::UpperVelocityXFade;
}

// Gives -1 for an empty set, which setBounds relies on when it takes the larger of this and the
// new bound.
int highestMember (const std::bitset<128>& set)
{
    for (int i = 127; i >= 0; --i)
        if (set[(size_t) i])
            return i;

    return -1;
}

int lowestMember (const std::bitset<128>& set)
{
    for (int i = 0; i < 128; ++i)
        if (set[(size_t) i])
            return i;

    return -1;
}

} // namespace

//==============================================================================
ModulatorSamplerSound::ModulatorSamplerSound (SampleMap& m, const juce::ValueTree& sampleTree,
                                              ZevuMonolithInfo::Ptr monolith)
    : mainController (m.getSampler()->getMainController()), map (&m), data (sampleTree),
      undoManager (mainController != nullptr ? hostOf (mainController)->getControlUndoManager() : nullptr),
      multiMic (sampleTree.getNumChildren() > 0), pool (m.getSoundPool())
{
    if (multiMic)
    {
        // The order of the children becomes the order of the samples, so a child's index is also
        // its microphone index everywhere else.
        for (const auto& c : data)
            addStreamedSample (c, monolith);
    }
    else
        addStreamedSample (data, monolith);

    const auto gamma = static_cast<float> (m.getCrossfadeGamma());

    for (auto* s : samples)
    {
        if (s->getReleaseStartOptions() != m.getReleaseStartOptions())
            s->setReleaseStartOptions (m.getReleaseStartOptions());

        // Holds the preload back while gamma and the tree's properties are applied; the last loop
        // of the constructor releases it.
        s->setDelayPreloadInitialisation (true);
        s->setCrossfadeGamma (gamma);
    }

    // While this is false, applyPropertyChange writes markers straight to the samples. As queued
    // jobs they could arrive after the preload below has been requested.
    deferStreamingChanges = false;

    // Applying "Normalized" can add the stored gain to the tree, so the number of properties is
    // read anew on each pass. A property the tree lacks leaves its field at the initial value.
    for (int i = 0; i < data.getNumProperties(); ++i)
    {
        const auto id = data.getPropertyName (i);
        applyPropertyChange (id, data.getProperty (id));
    }

    // From here on voices may use the samples, so marker changes have to go through the kill-state
    // handler.
    deferStreamingChanges = true;

    // Each sample loads its preload once, with everything applied.
    for (auto* s : samples)
        if (s->isPreloadDelayed())
        {
            s->setDelayPreloadInitialisation (false);
            s->setPreloadSize (s->getRequestedPreloadSize(), true);
        }
}

ModulatorSamplerSound::~ModulatorSamplerSound()
{
    if (auto* p = pool.get())
        p->requestCleanup();

    samples.clear();

    // Each table keeps a plain reference to this sound, so the tables go while all of the sound's
    // members still exist.
    for (auto& e : envelopes)
        e.reset();

    // Queued jobs that still hold a weak reference get null from now on and do nothing.
    masterReference.clear();
}

// Appends the streamed sample for one tree node: the pool's instance if sharing is on and the
// storage kind fits, otherwise a new one that is then registered. Throws a LoadingError when the
// pool or the map is gone, which also ends the constructor.
void ModulatorSamplerSound::addStreamedSample (const juce::ValueTree& s, ZevuMonolithInfo::Ptr monolith)
{
    auto* p = pool.get();
    auto* m = map.get();

    if (p == nullptr || m == nullptr)
        throw StreamingSamplerSound::LoadingError{ s[SampleIds::FileName].toString(), "No sample pool" };

    auto fileName = s[SampleIds::FileName].toString();
    auto* handler = m->getFileHandler();

    // A monolith's sample is named by its place in the library, not by the machine's folders.
    if (monolith != nullptr && isAbsolutePathString (fileName) && handler != nullptr)
        fileName = "{PROJECT_FOLDER}" + FileHandlerBase::toSampleRelativePath (fileName);

    // This reference is the pool key, so the file name must have its final form before this point
    // or the same file would be looked up under two names.
    const PoolEntryReference ref (dynamic_cast<const PoolReferenceResolver*> (handler), fileName,
                                  FileHandlerBase::Samples);
    const bool wantsMonolith = monolith != nullptr;

    if (p->isSharingSamples())
    {
        if (auto existing = p->getSoundFromPool (ref))
        {
            // A pooled sample can be shared only if it reads from the same kind of storage. One of
            // the other kind leaves the pool and the new sample takes its key; sounds that already
            // use the old one keep it alive by their own reference.
            if (existing->isMonolithic() == wantsMonolith)
            {
                samples.add (existing);
                // Copying a ValueTree copies a handle to the same node, so this writes to the real
                // tree despite the const parameter. Without an undo manager the mark doesn't
                // become an undo step.
                juce::ValueTree (s).setProperty ("Duplicate", true, nullptr);
                return;
            }

            p->removeFromPool (ref);
        }
    }

    // Written in this case too, so that a true value already in the tree doesn't survive.
    juce::ValueTree (s).setProperty ("Duplicate", false, nullptr);

    StreamingSamplerSound::Ptr sample;

    if (wantsMonolith)
    {
        // In a monolith the channel is the child's position in the tree, for example 2 for the
        // third microphone; a single sample uses channel 0.
        const int channel = multiMic ? data.indexOf (s) : 0;
        sample = new StreamingSamplerSound (monolith, juce::jmax (0, channel), getIndexInSampleMap());
    }
    else
    {
        sample = new StreamingSamplerSound (ref, *p);
        sample->setPreloadSize (0, false);
    }

    samples.add (sample);
    p->addToPool ({ ref, sample.get() });
}

//==============================================================================
StreamingSamplerSound* ModulatorSamplerSound::getReferenceToSound (int index) const noexcept
{
    // The array checks the index itself and gives null when it is out of range.
    return samples[index].get();
}

// Opens a reader on the first call and keeps the result, so later calls cost nothing and don't
// notice a changed file.
int ModulatorSamplerSound::getFileLength() const
{
    if (fileLength < 0)
    {
        // Set before the file is opened: if no reader can be made, the length stays 0 and the
        // attempt isn't repeated.
        fileLength = 0;

        if (auto* s = samples.getFirst().get())
            if (std::unique_ptr<juce::AudioFormatReader> r (s->createAudioReader()); r != nullptr)
                fileLength = static_cast<int> (juce::jlimit<juce::int64> (0, 2147483646, r->lengthInSamples));
    }

    return fileLength;
}

// The index is derived from the tree's position and never stored, so it follows when samples are
// moved or removed. A tree without a parent gives -1.
int ModulatorSamplerSound::getIndexInSampleMap() const
{
    const auto parent = data.getParent();
    return parent.isValid() ? parent.indexOf (data) : -1;
}

juce::var ModulatorSamplerSound::getDefaultValue (const juce::Identifier& id) const
{
    if (id == SampleIds::ID)
        return getIndexInSampleMap();
    if (id == SampleIds::HiKey || id == SampleIds::HiVel)
        return 127;
    // This may open the file, through getFileLength, the first time it is asked for.
    if (id == SampleIds::SampleEnd || id == SampleIds::LoopEnd)
        return samples.isEmpty() ? 0 : getFileLength();
    if (id == SampleIds::Normalized || id == SampleIds::LoopEnabled || id == SampleIds::SampleState)
        return false;

    return 0;
}

juce::var ModulatorSamplerSound::getSampleProperty (const juce::Identifier& id) const
{
    if (id == SampleIds::ID)
        return getIndexInSampleMap();

    // The mask is handed out as a signed number because a var has no unsigned 64-bit type. With
    // group bit 63 set it reads as negative; casting back restores the same bits.
    if (id == SampleIds::RRGroup)
        return static_cast<juce::int64> (getGroupMask());

    // With several microphone positions the names sit in the children, and the first one stands
    // for the sound.
    if (id == SampleIds::FileName && data.getNumChildren() > 0)
        return data.getChild (0)[SampleIds::FileName];

    auto v = data.getProperty (id, getDefaultValue (id));

    if (isSevenBitProperty (id))
        return juce::jlimit (0, 127, toInt (v));

    return v;
}

// Unlike getSampleProperty this doesn't limit keys and velocities to 0..127; the range
// calculations work with the numbers as stored.
int ModulatorSamplerSound::getPropertyValueWithDefault (const juce::Identifier& id) const
{
    if (id == SampleIds::SampleEnd)
        return toInt (data.getProperty (id, getFileLength()));

    // An unset loop end follows the sample end, not the file length: with SampleEnd at 5000 in a
    // longer file it is 5000.
    if (id == SampleIds::LoopEnd)
        return toInt (data.getProperty (id, getPropertyValueWithDefault (SampleIds::SampleEnd)));

    return toInt (data.getProperty (id, getDefaultValue (id)));
}

juce::Range<int> ModulatorSamplerSound::getPropertyRange (const juce::Identifier& id) const
{
    // With the bounds [0, 0] setSampleProperty stores 0 for integer properties as long as there is
    // no streamed sample.
    if (samples.isEmpty())
        return {};

    const auto v = [this] (const juce::Identifier& i) { return getPropertyValueWithDefault (i); };
    // Keeps the end from falling below the start, which jlimit requires of its bounds.
    const auto range = [] (int start, int end) { return juce::Range<int> (start, juce::jmax (start, end)); };

    if (id == SampleIds::ID)
        return range (0, 2147483647);
    if (id == SampleIds::Root)
        return range (0, 127);
    if (id == SampleIds::HiKey)
        return range (v (SampleIds::LoKey), 127);
    if (id == SampleIds::LoKey)
        return range (0, v (SampleIds::HiKey));

    // Both velocity fades have to fit between the two velocity bounds. With HiVel 100, a lower
    // fade of 10 and an upper fade of 20, LoVel can go up to 70.
    const int loVel = v (SampleIds::LoVel), hiVel = v (SampleIds::HiVel);
    const int lower = v (SampleIds::LowerVelocityXFade), upper = v (SampleIds::UpperVelocityXFade);

    if (id == SampleIds::LoVel)
        return range (0, juce::jmax (0, hiVel - lower - upper));
    if (id == SampleIds::HiVel)
        return range (loVel + lower + upper, 127);
    if (id == SampleIds::LowerVelocityXFade)
        return range (0, juce::jmax (0, hiVel - upper - loVel));
    if (id == SampleIds::UpperVelocityXFade)
        return range (0, juce::jmax (0, hiVel - lower - loVel));
    if (id == SampleIds::Volume)
        return range (-100, 18);
    if (id == SampleIds::Pan || id == SampleIds::Pitch)
        return range (-100, 100);
    if (id == SampleIds::Normalized || id == SampleIds::LoopEnabled)
        return range (0, 1);
    if (id == SampleIds::SampleState)
        return range (0, 2);
    if (id == SampleIds::NumQuarters)
        return range (0, 128);

    // Read this late because asking for the sample end can open the file, which none of the
    // properties above need.
    const int start = v (SampleIds::SampleStart), end = v (SampleIds::SampleEnd);
    const int loopStart = v (SampleIds::LoopStart), loopEnd = v (SampleIds::LoopEnd);
    const int xfade = v (SampleIds::LoopXFade);

    if (id == SampleIds::SampleStart)
        return range (0, end);
    if (id == SampleIds::SampleEnd)
        return range (start, getFileLength());
    if (id == SampleIds::SampleStartMod)
        return range (0, end - start);
    // The crossfade must fit between sample start and loop start as well as inside the loop. With
    // start 1000, fade 200 and loop end 5000, the loop start may lie from 1200 to 4800.
    if (id == SampleIds::LoopStart)
        return range (start + xfade, loopEnd - xfade);
    if (id == SampleIds::LoopEnd)
        return range (loopStart + xfade, end);
    // The smaller of the two gaps limits the fade: start 1000, loop start 1500 and loop end 5000
    // allow at most 500.
    if (id == SampleIds::LoopXFade)
        return range (0, juce::jmin (loopStart - start, loopEnd - loopStart));
    if (id == SampleIds::ReleaseStart)
        return range (start, end);

    // An id not listed above gets [0, 0], so setSampleProperty would store 0 for it. Properties
    // with other content need their own branch there or a direct write to the tree.
    return {};
}

// Moves the markers that a new sample start or end would leave behind. Each goes through
// setSampleProperty, so it is clamped and takes part in undo like the edit itself. None of the
// properties set here has a branch of its own, so the recursion ends after one level.
void ModulatorSamplerSound::adjustDependentProperties (const juce::Identifier& id, int n, bool useUndo)
{
    const auto v = [this] (const juce::Identifier& i) { return getPropertyValueWithDefault (i); };
    const auto set = [this, useUndo] (const juce::Identifier& i, int value) { setSampleProperty (i, value, useUndo); };

    if (id == SampleIds::SampleStart)
    {
        // All values are read before the first write, so the tests below compare the markers as
        // they were before this edit.
        const int loopStart = v (SampleIds::LoopStart), loopEnd = v (SampleIds::LoopEnd);
        const int xfade = v (SampleIds::LoopXFade), end = v (SampleIds::SampleEnd);
        const int startMod = v (SampleIds::SampleStartMod), release = v (SampleIds::ReleaseStart);

        // The fade shrinks before the loop start moves, because the loop start's range depends on
        // it. With loop start 1100, fade 300 and a new start of 1000, the fade becomes 100.
        if (loopStart - xfade < n)
            set (SampleIds::LoopXFade, juce::jmax (0, loopStart - n));
        if (loopStart < n)
            set (SampleIds::LoopStart, n);
        // The start modulation can't reach past the end: with end 5000, new start 4500 and a
        // modulation of 800, it is cut to 500.
        if (end - n < startMod)
            set (SampleIds::SampleStartMod, end - n);
        if (loopEnd - xfade < n)
            set (SampleIds::LoopXFade, juce::jmax (0, loopEnd - n));
        if (loopEnd < n)
            set (SampleIds::LoopEnd, n);
        // A release start of 0, the default, isn't dragged along with the sample start.
        if (release < n && release != 0)
            set (SampleIds::ReleaseStart, n);
    }
    else if (id == SampleIds::SampleEnd)
    {
        const int loopStart = v (SampleIds::LoopStart), loopEnd = v (SampleIds::LoopEnd);
        const int release = v (SampleIds::ReleaseStart);

        if (n < loopEnd)
            set (SampleIds::LoopEnd, n);
        if (n < loopStart)
            set (SampleIds::LoopStart, n);
        if (n < release)
            set (SampleIds::ReleaseStart, n);
    }
}

void ModulatorSamplerSound::setSampleProperty (const juce::Identifier& id, const juce::var& value, bool useUndo)
{
    if (isTableProperty (id))
    {
        data.setProperty (id, value.toString(), undo (useUndo));
        return;
    }

    if (id == SampleIds::RRGroup)
    {
        // Stored as 64 bits, because toInt would cut off the groups above the lower 32.
        data.setProperty (id, static_cast<juce::int64> (value), undo (useUndo));
        return;
    }

    // A file name is text; the integer rule would replace it by 0.
    if (id == SampleIds::FileName)
    {
        auto target = multiMic ? data.getChild (0) : data;
        target.setProperty (id, value.toString(), undo (useUndo));
        return;
    }

    int n = toInt (value);
    // Dependents move first, and the range is then read from the tree as they left it. A request
    // outside it isn't refused but lands on the nearest bound.
    adjustDependentProperties (id, n, useUndo);
    const auto r = getPropertyRange (id);
    n = juce::jlimit (r.getStart(), r.getEnd(), n);
    data.setProperty (id, n, undo (useUndo));
}

void ModulatorSamplerSound::setGroupMask (juce::uint64 mask, bool useUndo)
{
    // The atomic is set at once so that note-on sees the new mask; the tree write after it serves
    // undo and storage. Relaxed order is enough, since no other data is published through the
    // mask.
    groupMask.store (mask, std::memory_order_relaxed);
    setSampleProperty (SampleIds::RRGroup, static_cast<juce::int64> (mask), useUndo);
}

// Half-open, hence the + 1: keys 60 to 71 give [60, 72). If the high key lies below the low key,
// the range is empty instead of inverted.
juce::Range<int> ModulatorSamplerSound::getNoteRange() const
{
    const int lo = toInt (data.getProperty (SampleIds::LoKey, 0));
    const int hi = toInt (data.getProperty (SampleIds::HiKey, 127));
    return { lo, juce::jmax (lo, hi + 1) };
}

juce::Range<int> ModulatorSamplerSound::getVelocityRange() const
{
    const int lo = toInt (data.getProperty (SampleIds::LoVel, 0));
    const int hi = toInt (data.getProperty (SampleIds::HiVel, 127));
    return { lo, juce::jmax (lo, hi + 1) };
}

// These settings live in the streamed samples and not in fields of the sound, which is why a
// change to them has to wait until the voices are killed.
bool ModulatorSamplerSound::isStreamingProperty (const juce::Identifier& id)
{
    return id == SampleIds::SampleStart || id == SampleIds::SampleEnd || id == SampleIds::SampleStartMod ||
           id == SampleIds::LoopStart || id == SampleIds::LoopEnd || id == SampleIds::LoopXFade ||
           id == SampleIds::LoopEnabled || id == SampleIds::ReleaseStart || id == SampleIds::SampleState;
}

// Moves one end of a contiguous key or velocity set and keeps the other. The bounds may arrive in
// either order: HiKey 72 on an empty set gives 0..72 and LoKey 60 then 60..72; LoKey 60 first
// gives just 60, and HiKey 72 extends it to 60..72.
void ModulatorSamplerSound::setBounds (std::bitset<128>& set, int n, bool upper)
{
    if (upper)
    {
        if (set.none())
            set.set();

        // A new upper bound below the old lower one pulls the lower one down: 60..72 with an upper
        // bound of 50 becomes just 50.
        const int c = juce::jmin (lowestMember (set), n, 127);
        set.reset();

        for (int i = juce::jmax (0, c); i <= juce::jmin (n, 127); ++i)
            set.set ((size_t) i);
    }
    else
    {
        // The mirrored case: 60..72 with a lower bound of 80 becomes just 80.
        int m = juce::jmax (highestMember (set), n);
        m = m < 0 ? 0 : m;
        set.reset();

        for (int i = juce::jmax (0, n); i <= juce::jmin (m, 127); ++i)
            set.set ((size_t) i);
    }
}

void ModulatorSamplerSound::applyPropertyChange (const juce::Identifier& id, const juce::var& value)
{
    const int n = toInt (value);

    if (isStreamingProperty (id))
    {
        // Direct during construction, when no voice plays the sound yet, or when there is no
        // controller to queue the job with.
        if (!deferStreamingChanges || mainController == nullptr)
        {
            applyStreamingProperty (id, n);
            return;
        }

        // The job captures the id and number by value and the sound weakly, so it neither keeps
        // the sound alive nor touches a deleted one.
        juce::WeakReference<ModulatorSamplerSound> safe (this);
        auto f = [safe, id, n] (Processor*)
        {
            if (auto* s = safe.get())
                s->applyStreamingProperty (id, n);

            return SafeFunctionCall::OK;
        };

        auto* m = map.get();
        auto* sampler = m != nullptr ? m->getSampler() : nullptr;
        hostOf (mainController)
            ->getKillStateHandler()
            .killVoicesAndCall (sampler, f, KillStateTypes::SampleLoadingThread);
        // Returns before the check at the end, which depends on the high key and root, not on
        // markers.
        return;
    }

    // Volume is in decibels: -6 gives a gain of about 0.5, and -100 or less gives exactly 0. Pitch
    // is in cents, so 100 gives a factor of about 1.059.
    if (id == SampleIds::Root)
        rootNote = n;
    else if (id == SampleIds::HiKey)
        setBounds (keySet, n, true);
    else if (id == SampleIds::LoKey)
        setBounds (keySet, n, false);
    else if (id == SampleIds::HiVel)
        setBounds (velocitySet, n, true);
    else if (id == SampleIds::LoVel)
        setBounds (velocitySet, n, false);
    else if (id == SampleIds::LowerVelocityXFade)
        lowerVeloXFade = n;
    else if (id == SampleIds::UpperVelocityXFade)
        upperVeloXFade = n;
    else if (id == SampleIds::RRGroup)
        groupMask.store (static_cast<juce::uint64> (static_cast<juce::int64> (value)), std::memory_order_relaxed);
    else if (id == SampleIds::Volume)
        gain.store (n <= -100 ? 0.0f : std::pow (10.0f, static_cast<float> (n) / 20.0f));
    else if (id == SampleIds::Pan)
    {
        // The centre is set to exactly 1 on both sides, without the rounding of the formula below.
        if (n == 0)
            leftGain = rightGain = 1.0f;
        else
        {
            // Constant-power pan: the squares of the two gains add up to 2. Hard right gives 0 and
            // 1.414; 50 gives about 0.54 left and 1.31 right.
            const float x = juce::jlimit (-1.0f, 1.0f, static_cast<float> (n) / 100.0f);
            const float a = (x + 1.0f) * 3.1415927f * 0.25f;
            leftGain = 1.4142135f * std::cos (a);
            rightGain = 1.4142135f * std::sin (a);
        }
    }
    else if (id == SampleIds::Pitch)
        pitchFactor.store (static_cast<double> (std::pow (2.0f, static_cast<float> (n) / 1200.0f)));
    else if (id == SampleIds::NumQuarters)
        numQuarters = juce::jlimit (0, 128, n);
    else if (id == SampleIds::Normalized)
    {
        normalized = n != 0;

        if (n == 0)
            normalizationGain = 1.0f;
        else if (data.hasProperty (SampleIds::NormalizedPeak))
        {
            // Despite its name the property holds the gain written by calculateNormalizedPeak, not
            // the peak, so it is used without scanning the audio again.
            const auto g = static_cast<float> (data[SampleIds::NormalizedPeak]);
            // Zero, infinity, NaN and denormal numbers all become 0, so a damaged value mutes the
            // sample and never reaches the output.
            normalizationGain = std::isnormal (g) ? g : 0.0f;
        }
        else
            calculateNormalizedPeak();
    }
    else if (id == SampleIds::GainTable)
        updateEnvelope (Gain, value.toString());
    else if (id == SampleIds::PitchTable)
        updateEnvelope (Pitch, value.toString());
    else if (id == SampleIds::LowPassTable)
        updateEnvelope (LowPass, value.toString());

    // Reached by every property that isn't a streaming one; changes to the high key or root can
    // make the whole file necessary.
    loadEntireSampleIfNeeded();
}

void ModulatorSamplerSound::applyStreamingProperty (const juce::Identifier& id, int n)
{
    if (id == SampleIds::SampleState)
    {
        // The value 1 alone purges; any other state clears the flag.
        setPurged (n == 1);
        return;
    }

    for (auto* sample : samples)
    {
        // All microphone positions get the same markers, which keeps them aligned in time.
        if (id == SampleIds::SampleStart)
            sample->setSampleStart (n);
        else if (id == SampleIds::SampleEnd)
            sample->setSampleEnd (n);
        else if (id == SampleIds::SampleStartMod)
            sample->setSampleStartModulation (n);
        else if (id == SampleIds::LoopEnabled)
            sample->setLoopEnabled (n == 1);
        else if (id == SampleIds::LoopStart)
            sample->setLoopStart (n);
        else if (id == SampleIds::LoopEnd)
            sample->setLoopEnd (n);
        else if (id == SampleIds::LoopXFade)
            sample->setLoopCrossfade (n);
        else if (id == SampleIds::ReleaseStart)
            sample->setReleaseStart (n);
    }

    if (id == SampleIds::ReleaseStart)
        if (auto* m = map.get())
            m->getSampler()->refreshReleaseStartFlag();
}

void ModulatorSamplerSound::setPurged (bool shouldBePurged)
{
    // The flag changes in both directions at once, while the streamed samples are only ever marked
    // here. After unpurging, isPurged() can therefore be false although the samples are still
    // purged.
    purged = shouldBePurged;

    // Unpurging is the sampler's step: the samples keep their marks until then.
    if (shouldBePurged)
        for (auto* s : samples)
            s->setPurged (true);
}

void ModulatorSamplerSound::setChannelPurged (int index, bool shouldBePurged)
{
    // The bit set has room for eight positions; a sample at a higher index is still purged below,
    // but not recorded here.
    if (juce::isPositiveAndBelow (index, 8))
        purgedChannels.set ((size_t) index, shouldBePurged);

    if (auto* s = samples[index].get())
        s->setPurged (shouldBePurged);
}

// The speed at the highest key relative to the root, an octave doubling it. Root 60 and high key
// 96 give exactly 8, which needsEntireSample still accepts; high key 97 gives about 8.5 and loads
// the whole file.
double ModulatorSamplerSound::getMaxPitchRatio() const
{
    if (samples.isEmpty())
        return 1.0;

    const int hi = toInt (data.getProperty (SampleIds::HiKey, 127));
    const int root = toInt (data.getProperty (SampleIds::Root, 0));
    return std::pow (2.0, (hi - root) / 12.0);
}

// Queues a job that loads every position completely when the top key plays too fast for streaming.
// The samples are replaced under no running voice, since the voices are killed first.
void ModulatorSamplerSound::loadEntireSampleIfNeeded()
{
    if (!needsEntireSample() || mainController == nullptr)
        return;

    juce::WeakReference<ModulatorSamplerSound> safe (this);
    auto f = [safe] (Processor*)
    {
        if (auto* s = safe.get())
            for (auto* sample : s->samples)
                sample->loadEntireSample();

        return SafeFunctionCall::OK;
    };

    auto* m = map.get();
    hostOf (mainController)
        ->getKillStateHandler()
        .killVoicesAndCall (m != nullptr ? m->getSampler() : nullptr, f, KillStateTypes::SampleLoadingThread);
}

// One gain for all positions, taken from the loudest, so the balance between the microphones is
// kept.
void ModulatorSamplerSound::calculateNormalizedPeak()
{
    float peak = 0.0f;

    // A position whose reader can't be made counts as silent.
    for (auto* s : samples)
        peak = juce::jmax (peak, s->getNormalizedPeak());

    // A peak of 0.25 gives a gain of 4. The lower limit of 1 means a peak above full scale isn't
    // turned down, the upper limit bounds very quiet files, and silence gives 0 instead of a
    // division by zero.
    const float g = peak != 0.0f ? juce::jlimit (1.0f, 1024.0f, 1.0f / peak) : 0.0f;
    normalizationGain = g;
    // Stored without undo, as it is derived from the audio; the next time "Normalized" is applied
    // it is read back.
    data.setProperty (SampleIds::NormalizedPeak, g, nullptr);
}

// One missing position is enough to clear the flag, and appliesToNote then rejects every key for
// the whole sound.
void ModulatorSamplerSound::checkFileReference()
{
    allFilesPresent = true;

    for (auto* s : samples)
        s->checkFileReference();

    for (auto* s : samples)
        if (s->isMissing())
            allFilesPresent = false;
}

void ModulatorSamplerSound::setReversed (bool shouldBeReversed)
{
    if (reversed == shouldBeReversed)
        return;

    reversed = shouldBeReversed;

    // A sample shared through the pool may already have been reversed by another sound, so each
    // one is asked first.
    for (auto* s : samples)
        if (s->isReversed() != shouldBeReversed)
            s->setReversed (shouldBeReversed);
}

// Purged positions don't count. With several positions this and hasLoadedSamples can both be true,
// and both are false when everything is purged.
bool ModulatorSamplerSound::hasUnloadedSamples() const noexcept
{
    for (auto* s : samples)
        if (!s->isPurged() && s->getPreloadBufferSize() == 0)
            return true;

    return false;
}

bool ModulatorSamplerSound::hasLoadedSamples() const noexcept
{
    for (auto* s : samples)
        if (!s->isPurged() && s->getPreloadBufferSize() > 0)
            return true;

    return false;
}

// Gain ramps at the edges of the velocity range. For velocities 40 to 100 with a lower fade of 10,
// velocity 45 gives 0.5; with an upper fade of 20, velocity 90 gives 0.5. Where the two overlap,
// the upper one decides.
float ModulatorSamplerSound::getVelocityCrossfadeGain (int v) const noexcept
{
    if (upperVeloXFade == 0 && lowerVeloXFade == 0)
        return 1.0f;

    const int hi = highestMember (velocitySet), lo = lowestMember (velocitySet);
    // A fade of 0 makes its interval empty, so the division below is never reached with a width of
    // 0.
    const int u0 = hi - upperVeloXFade, u1 = juce::jmax (u0, hi);
    const int l1 = juce::jmax (lo, lo + lowerVeloXFade);

    if (u0 <= v && v < u1)
        return 1.0f - static_cast<float> (v - u0) / static_cast<float> (u1 - u0);

    if (lo <= v && v < l1)
        return static_cast<float> (v - lo) / static_cast<float> (l1 - lo);

    return 1.0f;
}

juce::AudioFormatReader* ModulatorSamplerSound::createAudioReader (int micIndex) const
{
    if (samples.isEmpty())
        return nullptr;

    // An index beyond the last position gives the last one instead of failing.
    return samples[juce::jlimit (0, samples.size() - 1, micIndex)]->createAudioReader();
}

juce::String ModulatorSamplerSound::getSamplePropertyAsString (const juce::Identifier& id) const
{
    // The branches below dereference the first sample, so an empty list has to leave here.
    if (samples.isEmpty())
        return {};

    const auto value = getSampleProperty (id);
    const int n = toInt (value);

    // The 3 sets the octave of middle C: note 60 reads "C3".
    if (id == SampleIds::Root || id == SampleIds::HiKey || id == SampleIds::LoKey)
        return juce::MidiMessage::getMidiNoteName (n, true, true, 3);
    if (id == SampleIds::FileName)
        return samples.getFirst()->getFileName (true);
    // Taken from the applied gain and not from the tree, so it shows what the voices use.
    if (id == SampleIds::Volume)
        return juce::String (juce::Decibels::gainToDecibels (gain.load(), -100.0f), 1) + " dB";
    if (id == SampleIds::Pan)
        return n == 0 ? juce::String ("C") : juce::String (std::abs (n)) + (n < 0 ? " L" : " R");
    if (id == SampleIds::Normalized)
        return n != 0 ? "Enabled" : "Disabled";
    if (id == SampleIds::Pitch)
        return juce::String (n) + " ct";
    // Asks the streamed sample, so a change still waiting for its loading job shows the old state.
    if (id == SampleIds::LoopEnabled)
        return samples.getFirst()->isLoopEnabled() ? "Enabled" : "Disabled";
    if (id == SampleIds::SampleState)
    {
        const auto& first = *samples.getFirst();
        const bool missing = first.isMissing(), isPurgedNow = first.isPurged();
        return missing ? (isPurgedNow ? "Purged+Missing" : "Missing") : (isPurgedNow ? "Purged" : "Normal");
    }

    return value.toString();
}

//==============================================================================
void selectSoundsByPattern (const juce::String& pattern, ModulatorSampler& sampler,
                            juce::SelectedItemSet<ModulatorSamplerSound*>& selection)
{
    auto p = pattern;
    bool subtract = false;

    // Only a pattern without a prefix clears the selection first; "sub:" and "add:" work on what
    // is already there.
    if (p.startsWith ("sub:"))
    {
        p = p.fromFirstOccurrenceOf ("sub:", false, false);
        subtract = true;
    }
    else if (p.startsWith ("add:"))
        p = p.fromFirstOccurrenceOf ("add:", false, false);
    else
        selection.deselectAll();

    if (p.contains ("&"))
    {
        juce::OwnedArray<juce::SelectedItemSet<ModulatorSamplerSound*>> parts;

        // The parts are split after the prefix is taken off, and they are always added:
        // "sub:a&b" adds what matches both a and b.
        for (const auto& part : juce::StringArray::fromTokens (p, "&", ""))
        {
            // Each part is matched into an empty set of its own. The parts no longer contain "&",
            // so the recursion goes one level deep.
            auto* set = parts.add (new juce::SelectedItemSet<ModulatorSamplerSound*>());
            selectSoundsByPattern (part, sampler, *set);
        }

        const juce::SelectedItemSet<ModulatorSamplerSound*>* smallest = parts.getFirst();

        // A sound matched by all parts must also be in the smallest set, so walking that one is
        // enough: with sets of 40 and 3, three sounds are tested.
        for (auto* part : parts)
            if (part->getNumSelected() < smallest->getNumSelected())
                smallest = part;

        if (smallest == nullptr)
            return;

        for (auto* s : *smallest)
        {
            bool inAll = true;

            for (auto* part : parts)
                inAll = inAll && part->isSelected (s);

            if (inAll && !selection.isSelected (s))
                selection.addToSelection (s);
        }

        return;
    }

    std::regex expression;

    try
    {
        expression = std::regex (p.toStdString(), std::regex::ECMAScript);
    }
    catch (const std::regex_error&)
    {
        // A plain pattern has already cleared the selection at this point; with a prefix it is
        // unchanged.
        return;
    }

    for (auto* s : sampler.getSoundsForIteration())
    {
        const auto name = s->getSamplePropertyAsString (SampleIds::FileName).toStdString();

        // Finds the expression anywhere in the name and respects case: "kick" matches
        // "big_kick_01" but not "Kick_01".
        if (!std::regex_search (name, expression))
            continue;

        if (subtract)
            selection.deselect (s);
        else if (!selection.isSelected (s))
            selection.addToSelection (s);
    }
}

} // namespace vezu
