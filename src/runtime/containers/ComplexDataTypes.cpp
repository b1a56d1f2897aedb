#include "runtime/containers/ComplexDataTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vezu
{

namespace
{
using EventType = ComplexDataUIUpdaterBase::EventType;

// Decodes base-64 into floats; false when the text is no base-64, holds a partial value, more
// than maxValues or a value that is not finite. Outside input: nothing is trusted.
bool decodeFloats (const juce::String& b64, juce::Array<float>& result, int maxValues)
{
    juce::MemoryBlock mb;

    if (!mb.fromBase64Encoding (b64) || mb.getSize() % sizeof (float) != 0 ||
        mb.getSize() / sizeof (float) > static_cast<size_t> (maxValues))
        return false;

    result.clearQuick();
    const auto* data = static_cast<const float*> (mb.getData());

    for (size_t i = 0; i < mb.getSize() / sizeof (float); ++i)
    {
        if (!std::isfinite (data[i]))
            return false;

        result.add (data[i]);
    }

    return true;
}

juce::String encodeFloats (const float* data, int num)
{
    return juce::MemoryBlock (data, sizeof (float) * static_cast<size_t> (juce::jmax (0, num))).toBase64Encoding();
}
} // namespace

//==============================================================================
juce::String Table::getDefaultTextValue (float normalisedValue)
{
    return juce::String (juce::roundToInt (normalisedValue * 100.0f)) + "%";
}

//==============================================================================
SampleLookupTable::SampleLookupTable()
{
    points.add ({ 0.0f, 0.0f, 0.5f });
    points.add ({ 1.0f, 1.0f, 0.5f });
    refreshLookup();
}

void SampleLookupTable::refreshLookup()
{
    const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

    for (int i = 0; i < lookupSize; ++i)
        lookup[(size_t) i].store (getInterpolatedValue ((float) i / (float) (lookupSize - 1)),
                                  std::memory_order_relaxed);
}

float SampleLookupTable::getInterpolatedValue (double x, juce::NotificationType n)
{
    if (n != juce::dontSendNotification)
        getUpdater().postComplexDataEvent (EventType::DisplayPosition, static_cast<float> (x), n);

    // NaN fails every comparison: it reads the start, never memory before the table.
    x = x > 0.0 ? juce::jmin (x, 1.0) : 0.0;

    const double p = x * lookupSize * lookupFactor;

    if (p >= lookupSize - 1)
        return lookup[lookupSize - 1].load (std::memory_order_relaxed);

    const int i = static_cast<int> (p);
    const float f = static_cast<float> (p - i);
    return (1.0f - f) * lookup[(size_t) i].load (std::memory_order_relaxed) +
           f * lookup[(size_t) i + 1].load (std::memory_order_relaxed);
}

float* SampleLookupTable::getLookupValues() noexcept
{
    // Nodes read the curve as plain floats: the atomics are lock-free floats of the same size.
    static_assert (sizeof (std::atomic<float>) == sizeof (float) && std::atomic<float>::is_always_lock_free);
    return reinterpret_cast<float*> (lookup.data());
}

bool SampleLookupTable::setPoints (juce::Array<Point> newPoints, juce::NotificationType n)
{
    if (newPoints.size() < 2)
        return false;

    for (auto& p : newPoints)
    {
        p.x = juce::jlimit (0.0f, 1.0f, p.x);
        p.y = juce::jlimit (0.0f, 1.0f, p.y);
        p.curve = juce::jlimit (0.0f, 1.0f, p.curve);
    }

    std::stable_sort (newPoints.begin(), newPoints.end(), [] (const Point& a, const Point& b) { return a.x < b.x; });

    {
        const juce::ScopedLock sl (lock);
        points.swapWith (newPoints);
    }

    refreshLookup();
    getUpdater().postComplexDataEvent (EventType::ContentReplaced, {}, n, true);
    return true;
}

juce::Array<SampleLookupTable::Point> SampleLookupTable::getPoints() const
{
    const juce::ScopedLock sl (lock);
    return points;
}

void SampleLookupTable::reset (juce::NotificationType n)
{
    juce::Array<Point> line;
    line.add ({ 0.0f, 0.0f, 0.5f });
    line.add ({ 1.0f, 1.0f, 0.5f });
    setPoints (std::move (line), n);
}

bool SampleLookupTable::fromBase64String (const juce::String& b64)
{
    juce::Array<float> values;

    if (!decodeFloats (b64, values, 3 * 4096) || values.size() % 3 != 0)
        return false;

    juce::Array<Point> newPoints;

    for (int i = 0; i < values.size(); i += 3)
        newPoints.add ({ values[i], values[i + 1], values[i + 2] });

    return setPoints (std::move (newPoints), juce::sendNotificationAsync);
}

juce::String SampleLookupTable::toBase64String() const
{
    juce::Array<float> values;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& p : points)
            values.addArray ({ p.x, p.y, p.curve });
    }

    return encodeFloats (values.begin(), values.size());
}

float SampleLookupTable::getInterpolatedValue (float x) const
{
    const juce::ScopedLock sl (lock);
    x = x > 0.0f ? juce::jmin (x, 1.0f) : 0.0f; // NaN reads the start

    for (int i = 1; i < points.size(); ++i)
    {
        const auto& a = points.getReference (i - 1);
        const auto& b = points.getReference (i);

        if (x <= b.x)
        {
            const float w = b.x - a.x;
            return w > 0.0f ? juce::jmap (x, a.x, b.x, a.y, b.y) : b.y;
        }
    }

    return points.getLast().y;
}

//==============================================================================
namespace
{
// A base-64 block whose byte count is checked against the characters behind it first: the
// decoder allocates whatever count the text declares (a negative one wraps to a huge size).
bool decodeBase64Block (const juce::String& b64, juce::MemoryBlock& mb)
{
    const auto dot = b64.indexOfChar ('.');

    if (dot <= 0)
        return false;

    const auto declared = b64.substring (0, dot);

    if (!declared.containsOnly ("0123456789") || declared.length() > 10)
        return false;

    const auto numBytes = declared.getLargeIntValue();
    const auto available = (juce::int64) (b64.length() - dot - 1) * 6 / 8 + 1;

    if (numBytes > available)
        return false;

    return mb.fromBase64Encoding (b64);
}

// Reads the whole floats of a block (a trailing part is ignored), non-normal ones as 0.
juce::Array<float> floatsOf (const juce::MemoryBlock& mb)
{
    juce::Array<float> result;
    const auto num = (int) (mb.getSize() / sizeof (float));
    result.resize (num);

    for (int i = 0; i < num; ++i)
    {
        float v;
        std::memcpy (&v, static_cast<const char*> (mb.getData()) + (size_t) i * sizeof (float), sizeof (float));
        result.set (i, VariantBuffer::sanitize (v));
    }

    return result;
}

// One attempt: false while another thread holds the write side.
bool tryRead (SimpleReadWriteLock& l, SimpleReadWriteLock::ScopedTryReadLock& sl) noexcept
{
    return sl.holdsLock() || !l.isEnabled() || l.writeAccessIsLockedByCurrentThread();
}
} // namespace

SliderPackData::SliderPackAction::SliderPackAction (SliderPackData* d, int i, float oldV, float newV,
                                                    juce::NotificationType n)
    : data (d), index (i), oldValue (oldV), newValue (newV), notification (n), singleValue (true)
{
}

SliderPackData::SliderPackAction::SliderPackAction (SliderPackData* d, const juce::Array<float>& values,
                                                    juce::NotificationType n)
    : data (d), notification (n), singleValue (false), newValues (values)
{
    if (d != nullptr)
        d->writeToFloatArray (oldValues);
}

bool SliderPackData::SliderPackAction::apply (bool useNew)
{
    auto* d = data.get();

    if (d == nullptr)
        return false;

    if (singleValue)
        d->setValue (index, useNew ? newValue : oldValue, notification, false);
    else
        d->setFromFloatArray (useNew ? newValues : oldValues, notification, false);

    return true;
}

bool SliderPackData::SliderPackAction::perform()
{
    return apply (true);
}

bool SliderPackData::SliderPackAction::undo()
{
    return apply (false);
}

SliderPackData::Listener::~Listener()
{
    connectedPack = nullptr;
}

void SliderPackData::Listener::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    auto* d = connectedPack.get();

    switch (t)
    {
    case EventType::DisplayPosition:
        displayedIndexChanged (d, (int) value);
        break;
    case EventType::ValueChange:
        sliderPackChanged (d, (int) value);
        break;
    case EventType::ContentReplaced:
        sliderAmountChanged (d);
        break;
    case EventType::Idle:
        break;
    }
}

SliderPackData::SliderPackData() : SafeChangeBroadcaster (juce::String()), dataBuffer (new VariantBuffer (16))
{
    dataBuffer->fill (1.0f);

    // The updater's position starts at 1 for the tables' rulers; a pack highlights nothing yet.
    getUpdater().postComplexDataEvent (EventType::DisplayPosition, -1, juce::sendNotificationSync, true);
}

SliderPackData::~SliderPackData()
{
    masterReference.clear();
    dataBuffer = nullptr;
    preallocatedData.free();
}

void SliderPackData::postRedirect()
{
    getUpdater().postComplexDataEvent (EventType::ContentReplaced, {}, juce::sendNotificationSync, true);
}

int SliderPackData::getNumSliders() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());
    return dataBuffer != nullptr ? dataBuffer->size() : 0;
}

void SliderPackData::setNumSliders (int count)
{
    count = juce::jmin (count, maxNumSliders);
    const auto oldCount = getNumSliders();

    if (count <= 0 || count == oldCount)
        return;

    if (preallocatedLength > 0)
    {
        {
            const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
            dataBuffer->referToData (preallocatedData.get(), juce::jmin (preallocatedLength, count));
        }

        postRedirect();
        return;
    }

    VariantBuffer::Ptr newBuffer (new VariantBuffer (count));
    auto* d = newBuffer->getWritePointer();

    for (int i = 0; i < count; ++i)
        d[i] = i < oldCount ? getValue (i) : defaultValue;

    swapBuffer (newBuffer, true);
}

float SliderPackData::getValue (int index) const
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());

    // Nothing past the buffer's own samples is read, whatever the count says.
    if (dataBuffer != nullptr && juce::isPositiveAndBelow (index, dataBuffer->size()))
        return dataBuffer->getReadPointer()[index];

    return defaultValue;
}

void SliderPackData::setValue (int index, float value, juce::NotificationType n, bool useUndo)
{
    if (auto* um = getUndoManager (useUndo))
    {
        um->perform (new SliderPackAction (this, index, getValue (index), value, n));
        return;
    }

    {
        const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());

        if (dataBuffer != nullptr && juce::isPositiveAndBelow (index, dataBuffer->size()))
            dataBuffer->getWritePointer()[index] = VariantBuffer::sanitize (value);
    }

    getUpdater().postComplexDataEvent (EventType::ValueChange, index, n, true);
}

void SliderPackData::setFromFloatArray (const juce::Array<float>& values, juce::NotificationType n, bool useUndo)
{
    if (auto* um = getUndoManager (useUndo))
    {
        um->perform (new SliderPackAction (this, values, n));
        return;
    }

    {
        const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());

        if (dataBuffer != nullptr)
        {
            const auto num = juce::jmin (dataBuffer->size(), values.size());
            auto* d = dataBuffer->getWritePointer();

            for (int i = 0; i < num; ++i)
                d[i] = VariantBuffer::sanitize (values.getUnchecked (i));
        }
    }

    getUpdater().postComplexDataEvent (EventType::ValueChange, -1, n, true);
}

void SliderPackData::writeToFloatArray (juce::Array<float>& values) const
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());

    if (dataBuffer != nullptr)
        values.addArray (dataBuffer->getReadPointer(), dataBuffer->size());
}

void SliderPackData::setFromVar (const juce::var& v)
{
    if (auto* a = v.getArray())
    {
        VariantBuffer::Ptr newBuffer (new VariantBuffer (a->size()));
        auto* d = newBuffer->getWritePointer();

        for (int i = 0; i < a->size(); ++i)
            d[i] = VariantBuffer::sanitize (VariantBuffer::narrow ((double) a->getReference (i)));

        swapBuffer (newBuffer, false);
    }
    else if (auto* b = VariantBuffer::fromVar (v))
    {
        swapBuffer (b, false);
    }
}

void SliderPackData::swapBuffer (VariantBuffer::Ptr otherBuffer, bool notify)
{
    if (otherBuffer == nullptr)
        return;

    if (preallocatedLength > 0)
    {
        const auto num = juce::jmin (otherBuffer->size(), preallocatedLength);

        // The given buffer may be the storage's own view.
        if (num > 0)
            std::memmove (preallocatedData.get(), otherBuffer->getReadPointer(), sizeof (float) * (size_t) num);

        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
        dataBuffer->referToData (preallocatedData.get(), num);
    }
    else
    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
        std::swap (otherBuffer, dataBuffer);
    }

    if (notify)
        postRedirect();

    // The previous buffer goes here, outside the lock and after nodes heard of the new one.
}

void SliderPackData::setPreallocatedLength (int length)
{
    if (length == preallocatedLength)
        return;

    if (length <= 0)
    {
        VariantBuffer::Ptr own (new VariantBuffer (getNumSliders()));
        juce::Array<float> current;
        writeToFloatArray (current);
        std::copy (current.begin(), current.begin() + juce::jmin (current.size(), own->size()), own->getWritePointer());

        preallocatedLength = length;
        swapBuffer (own, true);
        preallocatedData.free();
        return;
    }

    juce::HeapBlock<float> storage ((size_t) length, true);
    const auto num = juce::jmin (getNumSliders(), length);

    for (int i = 0; i < num; ++i)
        storage[i] = getValue (i);

    // The buffer becomes a view of its own: a buffer shared with a script keeps its samples.
    VariantBuffer::Ptr view (new VariantBuffer (storage.get(), num));

    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
        std::swap (view, dataBuffer);
        std::swap (storage, preallocatedData);
        preallocatedLength = length;
    }

    postRedirect();
}

void SliderPackData::setRange (double newMinimum, double newMaximum, double newStepSize)
{
    minimum = newMinimum;
    maximum = juce::jmax (newMinimum, newMaximum);
    stepSize = newStepSize;
}

void SliderPackData::setHighlightedIndex (int index) noexcept
{
    nextIndexToDisplay.store (index, std::memory_order_relaxed);
    getUpdater().postComplexDataEvent (EventType::DisplayPosition, index, juce::sendNotificationAsync);
}

juce::var SliderPackData::getDataArray() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());
    return juce::var (dataBuffer.get());
}

float* SliderPackData::getCachedData() noexcept
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());
    return dataBuffer != nullptr ? dataBuffer->getWritePointer() : nullptr;
}

juce::String SliderPackData::toBase64() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());
    return encodeFloats (dataBuffer != nullptr ? dataBuffer->getReadPointer() : nullptr,
                         dataBuffer != nullptr ? dataBuffer->size() : 0);
}

juce::String SliderPackData::toBase64String() const
{
    return toBase64();
}

void SliderPackData::fromBase64 (const juce::String& b64)
{
    juce::MemoryBlock mb;

    if (b64.isEmpty() || !decodeBase64Block (b64, mb) || mb.getSize() < sizeof (float))
        return;

    const auto values = floatsOf (mb);
    VariantBuffer::Ptr newBuffer (new VariantBuffer (values.size()));
    std::copy (values.begin(), values.end(), newBuffer->getWritePointer());
    swapBuffer (newBuffer, true);
}

bool SliderPackData::fromBase64String (const juce::String& b64)
{
    fromBase64 (b64);
    return getNumSliders() > 0;
}

juce::String SliderPackData::varArrayToBase64 (const juce::var& array)
{
    juce::Array<float> values;

    if (auto* a = array.getArray())
        for (const auto& v : *a)
            values.add (VariantBuffer::narrow ((double) v));

    return encodeFloats (values.begin(), values.size());
}

juce::var SliderPackData::base64ToVarArray (const juce::String& b64)
{
    juce::Array<juce::var> result;
    juce::MemoryBlock mb;

    if (decodeBase64Block (b64, mb))
        for (auto v : floatsOf (mb))
            result.add (v);

    return result;
}

void SliderPackData::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    l->connectedPack = this;
    getUpdater().addEventListener (l);
}

void SliderPackData::removeListener (Listener* l)
{
    if (l == nullptr)
        return;

    l->connectedPack = nullptr;
    getUpdater().removeEventListener (l);
}

int SliderPackData::getValuesWithoutWaiting (float* dest, int maxNum) const noexcept
{
    SimpleReadWriteLock::ScopedTryReadLock sl (getDataLock());

    if (!tryRead (getDataLock(), sl))
        return -1;

    const int n = dataBuffer != nullptr ? juce::jlimit (0, dataBuffer->size(), maxNum) : 0;

    if (n > 0)
        std::copy (dataBuffer->getReadPointer(), dataBuffer->getReadPointer() + n, dest);

    return n;
}

bool SliderPackData::setValuesWithoutWaiting (const float* newValues, int num) noexcept
{
    int lastChanged = -1;

    {
        SimpleReadWriteLock::ScopedTryReadLock sl (getDataLock());

        if (!tryRead (getDataLock(), sl))
            return false;

        const int n = dataBuffer != nullptr ? juce::jlimit (0, dataBuffer->size(), num) : 0;
        auto* d = n > 0 ? dataBuffer->getWritePointer() : nullptr;

        for (int i = 0; i < n; ++i)
        {
            const float v = VariantBuffer::sanitize (newValues[i]);

            if (d[i] != v)
            {
                d[i] = v;
                lastChanged = i;
            }
        }
    }

    // An index fits the updater's lock-free word: nothing is allocated here.
    if (lastChanged >= 0)
        getUpdater().sendContentChangeMessage (juce::sendNotificationAsync, lastChanged);

    return true;
}

} // namespace vezu
