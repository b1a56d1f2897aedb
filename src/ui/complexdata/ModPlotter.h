// The default display of a ring buffer (type 1000): the values over time, one column per pixel,
// unipolar (the largest magnitude per column, 0 at the bottom) until a negative value is seen,
// and from then on against the running range of the values.
#pragma once

#include "runtime/containers/ModPlotterProperties.h"
#include "ui/complexdata/RingBufferComponentBase.h"

#include <functional>

namespace vezu
{

/** Opaque and deaf to the mouse. Message thread only. */
class ModPlotter : public juce::Component, public RingBufferComponentBase, public ComponentWithDefinedSize
{
public:
    enum ColourIds
    {
        backgroundColour = 0,
        pathColour = 1,
        outlineColour = 2
    };

    /** Type 1000, kept beside the ring buffer so that its factory knows it. */
    using ModPlotterPropertyObject = ::vezu::ModPlotterPropertyObject;

    /** Registers every ring buffer property object type with the ring buffer (once). */
    static void registerPropertyObjectType();

    ModPlotter();
    ~ModPlotter() override;

    juce::Rectangle<int> getFixedBounds() const override { return { 0, 0, 256, 80 }; }

    juce::Colour getColourForAnalyserBase (int colourId) override;

    void refresh() override;
    void paint (juce::Graphics& g) override;

    int getSamplesPerPixel (float rectangleWidth) const;

    /** A fixed range in place of the running one (bipolar when it starts below 0). */
    void setDisplayRange (float start, float end);
    juce::Range<float> getDisplayRange() const noexcept { return { rangeMin, rangeMax }; }

    bool isBipolar() const noexcept { return bipolar; }
    const juce::Path& getPath() const noexcept { return path; }

private:
    bool bipolar = false, rangeIsSet = false;
    float rangeMin = 0.0f, rangeMax = 1.0f;
    juce::Path path;
};

} // namespace vezu
