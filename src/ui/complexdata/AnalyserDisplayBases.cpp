/*
 * Draws three analyser views from the ring buffer rb, with colours and strokes left to the
 * look-and-feel methods. The goniometer turns the read buffer into dots itself and keeps the last
 * few sets, while the oscilloscope and the spectrum ask the buffer's property object for a path.
 * Goniometer and waveform painting hold a PaintLock while they read the samples and give up when
 * it is refused. The spectrum's curve and grid share one optional frequency axis, so they have to
 * be given the same function.
 */
#include "ui/complexdata/AnalyserDisplayBases.h"

#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "runtime/math/DisplayValues.h"

#include <cmath>

namespace vezu
{

namespace
{
float signedRoot (float v) noexcept
{
    return (v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f)) * std::sqrt (std::abs (v));
}
} // namespace

//==============================================================================
juce::Rectangle<float> GoniometerBase::getSquare (juce::Rectangle<int> bounds)
{
    const int side = juce::jmin (bounds.getWidth(), bounds.getHeight());
    return bounds.withSizeKeepingCentre (side, side).toFloat();
}

juce::Point<float> GoniometerBase::getPointForSamplePair (float left, float right, float size)
{
    // Full scale reaches the square's edge; louder samples, infinities and NaN stay in it.
    const float l = 0.5f - signedRoot (DisplayValues::clamp (left, -1.0f, 1.0f)) * 0.5f;
    // The left channel is mirrored and the right is not, which turns the stereo axes by 45
    // degrees. A pair (1, 1) gives l = 0, r = 1 and lands at the middle of the top edge; (1, -1)
    // gives 0 and 0, the middle of the left edge; silence is the centre.
    const float r = 0.5f + signedRoot (DisplayValues::clamp (right, -1.0f, 1.0f)) * 0.5f;
    return { (r + l) * 0.5f * size, (l + 1.0f - r) * 0.5f * size };
}

juce::RectangleList<float> GoniometerBase::createShape (juce::Rectangle<float> square, const juce::AudioSampleBuffer& b)
{
    juce::RectangleList<float> dots;

    if (b.getNumChannels() == 0 || b.getNumSamples() == 0)
        return dots;

    // 1024 samples give a step of 8. Below 128 samples the step is 0 and each dot shows the first
    // pair.
    const int step = b.getNumSamples() / numDots;
    const float* left = b.getReadPointer (0);
    // A mono buffer is read as two equal channels and so draws on the vertical centre line.
    const float* right = b.getReadPointer (juce::jmin (1, b.getNumChannels() - 1));

    dots.ensureStorageAllocated (numDots);

    for (int k = 0; k < numDots; ++k)
    {
        const int i = juce::jmin (k * step, b.getNumSamples() - 1);
        const auto p = getPointForSamplePair (left[i], right[i], square.getWidth()) + square.getPosition();
        // Dots may overlap; adding them with merging would split them into pieces that no longer
        // match one dot each.
        dots.addWithoutMerging ({ p.x, p.y, 2.0f, 2.0f });
    }

    return dots;
}

void GoniometerBase::drawGoniometer (juce::Graphics& g)
{
    // Taken before the background, so a refused lock leaves no background without dots.
    // paintGonioMeter() takes its own lock while this one is held, because it can also be called
    // alone.
    const PaintLock sl (rb.get());
    auto* c = asComponent();

    if (c == nullptr || !sl.canPaint())
        return;

    if (auto* d = findLookAndFeelMethods())
        d->drawOscilloscopeBackground (g, *this, c->getLocalBounds().toFloat());

    paintGonioMeter (g);
}

void GoniometerBase::paintGonioMeter (juce::Graphics& g)
{
    auto* c = asComponent();
    auto* d = findLookAndFeelMethods();
    const PaintLock sl (rb.get());

    if (c == nullptr || d == nullptr || !sl.canPaint())
        return;

    const auto square = getSquare (c->getLocalBounds());

    juce::Path grid;
    grid.startNewSubPath (square.getTopLeft());
    grid.lineTo (square.getBottomRight());
    grid.startNewSubPath (square.getBottomLeft());
    grid.lineTo (square.getTopRight());
    d->drawAnalyserGrid (g, *this, grid);

    // Stepping first makes the oldest set the one overwritten, with slot 5 followed by slot 0. The
    // history advances with each paint, not with each new buffer, so an extra repaint ages the
    // dots too.
    newestIndex = (newestIndex + 1) % numShapes;
    shapes[newestIndex] = createShape (square, rb->getReadBuffer());

    for (int i = 0; i < numShapes; ++i)
        d->drawGonioMeterDots (g, *this, shapes[(newestIndex + i) % numShapes], i);
}

//==============================================================================
juce::Path OscilloscopeBase::createGrid (float w, float h)
{
    const float half = h * 0.5f;
    // At a height of 100, half is 50 and inner 46, so the lines lie at 50, 25 and 75. The lower
    // limit matters below a height of 8, where inner would turn negative.
    const float inner = juce::jmax (0.0f, half - 4.0f);

    juce::Path grid;

    for (float y : { half, 2.0f + inner * 0.5f, half + 2.0f + inner * 0.5f })
    {
        grid.startNewSubPath (2.0f, y);
        grid.lineTo (w - 2.0f, y);
    }

    return grid;
}

void OscilloscopeBase::drawWaveform (juce::Graphics& g)
{
    auto* c = asComponent();
    auto* d = findLookAndFeelMethods();
    // Held until the end of the method, since drawPath() reads the buffer without a lock of its
    // own.
    const PaintLock sl (rb.get());

    if (c == nullptr || d == nullptr || !sl.canPaint())
        return;

    d->drawOscilloscopeBackground (g, *this, c->getLocalBounds().toFloat());
    d->drawAnalyserGrid (g, *this, createGrid ((float) c->getWidth(), (float) c->getHeight()));
    drawPath (g, rb->getReadBuffer());
}

void OscilloscopeBase::drawPath (juce::Graphics& g, const juce::AudioSampleBuffer& b)
{
    auto* c = asComponent();
    auto* d = findLookAndFeelMethods();
    auto properties = rb != nullptr ? rb->getPropertyObject() : nullptr;

    if (c == nullptr || d == nullptr || properties == nullptr)
        return;

    const auto p =
        properties->createPath ({ 0, b.getNumSamples() }, { -1.0f, 1.0f }, c->getLocalBounds().toFloat(), 0.0);
    d->drawOscilloscopePath (g, *this, p);
}

//==============================================================================
juce::Path FFTDisplayBase::createGrid (float w, float h, const FrequencyToXFunction& f)
{
    juce::Path grid;
    // This point and the one at (w, 1) draw nothing but stretch the path's bounds to the full
    // width and unit height. The final scaling therefore leaves x unchanged and only stretches the
    // lines from 1 to h.
    grid.startNewSubPath (0.0f, 0.0f);

    for (float v : { 5.0f, 50.0f, 500.0f })
    {
        // v is the frequency divided by 20, so 5, 50 and 500 stand for 100 Hz, 1 kHz and 10 kHz,
        // and log(1000) spans 20 Hz to 20 kHz. A NaN from the function fails the range test below
        // and drops its line.
        const float x = f ? f (v * 20.0f) : std::log (v) / std::log (1000.0f) * (w - 5.0f) + 2.5f;

        // A line of the function's outside the width would widen the bounds and squeeze the rest.
        if (f && !(x >= 0.0f && x <= w))
            continue;

        grid.startNewSubPath (x, 0.0f);
        grid.lineTo (x, 1.0f);
    }

    grid.startNewSubPath (w, 1.0f);
    grid.scaleToFit (0.0f, 0.0f, w, h, false);
    return grid;
}

juce::Path FFTDisplayBase::createSpectrumPath()
{
    auto* c = asComponent();
    auto properties = rb != nullptr ? rb->getPropertyObject() : nullptr;

    if (c == nullptr || properties == nullptr)
        return {};

    const auto bounds = c->getLocalBounds().toFloat();

    // At the display's rate: an analyser's buffer carries its module's rate, the equaliser's
    // carries none, and its display reports the module's.
    if (auto* spectrum = dynamic_cast<const radedodade::analyse::Helpers::FFT*> (properties.get()))
        return spectrum->createSpectrumPath (bounds, getSamplerate(), frequencyToX);

    return properties->createPath ({}, {}, bounds, 0.0);
}

void FFTDisplayBase::drawSpectrum (juce::Graphics& g)
{
    auto* c = asComponent();
    auto* d = findLookAndFeelMethods();

    if (c == nullptr || d == nullptr)
        return;

    const auto bounds = c->getLocalBounds().toFloat();
    d->drawOscilloscopeBackground (g, *this, bounds);

    // Without a buffer this is an empty path, while background and grid are still drawn.
    const auto spectrum = createSpectrumPath();
    d->drawAnalyserGrid (g, *this, createGrid (bounds.getWidth(), bounds.getHeight(), frequencyToX));
    d->drawOscilloscopePath (g, *this, spectrum);
}

void FFTDisplayBase::refresh()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        RingBufferComponentBase::refresh();
        return;
    }

    // The component may be deleted before the posted call runs; the lambda then finds a null
    // pointer and does nothing. It captures only this pointer, because this object may be gone by
    // then as well.
    juce::Component::SafePointer<juce::Component> safe (asComponent());
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* c = safe.getComponent())
                c->repaint();
        });
}

} // namespace vezu
