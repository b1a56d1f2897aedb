/*
 * Holds one sample of a sampler and serves any stretch of it, from memory where possible and from
 * disk otherwise. FileReader hides whether the data comes from a mapped file, an ordinary reader
 * or a monolith, and mirrors positions for reversed samples. setPreloadSize and applyLoop build
 * the preload, loop, crossfade and release buffers, and the setters for range and loop lead back
 * to them. fillSampleBuffer then assembles a block from those buffers through readPiece. soundLock
 * keeps a rebuild and a fill apart, while fileAccessLock protects the readers against being
 * replaced during a read.
 */
#include "streaming/sampler/StreamingSamplerSound.h"

#include "pools/pools/AudioFormatRegistry.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vezu
{

StreamingSamplerSoundPool::StreamingSamplerSoundPool()
{
    AudioFormatRegistry::registerFormats (formatManager);

    // Added only when the registry has not already supplied a format for this extension. The
    // manager takes ownership of it.
    if (formatManager.findFormatForFileExtension ("zevu") == nullptr)
        formatManager.registerFormat (new zevu::VezuLosslessAudioFormat(), false);
}

void StreamingSamplerSoundPool::decreaseNumOpenFileHandles() noexcept
{
    auto current = numOpenFileHandles.load();

    // A failed exchange reloads current, so the loop tries again with the newest value and stops
    // at 0 instead of going negative.
    while (current > 0 && !numOpenFileHandles.compare_exchange_weak (current, current - 1))
    {
    }
}

//==============================================================================
namespace StreamingHelpers
{
const juce::StringArray& ReleaseStartOptions::getGainMatchingModeNames()
{
    // toJSON and fromJSON cast between an enum value and an index into this list, so the order
    // here must follow the enum.
    static const juce::StringArray names{ "None", "Volume", "Offset", "undefined" };
    return names;
}

juce::var ReleaseStartOptions::toJSON() const
{
    const auto& names = getGainMatchingModeNames();
    const auto mode = static_cast<int> (gainMatchingMode);
    auto* o = new juce::DynamicObject();
    o->setProperty ("ReleaseFadeTime", releaseFadeTime);
    o->setProperty ("FadeGamma", static_cast<double> (juce::jlimit (0.125f, 4.0f, fadeGamma)));
    o->setProperty ("UseAscendingZeroCrossing", useAscendingZeroCrossing);
    o->setProperty ("GainMatchingMode", juce::isPositiveAndBelow (mode, names.size()) ? names[mode] : juce::String());
    o->setProperty ("PeakSmoothing", static_cast<double> (peakSmoothing));
    return juce::var (o);
}

void ReleaseStartOptions::fromJSON (const juce::var& v)
{
    // Anything but an object restores the defaults, while an object with missing properties gets
    // the default for the missing number or switch.
    if (!v.isObject())
    {
        releaseFadeTime = 4096;
        fadeGamma = 1.0f;
        useAscendingZeroCrossing = true;
        peakSmoothing = 0.96f;
        gainMatchingMode = GainMatchingMode::None;
        return;
    }

    releaseFadeTime = juce::jlimit (0, 44100, static_cast<int> (v.getProperty ("ReleaseFadeTime", 4096)));
    fadeGamma = static_cast<float> (juce::jlimit (0.0, 2.0, static_cast<double> (v.getProperty ("FadeGamma", 1.0))));
    useAscendingZeroCrossing = static_cast<bool> (v.getProperty ("UseAscendingZeroCrossing", true));
    peakSmoothing =
        static_cast<float> (static_cast<double> (v.getProperty ("PeakSmoothing", static_cast<double> (0.96f))));

    const auto index = getGainMatchingModeNames().indexOf (v.getProperty ("GainMatchingMode", "None").toString());

    // A name that is not in the list, such as the empty one written for an invalid mode, leaves
    // the current mode as it is.
    if (index >= 0)
        gainMatchingMode = static_cast<GainMatchingMode> (index);
}
} // namespace StreamingHelpers

//==============================================================================
StreamingSamplerSound::FileReader::FileReader (StreamingSamplerSound& owner, StreamingSamplerSoundPool* p)
    : pool (p), sound (owner)
{
}

StreamingSamplerSound::FileReader::~FileReader()
{
    const juce::ScopedWriteLock sl (fileAccessLock);
    memoryReader.reset();
    normalReader.reset();
    // This pointer only refers to the object normalReader owned, so it is cleared and not deleted.
    monolithReader = nullptr;

    // Monolith readers are not part of the pool's count of open files.
    if (handlesOpen && !isMonolithic() && pool != nullptr)
        pool->decreaseNumOpenFileHandles();

    handlesOpen = false;
}

void StreamingSamplerSound::FileReader::setFile (const juce::String& newPath)
{
    monolithInfo = nullptr;
    monolithSampleIndex = monolithChannelIndex = -1;
    poolReference.reset();
    path = newPath;
    hashCode = path.hashCode64();
    const auto extension = juce::File (path).getFileExtension().toLowerCase();
    // The test is for a part of the extension, so aif covers .aiff and .aifc as well.
    mayUseMemoryMapping = extension.contains ("wav") || extension.contains ("aif");
    missing = !juce::File (path).existsAsFile();
}

void StreamingSamplerSound::FileReader::setFile (const PoolEntryReference& reference)
{
    // The path overload drops the pool reference and hashes the path, so the reference and its
    // hash code have to be set after it.
    setFile (reference.getFile().getFullPathName());
    poolReference = reference;
    hashCode = reference.getHashCode();
}

void StreamingSamplerSound::FileReader::setMonolith (ZevuMonolithInfo::Ptr info, int channelIndex, int sampleIndex)
{
    monolithInfo = info;
    monolithChannelIndex = channelIndex;
    monolithSampleIndex = sampleIndex;
    poolReference.reset();
    path = {};
    mayUseMemoryMapping = false;
    monolithName = info != nullptr ? info->getSampleFileName (channelIndex, sampleIndex) : juce::String();
    // Many samples share one monolith file, so the hash comes from the sample's own name and not
    // from a path.
    hashCode = monolithName.hashCode64();
    missing = info == nullptr || sampleIndex == -1;

    // Lengths are kept as int, so a longer entry is cut to the largest int value.
    if (info != nullptr)
        fileLength = static_cast<int> (juce::jlimit<juce::int64> (0, 2147483647, info->getNumSamples (sampleIndex)));
}

double StreamingSamplerSound::FileReader::getReaderSampleRate() const noexcept
{
    // The sample map supplies a monolith's rate, so no open handle is needed. The other two cases
    // depend on openFileHandles and give 0 without a reader.
    if (monolithInfo != nullptr)
        return monolithInfo->getSampleRate (monolithSampleIndex);

    if (memoryReader != nullptr)
        return memoryReader->sampleRate;

    return normalReader != nullptr ? normalReader->sampleRate : 0.0;
}

void StreamingSamplerSound::FileReader::decreaseVoiceCount() noexcept
{
    auto current = voiceCount.load();

    while (current > 0 && !voiceCount.compare_exchange_weak (current, current - 1))
    {
    }
}

// Creates a separate reader that the caller owns, independent of the handles this object keeps
// open. The result is null without a valid monolith sample, or for a file without a pool or path.
juce::AudioFormatReader* StreamingSamplerSound::FileReader::createReader()
{
    if (monolithInfo != nullptr)
        return monolithSampleIndex >= 0
                   ? monolithInfo->createMonolithicReader (monolithSampleIndex, monolithChannelIndex)
                   : nullptr;

    if (pool == nullptr || path.isEmpty())
        return nullptr;

    return pool->getFormatManager().createReaderFor (juce::File (path));
}

void StreamingSamplerSound::FileReader::openFileHandles()
{
    // The readers are replaced below, so no readFromDisk may be using them. It holds the same lock
    // for reading.
    const juce::ScopedWriteLock sl (fileAccessLock);

    // Remembered so that reopening an open file does not count it twice in the pool.
    const bool wasOpen = handlesOpen;
    memoryReader.reset();
    normalReader.reset();
    monolithReader = nullptr;

    if (monolithInfo != nullptr)
    {
        if (monolithSampleIndex >= 0)
            if (auto* r = monolithInfo->createZevuSubSectionReader (monolithSampleIndex, monolithChannelIndex))
            {
                // The same object is stored twice: normalReader owns it, and monolithReader keeps
                // its exact type for the 16-bit path.
                monolithReader = r;
                normalReader.reset (r);
                stereo = r->numChannels > 1;
            }

        fileLength = static_cast<int> (
            juce::jlimit<juce::int64> (0, 2147483647, monolithInfo->getNumSamples (monolithSampleIndex)));
        // A monolith returns before the pool's count is touched, as its file is mapped once for
        // the whole map.
        handlesOpen = true;
        return;
    }

    const juce::File f (path);

    if (pool != nullptr && mayUseMemoryMapping)
    {
        if (auto* format = pool->getFormatManager().findFormatForFileExtension (f.getFileExtension()))
        {
            memoryReader.reset (format->createMemoryMappedReader (f));

            if (memoryReader != nullptr)
            {
                // Only the used part of the sample is mapped. The end is raised to the start where
                // needed, so the range cannot be inverted.
                const auto start = static_cast<juce::int64> (sound.sampleStart);
                const auto end = std::max (start, static_cast<juce::int64> (sound.sampleEnd));

                if (memoryReader->mapSectionOfFile ({ start, end }))
                {
                    fileLength = static_cast<int> (std::min<juce::int64> (memoryReader->lengthInSamples, 2147483647));
                    stereo = memoryReader->numChannels > 1;
                }
                else
                {
                    // A reader without a mapping is of no use to readFromDisk, which then takes
                    // the ordinary one.
                    memoryReader.reset();
                }
            }
        }
    }

    // Opened beside the mapped reader, because it serves the ranges outside the mapping and the
    // peak measurement.
    if (pool != nullptr)
        normalReader.reset (pool->getFormatManager().createReaderFor (f));

    if (normalReader != nullptr)
    {
        fileLength = static_cast<int> (std::min<juce::int64> (normalReader->lengthInSamples, 2147483647));
        stereo = normalReader->numChannels > 1;
        missing = false;
    }

    handlesOpen = memoryReader != nullptr || normalReader != nullptr;

    if (pool != nullptr)
    {
        // The count follows changes of state only: opened adds one, lost on reopening takes one
        // away, and anything else leaves it.
        if (handlesOpen && !wasOpen)
            pool->increaseNumOpenFileHandles();
        else if (!handlesOpen && wasOpen)
            pool->decreaseNumOpenFileHandles();
    }
}

void StreamingSamplerSound::FileReader::closeFileHandles (bool notifyPool)
{
    // A monolith's mapping belongs to the monolith; a file others stream from stays open.
    if (isMonolithic() || voiceCount.load() != 0)
        return;

    const juce::ScopedWriteLock sl (fileAccessLock);

    // Tested under the lock, so two callers closing at once lower the pool's count only once.
    if (!handlesOpen)
        return;

    handlesOpen = false;
    memoryReader.reset();
    normalReader.reset();

    if (notifyPool && pool != nullptr)
        pool->decreaseNumOpenFileHandles();
}

void StreamingSamplerSound::FileReader::readFromDisk (zevu::ZevuSampleBuffer& target, int targetOffset, int numSamples,
                                                      int position, bool useMemoryMapped)
{
    // Limited to the room in the target: 200 samples at offset 4000 of a 4096-sample buffer become
    // 96. This comes before the mirroring below, which depends on the final count.
    numSamples = targetOffset < 0 ? 0 : std::min (numSamples, target.getNumSamples() - targetOffset);

    if (numSamples <= 0)
        return;

    // Opening takes the write lock, so it has to happen before the read lock is taken further
    // down.
    if (!handlesOpen)
        openFileHandles();

    // Mirrors the range inside the sample. With a sample from 0 to 10000, the first 100 samples
    // are read from 9900 and then turned round at the end of this method.
    if (reversed)
        position = sound.sampleEnd - numSamples - (position - sound.sampleStart);

    // Cleared up front, so that a missing reader leaves silence and not old content.
    target.clearRange (targetOffset, numSamples);

    const juce::ScopedReadLock sl (fileAccessLock);

    if (!target.isFloatingPoint())
    {
        // 16-bit targets can be filled from a monolith only; the file readers below deliver float.
        if (monolithReader == nullptr)
            return;

        monolithReader->readIntoBuffer (target, targetOffset, position, numSamples);

        // Marks mono material, so that later steps such as the gain ramps process a single
        // channel.
        if (target.getNumChannels() == 1 || monolithReader->numChannels == 1)
            target.setOneChannel (true);
    }
    else
    {
        auto& floats = target.getFloatBuffer();
        const juce::Range<juce::int64> wanted (position, static_cast<juce::int64> (position) + numSamples);

        // Files the mapped path cannot take (or ranges outside the mapping) fall back to the
        // ordinary reader rather than going silent.
        if (useMemoryMapped && memoryReader != nullptr && memoryReader->getMappedSection().contains (wanted))
            memoryReader->read (&floats, targetOffset, numSamples, position, true, true);
        else if (normalReader != nullptr)
            normalReader->read (&floats, targetOffset, numSamples, position, true, true);
    }

    if (reversed)
        target.reverse (targetOffset, numSamples);
}

//==============================================================================
StreamingSamplerSound::StreamingSamplerSound (const juce::String& filePath, StreamingSamplerSoundPool& pool)
    : fileReader (*this, &pool)
{
    fileReader.setFile (filePath);
    // A size of 0 gives an empty preload and does not open the file, so creating a sound stays
    // cheap until a real size is set.
    setPreloadSize (0, true);
}

StreamingSamplerSound::StreamingSamplerSound (const PoolEntryReference& reference, StreamingSamplerSoundPool& pool)
    : fileReader (*this, &pool)
{
    fileReader.setFile (reference);
    setPreloadSize (0, true);
}

StreamingSamplerSound::StreamingSamplerSound (ZevuMonolithInfo::Ptr monolith, int channelIndex, int sampleIndex)
    : fileReader (*this, nullptr)
{
    fileReader.setMonolith (monolith, channelIndex, sampleIndex);
    preloadBuffer = makeBuffer (2, 0);
    setPreloadSize (0, true);
}

StreamingSamplerSound::~StreamingSamplerSound()
{
    // Turns the weak references to this sound to null before its members are destroyed.
    masterReference.clear();
}

bool StreamingSamplerSound::appliesToNote (int midiNoteNumber)
{
    // The range check comes first because the set is indexed without one of its own.
    return juce::isPositiveAndBelow (midiNoteNumber, 128) && keySet[static_cast<size_t> (midiNoteNumber)];
}

bool StreamingSamplerSound::appliesToVelocity (int velocity) const noexcept
{
    return juce::isPositiveAndBelow (velocity, 128) && velocitySet[static_cast<size_t> (velocity)];
}

zevu::ZevuSampleBuffer StreamingSamplerSound::makeBuffer (int numChannels, int numSamples) const
{
    // The source of the sound decides the sample type, so buffers made here can be copied into
    // each other.
    zevu::ZevuSampleBuffer b (usesFloat(), numChannels, numSamples);
    b.clear();
    return b;
}

int StreamingSamplerSound::toReadPosition (int playPosition) const noexcept
{
    // The reader mirrors reversed positions itself.
    return sampleStart + playPosition;
}

double StreamingSamplerSound::getSampleRate()
{
    // A negative rate means it has not been read yet. If the file yields none, it stays negative
    // and the next call tries again.
    if (sampleRate < 0.0)
    {
        fileReader.openFileHandles();
        const auto rate = fileReader.getReaderSampleRate();

        if (rate > 0.0)
            sampleRate = rate;
    }

    return sampleRate;
}

int StreamingSamplerSound::getLoopStart (bool inPlayOrder) const noexcept
{
    // A reversed loop is measured back from the sample end: with the end at 10000, a loop from
    // 2000 to 6000 plays from 4000 to 8000. Those values already count from the first played
    // sample, which is why callers subtract sampleStart for forward samples only.
    return inPlayOrder && isReversed() ? sampleEnd - loopEnd : loopStart;
}

int StreamingSamplerSound::getLoopEnd (bool inPlayOrder) const noexcept
{
    return inPlayOrder && isReversed() ? sampleEnd - loopStart : loopEnd;
}

//==============================================================================
void StreamingSamplerSound::setDelayPreloadInitialisation (bool shouldDelay)
{
    if (shouldDelay == delayPreload)
        return;

    delayPreload = shouldDelay;

    // While delayed, setPreloadSize just notes the size and applyLoop returns at once. Both are
    // caught up on here, the loop points first so that the preload is built from valid ones.
    if (!delayPreload)
    {
        applyLoop();
        setPreloadSize (requestedPreloadSize, true);
    }
}

void StreamingSamplerSound::setReversed (bool shouldBeReversed)
{
    if (shouldBeReversed == fileReader.isReversed())
        return;

    {
        const juce::ScopedLock sl (soundLock);
        fileReader.setReversed (shouldBeReversed);
    }

    // The preload holds samples in play order, so a change of direction makes its content invalid.
    setPreloadSize (requestedPreloadSize, true);
    applyLoop();
}

void StreamingSamplerSound::setSampleStart (int newStart)
{
    newStart = std::max (0, newStart);

    // With the loop on, the start must stay before the loop start. A value that breaks this is
    // ignored, not limited.
    if (newStart == sampleStart || (loopEnabled && newStart >= loopStart))
        return;

    sampleStart = newStart;
    recomputeLengthAndReload();

    // The preload may now cover a different part of the loop, so the choice between repeating it
    // there and keeping a loop buffer is made again.
    if (loopStart - sampleStart < preloadBufferSize)
        applyLoop();
}

void StreamingSamplerSound::setSampleEnd (int newEnd)
{
    // The counterpart of the rule for the start: an active loop has to end before the sample does,
    // or the new end is ignored.
    if (newEnd == sampleEnd || (loopEnabled && loopEnd >= newEnd))
        return;

    sampleEnd = newEnd;
    recomputeLengthAndReload();

    if (loopEnabled)
        applyLoop();
}

void StreamingSamplerSound::setSampleStartModulation (int newModulation)
{
    const juce::ScopedLock sl (soundLock);
    newModulation = std::max (0, newModulation);

    if (newModulation == sampleStartModulation)
        return;

    // setPreloadSize adds this amount to the preload, so that a note starting that much later
    // still finds the full preload ahead of it.
    sampleStartModulation = newModulation;
    recomputeLengthAndReload();
}

void StreamingSamplerSound::recomputeLengthAndReload()
{
    const juce::ScopedLock sl (soundLock);

    // Before the first load the end is not known, so there is no length to work out and nothing to
    // reload.
    if (sampleEnd == unknownLength)
        return;

    sampleLength = std::max (0, sampleEnd - sampleStart);
    setPreloadSize (requestedPreloadSize, true);
}

void StreamingSamplerSound::setLoopEnabled (bool shouldLoop)
{
    if (shouldLoop == loopEnabled)
        return;

    {
        const juce::ScopedLock sl (soundLock);
        loopEnabled = shouldLoop;

        // The points may have been set while the loop was off and the sample range moved.
        // applyLoop limits both again afterwards.
        if (loopEnabled)
        {
            if (loopStart < sampleStart)
                loopStart = sampleStart;
            else if (loopEnd > sampleEnd)
                loopEnd = sampleEnd;
        }
    }

    applyLoop();
}

void StreamingSamplerSound::setLoopStart (int newLoopStart)
{
    // Limited against the sample start only; applyLoop then moves the loop end up if it now lies
    // before the start.
    newLoopStart = std::max (newLoopStart, sampleStart);

    if (newLoopStart == loopStart)
        return;

    loopStart = newLoopStart;
    applyLoop();
}

void StreamingSamplerSound::setLoopEnd (int newLoopEnd)
{
    newLoopEnd = std::min (newLoopEnd, sampleEnd);

    if (newLoopEnd == loopEnd)
        return;

    loopEnd = newLoopEnd;
    applyLoop();
}

void StreamingSamplerSound::setLoopCrossfade (int newCrossfadeLength)
{
    newCrossfadeLength = std::max (0, newCrossfadeLength);

    if (newCrossfadeLength == crossfadeLength)
        return;

    crossfadeLength = newCrossfadeLength;
    applyLoop();
}

void StreamingSamplerSound::setCrossfadeGamma (float newGamma)
{
    if (newGamma == crossfadeGamma)
        return;

    crossfadeGamma = newGamma;

    // Without a crossfade the curve has no effect, so the costly rebuild is left out.
    if (crossfadeLength > 0)
        applyLoop();
}

void StreamingSamplerSound::setReleaseStart (int newReleaseStart)
{
    // 0 means no release start, and negative values are treated the same.
    newReleaseStart = newReleaseStart < 0 ? 0 : std::min (newReleaseStart, sampleEnd);

    if (newReleaseStart == releaseStart)
        return;

    {
        const juce::ScopedLock sl (soundLock);
        releaseStart = newReleaseStart;
    }

    // A release start also changes how the preload is built, because a forward loop is then no
    // longer repeated in it.
    recomputeLengthAndReload();
}

void StreamingSamplerSound::setReleaseStartOptions (StreamingHelpers::ReleaseStartOptions::Ptr newOptions)
{
    const juce::ScopedLock sl (soundLock);
    releaseStartOptions = newOptions;

    // Only the release data depends on these options, so the preload is not read again. With a
    // delayed preload, the later load builds it.
    if (!delayPreload)
        rebuildReleaseStartData();
}

//==============================================================================
void StreamingSamplerSound::setPreloadSize (int newPreloadSize, bool forceReload)
{
    if (delayPreload)
    {
        // Kept for setDelayPreloadInitialisation, which loads with this size once the delay ends.
        requestedPreloadSize = newPreloadSize;
        return;
    }

    // A size of -1 asks for the entire sample. An unchanged request is skipped unless the caller
    // forces it, as the setters do after changing the content.
    if (!forceReload && (newPreloadSize == requestedPreloadSize || (newPreloadSize == -1 && entireSampleLoaded)))
        return;

    const juce::ScopedLock sl (soundLock);

    if (fileReader.isMissing() || purged || newPreloadSize == 0)
    {
        // The request is set to 0 as well, so later reloads with requestedPreloadSize stay empty
        // until a caller passes a size again.
        requestedPreloadSize = 0;
        preloadBufferSize = 0;
        entireSampleLoaded = false;
        preloadBuffer = makeBuffer (getNumChannels(), 0);
        return;
    }

    requestedPreloadSize = newPreloadSize;
    fileReader.openFileHandles();

    // True on the first load of a file. The end is limited to the real file length at the same
    // time.
    if (sampleRate <= 0.0)
    {
        const auto rate = fileReader.getReaderSampleRate();
        sampleRate = rate > 0.0 ? rate : -1.0;
        sampleEnd = std::min (sampleEnd, fileReader.getFileLength());
    }

    sampleLength = std::max (0, std::min (sampleEnd, fileReader.getFileLength()) - sampleStart);
    loopEnd = std::min (loopEnd, sampleEnd);

    // A size of 8192 with a modulation of 1000 wants 9192 samples. A sample of 20000 then preloads
    // 9192, while one of 5000 counts as entirely loaded.
    const int wanted = std::max (0, newPreloadSize) + sampleStartModulation;
    entireSampleLoaded = newPreloadSize == -1 || sampleLength < wanted;
    const int target = entireSampleLoaded ? sampleLength : wanted;
    // The buffer may be longer than the sample. makeBuffer clears it, so the part behind the
    // sample stays silent.
    preloadBufferSize = std::max ({ minimumPreloadSize, newPreloadSize, target });

    try
    {
        preloadBuffer = makeBuffer (getNumChannels(), preloadBufferSize);

        if (!usesFloat())
            preloadBuffer.prepareNormalisation (isReversed() ? 0 : sampleStart);
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory leaves an empty preload and an entry in loadingErrors, and the
        // exception does not reach the caller.
        preloadBuffer = makeBuffer (getNumChannels(), 0);
        preloadBufferSize = 0;
        loadingErrors.add ({ getFileName(), "Preload error (max memory exceeded)." });
        return;
    }

    const int size = preloadBufferSize;
    const int loopLength = loopEnd - loopStart;
    // Counted from the first sample of the preload: a forward sample starting at 1000 with its
    // loop end at 5000 gives 4000.
    const int loopEndInPlay = getLoopEnd (true) - (isReversed() ? 0 : sampleStart);
    // The loop can be repeated only if it ends inside the buffer. For a forward sample a release
    // start rules it out too, since the repeats would replace the recording behind the loop.
    const bool loopInside =
        isReversed() ? sampleEnd - loopStart < size : (loopEnd - sampleStart < size && releaseStart <= 0);

    if (loopEnabled && loopLength > 0 && loopInside && loopEndInPlay > 0)
    {
        fileReader.readFromDisk (preloadBuffer, 0, loopEndInPlay, toReadPosition (0), true);

        // The loop repeats to the end of the buffer; 16-bit copies carry baked levels.
        preloadBuffer.flattenNormalisation (false);
        const int loopStartInPlay = loopEndInPlay - loopLength;

        // With the loop end at 4000, a loop of 3000 and 8192 samples, 3000 are copied to 4000 and
        // the last 1192 to 7000. A copy is at most one loop long, so its source and target never
        // overlap.
        for (int pos = loopEndInPlay; pos < size;)
        {
            const int k = std::min (loopLength, size - pos);
            preloadBuffer.copyFrom (preloadBuffer, pos, loopStartInPlay, k);
            pos += k;
        }
    }
    else
    {
        const int toRead = std::min (size, sampleLength);

        if (toRead > 0)
            fileReader.readFromDisk (preloadBuffer, 0, toRead, toReadPosition (0), true);
    }

    // The order matters. The crossfade must exist before it is written over the loop's repeats,
    // and the release data takes its length from the preload size set above. The crossfade area
    // itself comes from the last applyLoop.
    rebuildCrossfadeBuffer();
    rebuildReleaseStartData();
    writeCrossfadeIntoBuffers();
}

//==============================================================================
void StreamingSamplerSound::applyLoop()
{
    if (delayPreload)
        return;

    const juce::ScopedLock sl (soundLock);

    // Loop points cannot be limited against an unknown end, so the file is opened to learn its
    // length.
    if (sampleEnd == unknownLength && loopEnabled && !fileReader.isMissing())
    {
        fileReader.openFileHandles();
        sampleEnd = fileReader.getFileLength();
        sampleLength = std::max (0, sampleEnd - sampleStart);
    }

    // The start is limited first, because the end is then raised to it before being cut to the
    // sample end.
    loopStart = std::max (loopStart, sampleStart);
    loopEnd = std::min (std::max (loopEnd, loopStart), sampleEnd);
    refreshCrossfadeArea();

    if (loopEnabled)
    {
        const bool preloadHoldsLoop =
            isReversed() ? preloadBufferSize >= sampleEnd - loopStart : sampleStart + preloadBufferSize >= loopEnd;

        if (preloadHoldsLoop && preloadBufferSize > 0)
        {
            // A preload that reaches the loop end needs no separate loop buffer, as the reload
            // repeats the loop inside it. setPreloadSize does not call back into this method, so
            // this cannot recurse.
            loopBuffer.reset();
            setPreloadSize (requestedPreloadSize, true);
            return;
        }

        // Very long loops are not kept in memory. fillSampleBuffer then reads them piece by piece.
        if (loopEnd - loopStart > maxLoopBufferSize || loopEnd <= loopStart || fileReader.isMissing())
        {
            loopBuffer.reset();
        }
        else
        {
            const int length = loopEnd - loopStart;
            auto buffer = std::make_unique<zevu::ZevuSampleBuffer> (makeBuffer (getNumChannels(), length));
            // The loop start as a play position, which toReadPosition turns back into the form
            // readFromDisk expects.
            const int from = getLoopStart (true) - (isReversed() ? 0 : sampleStart);
            fileReader.readFromDisk (*buffer, 0, length, toReadPosition (from), false);
            buffer->flattenNormalisation (false);
            loopBuffer = std::move (buffer);
            fileReader.closeFileHandles (true);
        }

        if (crossfadeLength > 0)
        {
            rebuildCrossfadeBuffer();
            writeCrossfadeIntoBuffers();
        }
    }
    else if (sampleEnd - loopStart < preloadBufferSize)
    {
        loopBuffer.reset();
        setPreloadSize (requestedPreloadSize, true);
    }
}

void StreamingSamplerSound::refreshCrossfadeArea() noexcept
{
    // In play positions from the start; the fade takes only material before the loop start.
    const int offset = isReversed() ? 0 : sampleStart;
    const int start = getLoopStart (true), end = getLoopEnd (true);
    // With the sample start at 1000, a loop from 5000 to 9000 and a crossfade of 2000, the area
    // runs from 6000 to 8000 in play positions. A loop starting at 500 would shorten the fade to
    // 500.
    const int length = std::max (0, std::min (crossfadeLength, start));
    crossfadeEnd = end - offset;
    crossfadeStart = crossfadeEnd - length;
}

void StreamingSamplerSound::rebuildCrossfadeBuffer()
{
    const int length = crossfadeEnd - crossfadeStart;
    const int offset = isReversed() ? 0 : sampleStart;
    const int loopStartInPlay = getLoopStart (true) - offset;

    // The last condition but one rejects a fade that would need samples from before the start of
    // the file.
    if (!loopEnabled || length <= 0 || loopStartInPlay + offset - length < 0 || fileReader.isMissing())
    {
        crossfadeBuffer.reset();
        return;
    }

    const float gamma = juce::jlimit (0.03125f, 32.0f, crossfadeGamma);

    auto read = [&] (int endInPlay, float g0, float g1)
    {
        auto b = makeBuffer (2, length);
        // Reads the stretch that ends at the given position, so both parts of the fade have the
        // same length and line up sample by sample.
        fileReader.readFromDisk (b, 0, length, toReadPosition (endInPlay - length), false);
        b.flattenNormalisation (false);

        for (int c = 0; c < (b.isOneChannel() ? 1 : 2); ++c)
            b.applyGainRamp (c, length, g0, g1, gamma);

        return b;
    };

    // The material before the loop start fades in while the material before the loop end fades
    // out. The sum ends just where the loop start begins, so jumping back there continues the
    // sound without a step.
    auto fadeIn = read (loopStartInPlay, 0.0f, 1.0f);
    const auto fadeOut = read (crossfadeEnd, 1.0f, 0.0f);
    fadeIn.addFrom (fadeOut, 0, length);
    crossfadeBuffer = std::make_unique<zevu::ZevuSampleBuffer> (std::move (fadeIn));
    fileReader.closeFileHandles (true);
}

void StreamingSamplerSound::writeCrossfadeIntoBuffers()
{
    if (crossfadeBuffer == nullptr)
        return;

    const int length = crossfadeBuffer->getNumSamples();
    const int loopLength = loopEnd - loopStart;

    if (releaseStart <= 0 && crossfadeStart >= 0 && crossfadeStart < preloadBufferSize && loopLength > 0)
    {
        // Each repeat of the loop in the preload needs the fade at its end. With the area at 6000,
        // a loop of 4000 and 16384 samples, it is written at 6000, 10000 and 14000.
        for (int pos = crossfadeStart; pos < preloadBufferSize; pos += loopLength)
        {
            const int k = std::min (length, preloadBufferSize - pos);
            preloadBuffer.clearNormalisationRanges (pos, pos + k);
            preloadBuffer.copyFrom (*crossfadeBuffer, pos, 0, k);
        }
    }

    if (loopBuffer != nullptr)
    {
        // Both ends are aligned. For a loop of 1000 and a fade of 1500, the last 1000 samples of
        // the fade are used, starting at 500.
        const int k = std::min (loopBuffer->getNumSamples(), length);
        loopBuffer->copyFrom (*crossfadeBuffer, loopBuffer->getNumSamples() - k, length - k, k);
    }
}

void StreamingSamplerSound::rebuildReleaseStartData()
{
    if (releaseStart <= 0 || fileReader.isMissing())
    {
        releaseStartData.reset();
        return;
    }

    if (releaseStartOptions == nullptr)
        releaseStartOptions = new StreamingHelpers::ReleaseStartOptions();

    const int fade = std::max (0, releaseStartOptions->releaseFadeTime);
    // At least 4096 samples remain behind the fade, which gives the loader time to stream what
    // follows. A fade of 10000 with a preload of 8192 makes the buffer 14096 long.
    const int length = std::max (entireSampleLoaded ? 8192 : preloadBufferSize, fade + 4096);

    auto data = std::make_unique<ReleaseStartData>();
    data->buffer = makeBuffer (2, length);
    fileReader.readFromDisk (data->buffer, 0, length, releaseStart, false);
    data->buffer.flattenNormalisation (false);
    auto& b = data->buffer;

    // Measured before the fade-in is applied below, which would lower the level. It covers the
    // first channel over the length of the fade.
    if (releaseStartOptions->gainMatchingMode == StreamingHelpers::ReleaseStartOptions::GainMatchingMode::Volume &&
        b.isFloatingPoint())
        data->releasePeak = b.getFloatBuffer().getMagnitude (0, 0, std::min (fade, length));

    if (releaseStartOptions->useAscendingZeroCrossing)
    {
        auto value = [&b] (int i)
        {
            if (b.isFloatingPoint())
                return b.getFloatBuffer().getSample (0, i);

            // The 16-bit values are not scaled, since only their sign is tested.
            return static_cast<float> (static_cast<const int16_t*> (b.getReadPointer (0))[i]);
        };

        int previousCrossing = 0;

        for (int i = 1; i < length; ++i)
            if (value (i - 1) < 0.0f && value (i) > 0.0f)
            {
                // The level between this crossing and the previous one, for float buffers; the
                // first stretch counts from the start of the buffer.
                const float magnitude =
                    b.isFloatingPoint() ? b.getFloatBuffer().getMagnitude (0, previousCrossing, i - previousCrossing)
                                        : 0.0f;
                data->zeroCrossings.add ({ i, magnitude });
                previousCrossing = i;
            }
    }

    // The fade-in is part of the stored data. It has to follow the peak and zero-crossing scans,
    // which need the original levels.
    for (int c = 0; c < (b.isOneChannel() ? 1 : 2); ++c)
        b.applyGainRamp (c, std::min (fade, length), 0.0f, 1.0f, releaseStartOptions->fadeGamma);

    // Put in place only when complete, so the old data stays until then.
    releaseStartData = std::move (data);
}

//==============================================================================
void StreamingSamplerSound::fillSampleBuffer (zevu::ZevuSampleBuffer& target, int numSamples, int position,
                                              bool playsReleaseTail)
{
    const juce::ScopedLock sl (soundLock);

    if (numSamples == target.getNumSamples())
        target.clearNormalisationRanges (0, numSamples);

    numSamples = std::max (0, std::min (numSamples, target.getNumSamples()));

    // The target's samples are left untouched here, so a caller has to raise the voice count first
    // unless the whole sample is in memory.
    if (numSamples == 0 || !(fileReader.getVoiceCount() > 0 || entireSampleLoaded))
        return;

    const int offset = isReversed() ? 0 : sampleStart;
    const int s = getLoopStart (true) - offset, e = getLoopEnd (true) - offset;
    const int loopLength = e - s;
    const int p = position;

    // Only a block that passes the loop end needs to be put together from pieces. The release tail
    // ignores the loop and plays on towards the sample end.
    if (loopEnabled && loopLength > 0 && p + numSamples > e && !playsReleaseTail)
    {
        // Negative before the loop start, otherwise the offset inside the loop. With a loop from
        // 4000 to 8000, position 13000 gives 9000 % 4000 = 1000.
        const int h = p < s ? p - s : (p - s) % loopLength;
        int written = 0;

        auto fromLoop = [&] (int loopOffset, int count)
        {
            if (loopBuffer != nullptr)
                target.copyFrom (*loopBuffer, written, loopOffset, count);
            else
                readPiece (target, written, count, s + loopOffset, false);

            written += count;
        };

        if (h < 0)
        {
            // Up to the loop start from the file, or to the loop end when the loop streams.
            const int first = std::min (numSamples, loopBuffer != nullptr ? s - p : e - p);
            readPiece (target, 0, first, p, false);
            written = first;
        }
        else
            fromLoop (h, std::min (loopLength - h, numSamples));

        // A loop shorter than the block goes in several times. From position 3000 with 6000
        // samples, that loop held in a loop buffer gives 1000 samples up to its start, then 4000,
        // then 1000.
        while (numSamples - written > 0)
            fromLoop (0, std::min (loopLength, numSamples - written));

        return;
    }

    int count = numSamples;

    if (playsReleaseTail)
        count = std::max (0, std::min (count, sampleLength - p));

    readPiece (target, 0, count, p, playsReleaseTail);
}

void StreamingSamplerSound::readPiece (zevu::ZevuSampleBuffer& target, int offset, int numSamples, int position,
                                       bool releaseTail)
{
    if (numSamples <= 0)
        return;

    // The crossfade replaces the recorded samples, so a range touching it is split into the parts
    // before, inside and after it. For an area from 6000 to 8000, position 5000 and 4000 samples,
    // the parts are 1000, 2000 and 1000 long.
    if (loopEnabled && crossfadeEnd > crossfadeStart && position < crossfadeEnd &&
        position + numSamples > crossfadeStart)
    {
        const int before = crossfadeStart - position;

        if (before > 0)
        {
            readPiece (target, offset, before, position, releaseTail);

            if (releaseTail)
                return;

            offset += before;
            position += before;
            numSamples -= before;
        }

        const int overlap = std::min (numSamples, crossfadeEnd - position);
        const int from = position - crossfadeStart;

        if (crossfadeBuffer != nullptr)
            target.copyFrom (*crossfadeBuffer, offset, from,
                             std::min (overlap, crossfadeBuffer->getNumSamples() - from));
        else
            target.clearRange (offset, overlap);

        // This part starts at the end of the area or is empty, so the split cannot happen a second
        // time.
        readPiece (target, offset + overlap, numSamples - overlap, position + overlap, releaseTail);
        return;
    }

    // The preload is used only for ranges that end before it does. One that reaches its end is
    // read from disk as a whole, not joined from two sources.
    if (position + numSamples >= preloadBufferSize)
        fileReader.readFromDisk (target, offset, numSamples, toReadPosition (position), true);
    else if (position >= 0)
        target.copyFrom (preloadBuffer, offset, position, numSamples);
    else
        target.clearRange (offset, numSamples);
}

//==============================================================================
size_t StreamingSamplerSound::getMemoryUsage() const noexcept
{
    if (isMissing() || purged)
        return 0;

    size_t samples = static_cast<size_t> (preloadBufferSize) * static_cast<size_t> (preloadBuffer.getNumChannels());

    if (crossfadeBuffer != nullptr)
        samples += static_cast<size_t> (crossfadeBuffer->getNumSamples()) *
                   static_cast<size_t> (crossfadeBuffer->getNumChannels());

    // Monolith samples take two bytes and float samples four: a stereo float preload of 8192
    // samples counts 65536 bytes.
    return samples * (isMonolithic() ? 2u : 4u);
}

float StreamingSamplerSound::getNormalizedPeak()
{
    fileReader.openFileHandles();
    float peak = 0.0f;

    {
        const juce::ScopedLock sl (soundLock);

        if (auto* reader = fileReader.getOrdinaryReader())
        {
            // The end is limited to the reader's length, as sampleEnd may still lie beyond the
            // file.
            const auto end = std::min<juce::int64> (sampleEnd, reader->lengthInSamples);
            const auto length = std::max<juce::int64> (0, end - sampleStart);
            juce::Range<float> levels[2];
            const int channels = std::min (2, static_cast<int> (reader->numChannels));
            reader->readMaxLevels (sampleStart, length, levels, channels);

            // A range holds the lowest and highest value of a channel, so both ends are compared:
            // -0.8 to 0.5 gives 0.8.
            for (int c = 0; c < channels; ++c)
                peak = std::max ({ peak, std::abs (levels[c].getStart()), std::abs (levels[c].getEnd()) });
        }
    }

    fileReader.closeFileHandles (true);
    return peak;
}

juce::Array<int> StreamingSamplerSound::getZeroCrossings (bool firstRisesFromZero)
{
    juce::Array<int> crossings;
    const juce::ScopedLock sl (soundLock);

    fileReader.openFileHandles();
    const int length = std::max (0, std::min (sampleEnd, fileReader.getFileLength()) - sampleStart);

    if (length <= 1)
        return crossings;

    zevu::ZevuSampleBuffer b (true, 1, length);
    b.clear();
    fileReader.readFromDisk (b, 0, length, toReadPosition (0), false);
    fileReader.closeFileHandles (true);

    const auto* v = b.getFloatBuffer().getReadPointer (0);

    // Indices count from the sample start. The values -0.1, 0, 0.2 give a crossing at 1, since
    // reaching zero from below is enough. A sample that begins exactly at zero counts as crossing
    // at 1 only if the caller asks for it.
    for (int i = 1; i < length; ++i)
        if (v[i] >= 0.0f && (v[i - 1] < 0.0f || (i == 1 && firstRisesFromZero && v[0] == 0.0f)))
            crossings.add (i);

    return crossings;
}

bool StreamingSamplerSound::replaceFileContent (const juce::AudioBuffer<float>& newContent)
{
    auto* pool = fileReader.getPool();

    // A monolith is shared by many samples and cannot be rewritten for one of them. The channel
    // count has to match because the writer is created with the present one.
    if (isMonolithic() || pool == nullptr || newContent.getNumChannels() != getNumChannels())
        return false;

    const juce::File file (fileReader.getPath());
    auto* format = pool->getFormatManager().findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return false;

    // The existing file supplies the rate, bit depth and metadata, so the replacement keeps them.
    std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader());

    if (reader == nullptr)
        return false;

    file.getParentDirectory().createDirectory();

    // The temporary file's own clean-up retries its deletion.
    juce::TemporaryFile temp (file);

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

        if (!stream->openedOk())
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), reader->sampleRate, static_cast<unsigned int> (getNumChannels()),
                                     static_cast<int> (reader->bitsPerSample), reader->metadataValues, 9));

        if (writer == nullptr)
            return false;

        // The writer owns the stream only once it has been created. Until then the unique_ptr must
        // keep it, so that a failure deletes it.
        stream.release();

        // The original is still untouched at this point, so a failed write loses nothing. The end
        // of the block closes the writer, which completes the file before it is moved.
        if (!writer->writeFromAudioSampleBuffer (newContent, 0, newContent.getNumSamples()))
            return false;
    }

    // Some systems refuse to replace a file that is open, so this reader and the sound's own
    // handles go first. The handles stay open while a voice is counted.
    reader.reset();
    fileReader.closeFileHandles (true);
    return temp.overwriteTargetFileWithTemporary();
}

juce::AudioFormatReader* StreamingSamplerSound::createAudioReader()
{
    return fileReader.createReader();
}

juce::String StreamingSamplerSound::getFileName (bool fullPath) const
{
    if (isMonolithic())
        return fileReader.getMonolithFileName();

    // A pool reference is named by its reference string; the short form is the part after the last
    // slash, or the whole string if there is none.
    if (const auto& ref = fileReader.getPoolReference())
        return fullPath ? ref->getReferenceString()
                        : ref->getReferenceString().fromLastOccurrenceOf ("/", false, false);

    const auto& path = fileReader.getPath();

    if (fullPath)
        return path;

    // Paths written on another system may use either separator.
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

void StreamingSamplerSound::checkFileReference()
{
    if (isMonolithic() || !isMissing())
        return;

    const juce::File f (fileReader.getPath());

    // Only takes the missing mark away when the file has turned up. A file that has vanished is
    // not marked here.
    if (fileReader.getPath().isNotEmpty() && f.existsAsFile())
        fileReader.setMissing (false);
}

juce::String StreamingSamplerSound::getSampleStateAsString() const
{
    // The combined state is tested first, because either of the single tests would hide the other.
    if (purged && isMissing())
        return "Purged+Missing";

    if (isMissing())
        return "Missing";

    return purged ? "Purged" : "Normal";
}

} // namespace vezu
