/*
 * Reduces the ring buffer's first channel to one extreme value per column in refresh() and stores
 * the result as an outline that starts and ends at the bottom edge. paint() only hands that path
 * to the look-and-feel, so new data shows after a refresh(). The bipolar flag and the running
 * range survive between refreshes, which makes the scale depend on earlier data until
 * setDisplayRange() fixes both.
 */
#include "ui/complexdata/ModPlotter.h"
#include "radedodade/core/RingBufferPropertyObjects.h"

#include <cmath>
#include <mutex>

namespace vezu
{

namespace
{
float normalOrZero (float v) noexcept
{
    // NaN, infinity and denormals become 0, so no invalid coordinate gets into the path.
    return std::isnormal (v) ? v : 0.0f;
}
} // namespace

void ModPlotter::registerPropertyObjectType()
{
    registerRingBufferPropertyObjects();
}

//==============================================================================
ModPlotter::ModPlotter()
{
    setColour (backgroundColour, juce::Colour (0x4c000000u));
    setColour (pathColour, juce::Colour (0xff999999u));
    setColour (outlineColour, juce::Colour (0x4c000000u));
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

ModPlotter::~ModPlotter() = default;

juce::Colour ModPlotter::getColourForAnalyserBase (int colourId)
{
    // Translates the base class's colour ids into this class's own; an unknown id draws nothing.
    switch (colourId)
    {
    case bgColour:
        return findColour (backgroundColour);
    case fillColour:
        return findColour (pathColour);
    case lineColour:
        return findColour (outlineColour);
    default:
        return juce::Colours::transparentBlack;
    }
}

void ModPlotter::setDisplayRange (float start, float end)
{
    rangeMin = start;
    // An end below the start is raised to it: (0.5, 0.2) gives an empty range at 0.5.
    rangeMax = juce::jmax (start, end);
    bipolar = start < 0.0f;
    rangeIsSet = true;
    repaint();
}

int ModPlotter::getSamplesPerPixel (float rectangleWidth) const
{
    if (rb == nullptr)
        return 1;

    const int columns = juce::jmax (1, (int) (((float) getWidth() - 4.0f) / rectangleWidth));
    return rb->getReadBuffer().getNumSamples() / columns;
}

void ModPlotter::refresh()
{
    if (rb == nullptr)
        return;

    const auto& b = rb->getReadBuffer();
    const float w = (float) getWidth() - 4.0f, h = (float) getHeight() - 4.0f;
    const int length = b.getNumChannels() > 0 ? b.getNumSamples() : 0;
    const int samplesPerPixel = length / juce::jmax (1, (int) w);
    const float* data = length > 0 ? b.getReadPointer (0) : nullptr;

    path.clear();
    path.startNewSubPath (2.0f, h + 2.0f);

    // The flag is only ever switched on here, so the plot doesn't jump back to unipolar when the
    // negative values have passed.
    if (!rangeIsSet && !bipolar && data != nullptr && !b.hasBeenCleared())
        bipolar = juce::FloatVectorOperations::findMinimum (data, length) < 0.0f;

    if (!rangeIsSet && bipolar && data != nullptr)
    {
        const auto r =
            b.hasBeenCleared() ? juce::Range<float>() : juce::FloatVectorOperations::findMinAndMax (data, length);
        // The running range only widens, which keeps the scale steady from one refresh to the
        // next.
        rangeMin = juce::jmin (rangeMin, r.getStart());
        rangeMax = juce::jmax (r.getEnd(), rangeMax, rangeMin);
    }

    int offset = 0;

    for (int x = 0; data != nullptr && (float) x <= w; ++x, offset += samplesPerPixel)
    {
        const int num = juce::jmin (length - offset, samplesPerPixel);

        if (num < 1)
            break;

        const auto r = juce::FloatVectorOperations::findMinAndMax (data + offset, num);
        float y;

        if (bipolar)
        {
            const float v = normalOrZero (std::abs (r.getStart()) > std::abs (r.getEnd()) ? r.getStart() : r.getEnd());
            const float lo = normalOrZero (rangeMin), hi = normalOrZero (rangeMax);

            // An empty range would divide by zero below; the column is skipped while the offset
            // still advances.
            if (lo == hi)
                continue;

            // With h = 76, a range of -1 to 1 and v = 0.5, y is 76 * 1.5 / 2 = 57, drawn at 76 -
            // 57 + 2 = 21.
            y = juce::jlimit (0.0f, h, h * (v - lo) / (hi - lo));
        }
        else
        {
            const float v =
                normalOrZero (juce::jlimit (0.0f, 1.0f, juce::jmax (std::abs (r.getStart()), std::abs (r.getEnd()))));
            y = h * v;
        }

        path.lineTo ((float) x + 2.0f, h - y + 2.0f);
    }

    path.lineTo (w + 2.0f, h + 2.0f);
    repaint();
}

void ModPlotter::paint (juce::Graphics& g)
{
    if (auto* d = findLookAndFeelMethods())
    {
        d->drawOscilloscopeBackground (g, *this, getLocalBounds().toFloat());
        d->drawOscilloscopePath (g, *this, path);
    }
}

} // namespace vezu
