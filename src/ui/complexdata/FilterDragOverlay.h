// The draggable editor of an equaliser: the filter graph with one round handle per band.
// Dragging moves a band's frequency and gain, Shift-drag and the wheel its Q; the background
// adds bands, and a context menu deletes and switches them, picks their type and toggles the
// spectrum analyser. It works only through the module's filter statistics and sets module
// attributes (undoably when it has an undo manager). Message thread only.
#pragma once

#include "processors/core/Processor.h"
#include "processors/core/UndoableControlEvent.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/complexdata/AnalyserDisplayBases.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/PopupLookAndFeel.h"

#include <vector>

namespace vezu
{

class FilterDragOverlay : public juce::Component,
                          public juce::SettableTooltipClient,
                          public Processor::OtherListener,
                          private juce::Timer
{
public:
    /** The "DraggableFilterPanel" floating-tile panel (in the floating tiles). */
    class Panel;

    enum ColourIds
    {
        bgColour = 125160,
        dragColour = 125161
    };

    enum MenuItems
    {
        DeleteAllBands = 1,
        EnableSpectrumAnalyser = 2,
        Cancel = 3,
        SetTypeOffset = 8000,
        DeleteBand = 9000,
        EnableBand = 10000
    };

    struct DragData
    {
        bool selected = false, enabled = false, drag = false, hover = false;
        float frequency = 0.0f, q = 1.0f, gain = 0.0f;
        juce::String type;
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawFilterDragHandle (juce::Graphics& g, FilterDragOverlay& o, int index,
                                           juce::Rectangle<float> handleBounds, const DragData& d);
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void bandSelected (int index) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** One band's handle, 24 by 24 pixels. */
    class FilterDragComponent : public juce::Component
    {
    public:
        FilterDragComponent (FilterDragOverlay& parent, int index);

        void setSelected (bool shouldBeSelected);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& d) override;

        bool down = false, over = false, draggingNow = false;
        const int index;
        bool selected = false, menuShown = false;

    private:
        float qAtMouseDown = 1.0f;
        juce::ComponentDragger dragger;
        FilterDragOverlay& parent;
    };

    /** The spectrum of the module's analyser buffer behind the graph, on the graph's frequency
        axis; it paints only while the buffer is active and the module is not bypassed. */
    class FFTDisplay : public juce::Component, public FFTDisplayBase
    {
    public:
        explicit FFTDisplay (FilterDragOverlay& parent);
        ~FFTDisplay() override;

        /** 12 transparent, 13 the display's own colour, 14 white at 0x33, any other blue. */
        juce::Colour getColourForAnalyserBase (int colourId) override;

        /** The module's rate, 44100 without module. */
        double getSamplerate() const override;

        /** Whether a paint now would draw the spectrum. */
        bool isShowingSpectrum() const;

        void paint (juce::Graphics& g) override;

    private:
        FilterDragOverlay& parent;
    };

    /** The icons of the filter types in the type menu. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "FilterIcons"; }

        /** "low-pass", "high-pass", "low-shelf", "high-shelf" and "peak" (names are compared
            by their sanitised form; web links as they are); an empty path for any other. */
        juce::Path createPath (const juce::String& name) const override;
    };

    FilterDragOverlay (Processor* p, ProcessorFilterStatistics::Ptr statistics);
    ~FilterDragOverlay() override;

    void setUndoManager (juce::UndoManager* um) { undoManager = um; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    bool isFilterResizingAllowed() const noexcept { return allowFilterResizing; }
    bool isContextMenuAllowed() const noexcept { return allowContextMenu; }
    bool isResetOnDoubleClick() const noexcept { return resetOnDoubleClick; }
    int getSpectrumAnalyserMode() const noexcept { return spectrumAnalyserMode; }
    double getGainRange() const noexcept { return gainRange; }
    void setFont (const juce::Font& f) { font = f; }
    void setAllowFilterResizing (bool allow) { allowFilterResizing = allow; }
    void setAllowContextMenu (bool allow) { allowContextMenu = allow; }
    void setResetOnDoubleClick (bool reset) { resetOnDoubleClick = reset; }

    /** 0 the menu switches the analyser, 1 no menu item, 2 no analyser. */
    void setSpectrumAnalyserMode (int mode);
    FFTDisplay& getSpectrumDisplay() noexcept { return *spectrum; }

    /** Clamped to 1 ... 36 dB; the graph takes it too. */
    void setGainRange (double rangeDb);

    void updateFilters();
    void updateCoefficients();
    void updateEnabledStates();
    void updatePositions();

    /** The handle centre of a band in overlay coordinates; (0, 0) without module or band. */
    juce::Point<int> getDragPosition (int band) const;

    /** The frequency and gain (dB) at a point of the overlay. */
    double getFrequencyAt (juce::Point<float> overlayPosition) const;
    double getGainAt (juce::Point<float> overlayPosition) const;

    void selectDragComponent (int band, juce::NotificationType n);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void setEqAttribute (int parameterType, int band, float value);
    float getEqAttribute (int parameterType, int band, float defaultValue) const;

    void addFilterBand (double frequency, double gainDb);
    void removeBand (int band);

    /** A visible handle for the band, selected without notification, then placed. */
    void addDragComponent (int band);

    /** A graph band with the band's enabled state and coefficients, made as a low- or high-pass
        (kinds 0, 1) or as a low shelf, high shelf or peak (2, 3, 4). */
    void addFilterToGraph (int band, int kind);

    virtual void fillPopupMenu (juce::PopupMenu& m, int band);
    virtual void popupMenuAction (int result, int band);

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    FilterGraph& getGraph() noexcept { return graph; }
    FilterDragComponent* getHandle (int band) const { return handles[band]; }
    int getNumHandles() const noexcept { return handles.size(); }
    ProcessorFilterStatistics& getStatistics() noexcept { return *eq; }

    void otherChange (Processor*) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** A look-and-feel that draws filter graphs becomes the graph's, one that draws ring-buffer
        displays the spectrum's; not owned. Any other leaves the graph without one and the
        spectrum with its own default. */
    void lookAndFeelChanged() override;

    const int offset = 12;

private:
    class FilterResizeAction;

    void timerCallback() override;

    juce::Font font{ 11.0f };
    PopupLookAndFeel popupLookAndFeel;
    ProcessorFilterStatistics::Ptr eq;
    juce::WeakReference<Processor> processor;
    int numFilters = 0;
    std::unique_ptr<FFTDisplay> spectrum;
    FilterGraph graph;
    juce::UndoManager* undoManager = nullptr;
    bool allowContextMenu = true;
    double gainRange = 24.0;
    bool resetOnDoubleClick = false;
    bool allowFilterResizing = true;
    int spectrumAnalyserMode = 0;
    LookAndFeelMethods defaultDrawing;
    juce::Array<juce::WeakReference<Listener>> listeners;
    int selectedIndex = -1;
    juce::ComponentBoundsConstrainer constrainer;
    juce::OwnedArray<FilterDragComponent> handles;
};

} // namespace vezu
