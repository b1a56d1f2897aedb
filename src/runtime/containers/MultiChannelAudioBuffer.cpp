#include "runtime/containers/MultiChannelAudioBuffer.h"

#include "runtime/audio/BoundedAudioRead.h"
#include "runtime/containers/VariantBuffer.h"

#include <limits>
#include <thread>
#include <vector>

namespace vezu
{

//==============================================================================
// The process-wide registry of XYZ providers: made by the first buffer, deleted with the last.
struct MultiChannelAudioBuffer::XYZProviderFactory
{
    struct Entry
    {
        juce::Identifier id;
        XYZCreator creator;
    };

    std::vector<Entry> entries;

    static juce::SpinLock& getLock()
    {
        static juce::SpinLock lock;
        return lock;
    }

    static XYZProviderFactory*& getInstance()
    {
        static XYZProviderFactory* instance = nullptr;
        return instance;
    }

    static int& getCount()
    {
        static int count = 0;
        return count;
    }

    struct ScopedLock
    {
        ScopedLock()
        {
            for (int i = 0; !getLock().tryEnter(); ++i)
                if (i > 20)
                    std::this_thread::yield();
        }

        ~ScopedLock() { getLock().exit(); }
    };

    static void attach()
    {
        const ScopedLock sl;

        if (getCount()++ == 0)
        {
            delete getInstance();
            getInstance() = new XYZProviderFactory();
        }
    }

    static void detach()
    {
        const ScopedLock sl;

        if (--getCount() == 0)
        {
            delete getInstance();
            getInstance() = nullptr;
        }
    }
};

//==============================================================================
UndoableBufferLoad::UndoableBufferLoad (MultiChannelAudioBuffer::Ptr b, juce::String newRef, juce::String oldRef)
    : buffer (std::move (b)), newReference (std::move (newRef)), oldReference (std::move (oldRef))
{
}

bool UndoableBufferLoad::perform()
{
    return loadReference (newReference);
}

bool UndoableBufferLoad::undo()
{
    return loadReference (oldReference);
}

bool UndoableBufferLoad::loadReference (const juce::String& ref)
{
    if (buffer == nullptr)
        return false;

    // The reference is set whether its file loads or not: the step stays in the history, so
    // undo can bring the old one back.
    buffer->loadFromReference (ref, false);
    return true;
}

//==============================================================================
juce::File MultiChannelAudioBuffer::DataProvider::parseFileReference (const juce::String& ref) const
{
    const auto path = getAbsolutePath (ref);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

MultiChannelAudioBuffer::SampleReference::Ptr
MultiChannelAudioBuffer::DataProvider::loadAbsoluteFile (const juce::File& f, const juce::String& ref)
{
    BoundedAudioRead::Source source;

    if (f.existsAsFile())
        source = BoundedAudioRead::open (formatManager, f.createInputStream());

    juce::AudioBuffer<float> samples;
    const auto why = source.reader != nullptr ? BoundedAudioRead::readWhole (source, samples) : juce::String();

    if (source.reader == nullptr || why.isNotEmpty())
    {
        SampleReference::Ptr failed (new SampleReference (false, ref));
        failed->errorMessage = f.getFileName() + " can't be loaded" + (why.isNotEmpty() ? ": " + why : juce::String());
        return failed;
    }

    SampleReference::Ptr s (new SampleReference (true, ref));
    s->buffer = std::move (samples);
    s->sampleRate = source.reader->sampleRate;
    return s;
}

MultiChannelAudioBuffer::SampleReference::Ptr MultiChannelAudioBuffer::XYZPool::loadFile (const juce::String& ref)
{
    const juce::ScopedLock sl (lock);

    for (auto* r : references)
        if (r->reference == ref)
            return r;

    return new SampleReference (false, ref);
}

juce::File MultiChannelAudioBuffer::XYZPool::parseFileReference (const juce::String& ref) const
{
    return juce::File::isAbsolutePath (ref) ? juce::File (ref) : juce::File();
}

MultiChannelAudioBuffer::SampleReference::Ptr
MultiChannelAudioBuffer::XYZProviderBase::loadSampleReference (const juce::String& ref)
{
    if (auto cached = pool->loadFile (ref); cached != nullptr && cached->parsedOk())
        return cached;

    auto* dp = getDataProvider();
    auto loaded = dp != nullptr ? dp->loadFile (ref) : SampleReference::Ptr();

    if (loaded == nullptr)
        throw juce::String (ref + " not found");

    if (!loaded->parsedOk())
        throw loaded->errorMessage;

    // Another slot may have loaded the same file meanwhile: share that one.
    return pool->addIfNotThere (loaded);
}

void MultiChannelAudioBuffer::XYZProviderBase::removeFromPool (SampleReference::Ptr r)
{
    pool->remove (r.get());
}

MultiChannelAudioBuffer::SampleReference::Ptr MultiChannelAudioBuffer::XYZPool::addIfNotThere (SampleReference::Ptr r)
{
    const juce::ScopedLock sl (lock);

    for (auto* existing : references)
        if (existing->reference == r->reference && existing->parsedOk())
            return existing;

    references.add (r);
    return r;
}

void MultiChannelAudioBuffer::XYZPool::remove (SampleReference* r)
{
    const juce::ScopedLock sl (lock);
    references.removeObject (r);
}

int MultiChannelAudioBuffer::XYZPool::getNumReferences() const
{
    const juce::ScopedLock sl (lock);
    return references.size();
}

juce::Array<MultiChannelAudioBuffer::XYZItem> MultiChannelAudioBuffer::copyXYZItems() const
{
    const juce::ScopedLock sl (dataLock);
    return xyzItems;
}

void MultiChannelAudioBuffer::Listener::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    using E = ComplexDataUIUpdaterBase::EventType;

    if (t == E::DisplayPositionChanged)
        sampleIndexChanged (static_cast<int> (value));
    else if (t == E::ContentChanged)
        bufferWasModified();
    else if (t == E::SourceRedirected)
        bufferWasLoaded();
}

//==============================================================================
MultiChannelAudioBuffer::MultiChannelAudioBuffer() : fullBuffer (new SampleData()), rangeData (new SampleData())
{
    XYZProviderFactory::attach();
}

MultiChannelAudioBuffer::~MultiChannelAudioBuffer()
{
    clearWeakReferenceMaster();
    currentXYZProvider = nullptr;
    xyzItems.clear();
    provider = nullptr;
    XYZProviderFactory::detach();
}

int MultiChannelAudioBuffer::getNumRegistryUsers()
{
    const XYZProviderFactory::ScopedLock sl;
    return XYZProviderFactory::getCount();
}

void MultiChannelAudioBuffer::registerXYZProvider (const juce::Identifier& id, XYZCreator creator)
{
    const XYZProviderFactory::ScopedLock sl;

    if (auto* r = XYZProviderFactory::getInstance())
    {
        for (const auto& e : r->entries)
            if (e.id == id)
                return;

        r->entries.push_back ({ id, std::move (creator) });
    }
}

juce::Identifier MultiChannelAudioBuffer::parseXYZProviderId (const juce::String& ref)
{
    if (!ref.startsWith ("{XYZ::"))
        return {};

    const auto piece = ref.upToFirstOccurrenceOf ("}", false, false);
    const auto id = piece.fromLastOccurrenceOf (":", false, false);
    return id.isNotEmpty() ? juce::Identifier (id) : juce::Identifier();
}

juce::Array<juce::Identifier> MultiChannelAudioBuffer::getAvailableXYZProviders() const
{
    juce::Array<juce::Identifier> ids;
    const XYZProviderFactory::ScopedLock sl;

    if (auto* r = XYZProviderFactory::getInstance())
        for (const auto& e : r->entries)
            if (!disabledXYZProviders.contains (e.id))
                ids.add (e.id);

    return ids;
}

void MultiChannelAudioBuffer::setXYZProvider (const juce::Identifier& id)
{
    if (id.isNull() || id == juce::Identifier ("Single Sample") || disabledXYZProviders.contains (id))
    {
        currentXYZProvider = nullptr;
        return;
    }

    if (currentXYZProvider != nullptr && currentXYZProvider->getId() == id)
        return;

    XYZCreator creator;

    {
        const XYZProviderFactory::ScopedLock sl;

        if (auto* r = XYZProviderFactory::getInstance())
            for (const auto& e : r->entries)
                if (e.id == id)
                    creator = e.creator;
    }

    auto* host = xyzHost.get();
    currentXYZProvider = creator && host != nullptr ? creator (*host) : nullptr;
}

juce::Identifier MultiChannelAudioBuffer::getCurrentXYZProviderId() const
{
    return currentXYZProvider != nullptr ? currentXYZProvider->getId() : juce::Identifier();
}

MultiChannelAudioBuffer::SampleReference::Ptr MultiChannelAudioBuffer::getFirstXYZData() const
{
    return xyzItems.isEmpty() ? nullptr : xyzItems.getReference (0).data;
}

bool MultiChannelAudioBuffer::loadXYZ (const juce::Identifier& id, const juce::String& ref)
{
    setXYZProvider (id);

    // A set that cannot be made keeps its reference, as a missing file does, so that saving the
    // state keeps what was asked for; the items it had stay until a set loads.
    auto keepFailedReference = [this, &ref] (const juce::String& error)
    {
        const juce::ScopedLock sl (dataLock);
        reference = ref;
        lastError = error;
    };

    if (currentXYZProvider == nullptr)
    {
        keepFailedReference ("No provider for " + id.toString());
        return false;
    }

    bool ok = false;

    // The set is made into a list of its own, outside the write lock: clearing the items first
    // and parsing into them under the lock would leave, after a parse that throws (and so sends
    // no event), the nodes' item pointers into the freed list; and a load of many samples would
    // hold every other reader of the buffer spinning.
    juce::Array<XYZItem> items;

    try
    {
        ok = currentXYZProvider->parse (ref, items);
    }
    catch (const juce::String& e)
    {
        keepFailedReference (e);
        return false;
    }

    {
        // Nodes read the item list under the read lock: it changes, and they hear of it, under
        // the write lock.
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (dataLock);
            reference = ref;
            xyzItems.swapWith (items);
        }

        sendRedirect();
    }

    return ok;
}

//==============================================================================
bool MultiChannelAudioBuffer::loadFromReference (const juce::String& newReference, bool useUndo)
{
    if (auto* um = getUndoManager (useUndo))
        return um->perform (new UndoableBufferLoad (this, newReference, toBase64String()));

    // The reference the buffer holds again changes nothing, whether it loaded or not.
    if (newReference == toBase64String())
        return false;

    const auto xyzId = parseXYZProviderId (newReference);

    if (newReference.isEmpty() && isXYZ())
    {
        juce::Array<XYZItem> old;
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (dataLock);
            reference = {};
            xyzItems.swapWith (old);
        }

        sendRedirect();
        return true;
    }

    if (!xyzId.isNull())
        return loadXYZ (xyzId, newReference);

    currentXYZProvider = nullptr;
    SampleReference::Ptr loaded;

    if (provider != nullptr)
        loaded = provider->loadFile (newReference);

    // Without a provider the content is emptied too: keeping it would leave the old samples under
    // the new reference, and saving would store a file that was never loaded. A failed sample
    // reference answers false, so that a load that failed is not reported as done; so does an
    // empty reference, which loads nothing.
    applyReference (newReference, loaded);
    return loaded != nullptr && loaded->r;
}

void MultiChannelAudioBuffer::applyReference (const juce::String& newReference, SampleReference::Ptr loaded)
{
    const bool ok = loaded != nullptr && loaded->r;
    SampleData::Ptr full (new SampleData());

    if (ok)
        full->buffer.makeCopyOf (loaded->buffer);

    const int length = full->buffer.getNumSamples();
    SampleData::Ptr copy (new SampleData());
    copy->buffer.makeCopyOf (full->buffer);

    // Nodes read the samples under the read lock: the old ones stay alive until every node
    // heard of the new ones (synchronously, under the write lock).
    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (dataLock);
            reference = ok && loaded->reference.isNotEmpty() ? loaded->reference : newReference;
            std::swap (fullBuffer, full);
            std::swap (rangeData, copy);
            sampleRate = ok ? loaded->sampleRate : 0.0;
            lastError =
                ok ? juce::String()
                   : (loaded != nullptr ? loaded->errorMessage
                                        : (newReference.isEmpty() ? juce::String() : "Can't load " + newReference));

            currentRange = { 0, length };

            // A file without loop points stores the empty loop, which reads as the whole range:
            // storing the range itself would make a later internal buffer with no loop of its own
            // loop over this file's length.
            const auto loop = ok ? loaded->loopRange : juce::Range<int>();
            const int loopStart = currentRange.clipValue (loop.getStart());
            loopRange = { loopStart, juce::jlimit (loopStart, currentRange.getEnd(), loop.getEnd()) };
        }

        sendRedirect();
    }

    // The old samples go here, outside the locks (or with the last wrapper that holds them).
    full = nullptr;
    copy = nullptr;
}

juce::String MultiChannelAudioBuffer::toBase64String() const
{
    const juce::ScopedLock sl (dataLock);
    return reference;
}

void MultiChannelAudioBuffer::setLoadedData (const juce::AudioBuffer<float>& newSamples, double newSampleRate,
                                             const juce::String& newReference)
{
    SampleReference::Ptr s (new SampleReference (true, newReference));
    s->buffer.makeCopyOf (newSamples);
    s->sampleRate = newSampleRate;
    applyReference (newReference, s);
}

void MultiChannelAudioBuffer::loadBuffer (const juce::AudioBuffer<float>& newSamples, double newSampleRate,
                                          juce::Range<int> loop)
{
    SampleData::Ptr full (new SampleData());
    full->buffer.makeCopyOf (newSamples);
    SampleData::Ptr copy (new SampleData());
    copy->buffer.makeCopyOf (newSamples);
    const int length = newSamples.getNumSamples();

    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (dataLock);
            reference = "{INTERNAL}";
            std::swap (fullBuffer, full);
            std::swap (rangeData, copy);
            sampleRate = newSampleRate;
            lastError = {};
            currentRange = { 0, length };

            if (!loop.isEmpty())
            {
                const int s = juce::jmax (0, loop.getStart());
                loopRange = { s, juce::jmax (s, juce::jmin (loop.getEnd(), length)) };
            }
        }

        sendRedirect();
    }

    full = nullptr;
    copy = nullptr;
}

MultiChannelAudioBuffer::SampleData::Ptr MultiChannelAudioBuffer::makeRangeCopy (juce::Range<int> r) const
{
    SampleData::Ptr copy (new SampleData());
    const juce::ScopedLock sl (dataLock);
    const auto& full = fullBuffer->buffer;
    r = r.getIntersectionWith ({ 0, full.getNumSamples() });

    if (r.isEmpty() || full.getNumChannels() == 0)
        return copy;

    copy->buffer.setSize (full.getNumChannels(), r.getLength());

    for (int c = 0; c < full.getNumChannels(); ++c)
        copy->buffer.copyFrom (c, 0, full, c, r.getStart(), r.getLength());

    return copy;
}

void MultiChannelAudioBuffer::setRange (juce::Range<int> newRange)
{
    juce::Range<int> clamped;

    {
        const juce::ScopedLock sl (dataLock);

        // Without samples (a file whose pool is not reachable yet) the range is kept as asked,
        // so that saving the state gives back what was restored; it is clamped once data loads.
        const int n = fullBuffer->buffer.getNumSamples();
        const int length = n > 0 ? n : std::numeric_limits<int>::max();
        const int start = juce::jlimit (0, length, newRange.getStart());
        clamped = { start, juce::jlimit (start, length, newRange.getEnd()) };

        if (clamped == currentRange)
            return;
    }

    auto copy = makeRangeCopy (clamped);

    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (dataLock);
            // The loop range stays as set (a file's loop points survive narrowing the range and
            // widening it again); getLoopRange clips it into the range.
            currentRange = clamped;
            std::swap (rangeData, copy);
        }

        sendRedirect();
    }

    copy = nullptr;
}

void MultiChannelAudioBuffer::setLoopRange (juce::Range<int> newRange)
{
    // Readers take the loop range with the samples; a change of it alone is announced to no one.
    const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
    const juce::ScopedLock sl (dataLock);
    const int start = currentRange.clipValue (newRange.getStart());
    loopRange = { start, juce::jlimit (start, currentRange.getEnd(), newRange.getEnd()) };
}

juce::Range<int> MultiChannelAudioBuffer::getCurrentRange() const
{
    const juce::ScopedLock sl (dataLock);
    return currentRange;
}

juce::Range<int> MultiChannelAudioBuffer::getLoopRange (bool relative) const
{
    const juce::ScopedLock sl (dataLock);
    juce::Range<int> r = currentRange;

    // A loop that starts at or after the range's end gives the range; one wholly before it
    // gives an empty loop at the range's start.
    if (!loopRange.isEmpty() && loopRange.getStart() < currentRange.getEnd())
    {
        const int start = juce::jmax (loopRange.getStart(), currentRange.getStart());
        r = { start, juce::jmax (start, juce::jmin (currentRange.getEnd(), loopRange.getEnd())) };
    }

    if (relative)
        r = { r.getStart() - currentRange.getStart(), juce::jmax (r.getStart(), r.getEnd()) - currentRange.getStart() };

    return r;
}

juce::Range<int> MultiChannelAudioBuffer::getTotalRange() const
{
    const juce::ScopedLock sl (dataLock);
    return { 0, fullBuffer->buffer.getNumSamples() };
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

bool MultiChannelAudioBuffer::isEmpty() const
{
    const juce::ScopedLock sl (dataLock);
    return fullBuffer->buffer.getNumChannels() == 0 || fullBuffer->buffer.getNumSamples() == 0;
}

bool MultiChannelAudioBuffer::isNotEmpty() const
{
    const juce::ScopedLock sl (dataLock);
    return fullBuffer->buffer.getNumChannels() > 0 || fullBuffer->buffer.getNumSamples() > 0;
}

namespace
{
void copyMultiChannelSamples (const juce::AudioBuffer<float>& b, juce::AudioBuffer<float>& destination)
{
    if (b.getNumChannels() == 0 || b.getNumSamples() == 0)
        destination.setSize (0, 0);
    else
        destination.makeCopyOf (b);
}
} // namespace

void MultiChannelAudioBuffer::copyCurrentRange (juce::AudioBuffer<float>& destination, double& rate) const
{
    const juce::ScopedLock sl (dataLock);
    rate = sampleRate;
    copyMultiChannelSamples (rangeData->buffer, destination);
}

void MultiChannelAudioBuffer::copyFullBuffer (juce::AudioBuffer<float>& destination, double& rate) const
{
    const juce::ScopedLock sl (dataLock);
    rate = sampleRate;
    copyMultiChannelSamples (fullBuffer->buffer, destination);
}

namespace
{
// A script buffer over samples it keeps alive.
class HeldChannel final : public VariantBuffer
{
public:
    HeldChannel (juce::ReferenceCountedObject* owner, float* data, int numSamples)
        : VariantBuffer (data, numSamples), holder (owner)
    {
    }

private:
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> holder;
};
} // namespace

juce::var MultiChannelAudioBuffer::getChannelBuffer (int channelIndex, bool fullContent) const
{
    const juce::ScopedLock sl (dataLock);
    auto* data = fullContent ? fullBuffer.get() : rangeData.get();

    if (!juce::isPositiveAndBelow (channelIndex, data->buffer.getNumChannels()))
        return juce::var::undefined();

    return juce::var (
        new HeldChannel (data, data->buffer.getWritePointer (channelIndex), data->buffer.getNumSamples()));
}

void MultiChannelAudioBuffer::sendRedirect()
{
    // Synchronous, so owners that rebuild from the samples (convolution) do it on this thread.
    getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::SourceRedirected, {},
                                       juce::sendNotificationSync, true);
}

} // namespace vezu
