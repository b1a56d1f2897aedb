// What the ring-buffer displays (oscilloscope, analyser, goniometer) share: their drawing
// interface, so script look-and-feels can replace it, and the colour query its defaults read.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class RingBufferComponentBase
{
public:
    /** The colour ids of a display: background, the path fill and dots, the grid lines. */
    enum ColourId
    {
        bgColour = 12,
        fillColour = 13,
        lineColour = 14
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Fills the area with the display's background colour. */
        virtual void drawOscilloscopeBackground (juce::Graphics& g, RingBufferComponentBase& rb,
                                                 juce::Rectangle<float> area);

        /** Fills the path with the display's fill colour. */
        virtual void drawOscilloscopePath (juce::Graphics& g, RingBufferComponentBase& rb, const juce::Path& p);

        /** Fills the rectangles with the fill colour at the alpha of the trail index (0 … 5, older
            dots fainter; later indexes as faint as 5). */
        virtual void drawGonioMeterDots (juce::Graphics& g, RingBufferComponentBase& rb,
                                         const juce::RectangleList<float>& dots, int index);

        /** Strokes the grid 1 pixel wide with the display's line colour. */
        virtual void drawAnalyserGrid (juce::Graphics& g, RingBufferComponentBase& rb, const juce::Path& grid);
    };

    virtual ~RingBufferComponentBase() = default;

    /** The display's colour for the id (its own when set, else its default). */
    virtual juce::Colour getColourForAnalyserBase (int colourId) = 0;

    /** The display as a component, or null. */
    juce::Component* asComponent() { return dynamic_cast<juce::Component*> (this); }

    /** The dot alpha of a trail index. */
    static float getDotAlpha (int index) noexcept;
};

} // namespace vezu
