#include "streaming/sampler/StreamingSamplerSound.h"

#include "pools/pools/AudioFormatRegistry.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <algorithm>
#include <new>

namespace vezu
{

StreamingSamplerSoundPool::StreamingSamplerSoundPool()
{
    AudioFormatRegistry::registerFormats (formatManager);

    if (formatManager.findFormatForFileExtension ("zevu") == nullptr)
        formatManager.registerFormat (new zevu::VezuLosslessAudioFormat(), false);
}

void StreamingSamplerSoundPool::decreaseNumOpenFileHandles() noexcept
{
    auto current = numOpenFileHandles.load();

    while (current > 0 && !numOpenFileHandles.compare_exchange_weak (current, current - 1))
    {
    }
}

//==============================================================================
StreamingSamplerSound::FileReader::FileReader (StreamingSamplerSound& owner, StreamingSamplerSoundPool& p)
    : sound (owner), pool (p)
{
}

StreamingSamplerSound::FileReader::~FileReader()
{
    closeFileHandles (true);
}

void StreamingSamplerSound::FileReader::setFile (const juce::String& newPath)
{
    path = newPath;
    const auto extension = juce::File (path).getFileExtension().toLowerCase();
    mayUseMemoryMapping = extension.contains ("wav") || extension.contains ("aif");
    const juce::File f (path);
    missing = !(f.existsAsFile());
}

double StreamingSamplerSound::FileReader::getReaderSampleRate() const noexcept
{
    if (memoryReader != nullptr)
        return memoryReader->sampleRate;

    return normalReader != nullptr ? normalReader->sampleRate : 0.0;
}

void StreamingSamplerSound::FileReader::openFileHandles()
{
    const juce::ScopedWriteLock sl (fileAccessLock);

    const bool wasOpen = handlesOpen;
    memoryReader.reset();
    normalReader.reset();

    const juce::File f (path);

    if (mayUseMemoryMapping)
    {
        if (auto* format = pool.getFormatManager().findFormatForFileExtension (f.getFileExtension()))
        {
            memoryReader.reset (format->createMemoryMappedReader (f));

            if (memoryReader != nullptr)
            {
                const auto start = static_cast<juce::int64> (sound.sampleStart);
                const auto end = std::max (start, static_cast<juce::int64> (sound.sampleEnd));

                if (memoryReader->mapSectionOfFile ({ start, end }))
                {
                    fileLength = static_cast<int> (std::min<juce::int64> (memoryReader->lengthInSamples, 2147483647));
                    stereo = memoryReader->numChannels > 1;
                }
                else
                {
                    memoryReader.reset();
                }
            }
        }
    }

    normalReader.reset (pool.getFormatManager().createReaderFor (f));

    if (normalReader != nullptr)
    {
        fileLength = static_cast<int> (std::min<juce::int64> (normalReader->lengthInSamples, 2147483647));
        stereo = normalReader->numChannels > 1;
        missing = false;
    }

    handlesOpen = memoryReader != nullptr || normalReader != nullptr;

    if (handlesOpen && !wasOpen)
        pool.increaseNumOpenFileHandles();
    else if (!handlesOpen && wasOpen)
        pool.decreaseNumOpenFileHandles();
}

void StreamingSamplerSound::FileReader::closeFileHandles (bool notifyPool)
{
    const juce::ScopedWriteLock sl (fileAccessLock);

    if (!handlesOpen)
        return;

    handlesOpen = false;
    memoryReader.reset();
    normalReader.reset();

    if (notifyPool)
        pool.decreaseNumOpenFileHandles();
}

void StreamingSamplerSound::FileReader::readFromDisk (zevu::ZevuSampleBuffer& target, int targetOffset, int numSamples,
                                                      int position, bool useMemoryMapped)
{
    numSamples = targetOffset < 0 ? 0 : std::min (numSamples, target.getNumSamples() - targetOffset);

    if (numSamples <= 0)
        return;

    if (!handlesOpen)
        openFileHandles();

    if (reversed)
        position = sound.sampleEnd - numSamples - (position - sound.sampleStart);

    target.clearRange (targetOffset, numSamples);

    if (!target.isFloatingPoint())
        return;

    const juce::ScopedReadLock sl (fileAccessLock);
    auto& floats = target.getFloatBuffer();
    const juce::Range<juce::int64> wanted (position, static_cast<juce::int64> (position) + numSamples);

    // Files the mapped path cannot take (or ranges outside the mapping) fall back to the
    // ordinary reader rather than going silent.
    if (useMemoryMapped && memoryReader != nullptr && memoryReader->getMappedSection().contains (wanted))
        memoryReader->read (&floats, targetOffset, numSamples, position, true, true);
    else if (normalReader != nullptr)
        normalReader->read (&floats, targetOffset, numSamples, position, true, true);

    if (reversed)
        target.reverse (targetOffset, numSamples);
}

//==============================================================================
StreamingSamplerSound::StreamingSamplerSound (const juce::String& filePath, StreamingSamplerSoundPool& pool)
    : fileReader (*this, pool)
{
    fileReader.setFile (filePath);
    setPreloadSize (0, true);
}

StreamingSamplerSound::~StreamingSamplerSound() = default;

double StreamingSamplerSound::getSampleRate()
{
    if (sampleRate < 0.0)
    {
        fileReader.openFileHandles();
        sampleRate = fileReader.getReaderSampleRate();
    }

    return sampleRate;
}

void StreamingSamplerSound::setReversed (bool shouldBeReversed)
{
    if (shouldBeReversed == fileReader.isReversed())
        return;

    {
        const juce::ScopedLock sl (soundLock);
        fileReader.setReversed (shouldBeReversed);
    }

    setPreloadSize (requestedPreloadSize, true);
}

void StreamingSamplerSound::setSampleStart (int newStart)
{
    newStart = std::max (0, newStart);

    if (newStart == sampleStart)
        return;

    sampleStart = newStart;
    recomputeLengthAndReload();
}

void StreamingSamplerSound::setSampleEnd (int newEnd)
{
    if (newEnd == sampleEnd)
        return;

    sampleEnd = newEnd;
    recomputeLengthAndReload();
}

void StreamingSamplerSound::recomputeLengthAndReload()
{
    const juce::ScopedLock sl (soundLock);

    if (sampleEnd == 2147483647)
        return;

    sampleLength = std::max (0, sampleEnd - sampleStart);
    setPreloadSize (requestedPreloadSize, true);
}

void StreamingSamplerSound::setPreloadSize (int newPreloadSize, bool forceReload)
{
    if (!forceReload && (newPreloadSize == requestedPreloadSize || (newPreloadSize == -1 && entireSampleLoaded)))
        return;

    const juce::ScopedLock sl (soundLock);

    if (fileReader.isMissing() || newPreloadSize == 0)
    {
        requestedPreloadSize = 0;
        preloadBufferSize = 0;
        entireSampleLoaded = false;
        preloadBuffer = zevu::ZevuSampleBuffer (true, getNumChannels(), 0);
        return;
    }

    requestedPreloadSize = newPreloadSize;
    fileReader.openFileHandles();

    if (sampleRate <= 0.0)
    {
        sampleRate = fileReader.getReaderSampleRate();
        sampleEnd = std::min (sampleEnd, fileReader.getFileLength());
    }

    sampleLength = std::max (0, std::min (sampleEnd, fileReader.getFileLength()) - sampleStart);

    entireSampleLoaded = newPreloadSize == -1 || sampleLength < newPreloadSize;
    const int target = entireSampleLoaded ? sampleLength : newPreloadSize;
    preloadBufferSize = std::max ({ minimumPreloadSize, newPreloadSize, target });

    try
    {
        preloadBuffer = zevu::ZevuSampleBuffer (true, getNumChannels(), preloadBufferSize);
        preloadBuffer.clear();
    }
    catch (const std::bad_alloc&)
    {
        preloadBuffer = zevu::ZevuSampleBuffer (true, getNumChannels(), 0);
        preloadBufferSize = 0;
        loadingErrors.add ({ juce::File (fileReader.getPath()).getFileName(), "Preload error (max memory exceeded)." });
        return;
    }

    const int toRead = std::min (preloadBufferSize, sampleLength);

    if (toRead > 0)
        fileReader.readFromDisk (preloadBuffer, 0, toRead, sampleStart, true);
}

void StreamingSamplerSound::fillSampleBuffer (zevu::ZevuSampleBuffer& target, int numSamples, int position)
{
    const juce::ScopedLock sl (soundLock);

    numSamples = std::max (0, std::min (numSamples, target.getNumSamples()));
    target.clearRange (0, numSamples);

    const int available = std::min (numSamples, sampleLength - position);

    if (available > 0 && position >= 0)
        fileReader.readFromDisk (target, 0, available, sampleStart + position, true);
}

} // namespace vezu
