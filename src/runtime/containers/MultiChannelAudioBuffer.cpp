#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <limits>

namespace vezu
{

// Undo and redo swap the reference (and the samples loaded for it) back.
class MultiChannelAudioBuffer::LoadAction : public juce::UndoableAction
{
public:
    LoadAction (MultiChannelAudioBuffer& b, juce::String newRef)
        : buffer (&b), oldRef (b.toBase64String()), newRef (std::move (newRef))
    {
    }

    bool perform() override { return swapTo (newRef); }
    bool undo() override { return swapTo (oldRef); }

private:
    bool swapTo (const juce::String& ref)
    {
        if (auto* b = static_cast<MultiChannelAudioBuffer*> (buffer.get()))
            return b->loadFromReference (ref, false) || ref.isEmpty();

        return false;
    }

    juce::WeakReference<ComplexDataUIBase> buffer;
    juce::String oldRef, newRef;
};

bool MultiChannelAudioBuffer::loadFromReference (const juce::String& newReference, bool useUndo)
{
    if (auto* um = getUndoManager (useUndo))
        return um->perform (new LoadAction (*this, newReference));

    SampleReference::Ptr loaded;

    if (newReference.isNotEmpty() && provider != nullptr)
        loaded = provider->loadFile (newReference);

    applyReference (newReference, loaded);
    return newReference.isEmpty() || (loaded != nullptr && loaded->r);
}

void MultiChannelAudioBuffer::applyReference (const juce::String& newReference, SampleReference::Ptr loaded)
{
    {
        const juce::ScopedLock sl (dataLock);
        reference = newReference;

        if (loaded != nullptr && loaded->r)
        {
            samples.makeCopyOf (loaded->buffer);
            sampleRate = loaded->sampleRate;
            lastError = {};
        }
        else
        {
            samples.setSize (0, 0);
            sampleRate = 0.0;
            lastError = loaded != nullptr ? loaded->errorMessage
                                          : (newReference.isEmpty() ? juce::String() : "Can't load " + newReference);
        }

        range = { 0, samples.getNumSamples() };
        const auto loop = loaded != nullptr && loaded->r ? loaded->loopRange : juce::Range<int>();
        loopRange = loop.isEmpty() ? range : range.getIntersectionWith (loop);
    }

    contentChanged();
}

juce::String MultiChannelAudioBuffer::toBase64String() const
{
    const juce::ScopedLock sl (dataLock);
    return reference;
}

void MultiChannelAudioBuffer::setLoadedData (const juce::AudioBuffer<float>& newSamples, double newSampleRate,
                                             const juce::String& newReference)
{
    SampleReference::Ptr s (new SampleReference());
    s->r = true;
    s->buffer.makeCopyOf (newSamples);
    s->sampleRate = newSampleRate;
    s->reference = newReference;
    applyReference (newReference, s);
}

void MultiChannelAudioBuffer::setRange (juce::Range<int> newRange)
{
    {
        const juce::ScopedLock sl (dataLock);

        // Without samples (a file whose pool is not reachable yet) the range is kept as asked,
        // so that saving the state gives back what was restored; it is clamped once data loads.
        const int length = samples.getNumSamples() > 0 ? samples.getNumSamples() : std::numeric_limits<int>::max();
        const int start = juce::jlimit (0, length, newRange.getStart());
        range = { start, juce::jlimit (start, length, newRange.getEnd()) };
        loopRange = range.getIntersectionWith (loopRange);
    }

    contentChanged();
}

void MultiChannelAudioBuffer::setLoopRange (juce::Range<int> newRange, juce::NotificationType n)
{
    {
        const juce::ScopedLock sl (dataLock);
        const int start = range.clipValue (newRange.getStart());
        loopRange = { start, juce::jlimit (start, range.getEnd(), newRange.getEnd()) };
    }

    getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ValueChange, -1, n, true);
}

juce::Range<int> MultiChannelAudioBuffer::getCurrentRange() const
{
    const juce::ScopedLock sl (dataLock);
    return range;
}

juce::Range<int> MultiChannelAudioBuffer::getLoopRange() const
{
    const juce::ScopedLock sl (dataLock);
    return loopRange;
}

juce::Range<int> MultiChannelAudioBuffer::getTotalRange() const
{
    const juce::ScopedLock sl (dataLock);
    return { 0, samples.getNumSamples() };
}

double MultiChannelAudioBuffer::getSampleRate() const
{
    const juce::ScopedLock sl (dataLock);
    return sampleRate;
}

juce::String MultiChannelAudioBuffer::getLastError() const
{
    const juce::ScopedLock sl (dataLock);
    return lastError;
}

void MultiChannelAudioBuffer::copyCurrentRange (juce::AudioBuffer<float>& destination, double& rate) const
{
    const juce::ScopedLock sl (dataLock);
    rate = sampleRate;
    const auto r = range.getIntersectionWith ({ 0, samples.getNumSamples() });

    if (r.isEmpty() || samples.getNumChannels() == 0)
    {
        destination.setSize (0, 0);
        return;
    }

    destination.setSize (samples.getNumChannels(), r.getLength());

    for (int c = 0; c < samples.getNumChannels(); ++c)
        destination.copyFrom (c, 0, samples, c, r.getStart(), r.getLength());
}

void MultiChannelAudioBuffer::contentChanged()
{
    // Synchronous, so owners that rebuild from the samples (convolution) do it on this thread.
    getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ContentReplaced, {},
                                       juce::sendNotificationSync, true);
}

} // namespace vezu
