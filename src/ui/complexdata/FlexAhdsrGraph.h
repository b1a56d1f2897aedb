// The editor of the flexible AHDSR envelope: attack, hold, decay, sustain and release as a curve
// with three bendable segments, where the envelope is, and drags of times, levels and bends
// straight in the graph. The envelope publishes its ten values through its display buffer and
// takes the drags through the buffer's writer, so the graph itself never changes a value: the
// new shape comes back through the buffer.
//
// Threads: message thread.
#pragma once

#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "ui/complexdata/RingBufferComponentBase.h"

namespace vezu
{

class flex_ahdsr_base::FlexAhdsrGraph : public RingBufferComponentBase, public juce::Component
{
public:
    /** Segments, by index. */
    enum Segment
    {
        StartSegment = 0,
        AttackSegment,
        HoldSegment,
        DecaySegment,
        SustainSegment,
        ReleaseSegment,
        numSegments
    };

    enum DragMode
    {
        CurveDrag = 0,
        TimeDrag,
        LevelDrag,
        NoDrag
    };

    /** The colour id of the parameter text (12, 13 and 14 are the ring-buffer colours). */
    static constexpr int textColourId = static_cast<int> (0xff123536u);

    /** Times take a quarter of the width at this many milliseconds. */
    static constexpr float maxTimeMs = 30000.0f;

    /** A script look-and-feel implements these under the same names. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawFlexAhdsrBackground (juce::Graphics& g, FlexAhdsrGraph& graph);
        virtual void drawFlexAhdsrSegment (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                           const juce::Path& path, bool isHover, bool isActive);
        virtual void drawFlexAhdsrFullPath (juce::Graphics& g, FlexAhdsrGraph& graph);
        virtual void drawFlexAhdsrCurvePoint (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                              juce::Point<float> point, bool isHover, bool isDown);
        virtual void drawFlexAhdsrPosition (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                            juce::Point<float> point);
        virtual void drawFlexAhdsrText (juce::Graphics& g, FlexAhdsrGraph& graph, const juce::String& text);
    };

    struct DefaultLookAndFeel : public RingBufferComponentBase::LookAndFeelMethods,
                                public FlexAhdsrGraph::LookAndFeelMethods,
                                public juce::LookAndFeel_V3
    {
    };

    FlexAhdsrGraph();
    ~FlexAhdsrGraph() override;

    /** Rebuilds the shape from the ten values, while the graph is larger than 20 × 20 pixels and
        the buffer's writer is a flexible envelope whose read copy holds exactly ten values;
        otherwise the previous shape stays. */
    void refresh() override;

    /** Display positions move the marker; every other event refreshes. */
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The envelope parameter a spot edits, or -1. */
    static int getParameterIndex (int segment, int dragMode) noexcept;

    /** "Attack Time: 100 ms" and the like, or an empty text for a spot without a parameter. */
    static juce::String getParameterText (int segment, int dragMode, const float* parameters);

    /** The share of the width a time takes: (t / 30000)^0.2 × 0.25. */
    static float getWidthFraction (float ms) noexcept;

    const juce::Path& getFullPath() const noexcept { return fullPath; }
    const juce::Path& getSegmentPath (int i) const { return segmentPaths.at ((size_t) i); }
    juce::Rectangle<float> getSegmentArea (int i) const { return segmentAreas.at ((size_t) i); }
    juce::Rectangle<float> getHitArea (int i) const { return hitAreas.at ((size_t) i); }
    juce::Point<float> getCurvePoint (int i) const { return curvePoints.at ((size_t) i); }
    bool hasShape() const noexcept { return segmentAreas.size() == (size_t) numSegments; }
    float getParameter (int index) const { return parameters[juce::jlimit (0, 9, index)]; }

    int getHoveredSegment() const noexcept { return hoveredSegment; }
    int getDragMode() const noexcept { return dragMode; }
    int getCurrentState() const noexcept { return currentState; }
    float getStateProgress() const noexcept { return stateProgress; }
    float getSustainEndX() const noexcept { return sustainEndX; }
    float getSustainY() const noexcept { return sustainY; }

    /** Where the position marker sits, or nothing while the current segment has no area. */
    std::optional<juce::Point<float>> getPositionPoint() const;

private:
    LookAndFeelMethods* getFlexDrawingMethods();

    juce::Path fullPath;
    float parameters[10] = {};
    std::vector<juce::Rectangle<float>> segmentAreas, hitAreas;
    std::vector<juce::Point<float>> curvePoints;
    std::vector<juce::Path> segmentPaths;
    float sustainEndX = 0.0f, sustainY = 0.0f;
    int hoveredSegment = numSegments;
    int currentState = 0;
    int dragMode = NoDrag;
    float dragStartValue = 0.0f;
    float stateProgress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlexAhdsrGraph)
};

using FlexAhdsrGraph = flex_ahdsr_base::FlexAhdsrGraph;

} // namespace vezu
