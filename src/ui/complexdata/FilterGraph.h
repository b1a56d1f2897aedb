// The frequency-response display of equaliser bands or of one filter data object.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/containers/FilterDataObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vezu
{

/** Draws the combined magnitude of its enabled bands over a logarithmic 20 Hz .. 20 kHz axis,
    with optional grid lines and gain labels. The bands come either from a bound
    FilterDataObject (rebuilt on its display events) or from the owner (addEqBand, addFilter,
    setCoefficients). A band whose coefficients are all zero, or not all finite, is disabled.

    Message thread only. */
class FilterGraph : public juce::Component,
                    public juce::SettableTooltipClient,
                    public ComplexDataUIUpdaterBase::EventListener,
                    public ComplexDataUIBase::EditorBase
{
public:
    enum ColourIds
    {
        bgColour = 1024,
        lineColour = 1025,
        fillColour = 1026,
        gridColour = 1027,
        textColour = 1028
    };

    enum DrawType
    {
        filledPath = 0,
        strokedLine,
        icon
    };

    struct FilterInfo
    {
        void setRecord (const FilterDataObject::CoefficientRecord& r);

        /** Magnitude (with the gain factor) and phase at frequency / the band's sample rate. */
        std::pair<double, double> getResponse (double frequency) const;

        FilterDataObject::CoefficientRecord record;
        double sampleRate = 44100.0;
        double gainFactor = 1.0;
        bool enabled = true; // the owner's (or the data's) switch
        bool usable = true;  // coefficients not all zero and all finite

        bool isActive() const noexcept { return enabled && usable; }
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawFilterBackground (juce::Graphics& g, FilterGraph& graph);
        virtual void drawFilterPath (juce::Graphics& g, FilterGraph& graph, const juce::Path& p);
        virtual void drawFilterGridLines (juce::Graphics& g, FilterGraph& graph, const juce::Path& grid);
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V4, public LookAndFeelMethods
    {
    };

    /** The "FilterDisplay" floating-tile panel (ui/floatingtiles/FilterGraphPanel.h). */
    class Panel;

    explicit FilterGraph (int numFilters = 0);
    ~FilterGraph() override;

    void setComplexDataUIBase (ComplexDataUIBase* newData) override;
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    /** Low shelf (0), high shelf (1) or peak (2) at 100 Hz, Q 1, gain factor 0. */
    void addEqBand (int type);
    /** Butterworth low-pass (0) or high-pass (1) at 100 Hz. */
    void addFilter (int type);
    /** Ignored past the bands or when the five coefficients equal the band's bit for bit. */
    void setCoefficients (int index, double newSampleRate, const FilterDataObject::CoefficientRecord& r);
    void setBandEnabled (int index, bool shouldBeEnabled);
    void clearBands();

    int getNumBands() const noexcept { return static_cast<int> (bands.size()); }
    const FilterInfo* getBand (int index) const;

    /** Top grid line at range - 6 dB, one grid line per 3 dB. */
    void setGainRange (double rangeDb);
    float getGainRange() const noexcept { return gainRange; }
    void setNumGridLines (int n);
    int getNumGridLines() const noexcept { return numGridLines; }
    void setBypassed (bool shouldBeBypassed);
    bool isBypassed() const noexcept { return bypassed; }
    void setShowLines (bool shouldShow);
    bool isShowingLines() const noexcept { return showLines; }
    void setPathMargin (float m);
    float getPathMargin() const noexcept { return pathMargin; }
    void setUseCustomColours (bool shouldUse);
    bool isUsingCustomColours() const noexcept { return useCustomColours; }
    void setDisplayType (int t) { displayType = t; }

    void setDrawType (int t);
    int getDrawType() const noexcept { return drawType; }
    void setMinimal (bool shouldBeMinimal);

    /** "Stroke" or "Fill", then "Minimal" or "FullWidth". */
    juce::String getPathTypeText() const;
    /** Stroke when the text contains "Stroke", minimal when it contains "Minimal". */
    void setPathTypeText (const juce::String& text);

    FilterDataObject* getFilterData() const noexcept { return filterData.get(); }

    float freqToX (float freq) const;
    float xToFreq (float x) const;
    float gainToY (float gainDb, float range) const;
    float yToGain (float y, float range) const;

    /** The gain label texts drawn at the top and bottom. */
    juce::String getTopLabel() const;
    juce::String getBottomLabel() const;

    /** Product of the enabled bands' magnitudes at f; 1 without bands. */
    double getMagnitudeAt (double frequency) const;
    juce::String getTooltipTextAt (float x) const;

    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    const juce::Path& getGridPath() const noexcept { return gridPath; }
    void refreshPaths();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;

private:
    std::vector<const FilterInfo*> enabledBands() const;
    void createFlatPath();
    void buildGridPath();
    void buildResponsePath();
    LookAndFeelMethods& getMethods();

    float gainRange = 18.0f;
    int displayType = 0;
    float pathMargin = 0.0f;
    bool minimal = true;
    int drawType = filledPath;
    int numGridLines = 7;
    float minFrequency = 20.0f, maxFrequency = 20000.0f;
    double sampleRate = 44100.0;
    FilterDataObject::Ptr filterData;
    std::vector<FilterInfo> bands;
    juce::Path gridPath, responsePath;
    int numFilters = 0;
    bool bypassed = false;
    bool showLines = true;
    bool useCustomColours = false;
    LookAndFeelMethods fallbackMethods;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};

} // namespace vezu
