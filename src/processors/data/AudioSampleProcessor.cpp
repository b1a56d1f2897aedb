/*
 * Keeps one audio file in slot 0, reloads it when the pool does, and stores its reference and
 * ranges. The pool is held weakly, so either side may go first. A derived class registers its
 * listener once with listenToSlotFile, lets followLinkedSlotFile move it after a link, and calls
 * stopListeningToSlotFile in its destructor.
 */
#include "processors/data/AudioSampleProcessor.h"

#include "control/ModuleHost.h"
#include "pools/pools/PoolCollection.h"

namespace vezu
{

namespace
{
AudioSampleBufferPool* currentAudioPool (ModuleHost* mc)
{
    auto* pools = mc != nullptr ? mc->getCurrentPoolCollection() : nullptr;
    return pools != nullptr ? pools->getAudioSampleBufferPool() : nullptr;
}
} // namespace

AudioSampleProcessor::AudioSampleProcessor (ModuleHost* mc)
    : ProcessorWithSingleStaticExternalData (mc, DataType::AudioFile, 1), pool (currentAudioPool (mc))
{
    if (auto* p = pool.get())
        p->addListener (this);
}

AudioSampleProcessor::~AudioSampleProcessor()
{
    if (auto* p = pool.get())
        p->removeListener (this);
}

void AudioSampleProcessor::listenToSlotFile (MultiChannelAudioBuffer::Listener& l)
{
    fileListener = &l;
    listenedFile = &getBuffer();
    listenedFile->addListener (fileListener);
}

bool AudioSampleProcessor::followLinkedSlotFile (DataType t, int index)
{
    if (t != DataType::AudioFile || index != 0 || fileListener == nullptr || listenedFile.get() == &getBuffer())
        return false;

    // listenedFile still owns a reference to the previous file, so the listener can be taken off
    // it although the slot already holds another.
    listenedFile->removeListener (fileListener);
    listenedFile = &getBuffer();
    listenedFile->addListener (fileListener);
    return true;
}

void AudioSampleProcessor::stopListeningToSlotFile()
{
    if (listenedFile != nullptr && fileListener != nullptr)
        listenedFile->removeListener (fileListener);

    listenedFile = nullptr;
}

juce::String AudioSampleProcessor::getFileName() const
{
    return getBuffer().toBase64String();
}

void AudioSampleProcessor::setLoadedFile (const juce::String& reference)
{
    getBuffer().fromBase64String (reference);
}

void AudioSampleProcessor::entryReloaded (const PoolEntryReference& r)
{
    const auto current = getFileName();

    // An empty slot matches no entry. On a match the reference text is unchanged, so it is emptied
    // first and then set again.
    if (current.isNotEmpty() && r.getReferenceString() == current)
    {
        setLoadedFile ({});
        setLoadedFile (current);
    }
}

void AudioSampleProcessor::saveToValueTree (juce::ValueTree& v) const
{
    auto& b = getBuffer();
    const auto range = b.getCurrentRange();
    auto loop = b.getLoopRange();

    if (loop.isEmpty() || loop.getStart() >= range.getEnd())
        loop = range;
    else
    {
        // Range 100 to 1000 with loop 50 to 2000 saves 100 to 1000; loop 20 to 60 lies before the
        // range and saves the empty loop 100 to 100. A loop starting at 1000 or later took the
        // branch above and saves the whole range.
        const int start = juce::jmax (loop.getStart(), range.getStart());
        loop = { start, juce::jmax (start, juce::jmin (range.getEnd(), loop.getEnd())) };
    }

    v.setProperty ("FileName", b.toBase64String(), nullptr);
    v.setProperty ("min", range.getStart(), nullptr);
    v.setProperty ("max", range.getEnd(), nullptr);
    v.setProperty ("loopStart", loop.getStart(), nullptr);
    v.setProperty ("loopEnd", loop.getEnd(), nullptr);
}

void AudioSampleProcessor::restoreFromValueTree (const juce::ValueTree& v)
{
    auto& b = getBuffer();
    // The file goes in before its ranges, so the stored ranges are set on the newly loaded file.
    setLoadedFile (v.getProperty ("FileName", juce::String()).toString());

    const int max = v.getProperty ("max", 0);
    const int min = v.getProperty ("min", 0);
    b.setRange ({ min, juce::jmax (min, max) });

    const int loopEnd = v.getProperty ("loopEnd", 0);
    const int loopStart = v.getProperty ("loopStart", 0);
    b.setLoopRange ({ loopStart, juce::jmax (loopStart, loopEnd) });
}

} // namespace vezu
