/*
 * Limits the size properties of two analyser buffers and turns the oscilloscope's read copy into a
 * path a display can fill. Validation corrects a value in place and reports whether it was already
 * legal. Drawing goes from createPath, which holds the read-buffer lock and lays out the channels,
 * to addChannel, which builds each trace in sample coordinates and then fits it to its rectangle.
 * addChannel takes no lock and does not test the buffer for null, so it must be called only from
 * under createPath's checks.
 */
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "radedodade/core/RingBufferPropertyObjects.h"

#include "runtime/math/DisplayValues.h"

#include <cmath>
#include <mutex>

namespace radedodade::analyse::Helpers
{

namespace
{
const juce::Identifier analyserHelpersBufferLengthId ("BufferLength");
const juce::Identifier analyserHelpersNumChannelsId ("NumChannels");

// True only if the value was already in range: with 128 to 65536, a request for 100 becomes 128
// and gives false.
bool clampInto (int& value, int low, int high) noexcept
{
    const int clamped = juce::jlimit (low, high, value);
    const bool ok = clamped == value;
    value = clamped;
    return ok;
}

// Zero, subnormal, infinite and NaN values all fail isnormal and become 0, so none of them can
// spoil the path's bounds and the scale derived from them.
float normalOrZero (float v) noexcept
{
    return std::isnormal (v) ? v : 0.0f;
}
} // namespace

void registerPropertyObjectTypes()
{
    vezu::registerRingBufferPropertyObjects();
}

//==============================================================================
Oscilloscope::Oscilloscope (vezu::SimpleRingBuffer::WriterBase* w) : PropertyObject (w)
{
    setProperty (analyserHelpersBufferLengthId, 8192);
    setProperty (analyserHelpersNumChannelsId, 1);
}

bool Oscilloscope::validateInt (const juce::Identifier& id, int& value) const
{
    if (id == analyserHelpersBufferLengthId)
        return clampInto (value, 128, 65536);

    if (id == analyserHelpersNumChannelsId)
        return clampInto (value, 1, 2);

    // An unknown property is refused and its value left untouched.
    return false;
}

void Oscilloscope::initialiseRingBuffer (vezu::SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer (b);

    if (b != nullptr)
    {
        // Each dimension falls back on its own: two channels without samples become 2 x 8192.
        const int numChannels = b->getNumChannels() > 0 ? b->getNumChannels() : 1;
        const int numSamples = b->getNumSamples() > 0 ? b->getNumSamples() : 8192;
        b->setRingBufferSize (numChannels, numSamples);
    }
}

juce::Path Oscilloscope::createPath (juce::Range<int>, juce::Range<float>, juce::Rectangle<float> area, double) const
{
    juce::Path p;
    auto* b = getRingBuffer();

    if (b == nullptr)
        return p;

    // The read copy is only rebuilt under this lock (a resize from another thread).
    const juce::ScopedLock sl (b->getReadBufferLock());
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float innerWidth = juce::jmax (0.0f, w - 4.0f);

    if (b->getReadBuffer().getNumChannels() == 2)
    {
        // With a height of 100, half is 50: the channels start 2 and 52 below the top and are 46
        // high each.
        const float half = juce::jmin (h, h * 0.5f);
        addChannel (p, 0, { x + 2.0f, y + 2.0f, innerWidth, juce::jmax (0.0f, half - 4.0f) });
        addChannel (p, 1, { x + 2.0f, y + half + 2.0f, innerWidth, juce::jmax (0.0f, h - half - 4.0f) });
    }
    else
    {
        addChannel (p, 0, { x + 2.0f, y + 2.0f, innerWidth, juce::jmax (0.0f, h - 4.0f) });
    }

    return p;
}

void Oscilloscope::addChannel (juce::Path& target, int channel, juce::Rectangle<float> bounds) const
{
    auto* b = getRingBuffer();
    const auto& rb = b->getReadBuffer();
    // The read length can be shorter than the buffer; the smaller of the two keeps every access
    // inside both.
    const int n = juce::jmin (b->getReadLength(), rb.getNumSamples());

    if (n <= 0 || channel >= rb.getNumChannels())
        return;

    const int columns = (int) bounds.getWidth();
    // One point per two pixel columns: 8192 samples over 100 columns round to 82 per column, so
    // step is 164. It never drops below 1, which would stall the loops.
    const int step = columns > 0 ? juce::jmax (1, 2 * (int) std::nearbyint ((double) n / (double) columns)) : 1;

    // Many samples per step over the whole buffer: the envelope, maxima there and minima back.
    const bool both = n == rb.getNumSamples() && step > 100;
    const float* data = rb.getReadPointer (channel);

    juce::Path p;
    // Bare sub-path starts at 1 and -1 stretch the bounds to full scale, so a quiet signal is not
    // blown up to fill the height. The third start puts the trace on the zero line.
    p.startNewSubPath (0.0f, 1.0f);
    p.startNewSubPath (0.0f, -1.0f);
    p.startNewSubPath (0.0f, 0.0f);

    float lastX = 0.0f;

    for (int i = 0; i < n; i += step)
    {
        // The last block is cut to n - i samples so that the search does not read past n.
        float v = vezu::DisplayValues::clampMagnitude (
            normalOrZero (juce::FloatVectorOperations::findMaximum (data + i, juce::jmin (step, n - i))));

        if (both)
            v = juce::jmax (v, 0.0f);

        lastX = (float) i;
        p.lineTo (lastX, -v);
    }

    if (both)
    {
        // The way back starts at the last sample, where only one can be read. With n = 8192 and
        // step = 164 it reads 1 sample at 8191, then 164 from 8027.
        int count = 1;

        for (int i = n - 1; i >= 0; i -= step, count += step)
        {
            const int num = juce::jmin (juce::jmin (count, step), n - i);
            const float v = vezu::DisplayValues::clampMagnitude (
                normalOrZero (juce::FloatVectorOperations::findMinimum (data + i, num)));
            lastX = (float) i;
            p.lineTo (lastX, -juce::jmin (v, 0.0f));
        }
    }

    // Returning to the zero line gives the filled shape a flat base.
    p.lineTo (lastX, 0.0f);

    // Fitted without keeping proportions; a single column keeps its x scale.
    const auto pb = p.getBounds();
    // When only i = 0 is drawn the width is 0, and the test avoids dividing by it.
    const float sx = pb.getWidth() > 0.0f ? bounds.getWidth() / pb.getWidth() : 1.0f;
    const float sy = pb.getHeight() > 0.0f ? bounds.getHeight() / pb.getHeight() : 1.0f;
    p.applyTransform (juce::AffineTransform::translation (-pb.getX(), -pb.getY())
                          .scaled (sx, sy)
                          .translated (bounds.getX(), bounds.getY()));

    target.addPath (p);
}

//==============================================================================
bool GonioMeter::validateInt (const juce::Identifier& id, int& value) const
{
    if (id == analyserHelpersBufferLengthId)
        return clampInto (value, 512, 32768);

    if (id == analyserHelpersNumChannelsId)
    {
        // Compared before the overwrite, so any request other than 2 still yields 2 but reports
        // false.
        const bool ok = value == 2;
        value = 2;
        return ok;
    }

    return false;
}

} // namespace radedodade::analyse::Helpers
