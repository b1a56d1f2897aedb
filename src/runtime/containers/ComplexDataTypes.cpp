/*
 * Holds two kinds of editable data that editors, scripts and nodes share: a curve of points
 * rendered into a lookup table, and a pack of slider values. A curve edit changes the point list
 * under the point lock; refreshLookup then sorts it, draws it as a path, samples that path and
 * copies the result in under the data lock. A slider pack reads and writes single values in a
 * buffer, and replaces that buffer or changes its view under the write side of the data lock. Both
 * report changes through their updater, where index -1 stands for the whole content, and both
 * convert to and from Base64 text.
 */
#include "runtime/containers/ComplexDataTypes.h"

#include "runtime/text/TextReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vezu
{

namespace
{
using EventType = ComplexDataUIUpdaterBase::EventType;

// The text is JUCE's own Base64 form, which puts the byte count in front, so a standard decoder
// does not read it. A negative count is taken as 0, and a null pointer is fine together with count
// 0.
juce::String encodeFloats (const float* data, int num)
{
    return juce::MemoryBlock (data, sizeof (float) * static_cast<size_t> (juce::jmax (0, num))).toBase64Encoding();
}
} // namespace

//==============================================================================
namespace
{
using Point = Table::CurvePoint;

// A straight rise from 0 to 1. It is the start content, the target of reset and what
// buildCurvePath draws for an empty list.
const juce::Array<Point>& defaultPoints()
{
    static const juce::Array<Point> line{ Point{ 0.0f, 0.0f, 0.5f }, Point{ 1.0f, 1.0f, 0.5f } };
    return line;
}

// Little-endian float triples, whatever the machine.
juce::String encodePoints (const juce::Array<Point>& list)
{
    juce::MemoryBlock mb;

    for (const auto& p : list)
    {
        for (auto v : { p.x, p.y, p.curve })
        {
            juce::uint32 bits;
            // The float's bits go through an integer so that the byte swap works on a plain 32-bit
            // word and never on a float with meaningless contents.
            std::memcpy (&bits, &v, sizeof (bits));
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            mb.append (&bits, sizeof (bits));
        }
    }

    return mb.toBase64Encoding();
}

std::array<float, 3> decodeFloatsAt (const juce::MemoryBlock& mb, size_t pointIndex)
{
    std::array<float, 3> v{};

    for (size_t k = 0; k < 3; ++k)
    {
        juce::uint32 bits;
        // Floats lie back to back, three to a point: for point 2 and k = 1 the offset is (2 * 3 +
        // 1) * 4 = 28 bytes.
        mb.copyTo (&bits, (int) ((pointIndex * 3 + k) * sizeof (bits)), sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (&v[k], &bits, sizeof (float));
    }

    return v;
}

// One point per whole 12 bytes (the rest is ignored); false when a value is not finite,
// which would poison the lookup.
bool readPoints (const juce::MemoryBlock& mb, juce::Array<Point>& result)
{
    // 24 bytes give two points, and so do 30. When false is returned, result holds the points read
    // so far, so the caller must discard it.
    const auto numPoints = mb.getSize() / (3 * sizeof (float));
    result.clearQuick();
    result.ensureStorageAllocated ((int) numPoints);

    for (size_t i = 0; i < numPoints; ++i)
    {
        const auto v = decodeFloatsAt (mb, i);

        if (!std::isfinite (v[0]) || !std::isfinite (v[1]) || !std::isfinite (v[2]))
            return false;

        result.add ({ v[0], v[1], v[2] });
    }

    return true;
}

static_assert (sizeof (Point) == 3 * sizeof (float), "the text form stores the points as they lie");
} // namespace

void Table::Listener::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    // The position travels as a floating point value; the content event carries a point index, or
    // -1 when the whole curve changed.
    if (t == EventType::DisplayPositionChanged)
        tablePositionChanged (static_cast<float> (static_cast<double> (value)));
    else if (t == EventType::ContentChanged)
        tablePointsChanged (static_cast<int> (value));
}

// While the flag is set, addTablePoint, setTablePoint, reset and restorePoints change the points
// but skip both lookup and message. setPoints does not look at the flag. The former flag is kept
// so that an inner scope does not end the delay of an outer one.
Table::ScopedUpdateDelayer::ScopedUpdateDelayer (Table& t) : table (t), previous (t.delayUpdates)
{
    table.delayUpdates = true;
}

Table::ScopedUpdateDelayer::~ScopedUpdateDelayer()
{
    // refreshLookup ignores delayUpdates, so the lookup is rebuilt here even inside an outer delay
    // scope. One message with -1 covers the edits made in the scope.
    table.getUpdater().sendContentChange (juce::sendNotificationAsync, -1);
    table.refreshLookup();
    table.delayUpdates = previous;
}

Table::Table() : points (defaultPoints()) {}

Table::~Table()
{
    masterReference.clear();
}

bool Table::fromBase64String (const juce::String& b64)
{
    // A text that does not decode, or holds a value that is not finite, keeps the points and
    // answers false: true would report a restore that did not happen as done.
    return restorePoints (b64);
}

// The default line is written as an empty text, which restorePoints turns back into a reset. The
// first point's curve is not compared, since a curve shapes the segment that ends at its point and
// no segment ends at the first one.
juce::String Table::exportPoints() const
{
    const auto copy = getPointsCopy();

    if (copy.size() == 2 && copy[0].x == 0.0f && copy[0].y == 0.0f && copy[1].x == 1.0f && copy[1].y == 1.0f &&
        copy[1].curve == 0.5f)
        return {};

    return encodePoints (copy);
}

bool Table::restorePoints (const juce::String& text)
{
    if (text.isEmpty())
    {
        reset();
        return true;
    }

    juce::MemoryBlock mb;
    juce::Array<Point> newPoints;

    // Decoding goes into a separate list, so a text that fails half-way leaves the live points
    // untouched.
    if (!readBase64Block (text, mb) || !readPoints (mb, newPoints))
        return false;

    if (mb.isEmpty())
        return true;

    {
        const SimpleReadWriteLock::ScopedWriteLock sl (pointLock);
        // Swapping keeps the write lock short; the old points are released with newPoints after
        // the lock has gone.
        points.swapWith (newPoints);
    }

    if (!delayUpdates)
    {
        refreshLookup();
        getUpdater().sendContentChange (juce::sendNotificationAsync, -1);
    }

    return true;
}

// Works in three stages: sort the points, render into a scratch buffer, copy into the lookup.
// Rendering is the slow part and runs without the data lock, so lookup readers wait for the final
// copy at most. The sort's lock scope has to end before rendering, because buildCurvePath takes
// the point lock itself.
void Table::refreshLookup()
{
    const int n = getLookupSize();
    juce::HeapBlock<float> scratch ((size_t) n, true);

    {
        // Sorting moves the points, so it takes the write side: readers copy them meanwhile.
        const SimpleReadWriteLock::ScopedWriteLock sl (pointLock);

        // A stable sort lets points that compare equal keep their order; otherwise a vertical step
        // made of two points at one x could flip.
        if (points.size() > 1)
            std::stable_sort (points.begin(), points.end());
    }

    fillExternalLookupTable (scratch.get(), n);

    const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
    auto* dest = getLookupWritePointer();

    for (int i = 0; i < n; ++i)
        dest[i].store (scratch[i], std::memory_order_relaxed);
}

void Table::addTablePoint (float x, float y, float curve)
{
    int index = 0;

    {
        const SimpleReadWriteLock::ScopedWriteLock sl (pointLock);
        points.add ({ x, y, curve });
        index = points.size() - 1;
    }

    if (!delayUpdates)
    {
        getUpdater().sendContentChange (juce::sendNotificationAsync, index);
        refreshLookup();
    }
}

void Table::setTablePoint (int index, float x, float y, float curve)
{
    {
        // One point changed in place; the write side keeps readers from copying it half-way.
        const SimpleReadWriteLock::ScopedWriteLock sl (pointLock);

        if (juce::isPositiveAndBelow (index, points.size()))
        {
            auto& p = points.getReference (index);

            // The first and last point keep their x, so moving them cannot pull the ends of the
            // curve inwards; only y and curve change there.
            if (index != 0 && index != points.size() - 1)
                p.x = juce::jlimit (0.0f, 1.0f, x);

            p.y = juce::jlimit (0.0f, 1.0f, y);
            p.curve = juce::jlimit (0.0f, 1.0f, curve);
        }
    }

    if (!delayUpdates)
    {
        // The message is synchronous, so the lookup must be rebuilt first: a listener that reads
        // it in the callback then finds the new curve.
        refreshLookup();
        getUpdater().sendContentChange (juce::sendNotificationSync, index);
    }
}

void Table::reset()
{
    {
        const SimpleReadWriteLock::ScopedWriteLock sl (pointLock);
        points = defaultPoints();
    }

    if (!delayUpdates)
    {
        getUpdater().sendContentChange (juce::sendNotificationAsync, -1);
        refreshLookup();
    }
}

// A negative count, or one above the array's size, means the whole array: 5 with three points
// given takes three. With refreshLookupTable false the lookup keeps the old curve until something
// calls refreshLookup, yet listeners are still told at once.
void Table::setPoints (const juce::Array<CurvePoint>& newPoints, int numPoints, bool refreshLookupTable)
{
    if (numPoints < 0 || numPoints > newPoints.size())
        numPoints = newPoints.size();

    {
        const SimpleReadWriteLock::ScopedWriteLock sl (pointLock);
        points.clearQuick();
        points.addArray (newPoints, 0, numPoints);
    }

    if (refreshLookupTable)
        refreshLookup();

    getUpdater().sendContentChange (juce::sendNotificationSync, -1);
}

void Table::setStartAndEndValues (float newStartValue, float newEndValue)
{
    startValue = newStartValue;
    endValue = newEndValue;
    refreshLookup();
}

juce::Array<Table::CurvePoint> Table::getPointsCopy() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (pointLock);
    return points;
}

// Gives one [x, y, curve] array per point, the same shape that base64FromPointsVar accepts.
juce::var Table::getPointsAsVar() const
{
    juce::Array<juce::var> list;
    const SimpleReadWriteLock::ScopedReadLock sl (pointLock);

    for (const auto& p : points)
        list.add (juce::Array<juce::var>{ (double) p.x, (double) p.y, (double) p.curve });

    return list;
}

// Draws in path coordinates, where y grows downwards, hence the 1 - y throughout. Expects the
// points in order of x, which refreshLookup establishes. Start and end values are drawn only on
// request, and negative ones as 0.
void Table::buildCurvePath (juce::Path& path, bool closePath, bool drawStartAndEndValues) const
{
    path.clear();

    // Single points that fix the bounds to the unit square.
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath (1.0f, 1.0f);
    path.startNewSubPath (0.0f, 1.0f);
    path.startNewSubPath (1.0f, 0.0f);

    {
        const SimpleReadWriteLock::ScopedReadLock sl (pointLock);
        const auto& pts = points.isEmpty() ? defaultPoints() : points;

        if (drawStartAndEndValues)
        {
            path.startNewSubPath (0.0f, 1.0f - juce::jmax (startValue, 0.0f));
            path.lineTo (0.0f, 1.0f - pts[0].y);
        }
        else
        {
            path.startNewSubPath (0.0f, 1.0f - pts[0].y);
        }

        for (int i = 1; i < pts.size(); ++i)
        {
            const auto& prev = pts.getReference (i - 1);
            const auto& p = pts.getReference (i);
            const float c = p.curve;

            // At 0.5 the control point would be the middle of the segment, so a plain line is the
            // same shape. Other values move it towards a corner: from (0, 0) to (1, 1) with c =
            // 0.25 it lies at x = 0.75 and path y = 0.75, a table value of 0.25, so the curve sags
            // below the straight line.
            if (c == 0.5f)
                path.lineTo (p.x, 1.0f - p.y);
            else
                path.quadraticTo (p.x * (1.0f - c) + prev.x * c, (1.0f - prev.y) * (1.0f - c) + (1.0f - p.y) * c, p.x,
                                  1.0f - p.y);
        }
    }

    if (drawStartAndEndValues)
        path.lineTo (1.0f, 1.0f - juce::jmax (endValue, 0.0f));

    if (closePath && !path.isEmpty())
    {
        juce::Path::Iterator it (path);
        bool lastCloses = false;

        // The loop runs to the end, so lastCloses describes the final element; a path that is
        // already closed does not get a second closing element.
        while (it.next())
            lastCloses = it.elementType == juce::Path::Iterator::closePath;

        if (!lastCloses)
            path.closeSubPath();
    }
}

// Walks the flattened path once, from left to right, while x rises from sample to sample; the
// iterator is never set back. The start and end values are left out of the path.
void Table::fillExternalLookupTable (float* buffer, int numSamples) const
{
    if (numSamples <= 0)
        return;

    juce::Path path;
    buildCurvePath (path, false, false);

    juce::PathFlatteningIterator it (path, juce::AffineTransform(), 0.001f);
    bool hasSegment = false, exhausted = false;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both ends are included: five samples read x = 0, 0.25, 0.5, 0.75 and 1. A single sample
        // reads x = 0, which also avoids dividing by zero.
        const float x = numSamples > 1 ? (float) i / (float) (numSamples - 1) : 0.0f;

        for (;;)
        {
            // A segment covers its left end but not its right one, so a shared point belongs to
            // the next segment. A vertical segment covers nothing and is stepped over.
            if (hasSegment && !exhausted && it.x1 <= x && x < juce::jmax (it.x1, it.x2))
            {
                // The value is where a vertical line at x crosses the segment. That line reaches
                // from -0.1 to 1.1 so that crossings at exactly 0 or 1 do not fall on its ends.
                const juce::Line<float> segment (it.x1, it.y1, it.x2, it.y2);
                buffer[i] = 1.0f - segment.getIntersection ({ x, -0.1f, x, 1.1f }).y;
                break;
            }

            // No segment is left for this x, as happens at x = 1. After the last step y1 is the
            // end of the final segment, and the remaining samples hold that value.
            if (exhausted || !it.next())
            {
                exhausted = true;
                buffer[i] = 1.0f - it.y1;
                break;
            }

            hasSegment = true;
        }
    }
}

// Without a converter the number is shown with two decimals, so 0.5 reads "0.50".
juce::String Table::getXValueText (float x) const
{
    return xTextConverter ? xTextConverter (x) : juce::String (x, 2);
}

juce::String Table::getYValueText (float y) const
{
    return yTextConverter ? yTextConverter (y) : juce::String (y, 2);
}

// Rounds to whole percent: 0.256 becomes "26%".
juce::String Table::getDefaultTextValue (float normalisedValue)
{
    return juce::String (juce::roundToInt (normalisedValue * 100.0f)) + "%";
}

// A text that does not decode, or decodes to nothing, gives a void value instead of an empty
// array.
juce::var Table::pointsVarFromBase64 (const juce::String& b64)
{
    juce::MemoryBlock mb;

    if (!readBase64Block (b64, mb) || mb.isEmpty())
        return {};

    juce::Array<juce::var> list;
    const auto numPoints = mb.getSize() / (3 * sizeof (float));

    for (size_t i = 0; i < numPoints; ++i)
    {
        const auto v = decodeFloatsAt (mb, i);
        list.add (juce::Array<juce::var>{ (double) v[0], (double) v[1], (double) v[2] });
    }

    return list;
}

// Entries that are not arrays are skipped and missing numbers count as 0, so [0.2, 0.7] becomes a
// point with curve 0. A value that is not an array encodes an empty list.
juce::String Table::base64FromPointsVar (const juce::var& pointList)
{
    juce::Array<Point> list;

    if (auto* a = pointList.getArray())
    {
        for (const auto& entry : *a)
        {
            if (auto* p = entry.getArray())
            {
                auto element = [p] (int i) { return i < p->size() ? (float) (*p)[i] : 0.0f; };
                list.add ({ element (0), element (1), element (2) });
            }
        }
    }

    return encodePoints (list);
}

//==============================================================================
SampleLookupTable::SampleLookupTable()
{
    // Table's constructor only sets the points; without this call the lookup would not yet hold
    // the default line.
    refreshLookup();
}

SampleLookupTable::~SampleLookupTable()
{
    // Weak references must turn null here and not just in Table's destructor, which runs after the
    // lookup member has already been destroyed.
    masterReference.clear();
}

const float* SampleLookupTable::getLookupReadPointer() const noexcept
{
    // Nodes read the curve as plain floats under the data lock: the atomics are lock-free
    // floats of the same size.
    static_assert (sizeof (std::atomic<float>) == sizeof (float) && std::atomic<float>::is_always_lock_free);
    return reinterpret_cast<const float*> (lookup.data());
}

float SampleLookupTable::getInterpolatedValue (double position, juce::NotificationType n)
{
    if (n != juce::dontSendNotification)
        getUpdater().postComplexDataEvent (EventType::DisplayPositionChanged, static_cast<float> (position), n);

    // Position is scaled to a place in the lookup, and the value blends the two entries around it:
    // p = 10.25 gives 0.75 of entry 10 plus 0.25 of entry 11.
    const double p = position * (double) lookupSize * lookupFactor;

    // NaN fails every comparison too: it reads the first value, never memory before it.
    if (!(p > 0.0))
        return lookup[0].load (std::memory_order_relaxed);

    // Besides holding the last value, this keeps the i + 1 below inside the lookup.
    if (p >= lookupSize - 1)
        return lookup[lookupSize - 1].load (std::memory_order_relaxed);

    const int i = static_cast<int> (p);
    const float f = static_cast<float> (p - i);
    return (1.0f - f) * lookup[(size_t) i].load (std::memory_order_relaxed) +
           f * lookup[(size_t) i + 1].load (std::memory_order_relaxed);
}

//==============================================================================
namespace
{
// Reads the whole floats of a block (a trailing part is ignored), non-normal ones as 0.
juce::Array<float> floatsOf (const juce::MemoryBlock& mb)
{
    juce::Array<float> result;
    const auto num = (int) (mb.getSize() / sizeof (float));
    result.resize (num);

    for (int i = 0; i < num; ++i)
    {
        float v;
        // Copying the bytes avoids reading a float through a pointer into raw block memory.
        std::memcpy (&v, static_cast<const char*> (mb.getData()) + (size_t) i * sizeof (float), sizeof (float));
        result.set (i, VariantBuffer::sanitize (v));
    }

    return result;
}

// One attempt: false while another thread holds the write side.
bool tryRead (SimpleReadWriteLock& l, SimpleReadWriteLock::ScopedTryReadLock& sl) noexcept
{
    // A missing read lock still counts as success when the lock is switched off or when this
    // thread is itself the writer, since no other thread can then be replacing the buffer under
    // it.
    return sl.holdsLock() || !l.isEnabled() || l.writeAccessIsLockedByCurrentThread();
}
} // namespace

SliderPackData::SliderPackAction::SliderPackAction (SliderPackData* d, int i, float oldV, float newV,
                                                    juce::NotificationType n)
    : data (d), index (i), oldValue (oldV), newValue (newV), notification (n), singleValue (true)
{
}

// The old values are taken here, before the undo manager performs the action for the first time;
// later they could not be told from the new ones.
SliderPackData::SliderPackAction::SliderPackAction (SliderPackData* d, const juce::Array<float>& values,
                                                    juce::NotificationType n)
    : data (d), notification (n), singleValue (false), newValues (values)
{
    if (d != nullptr)
        d->writeToFloatArray (oldValues);
}

bool SliderPackData::SliderPackAction::apply (bool useNew)
{
    // The undo history can outlive the pack, so a pack that is gone makes the step fail instead of
    // being used.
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

    // The pack pointer is handed on unchecked, so an override has to test it for null. A value
    // index of -1 means that several sliders may have changed.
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
    // Weak references are cleared first. The buffer is let go before the storage, because it may
    // be a view into that storage.
    masterReference.clear();
    dataBuffer = nullptr;
    preallocatedData.free();
}

// Listeners receive this as sliderAmountChanged, synchronously. Call it after releasing the write
// lock, as they are likely to read the values back.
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

    // Zero, a negative count and the present count change nothing and send no message; larger
    // counts were cut to maxNumSliders above.
    if (count <= 0 || count == oldCount)
        return;

    // With preallocated storage only the length of the view changes, so sample addresses stay the
    // same. Sliders that come into view show what the storage holds there, not defaultValue.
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

    // Going from 4 to 6 sliders copies 0 to 3 and gives 4 and 5 the default value.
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
    // With an undo manager the action does the work: its perform calls back into this method with
    // useUndo false and then takes the path below.
    if (auto* um = getUndoManager (useUndo))
    {
        um->perform (new SliderPackAction (this, index, getValue (index), value, n));
        return;
    }

    {
        // The read side keeps swapBuffer from replacing the buffer during the write. It does not
        // exclude other threads that write samples the same way.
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
            // The number of sliders stays: 4 values for 16 sliders change the first 4 and leave
            // the other 12.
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

    // Values are appended, not replaced, so pass an empty array to get just the pack's content.
    if (dataBuffer != nullptr)
        values.addArray (dataBuffer->getReadPointer(), dataBuffer->size());
}

// An array is copied into a new buffer and so sets the slider count too. A buffer object is
// adopted itself unless storage is preallocated, so its owner and the pack then share samples.
// Other values are ignored, and no message is sent in either case.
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

    // Preallocated storage stays in place: the samples are copied in, cut to its length, so 20
    // values for a length of 16 lose the last 4. Otherwise just the pointers are exchanged.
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
        // Leaving preallocation: the values move to a buffer with its own memory while the storage
        // still exists.
        VariantBuffer::Ptr own (new VariantBuffer (getNumSliders()));
        juce::Array<float> current;
        writeToFloatArray (current);
        std::copy (current.begin(), current.begin() + juce::jmin (current.size(), own->size()), own->getWritePointer());

        // The order matters. The length must be 0 or less before swapBuffer, which would otherwise
        // copy into the storage again, and the storage may be freed only once dataBuffer no longer
        // points into it.
        preallocatedLength = length;
        swapBuffer (own, true);
        preallocatedData.free();
        return;
    }

    // The storage starts zeroed, so places beyond the present sliders hold 0 until written.
    juce::HeapBlock<float> storage ((size_t) length, true);
    const auto num = juce::jmin (getNumSliders(), length);

    for (int i = 0; i < num; ++i)
        storage[i] = getValue (i);

    // The buffer becomes a view of its own: a buffer shared with a script keeps its samples.
    VariantBuffer::Ptr view (new VariantBuffer (storage.get(), num));

    {
        const SimpleReadWriteLock::ScopedWriteLock wl (getDataLock());
        // View, storage and length change under one write lock, so a reader holding the data lock
        // never sees a buffer whose storage has been replaced.
        std::swap (view, dataBuffer);
        std::swap (storage, preallocatedData);
        preallocatedLength = length;
    }

    postRedirect();
}

// The maximum is never below the minimum: a range of 5 to 2 is stored as 5 to 5. Slider values
// already present are not clamped.
void SliderPackData::setRange (double newMinimum, double newMaximum, double newStepSize)
{
    minimum = newMinimum;
    maximum = juce::jmax (newMinimum, newMaximum);
    stepSize = newStepSize;
}

// An index of -1 highlights nothing, as after construction.
void SliderPackData::setHighlightedIndex (int index) noexcept
{
    nextIndexToDisplay.store (index, std::memory_order_relaxed);
    getUpdater().postComplexDataEvent (EventType::DisplayPosition, index, juce::sendNotificationAsync);
}

juce::var SliderPackData::getDataArray() const
{
    const SimpleReadWriteLock::ScopedReadLock sl (getDataLock());
    // The result refers to the live buffer and is not a copy. If the pack later swaps in another
    // buffer, it goes on referring to the earlier one.
    return juce::var (dataBuffer.get());
}

// The lock ends with this call, so the pointer holds only until the buffer is replaced or its
// storage freed; the caller must rule that out while using it.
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

    // A text that is empty, fails to decode or holds less than one float leaves the pack as it
    // was. Otherwise the text sets the slider count: 32 bytes give 8 sliders, unless preallocated
    // storage is shorter.
    if (b64.isEmpty() || !readBase64Block (b64, mb) || mb.getSize() < sizeof (float))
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

// A text that does not decode gives an empty array, not a void value.
juce::var SliderPackData::base64ToVarArray (const juce::String& b64)
{
    juce::Array<juce::var> result;
    juce::MemoryBlock mb;

    if (readBase64Block (b64, mb))
        for (auto v : floatsOf (mb))
            result.add (v);

    return result;
}

void SliderPackData::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    // The pack is set before registering, so that an event arriving right away already has a pack
    // to pass on.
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

// Returns -1 when the lock is busy, with dest untouched, and otherwise the number of values
// copied, which may be 0. Asking 16 sliders for 64 values copies 16; a negative maxNum copies
// none.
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

// False means that the lock was busy and nothing was written, so the caller may try again. One
// message is sent for the whole call, with the last changed index: changes at 2 and 5 report 5.
// Without a change there is none.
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
            // Sanitising comes before the comparison: a NaN differs from everything and would
            // count as a change on every call.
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
        getUpdater().sendContentChange (juce::sendNotificationAsync, lastChanged);

    return true;
}

bool SliderPackData::setValueWithoutWaiting (int index, float value) noexcept
{
    {
        SimpleReadWriteLock::ScopedTryReadLock sl (getDataLock());

        if (!tryRead (getDataLock(), sl))
            return false;

        if (dataBuffer != nullptr && juce::isPositiveAndBelow (index, dataBuffer->size()))
            dataBuffer->getWritePointer()[index] = VariantBuffer::sanitize (value);
    }

    // Posted after the lock is released and without comparing values, so writing the same value
    // again also sends a message.
    getUpdater().sendContentChange (juce::sendNotificationAsync, index);
    return true;
}

} // namespace vezu
