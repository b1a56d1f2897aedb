#include "runtime/containers/ComplexDataTypes.h"

#include <algorithm>
#include <cmath>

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
SliderPackData::SliderPackData()
{
    values.insertMultiple (0, 1.0f, 16);
}

bool SliderPackData::fromBase64String (const juce::String& b64)
{
    juce::Array<float> newValues;

    if (!decodeFloats (b64, newValues, maxNumSliders) || newValues.isEmpty())
        return false;

    for (auto& v : newValues)
        v = range.clipValue (v);

    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (lock);
            values.swapWith (newValues);
        }

        getUpdater().sendContentRedirectMessage();
    }

    return true;
}

juce::String SliderPackData::toBase64String() const
{
    const juce::ScopedLock sl (lock);
    return encodeFloats (values.begin(), values.size());
}

int SliderPackData::getNumSliders() const
{
    const juce::ScopedLock sl (lock);
    return values.size();
}

void SliderPackData::setNumSliders (int n)
{
    if (n < 1)
        return;

    n = juce::jmin (n, maxNumSliders);

    if (n == getNumSliders())
        return;

    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());

        {
            const juce::ScopedLock sl (lock);
            const auto old = values.size();
            values.resize (n);

            for (int i = old; i < n; ++i)
                values.set (i, defaultValue);
        }

        getUpdater().sendContentRedirectMessage();
    }
}

float SliderPackData::getValue (int index) const
{
    const juce::ScopedLock sl (lock);
    return values[index];
}

void SliderPackData::setValue (int index, float value, juce::NotificationType n)
{
    {
        const juce::ScopedLock sl (lock);

        if (!juce::isPositiveAndBelow (index, values.size()))
            return;

        values.set (index, range.clipValue (value));
    }

    getUpdater().sendContentChangeMessage (n, index);
}

int SliderPackData::getValuesWithoutWaiting (float* dest, int maxNum) const noexcept
{
    const juce::ScopedTryLock sl (lock);

    if (!sl.isLocked())
        return -1;

    const int n = juce::jlimit (0, values.size(), maxNum);
    std::copy (values.begin(), values.begin() + n, dest);
    return n;
}

bool SliderPackData::setValuesWithoutWaiting (const float* newValues, int num) noexcept
{
    int lastChanged = -1;

    {
        const juce::ScopedTryLock sl (lock);

        if (!sl.isLocked())
            return false;

        const int n = juce::jlimit (0, values.size(), num);

        for (int i = 0; i < n; ++i)
        {
            const float v = range.clipValue (newValues[i]);

            if (values.getReference (i) != v)
            {
                values.getReference (i) = v;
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
