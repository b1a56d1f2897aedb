// What the ring-buffer displays (oscilloscope, analyser, goniometer, plotters) share: they edit
// one SimpleRingBuffer and hear its events, their drawing interface, so script look-and-feels
// can replace it, and the colour query its defaults read.
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

/** The display of a ring buffer. It is not a component itself: every display is also one.

    Threads: message thread; events of the buffer that arrive elsewhere are posted there. */
class RingBufferComponentBase : public ComplexDataUIBase::EditorBase, public ComplexDataUIUpdaterBase::EventListener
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

        // The slot names of the ring-buffer displays' own description of this interface. The
        // analyser painting and the script function list say drawAnalyserBackground and
        // drawAnalyserPath: the first cites the data objects' summary, the second names the
        // script's functions, which keep those texts.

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

    /** What every display draws with until it is given another. */
    struct DefaultLookAndFeel : public GlobalVezuLookAndFeel, public LookAndFeelMethods
    {
    };

    RingBufferComponentBase();
    ~RingBufferComponentBase() override;

    /** Shows the buffer (any other kind of data, or null, shows nothing) and refreshes. */
    void setComplexDataUIBase (ComplexDataUIBase* newData) override;

    /** Rebuilds what is drawn from the read copy and repaints (here: repaints). */
    virtual void refresh();

    /** Transparent, white at 0x0D and white at 0xE6 for 12, 13 and 14; transparent otherwise. */
    virtual juce::Colour getColourForAnalyserBase (int colourId);

    /** Any event of the buffer refreshes, on the message thread. */
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    SimpleRingBuffer* getRingBuffer() const noexcept { return rb.get(); }

    /** The display as a component, or null. */
    juce::Component* asComponent() { return dynamic_cast<juce::Component*> (this); }

    /** The special look-and-feel's drawing methods, else those of the component's look-and-feel
        (the nearest set up the parent chain, else the default one); null when it has none. */
    LookAndFeelMethods* findLookAndFeelMethods();

    /** The dot alpha of a trail index. */
    static float getDotAlpha (int index) noexcept;

    /** A read registration on the buffer's lock for one paint: it paints only with the lock,
        or on the thread that holds the buffer for writing. */
    class PaintLock
    {
    public:
        explicit PaintLock (SimpleRingBuffer* b) noexcept;
        ~PaintLock();

        bool canPaint() const noexcept { return ok; }

    private:
        SimpleRingBuffer* buffer;
        bool registered = false, ok = false;
        JUCE_DECLARE_NON_COPYABLE (PaintLock)
    };

protected:
    SimpleRingBuffer::Ptr rb;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (RingBufferComponentBase)
};

/** A component whose host gives it a size of its own choosing. */
class ComponentWithDefinedSize
{
public:
    virtual ~ComponentWithDefinedSize() = default;

    /** The bounds the component wants, at the origin. */
    virtual juce::Rectangle<int> getFixedBounds() const = 0;
};

} // namespace vezu
