/*
 * Keeps a finished path of the waveform, so painting needs neither the ring buffer nor its lock. A
 * refresh rebuilds the path under a read registration and then asks for a repaint.
 */
#include "ui/complexdata/OscillatorDisplay.h"

namespace vezu
{

juce::Rectangle<float> OscillatorDisplayProvider::osc_display::getWaveformArea() const
{
    const auto area = getLocalBounds().toFloat().reduced (10.0f, 3.0f);
    // At the fixed size of 300 by 60, the reduced bounds are 280 by 54 and the result is 180 by 54
    // at x 60, y 3.
    return area.withSizeKeepingCentre (180.0f, area.getHeight());
}

void OscillatorDisplayProvider::osc_display::refresh()
{
    const PaintLock sl (rb.get());

    // Without the lock the previous waveform stays until the next refresh.
    if (rb == nullptr)
        waveform.clear();
    else if (sl.canPaint())
        if (auto properties = rb->getPropertyObject())
            waveform = properties->createPath ({ 0, 256 }, { -1.0f, 1.0f }, getWaveformArea(), 0.0);

    repaint();
}

void OscillatorDisplayProvider::osc_display::paint (juce::Graphics& g)
{
    auto* d = findLookAndFeelMethods();

    if (d == nullptr)
        return;

    const auto area = getWaveformArea();
    d->drawOscilloscopeBackground (g, *this, area.expanded (3.0f));

    juce::Path grid;
    grid.addRectangle (area);
    d->drawAnalyserGrid (g, *this, grid);

    if (!waveform.getBounds().isEmpty())
        d->drawOscilloscopePath (g, *this, waveform);
}

} // namespace vezu
