/*
 * Keeps recent samples in a ring for displays, next to a read copy that drawing and scripts use.
 * Each write takes a WriteScope on the data lock and then the isBeingWritten flag, fills
 * internalBuffer and afterwards reports a display position. An event other than a redirect makes
 * onComplexDataEvent refresh the copy through read, and the property object may then transform it;
 * a redirect only fits the copy to the ring's shape. The property object, created by type id from
 * a registry, also corrects sizes before a resize. Resizing starts the ring over and announces the
 * redirect while any lock it took is still held.
 */
#include "runtime/containers/SimpleRingBuffer.h"

#include "runtime/containers/RingBufferWriting.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/math/DenormalCleaner.h"
#include "runtime/math/DisplayValues.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>

namespace vezu
{

namespace
{
const juce::Identifier bufferLengthId ("BufferLength");
const juce::Identifier numChannelsId ("NumChannels");

/** The creators registered by type id, one table per kind of creator. */
template <class Creator> struct CreatorRegistry
{
    // Guards creators. It is held only for a lookup or an insertion; the creators themselves run
    // after it is released.
    std::mutex lock;
    std::map<int, Creator> creators;

    // The table is built on first use, so a registration made during static initialisation finds
    // it whatever the order of the translation units.
    static CreatorRegistry& get()
    {
        static CreatorRegistry r;
        return r;
    }
};

using PropertyObjectRegistry = CreatorRegistry<SimpleRingBuffer::PropertyObjectCreator>;
using ComponentRegistry = CreatorRegistry<SimpleRingBuffer::ComponentCreator>;

// Returns the sample of greatest magnitude with its sign, so a negative peak keeps its direction:
// a block spanning -0.8 to 0.5 gives -0.8. With equal magnitudes the positive one is taken.
float loudestOf (const float* data, int num) noexcept
{
    const auto r = juce::FloatVectorOperations::findMinAndMax (data, num);
    float v = std::abs (r.getStart()) > std::abs (r.getEnd()) ? r.getStart() : r.getEnd();
    DenormalCleaner::cleanFloat (v);
    return v;
}

constexpr auto sourceRedirected = ComplexDataUIUpdaterBase::EventType::SourceRedirected;

/** The samples belong to one write or to the read copy at a time. A write that finds them
    taken is dropped, so the audio thread never waits; the read copy spins, since a write
    lasts one block at most. A copy that only waits for the write flag and then copies while
    a new write starts races with it on the same samples (undefined behaviour, reported by the
    thread sanitizer in the threaded frontend tests). */
struct SampleAccess
{
    enum Mode
    {
        tryOnce,
        spin
    };

    // With tryOnce the caller has to check ok before touching the samples; with spin the
    // constructor returns only once the flag is taken.
    SampleAccess (std::atomic<bool>& f, Mode mode) noexcept : flag (f)
    {
        // The exchange yields the previous value, so finding false means this object took the
        // flag. Acquire pairs with the release in the destructor and makes the previous holder's
        // samples visible here.
        ok = !flag.exchange (true, std::memory_order_acquire);

        while (!ok && mode == spin)
            ok = !flag.exchange (true, std::memory_order_acquire);
    }

    ~SampleAccess()
    {
        // A failed attempt must leave the flag alone, as it still belongs to the other holder.
        if (ok)
            flag.store (false, std::memory_order_release);
    }

    std::atomic<bool>& flag;
    bool ok = false;
};
} // namespace

//==============================================================================
SimpleRingBuffer::WriterBase::~WriterBase()
{
    // From here on, weak references to the writer read null instead of pointing at a destroyed
    // object.
    masterReference.clear();
}

SimpleRingBuffer::PropertyObject::PropertyObject (WriterBase* w) : writer (w) {}

SimpleRingBuffer::PropertyObject::~PropertyObject() = default;

// Makes the display registered for this object's class index, or the one registered for 0 when
// that index has none. Null when neither is there.
ComplexDataUIBase::EditorBase* SimpleRingBuffer::PropertyObject::createComponent()
{
    SimpleRingBuffer::ComponentCreator creator;

    {
        auto& r = ComponentRegistry::get();
        const std::lock_guard<std::mutex> sl (r.lock);
        auto it = r.creators.find (getClassIndex());

        if (it == r.creators.end())
            it = r.creators.find (0);

        if (it != r.creators.end())
            creator = it->second;
    }

    // The creator was copied out so that it runs without the registry lock; std::mutex is not
    // recursive, and a creator that used the registry itself would otherwise block.
    return creator ? creator() : nullptr;
}

// Corrects value in place and returns true only if it needed no correction. Callers may therefore
// ignore the result and use the value: a BufferLength of 300 becomes 512 and returns false.
bool SimpleRingBuffer::PropertyObject::validateInt (const juce::Identifier& id, int& value) const
{
    auto clampInto = [&value] (int low, int high)
    {
        const int clamped = juce::jlimit (low, high, value);
        const bool ok = clamped == value;
        value = clamped;
        return ok;
    };

    if (id == bufferLengthId)
        return clampInto (512, 131072);

    if (id == numChannelsId)
        return clampInto (1, 2);

    // An unknown id also returns false, but its value stays as it was.
    return false;
}

void SimpleRingBuffer::PropertyObject::initialiseRingBuffer (SimpleRingBuffer* b)
{
    buffer = b;
}

SimpleRingBuffer* SimpleRingBuffer::PropertyObject::getRingBuffer() const
{
    // The downcast relies on initialiseRingBuffer, which stores nothing but a SimpleRingBuffer.
    return static_cast<SimpleRingBuffer*> (buffer.get());
}

// While a buffer is attached, both size ids answer with its actual size, which may differ from the
// stored value after clamping. Other ids come from the property set.
juce::var SimpleRingBuffer::PropertyObject::getProperty (const juce::Identifier& id) const
{
    if (auto* b = getRingBuffer())
    {
        if (id == bufferLengthId)
            return b->getNumSamples();

        if (id == numChannelsId)
            return b->getNumChannels();
    }

    return getPropertyInternal (id);
}

void SimpleRingBuffer::PropertyObject::setProperty (const juce::Identifier& id, const juce::var& value)
{
    // The value is stored before the checks below, so it is kept even when it causes no resize.
    setPropertyInternal (id, value);

    auto* b = getRingBuffer();

    // A tree read from XML or written by a combo box holds the number as text.
    if (b == nullptr || !(value.isInt() || value.isInt64() || value.isDouble() || value.isString()))
        return;

    const int v = static_cast<int> (value);

    // Text that holds no number converts to 0 and ends here as well.
    if (v <= 0)
        return;

    if (id == bufferLengthId)
        b->setRingBufferSize (b->getNumChannels(), v);
    else if (id == numChannelsId)
        b->setRingBufferSize (v, b->getNumSamples());
}

juce::var SimpleRingBuffer::PropertyObject::getPropertyInternal (const juce::Identifier& id,
                                                                 const juce::var& defaultValue) const
{
    return propertySet.getWithDefault (id, defaultValue);
}

void SimpleRingBuffer::PropertyObject::setPropertyInternal (const juce::Identifier& id, const juce::var& value)
{
    propertySet.set (id, value);
}

// Lists only what the property set holds: a size that was never set is missing here, although
// getProperty answers for it while a buffer is attached.
juce::Array<juce::Identifier> SimpleRingBuffer::PropertyObject::getPropertyList() const
{
    juce::Array<juce::Identifier> ids;

    for (const auto& p : propertySet)
        ids.add (p.name);

    return ids;
}

// Draws the first channel of the read copy, one point for each step of samples, and stretches the
// result to targetBounds. The path is empty without a buffer or samples.
juce::Path SimpleRingBuffer::PropertyObject::createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                                                         juce::Rectangle<float> targetBounds, double startValue) const
{
    juce::Path p;
    auto* b = getRingBuffer();

    if (b == nullptr)
        return p;

    const auto& rb = b->getReadBuffer();

    if (rb.getNumChannels() == 0 || rb.getNumSamples() == 0)
        return p;

    const int n = juce::jmin (sampleRange.getLength(), rb.getNumSamples());
    const int width = static_cast<int> (targetBounds.getWidth());
    // About one point per pixel: 1024 samples over a width of 200 give a step of 5. A width below
    // 1 uses step 1, which avoids the division.
    const int step = width >= 1 ? juce::jmax (1, juce::roundToInt ((double) n / (double) width)) : 1;

    const float low = valueRange.getStart(), high = valueRange.getEnd();
    // Path y grows downwards, so values are flipped against high: in a range of 0 to 1, a start
    // value of 0 gives y = 1, the bottom.
    const float y0 = high - (high - low) * static_cast<float> (startValue);

    // A path element takes three floats, a marker and two coordinates; the 4 covers the three
    // starts and the final line.
    p.preallocateSpace (3 * (n / step + 4));
    // The starts at low and high draw nothing but extend the path's bounds. Without them the
    // scaling below would stretch a quiet signal to the full height.
    p.startNewSubPath (0.0f, low);
    p.startNewSubPath (0.0f, high);
    p.startNewSubPath (0.0f, y0);

    const float* data = rb.getReadPointer (0);

    // The last step is shortened to n - i, and n is at most the copy's length, so no read goes
    // past the end.
    for (int i = juce::jmax (0, sampleRange.getStart()); i < n; i += step)
    {
        // jlimit passes NaN on.
        const float v = DisplayValues::clamp (loudestOf (data + i, juce::jmin (step, n - i)), low, high);
        p.lineTo (static_cast<float> (i), high - v);
    }

    p.lineTo (static_cast<float> (n), y0);

    const auto bounds = p.getBounds();

    // With no samples all points share x = 0, and fitting a width of zero would divide by it; such
    // a path is returned unscaled.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        p.applyTransform (p.getTransformToScaleToFit (targetBounds, false));

    return p;
}

//==============================================================================
void SimpleRingBuffer::registerPropertyObjectType (int typeId, PropertyObjectCreator creator)
{
    auto& r = PropertyObjectRegistry::get();
    const std::lock_guard<std::mutex> sl (r.lock);
    // emplace leaves an existing entry alone, so the first registration of an id wins.
    r.creators.emplace (typeId, std::move (creator));
}

SimpleRingBuffer::PropertyObject* SimpleRingBuffer::createPropertyObject (int typeId, WriterBase* writer)
{
    PropertyObjectCreator creator;

    {
        auto& r = PropertyObjectRegistry::get();
        const std::lock_guard<std::mutex> sl (r.lock);

        if (auto it = r.creators.find (typeId); it != r.creators.end())
            creator = it->second;
    }

    // Null for an id without a creator; refreshPropertyObject then falls back to a plain property
    // object.
    return creator ? creator (writer) : nullptr;
}

void SimpleRingBuffer::registerComponentType (int typeId, ComponentCreator creator)
{
    auto& r = ComponentRegistry::get();
    const std::lock_guard<std::mutex> sl (r.lock);
    r.creators.emplace (typeId, std::move (creator));
}

//==============================================================================
SimpleRingBuffer::SimpleRingBuffer()
{
    // First, so that the read copy is fresh before any display hears of an event.
    getUpdater().addEventListener (this);
    setPropertyObject (new PropertyObject (nullptr));
}

SimpleRingBuffer::~SimpleRingBuffer()
{
    getUpdater().removeEventListener (this);
}

void SimpleRingBuffer::setGlobalUIUpdater (PooledUIUpdater* u)
{
    ComplexDataUIBase::setGlobalUIUpdater (u);

    // The local pointer holds a reference, so the object outlives the call even if it is replaced
    // meanwhile.
    if (PropertyObject::Ptr p = propertyObject)
        p->onGlobalUIUpdater (this, u);
}

//==============================================================================
void SimpleRingBuffer::write (const float** data, int numChannels, int numSamples)
{
    const WriteScope scope (getDataLock());

    if (!scope.ok || internalBuffer.getNumSamples() == 0)
        return;

    {
        // The inner block gives the flag back before the display position is reported. If that
        // report led to read on this thread with the flag still taken, its spin would never end.
        const SampleAccess access (isBeingWritten, SampleAccess::tryOnce);

        if (!access.ok)
            return;

        // A call without samples or data writes nothing but still reports the position.
        if (numSamples > 0 && data != nullptr)
        {
            const int n = juce::jmin (internalBuffer.getNumChannels(), numChannels);

            if (cycleLength.load() != -1.0)
                writeCycle (data, n, numSamples);
            else
                writeBlock (data, n, numSamples);
        }
    }

    setDisplayPosition (static_cast<float> (numAvailable.load()));
}

void SimpleRingBuffer::writeBlock (const float* const* data, int n, int numSamples) noexcept
{
    const int length = internalBuffer.getNumSamples();

    // The write index may stand at the length (a write that ended at the ring's end): that is 0.
    const int start = juce::jlimit (0, length, writeIndex.load());
    // Length 1000, start 900, 300 samples: 100 go to the end, 200 to the beginning, and the index
    // becomes 200. With exactly 100 samples the index stays at 1000 until the next write.
    const int before = juce::jmin (length - start, numSamples);
    const int remaining = numSamples - before;

    for (int c = 0; c < n; ++c)
    {
        // A null channel keeps its old samples while the shared index moves on.
        if (data[c] == nullptr)
            continue;

        if (before > 0)
            internalBuffer.copyFrom (c, start, data[c], before);

        // Of a remainder longer than the ring only its start fits; the index moves as if all of
        // it had been written.
        if (remaining > 0)
            internalBuffer.copyFrom (c, 0, data[c] + before, juce::jmin (remaining, length));
    }

    if (remaining > 0)
        writeIndex.store ((int) (((long long) start + before + remaining) % length));
    else
        writeIndex.store (start + before);

    // Counts samples written since a read outside cycle mode, a clear or a resize set it to 0, not
    // samples held, so it can exceed the ring's length.
    numAvailable.fetch_add (numSamples);
}

// Overwrites the first cycleLength samples again and again, so the start of the ring holds one
// period. writeIndex and numAvailable are not touched in this mode.
void SimpleRingBuffer::writeCycle (const float* const* data, int n, int numSamples) noexcept
{
    const int length = internalBuffer.getNumSamples();
    const double l = juce::jmin (cycleLength.load(), static_cast<double> (length));

    if (l <= 0.0)
        return;

    int remaining = numSamples, offset = 0;

    while (remaining > 0)
    {
        // At least one sample per pass, since a cycle shorter than one sample would otherwise
        // never end the loop.
        const int t = juce::jmin (remaining, juce::jmax (1, static_cast<int> (l)));
        // Cycle 100, position 90, 50 samples: 10 go to the cycle's end, 40 to its start, and the
        // position becomes 40. Room is negative when the position lies beyond a cycle limited to
        // the ring's length; everything then goes to the start.
        const double room = l - cyclePosition;
        const int before = room < 0.0 ? 0 : juce::jmin (t, static_cast<int> (room));
        const int after = juce::jmax (t - before, 0);
        const int p = juce::jlimit (0, length, juce::roundToInt (cyclePosition));

        for (int c = 0; c < n; ++c)
        {
            if (data[c] == nullptr)
                continue;

            const int b = juce::jmin (before, length - p);
            internalBuffer.copyFrom (c, p, data[c] + offset, b);
            internalBuffer.copyFrom (c, 0, data[c] + offset + b, juce::jmin (after, length));
        }

        // The fractional part is carried on, so a cycle of 100.5 samples does not drift: 90 + 50
        // gives 39.5.
        cyclePosition = std::fmod (cyclePosition + t, l);
        offset += t;
        remaining -= t;
    }
}

void SimpleRingBuffer::write (double value, int numSamples)
{
    const WriteScope scope (getDataLock());
    const int length = internalBuffer.getNumSamples();

    if (!scope.ok || length == 0 || numSamples < 1)
        return;

    {
        const SampleAccess access (isBeingWritten, SampleAccess::tryOnce);

        if (!access.ok)
            return;

        // writeRepeated advances a plain int by reference, so the atomic index is loaded into a
        // local and stored back, still under the flag.
        int w = writeIndex.load();
        ringbuffer::writeRepeated (internalBuffer.getArrayOfWritePointers(), internalBuffer.getNumChannels(), length, w,
                                   static_cast<float> (value), numSamples);
        writeIndex.store (w);
        numAvailable.fetch_add (numSamples);
    }

    // Blocks report at once, while single-sample calls report only every 1025th time, as the
    // counter is compared before it is incremented. This keeps per-sample writers from notifying
    // on each sample.
    if (numSamples > 1 || updateCounter++ >= 1024)
    {
        updateCounter = 0;
        setDisplayPosition (static_cast<float> (numAvailable.load()));
    }
}

void SimpleRingBuffer::write (const juce::AudioSampleBuffer& b, int startSample)
{
    const float* channels[maxNumChannels] = {};
    const int numChannels = juce::jmin (maxNumChannels, b.getNumChannels());
    // Clamping keeps the count passed on from being negative; a start at or past the end passes 0
    // samples.
    startSample = juce::jlimit (0, b.getNumSamples(), startSample);

    for (int c = 0; c < numChannels; ++c)
        channels[c] = b.getReadPointer (c, startSample);

    write (channels, numChannels, b.getNumSamples() - startSample);
}

// Keeps the size and the cycle settings and sends no event itself. Nothing changes when the scope
// is not obtained.
void SimpleRingBuffer::clear()
{
    const WriteScope scope (getDataLock());

    if (!scope.ok)
        return;

    internalBuffer.clear();
    numAvailable.store (0);
    writeIndex.store (0);
    updateCounter = 0;
}

//==============================================================================
bool SimpleRingBuffer::validateLength (int& numSamples) const
{
    // Without a property object the length is left uncorrected and the result is false.
    return propertyObject != nullptr && propertyObject->validateInt (bufferLengthId, numSamples);
}

bool SimpleRingBuffer::validateChannels (int& numChannels) const
{
    return propertyObject != nullptr && propertyObject->validateInt (numChannelsId, numChannels);
}

void SimpleRingBuffer::setRingBufferSize (int numChannels, int numSamples, bool acquireLock)
{
    // The results are ignored because both values are corrected in place.
    validateLength (numSamples);
    validateChannels (numChannels);
    numChannels = juce::jlimit (0, maxNumChannels, numChannels);
    numSamples = juce::jmax (0, numSamples);

    // An unchanged size returns early: the samples stay and no event goes out.
    if (internalBuffer.getNumChannels() == numChannels && internalBuffer.getNumSamples() == numSamples)
        return;

    {
        // With acquireLock false nothing is locked here, so the caller must already hold the data
        // lock for writing.
        std::optional<SimpleReadWriteLock::ScopedWriteLock> sl;

        if (acquireLock)
            sl.emplace (getDataLock());

        // Another thread may have resized meanwhile.
        if (internalBuffer.getNumChannels() != numChannels || internalBuffer.getNumSamples() != numSamples)
            internalBuffer.setSize (numChannels, numSamples);

        internalBuffer.clear();
        numAvailable.store (0);
        writeIndex.store (0);
        updateCounter = 0;

        // Fits the read copy to the new size before the event, so that a listener does not meet
        // the old shape.
        setupReadBuffer (readBuffer);

        // The event is synchronous, so a listener may resize again from inside it. That nested
        // call still applies its size but sends no second event, which ends the recursion.
        if (!isNotifyingResize)
        {
            const juce::ScopedValueSetter<bool> svs (isNotifyingResize, true);
            getUpdater().postComplexDataEvent (sourceRedirected, {}, juce::sendNotificationSync, true);
        }
    }
}

void SimpleRingBuffer::setPropertyObject (PropertyObject* newObject)
{
    jassert (newObject != nullptr);

    // A null object is ignored and the present one stays.
    if (newObject == nullptr)
        return;

    if (newObject != propertyObject.get())
        propertyObject = newObject;

    // Attaching comes first, as the object needs the buffer to answer for its sizes; it is
    // repeated when the same object is set again.
    propertyObject->initialiseRingBuffer (this);

    if (auto* u = getUpdater().getGlobalUIUpdater())
        propertyObject->onGlobalUIUpdater (this, u);

    int numSamples = internalBuffer.getNumSamples();
    int numChannels = internalBuffer.getNumChannels();
    bool fromProperties = false;
    const auto ids = propertyObject->getPropertyList();

    if (numSamples == 0 && ids.contains (bufferLengthId))
    {
        numSamples = static_cast<int> (propertyObject->getProperty (bufferLengthId));
        fromProperties = true;
    }

    if (numChannels == 0 && ids.contains (numChannelsId))
    {
        numChannels = static_cast<int> (propertyObject->getProperty (numChannelsId));
        fromProperties = true;
    }

    // The new kind's shape holds at once: a buffer it would correct (a one-channel plotter
    // buffer that becomes a goniometer's) takes the corrected shape now. Resizing only when one
    // of the two checks passes would leave that buffer, whose channel count and length both
    // fail, with one channel under a display that draws two.
    int channels = numChannels, samples = numSamples;
    validateChannels (channels);
    validateLength (samples);
    // Validation would raise an unsized buffer to 1 channel and 512 samples. This test leaves it
    // unsized when no size property asked for more.
    const bool hasShape = numChannels > 0 || numSamples > 0;

    if (fromProperties || (hasShape && (channels != numChannels || samples != numSamples)))
        setRingBufferSize (channels, samples, true);

    // If no resize happened, the samples of the previous kind are still in the ring; clear drops
    // them.
    setDisplayPosition (0.0f);
    clear();
}

void SimpleRingBuffer::refreshPropertyObject()
{
    const int current = propertyObject != nullptr ? propertyObject->getClassIndex() : 0;

    // An object of the right type is kept, and the samples with it, since setPropertyObject would
    // clear them.
    if (current == propertyTypeId)
        return;

    PropertyObject::Ptr p (createPropertyObject (propertyTypeId, currentWriter.get()));

    if (p == nullptr)
        p = new PropertyObject (currentWriter.get());

    setPropertyObject (p.get());
}

juce::Array<juce::Identifier> SimpleRingBuffer::getPropertyList() const
{
    return propertyObject != nullptr ? propertyObject->getPropertyList() : juce::Array<juce::Identifier>();
}

juce::var SimpleRingBuffer::getProperty (const juce::Identifier& id) const
{
    return propertyObject != nullptr ? propertyObject->getProperty (id) : juce::var();
}

void SimpleRingBuffer::setProperty (const juce::Identifier& id, const juce::var& value)
{
    if (propertyObject != nullptr)
        propertyObject->setProperty (id, value);
}

// Selects cycle mode for a positive length and the plain ring for anything else. Exactly -1.0 is
// stored as the marker, so the exact comparisons elsewhere hold.
void SimpleRingBuffer::setCycleLength (double samples, double position) noexcept
{
    cycleLength.store (samples > 0.0 ? samples : -1.0);
    cyclePosition = samples > 0.0 ? juce::jlimit (0.0, samples, position) : 0.0;
}

//==============================================================================
int SimpleRingBuffer::read (juce::AudioSampleBuffer& b)
{
    const WriteScope scope (getDataLock());

    if (!scope.ok)
        return 0;

    // Waits for a write in progress instead of dropping the copy as a writer would.
    const SampleAccess access (isBeingWritten, SampleAccess::spin);

    const int length = internalBuffer.getNumSamples();
    const int numChannels = juce::jmin (b.getNumChannels(), internalBuffer.getNumChannels());
    jassert (b.getNumSamples() >= length);

    // The destination has to hold the whole ring; a shorter one is left untouched.
    if (length == 0 || b.getNumSamples() < length)
        return 0;

    if (const double cycle = cycleLength.load(); cycle != -1.0)
    {
        // In cycle mode only the period at the start is copied. The rest of b keeps its content,
        // and numAvailable is neither returned nor reset.
        const int num = juce::jmin (length, juce::roundToInt (cycle));

        for (int c = 0; c < numChannels; ++c)
            b.copyFrom (c, 0, internalBuffer, c, 0, num);

        return 0;
    }

    // Shorter rings are copied as they lie in memory, so the newest sample is wherever the write
    // index stands. Longer ones are unrolled below, oldest sample first.
    if (length < 4096)
    {
        for (int c = 0; c < numChannels; ++c)
            b.copyFrom (c, 0, internalBuffer, c, 0, length);
    }
    else
    {
        const int w = writeIndex.load();

        for (int c = 0; c < numChannels; ++c)
        {
            // Length 8192, index 1000: the 7192 samples from 1000 on come first, then the first
            // 1000. An index equal to the length copies nothing here and the whole ring below.
            b.copyFrom (c, 0, internalBuffer, c, w, length - w);
            b.copyFrom (c, length - w, internalBuffer, c, 0, w);
        }
    }

    for (int c = 0; c < numChannels; ++c)
        DenormalCleaner::cleanArray (b.getWritePointer (c), b.getNumSamples());

    // Returns the count gathered so far and starts a new one in a single step, so no concurrent
    // addition is lost.
    return numAvailable.exchange (0);
}

// Gives b one VariantBuffer per channel to refer to; b owns no samples, and readBufferObjects
// keeps the memory alive.
void SimpleRingBuffer::setupReadBuffer (juce::AudioSampleBuffer& b)
{
    const juce::ScopedLock sl (readBufferLock);
    const int numChannels = juce::jmin (maxNumChannels, internalBuffer.getNumChannels());
    const int length = internalBuffer.getNumSamples();

    // The same shape keeps the objects already handed out, and makes the second call, from the
    // redirect event, cheap.
    if (b.getNumChannels() == numChannels && b.getNumSamples() == length)
        return;

    juce::Array<juce::var> objects;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* vb = new VariantBuffer (length);
        objects.add (juce::var (vb));
        readChannelPointers[c] = vb->getWritePointer();
    }

    // After the swap, objects holds the old buffers until the function returns, by which time b
    // refers to the new ones.
    readBufferObjects.swapWith (objects);
    b.setDataToReferTo (readChannelPointers, numChannels, length);
}

// The copied array shares ownership: its objects survive a resize but are then no longer
// refreshed.
juce::Array<juce::var> SimpleRingBuffer::getReadBufferObjects() const
{
    const juce::ScopedLock sl (readBufferLock);
    return readBufferObjects;
}

// The part of the copy that read fills: a cycle of 441.3 samples in a ring of 1024 gives 441.
int SimpleRingBuffer::getReadLength() const
{
    const int length = internalBuffer.getNumSamples();
    const double cycle = cycleLength.load();
    return cycle != -1.0 ? juce::jmin (length, juce::roundToInt (cycle)) : length;
}

void SimpleRingBuffer::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == sourceRedirected)
    {
        setupReadBuffer (readBuffer);
        return;
    }

    // Held through copy and transform, so that setupReadBuffer cannot exchange the channels in
    // between.
    const juce::ScopedLock sl (readBufferLock);
    read (readBuffer);

    // Only worth it when someone besides the owner looks at the copy.
    if (propertyObject != nullptr && getReferenceCount() > 1)
        propertyObject->transformReadBuffer (readBuffer);
}

} // namespace vezu
