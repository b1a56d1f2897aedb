// Float buffers plotted over the sample index, one coloured graph each, with a legend, a sample
// ruler, a read-out of the sample nearest to the pointer and a menu that toggles graphs and
// chooses how x and y values are written; zoomed and scrolled by the zoomable view. Also a
// small viewer of named rectangles taken from a script object's properties.
#pragma once

#include "tools/devtools/ZoomableView.h"

namespace vezu
{

class ZoomableDataViewer : public AbstractZoomableView, public juce::Component
{
public:
    enum Domain
    {
        Absolute = 0,
        Relative,
        TimeOrDecibel
    };

    struct DataEntry
    {
        /** The name's hash as a colour, at saturation 0.5 and brightness 0.7, opaque. */
        static juce::Colour getColourForName (const juce::String& name);

        juce::Colour getColour() const { return getColourForName (name); }

        int index = 0;
        juce::String name;
        juce::HeapBlock<float> data;
        juce::Range<float> range;
        size_t numSamples = 0;
        bool enabled = true;
    };

    struct NearestPoint
    {
        DataEntry* entry = nullptr;
        int index = 0;
        float value = 0.0f;
        juce::Point<int> position;
    };

    ZoomableDataViewer();

    /** Adds or replaces (by "index") the graph named "graph" with a copy of the samples. */
    void setData (const juce::var& info, const float* data, size_t numSamples);

    juce::String formatX (float x) const override;
    double getTotalLength() const override { return (double) maxNumSamples; }
    juce::UndoManager* getUndoManager() override { return &undoManager; }

    static juce::String formatXValue (float x, int domain, juce::Range<float> range);
    static juce::String formatYValue (float y, int domain, juce::Range<float> range);

    NearestPoint findNearestPoint (const juce::MouseEvent& e);

    juce::String getTooltip() override;
    void positionTooltip (juce::Point<int> origin, juce::Rectangle<int>& bounds) override;

    juce::PopupMenu createContextMenu() const;
    void handleContextMenuResult (int result);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Rectangle<int> getLegendArea() const;
    juce::Rectangle<int> getRulerArea() const;
    juce::Rectangle<int> getSelectionArea() const;
    juce::Rectangle<int> getGraphArea() const;

    int getNumEntries() const noexcept { return entries.size(); }
    DataEntry* getEntry (int position) const noexcept { return entries[position]; }
    juce::Range<float> getYRange() const noexcept { return yRange; }
    juce::Range<float> getXRange() const noexcept { return xRange; }
    const DataEntry* getHoveredEntry() const noexcept { return hoveredEntry; }
    int getXDomain() const noexcept { return xDomain; }
    int getYDomain() const noexcept { return yDomain; }

private:
    void updateRanges();

    /** The legend chip (taken from the row) and, if enabled, the curve of one graph. */
    void drawGraph (juce::Graphics& g, const DataEntry& entry, juce::Rectangle<int>& legendRow,
                    juce::Rectangle<int> graphArea, double first, double last) const;

    juce::UndoManager undoManager{ 30000, 30 };
    juce::OwnedArray<DataEntry> entries;
    DataEntry* hoveredEntry = nullptr;
    int hoverIndex = 0;
    float hoverValue = 0.0f;
    juce::Point<int> hoverPosition;
    juce::Range<float> yRange;
    juce::Range<float> xRange;
    size_t maxNumSamples = 0;
    int yDomain = Absolute;
    int xDomain = Absolute;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomableDataViewer)
};

/** Named, coloured rectangles scaled into the component, the ones under the pointer highlighted,
    and one marked area labelled with its coordinates in data units. */
class RectangleListViewer : public juce::Component
{
public:
    struct Item
    {
        juce::String name;
        juce::Rectangle<double> area;
        juce::uint32 colour = 0xffffffff;
    };

    /** A property callback: appends an item for a rectangle object; false for every property. */
    bool collectRectangle (const juce::String& name, const juce::var& value);

    /** A property callback: whether the value is a rectangle object. */
    static bool isRectangleProperty (const juce::String& name, const juce::var& value);

    /** Data units to component pixels. */
    juce::Rectangle<float> toComponent (juce::Rectangle<double> r) const;
    juce::Rectangle<double> fromComponent (juce::Rectangle<float> r) const;

    /** The label boxes of the items, then of the marked area when it is set, as painted. */
    juce::Array<juce::Rectangle<int>> getLabelBoxes() const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;

    juce::Array<Item> items;
    juce::Rectangle<double> viewArea;
    juce::Array<int> hovered;
    juce::Rectangle<int> markedArea;

private:
    juce::String getMarkedAreaText() const;
};

} // namespace vezu
