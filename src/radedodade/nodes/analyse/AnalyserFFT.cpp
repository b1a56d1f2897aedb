/*
 * Turns a ring buffer of audio into a smoothed magnitude spectrum and draws it as a closed path.
 * The properties set a transform length n and an overlap, and the ring buffer is sized to n * (1 +
 * overlap) samples. transformReadBuffer() divides by that factor to recover n, then overwrites the
 * first n samples with magnitudes. createSpectrumPath() recovers n the same way and reads those
 * values under the read lock, so the length formula must stay identical in all these places.
 */
#include "radedodade/nodes/analyse/AnalyserHelpers.h"

#include "runtime/fft/RealFft.h"
#include "runtime/fft/Spectrum2D.h"
#include "runtime/math/DisplayValues.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace radedodade::analyse::Helpers
{

namespace
{
const juce::Identifier bufferLengthId ("BufferLength");
const juce::Identifier numChannelsId ("NumChannels");
const juce::Identifier windowTypeId ("WindowType");
const juce::Identifier overlapId ("Overlap");
const juce::Identifier decibelRangeId ("DecibelRange");
const juce::Identifier usePeakDecayId ("UsePeakDecay");
const juce::Identifier useDecibelScaleId ("UseDecibelScale");
const juce::Identifier yGammaId ("YGamma");
const juce::Identifier decayId ("Decay");
const juce::Identifier useLogarithmicFreqAxisId ("UseLogarithmicFreqAxis");

/** To the nearest integer, an exact half to the even one. */
int roundEven (double v) noexcept
{
    // nearbyint follows the current rounding mode, which by default sends 2.5 to 2 and 3.5 to 4.
    return (int) std::nearbyint (v);
}

/** The order of the transform a length of n analyses (the largest power of two in n). */
int orderOf (int n) noexcept
{
    // 1000 gives 9, hence a transform of 512. The -1 for an empty length must be caught before it
    // is used as a shift count.
    return n > 0 ? (int) std::floor (std::log2 ((double) n)) : -1;
}

struct Point
{
    float x, y;
};
} // namespace

FFT::FFT (vezu::SimpleRingBuffer::WriterBase* w) : PropertyObject (w)
{
    // Copies the member defaults into the property store, so these ids hold a value before anyone
    // sets them.
    for (const auto& id : { bufferLengthId, windowTypeId, overlapId, decibelRangeId, usePeakDecayId, useDecibelScaleId,
                            yGammaId, decayId, useLogarithmicFreqAxisId })
        setPropertyInternal (id, getProperty (id));
}

FFT::~FFT() = default;

const juce::StringArray& FFT::getWindowNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray s;

        // The position in this list is the window type number; getProperty() and setProperty()
        // translate between name and number by it.
        for (int i = 0; i < 7; ++i)
            s.add (vezu::FFTHelpers::getWindowType (i));

        return s;
    }();

    return names;
}

float FFT::getXForFrequency (float frequency, float right) noexcept
{
    // Logarithmic over three decades: 20 Hz lands at 2.5 and 20 kHz at right - 2.5. A frequency of
    // 0 yields minus infinity, which createSpectrumPath() has to absorb.
    return std::log (frequency / 20.0f) / std::log (1000.0f) * (right - 5.0f) + 2.5f;
}

bool FFT::validateInt (const juce::Identifier& id, int& value) const
{
    if (id == bufferLengthId)
    {
        // Here value is the whole ring length. With overlap 0.5 and 1025 inside the limits, 1537
        // becomes 1025 and then 1538, so the value is corrected and the result is false.
        const double factor = 1.0 + (double) overlap;
        const int m = juce::jlimit (minSize, maxSize, roundEven ((double) value / factor));
        const int v = roundEven ((double) m * factor);
        const bool ok = v == value;
        value = v;
        return ok;
    }

    if (id == numChannelsId)
    {
        const bool ok = value == 1;
        value = 1;
        return ok;
    }

    return false;
}

void FFT::initialiseRingBuffer (vezu::SimpleRingBuffer* b)
{
    PropertyObject::initialiseRingBuffer (b);

    const auto stored = getPropertyInternal (bufferLengthId);
    // The stored property is the transform length without the overlap; resizeRingBuffer() adds
    // that part.
    fftSize = stored.isVoid() ? defaultSize : (int) stored;
    resizeRingBuffer();

    if (b != nullptr)
        b->setUsageText ("Process FFT buffer");
}

void FFT::resizeRingBuffer()
{
    // A transform length of 1024 with overlap 0.5 asks for 1536 samples. Without a ring buffer
    // nothing happens, and the length is applied later by initialiseRingBuffer().
    if (auto* b = getRingBuffer())
        if (const int length = roundEven ((1.0 + (double) overlap) * (double) fftSize); length != 0)
            b->setRingBufferSize (1, length);
}

void FFT::postChange()
{
    if (auto* b = getRingBuffer())
        b->getUpdater().sendContentChange (juce::sendNotificationAsync, -1);
}

juce::var FFT::getProperty (const juce::Identifier& id) const
{
    if (id == bufferLengthId)
    {
        if (auto* b = getRingBuffer())
            return roundEven ((double) b->getNumSamples() / (1.0 + (double) overlap));

        return defaultSize;
    }

    if (id == overlapId)
        return overlap;
    if (id == decayId)
        return decay;
    if (id == yGammaId)
        return gamma;
    if (id == usePeakDecayId)
        return usePeakDecay;
    if (id == useDecibelScaleId)
        return useDecibelScale;
    if (id == useLogarithmicFreqAxisId)
        return useLogarithmicFreqAxis;
    if (id == windowTypeId)
        return getWindowNames()[windowType];

    if (id == decibelRangeId)
    {
        juce::Array<juce::var> range;
        range.add (minDb);
        range.add (maxDb);
        return range;
    }

    return PropertyObject::getProperty (id);
}

void FFT::setProperty (const juce::Identifier& id, const juce::var& value)
{
    if (id == bufferLengthId)
    {
        setPropertyInternal (id, value);
        fftSize = (int) value;
        resizeRingBuffer();
        return;
    }

    if (id == windowTypeId)
    {
        const int index = getWindowNames().indexOf (value.toString());

        if (index != -1 && index != windowType)
        {
            windowType = index;
            postChange();
            rebuildWindow();
        }
    }
    else if (id == overlapId)
    {
        // The transform length stays as it is and the ring length follows the new overlap.
        overlap = juce::jlimit (0.0f, 0.875f, (float) value);
        resizeRingBuffer();
    }
    else if (id == decibelRangeId)
    {
        // Both ends or nothing.
        if (auto* a = value.getArray(); a != nullptr && a->size() >= 2)
        {
            const float newMin = (float) a->getUnchecked (0);
            // Keeps the range from running backwards: -20 and -60 become -20 and -20. Equal ends
            // switch the decibel mapping off when drawing.
            const float newMax = juce::jmax (newMin, (float) a->getUnchecked (1));

            if (newMin != minDb || newMax != maxDb)
            {
                minDb = newMin;
                maxDb = newMax;
                postChange();
            }
        }
    }
    else if (id == usePeakDecayId)
    {
        usePeakDecay = (bool) value;
    }
    else if (id == useDecibelScaleId || id == useLogarithmicFreqAxisId)
    {
        auto& flag = id == useDecibelScaleId ? useDecibelScale : useLogarithmicFreqAxis;
        const bool v = (bool) value;

        if (v != flag)
        {
            flag = v;
            postChange();
        }
    }
    else if (id == yGammaId)
    {
        gamma = juce::jlimit (0.1f, 32.0f, (float) value);
    }
    else if (id == decayId)
    {
        // Must stay below 1, since a smoothing factor of 1 would keep the average from ever taking
        // in new magnitudes.
        decay = juce::jlimit (0.0f, 0.99999f, (float) value);
    }

    PropertyObject::setProperty (id, value);
}

void FFT::rebuildWindow()
{
    // The buffer holds 2 * n floats, but only the first n are filled here.
    const int n = windowBuffer.getNumSamples() / 2;

    if (n <= 0)
        return;

    // A length that is no power of two is analysed over its largest power of two.
    const int windowLength = 1 << orderOf (n);
    auto* w = windowBuffer.getWritePointer (0);
    juce::FloatVectorOperations::fill (w, 1.0f, n);
    vezu::FFTHelpers::applyWindow (windowType, w, windowLength, true);
}

void FFT::transformReadBuffer (juce::AudioSampleBuffer& b)
{
    const int length = b.getNumSamples();

    if (length == 0 || b.getNumChannels() == 0)
        return;

    // Undoes the sizing in resizeRingBuffer(). The check below leaves the buffer untouched for
    // lengths the transform cannot handle.
    const int n = roundEven ((double) length / (1.0 + (double) overlap));
    const int order = orderOf (n);

    if (n <= 0 || n > length || order < 1 || order > vezu::RealFft::maxOrder)
        return;

    // A new length moves the bins to other frequencies, so the smoothing starts again from zero.
    if (memory.getNumSamples() != n)
    {
        memory.setSize (1, n);
        memory.clear();
        memoryIsZeroed = true;
    }

    if (windowBuffer.getNumSamples() / 2 != n)
    {
        if (windowBuffer.getNumSamples() != 2 * n || windowBuffer.getNumChannels() != 1)
            windowBuffer.setSize (1, 2 * n);

        rebuildWindow();
    }

    const int size = 1 << order;

    // The dependency's transform and its working buffer, made for this call (message thread).
    juce::dsp::FFT transform (order);
    // Twice the transform size, because the real-only transform works in place and writes complex
    // pairs.
    std::vector<float> work ((size_t) size * 2, 0.0f);

    std::vector<float> magnitudes ((size_t) n, 0.0f);
    // With decay 0.7 and overlap 0.5 this is 1 - 0.3 * 0.5 = 0.85, so each block of an overlapped
    // buffer changes the memory less.
    const float m = overlap != 0.0f ? 1.0f - (1.0f - decay) * (1.0f - overlap) : decay;
    const float scale = 1.0f / (float) size;
    const int hop = roundEven ((double) n * (double) overlap);
    const float* window = windowBuffer.getReadPointer (0);
    auto* mem = memory.getWritePointer (0);

    // For n 1024 and overlap 0.5 the length is 1536 and the hop 512, so blocks start at 0 and 512.
    for (int start = 0; start < length - n + 1; start += hop)
    {
        juce::FloatVectorOperations::multiply (work.data(), b.getReadPointer (0, start), window, size);
        // The upper half still holds output of the previous block.
        std::fill (work.begin() + size, work.end(), 0.0f);
        transform.performRealOnlyForwardTransform (work.data(), true);
        const auto& spectrum = work;

        // Position k holds bin k + 1; what lies above the transform's bins stays 0.
        for (int k = 1; k < size / 2; ++k)
        {
            // Real and imaginary parts alternate: bin 3 sits at 6 and 7 and goes to position 2.
            // Bin 0 is left out.
            const float re = spectrum[(size_t) (2 * k)], im = spectrum[(size_t) (2 * k + 1)];
            magnitudes[(size_t) (k - 1)] = std::sqrt (re * re + im * im) * scale;
        }

        for (int i = 0; i < n; ++i)
        {
            const float v = magnitudes[(size_t) i];

            // With m 0.85, a jump from 0 to 1 shows at once in peak mode but only as 0.15 when
            // averaging; a drop from 1 to 0 gives 0.85 in both.
            if (usePeakDecay)
                mem[i] = v > mem[i] ? v : mem[i] * m;
            else
                mem[i] = (1.0f - m) * v + m * mem[i];
        }

        memoryIsZeroed = false;

        // Without overlap the start would never advance and the loop would not end.
        if (hop == 0)
            break;
    }

    // Samples from n onwards keep the audio, so readers must stop at n.
    b.copyFrom (0, 0, memory, 0, 0, n);
    b.setNotClear();
}

juce::Path FFT::createPath (juce::Range<int>, juce::Range<float>, juce::Rectangle<float> area, double) const
{
    auto* b = getRingBuffer();
    // The empty function selects the built-in logarithmic axis.
    return createSpectrumPath (area, b != nullptr ? b->getSamplerate() : 0.0, {});
}

juce::Path FFT::createSpectrumPath (juce::Rectangle<float> area, double sampleRate,
                                    const FrequencyToX& frequencyToX) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = y + h, right = x + w;
    const auto toX = [&] (float frequency)
    { return frequencyToX ? frequencyToX (frequency) : getXForFrequency (frequency, right); };

    juce::Path p;
    // These two starts draw nothing but count towards the path's bounds.
    p.startNewSubPath (x, y);
    p.startNewSubPath (x, h);

    std::vector<float> values;
    int transformSize = 1;

    // Written as a negation so that NaN also falls back.
    if (!(sampleRate > 0.0)) // a buffer without a rate
        sampleRate = 44100.0;

    if (auto* b = getRingBuffer())
    {
        // The lock covers only the copy; the drawing below works on values.
        const juce::ScopedLock sl (b->getReadBufferLock());
        const auto& rb = b->getReadBuffer();
        const int n =
            juce::jmin (rb.getNumSamples(), roundEven ((double) rb.getNumSamples() / (1.0 + (double) overlap)));

        if (n > 0 && rb.getNumChannels() > 0)
            values.assign (rb.getReadPointer (0), rb.getReadPointer (0) + n);

        transformSize = n > 0 ? 1 << orderOf (n) : 1;
    }

    const int n = (int) values.size();
    p.preallocateSpace (5 * n);

    std::vector<Point> points;
    points.reserve ((size_t) n);

    const bool mapDecibels = useDecibelScale && minDb != maxDb;
    const auto finiteOrZero = [] (float v) { return std::isnormal (v) ? v : 0.0f; };

    for (int i = 0; i < n; ++i)
    {
        // At 44100 Hz and size 1024 a bin spans about 43 Hz, so index 10 covers roughly 431 to 474
        // Hz and is drawn midway between their x positions.
        const double fLow = juce::jmax (0.0, (double) i * sampleRate / (double) transformSize);
        const double fHigh = (double) (i + 1) * sampleRate / (double) transformSize;
        const float xLow = toX ((float) fLow);
        const float xHigh = juce::jmax (toX ((float) fHigh), xLow + 1.0f);
        float px = xLow + (juce::jmax (xHigh, xLow) - xLow) * 0.5f;

        float v = values[(size_t) i];

        if (mapDecibels)
        {
            // Silence maps to -100 instead of the logarithm of zero. In a range of -80 to 0, a
            // magnitude of 0.01 is -40 dB and becomes 0.5.
            const float d = v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f;
            v = (juce::jlimit (minDb, maxDb, d) - minDb) / (maxDb - minDb);
        }

        // y grows downwards, so 1 is the top edge. With gamma 2, a value of 0.5 gives 0.75 * h.
        float py = (1.0f - std::pow (v, gamma)) * h;

        // On the built-in axis the first point starts at 0 Hz and its x is not finite, so it is
        // put at 0.
        px = juce::jmax (finiteOrZero (px), 0.0f);
        py = vezu::DisplayValues::clamp (finiteOrZero (py), 0.0f, h);
        points.push_back ({ px, py });
    }

    // Crowded points merge into the louder one; a run at x 0 keeps its last member.
    {
        std::vector<Point> kept;
        kept.reserve (points.size());
        // Far enough left that the first real point can never merge into it.
        Point start{ -1000.0f, 0.0f };
        Point* last = &start;

        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& cur = points[i];

            // A point at x 0 that ends the list is dropped as well.
            if (cur.x == 0.0f && (i + 1 == points.size() || points[i + 1].x == 0.0f))
                continue;

            if (std::abs (cur.x - last->x) < 2.0f)
            {
                // The smaller y is the louder one. Distance is measured from the kept x: of 10,
                // 11.5 and 12.5, the second merges into the first and the third is kept.
                last->y = juce::jmin (last->y, cur.y);
                continue;
            }

            kept.push_back (cur);
            last = &kept.back();
        }

        points.swap (kept);
    }

    // Nearly collinear points add nothing; points on the bottom edge stay.
    for (int j = 1; j < (int) points.size() - 2;)
    {
        const auto& prev = points[(size_t) j - 1];
        const auto& cur = points[(size_t) j];
        const auto& next = points[(size_t) j + 1];

        if (cur.y != bottom)
        {
            // Compares with the midpoint of the neighbours: between 100 and 110, a y of 107
            // deviates by 2 / 10 and goes, while 110 gives 0.5 and stays.
            const float dev = cur.y - (prev.y + next.y) * 0.5f;
            const float span = juce::jmax (1.0f, std::abs (prev.y - next.y));

            if (std::abs (dev) / span < 0.4f)
            {
                points.erase (points.begin() + j);
                // j is not advanced, because the erase moved the next point into its place and the
                // references must be taken anew.
                continue;
            }
        }

        ++j;
    }

    while (!points.empty() && points.back().x > right)
        points.pop_back();

    p.startNewSubPath (x, bottom);

    if (!points.empty())
    {
        p.lineTo (points.front().x, points.front().y);

        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            const auto& prev = points[i - 1];
            const auto& cur = points[i];

            // Large steps get an S-shaped curve with level ends: from x 30 to 60 the control
            // points lie at 40 and 50.
            if (std::abs (cur.y - prev.y) > 10.0f)
            {
                const float dx = cur.x - prev.x;
                p.cubicTo (prev.x + dx / 3.0f, prev.y, cur.x - dx / 3.0f, cur.y, cur.x, cur.y);
            }
            else
            {
                p.lineTo (cur.x, cur.y);
            }
        }

        // The last point gives only its height, carried to the right edge. With no points at all,
        // just the baseline remains.
        p.lineTo (right, points.back().y);
    }

    p.lineTo (right, bottom);
    p.closeSubPath();
    return p;
}

} // namespace radedodade::analyse::Helpers
