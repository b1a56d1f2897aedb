// The frequency-response display of equaliser bands or of one filter data object.
#include "ui/complexdata/FilterGraph.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

#include <cmath>
#include <complex>

namespace vezu
{

namespace
{
// Decides whether a band can take part in the curve. setRecord stores the answer in the band, so
// drawing doesn't have to test the coefficients again.
bool isUsable (const FilterDataObject::CoefficientRecord& r)
{
    if (r.isOff())
        return false;

    // A module mid-change or a broken data object: such a band would put NaNs into the path.
    for (auto c : r.coefficients.coefficients)
        if (!std::isfinite (c))
            return false;

    return true;
}

bool sameCoefficients (const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
{
    return std::memcmp (a.coefficients, b.coefficients, sizeof (a.coefficients)) == 0;
}
} // namespace

// Replaces the record and its usable flag together; they must never disagree, because isActive
// reads only the flag. The owner's enabled switch, the rate and the gain factor stay as they were.
void FilterGraph::FilterInfo::setRecord (const FilterDataObject::CoefficientRecord& r)
{
    record = r;
    usable = isUsable (r);
}

std::pair<double, double> FilterGraph::FilterInfo::getResponse (double frequency) const
{
    // The record expects the frequency as a fraction of the sample rate: 1000 Hz at 44100 Hz gives
    // about 0.0227.
    const double n = frequency / sampleRate;
    // The gain factor scales the linear magnitude, not decibels, and leaves the phase alone.
    return { record.getMagnitude (n) * gainFactor, record.getPhase (n) };
}

FilterGraph::FilterGraph (int numFiltersToStart) : numFilters (numFiltersToStart)
{
    simple_css::setSelectorsOfComponent (this, { ".filtergraph" });
    setSpecialLookAndFeel (new DefaultLookAndFeel(), true);
    // An opaque component must cover its whole area when painting. Both routes through paint begin
    // with a complete fill, and a replacement drawFilterBackground has to do the same.
    setOpaque (true);
    setColour (bgColour, juce::Colour (0xff333333));
    setColour (lineColour, juce::Colours::white);
    setColour (fillColour, juce::Colour (0x80ffffff));
    setColour (gridColour, juce::Colour (0x33ffffff));
    setColour (textColour, juce::Colours::white);
    // Setting the size calls resized, which builds the paths, so this comes after the rest of the
    // setup.
    setSize (500, 300);
}

FilterGraph::~FilterGraph()
{
    // The data object can outlive the graph, so its updater must not keep a pointer to a destroyed
    // listener.
    if (filterData != nullptr)
        filterData->getUpdater().removeEventListener (this);
}

// Binds the graph to a data object and copies its filters into bands. Null, or an object of
// another type, makes the cast give null and leaves the graph unbound and without bands.
void FilterGraph::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    // Must happen before filterData is replaced, since afterwards the old updater can no longer be
    // reached from here.
    if (filterData != nullptr)
        filterData->getUpdater().removeEventListener (this);

    clearBands();
    filterData = dynamic_cast<FilterDataObject*> (newData);

    if (filterData != nullptr)
    {
        // The data's rate may have been told before this graph listened: read it now, or the
        // curves stand at the default rate until the next update.
        if (const auto rate = filterData->getSampleRate(); rate > 0.0)
            sampleRate = rate;

        for (int i = 0; i < filterData->getNumFilters(); ++i)
        {
            FilterInfo band;
            band.setRecord (filterData->getCoefficients (i));
            band.sampleRate = sampleRate;
            bands.push_back (band);
        }

        // onComplexDataEvent compares this count with the data's to decide whether to rebuild the
        // bands, so it has to match them.
        numFilters = getNumBands();
        // Registered last, once the bands and the count are complete.
        filterData->getUpdater().addEventListener (this);
    }

    repaint();
}

// Reads every filter again on a display event. The event's value is unused, as the data object
// itself holds what is needed.
void FilterGraph::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayPosition || filterData == nullptr)
        return;

    const int n = filterData->getNumFilters();

    if (n != numFilters)
    {
        // Clearing before resizing makes every band a fresh one, so a changed filter count also
        // resets the enabled switches and gain factors. With an unchanged count the loop below
        // replaces only the record and the rate, and switches set by setBandEnabled survive.
        bands.clear();
        bands.resize (static_cast<size_t> (n));
        numFilters = n;
    }

    const auto rate = filterData->getSampleRate();

    // A rate of zero or less is not taken, because getResponse divides by it; the last good rate
    // stays in force.
    if (rate > 0.0)
        sampleRate = rate;

    for (int i = 0; i < n; ++i)
    {
        auto& b = bands[static_cast<size_t> (i)];
        b.setRecord (filterData->getCoefficients (i));
        b.sampleRate = sampleRate;
    }

    repaint();
}

// Appends one band designed at the band's own default rate of 44100 Hz, not at the graph's current
// rate. Types other than 0 and 1 give the peak filter.
void FilterGraph::addEqBand (int type)
{
    FilterInfo band;
    FilterDataObject::CoefficientRecord r;
    r.numStages = 1;

    if (type == 0)
        r.coefficients = juce::IIRCoefficients::makeLowShelf (band.sampleRate, 100.0, 1.0, 0.0f);
    else if (type == 1)
        r.coefficients = juce::IIRCoefficients::makeHighShelf (band.sampleRate, 100.0, 1.0, 0.0f);
    else
        r.coefficients = juce::IIRCoefficients::makePeakFilter (band.sampleRate, 100.0, 1.0, 0.0f);

    band.setRecord (r);
    bands.push_back (band);
    numFilters = getNumBands();
}

// Appends a second-order section worked out by bilinear transform at the band's default rate.
// Types other than 0 give the high-pass.
void FilterGraph::addFilter (int type)
{
    FilterInfo band;
    FilterDataObject::CoefficientRecord r;
    r.numStages = 1;

    const double pi = juce::MathConstants<double>::pi;
    const double root2 = juce::MathConstants<double>::sqrt2;
    const double f = 100.0, fs = band.sampleRate;

    if (type == 0)
    {
        // At 100 Hz and 44100 Hz c is about 140.4. At 0 Hz the numerator sums to 4d and so does
        // the denominator, which gives the low-pass a gain of exactly 1 there.
        const double c = 1.0 / std::tan (pi * f / fs);
        const double d = 1.0 / (1.0 + root2 * c + c * c);
        r.coefficients =
            juce::IIRCoefficients (d, 2.0 * d, d, 1.0, 2.0 * d * (1.0 - c * c), d * (1.0 - root2 * c + c * c));
    }
    else
    {
        // Here c is the tangent itself, not its reciprocal. The numerator d, -2d, d sums to zero
        // at 0 Hz, and at half the sample rate numerator and denominator are both 4d, a gain of 1.
        const double c = std::tan (pi * f / fs);
        const double d = 1.0 / (1.0 + root2 * c + c * c);
        r.coefficients =
            juce::IIRCoefficients (d, -2.0 * d, d, 1.0, 2.0 * d * (c * c - 1.0), d * (1.0 - root2 * c + c * c));
    }

    band.setRecord (r);
    bands.push_back (band);
    numFilters = getNumBands();
}

void FilterGraph::setCoefficients (int index, double newSampleRate, const FilterDataObject::CoefficientRecord& r)
{
    if (!juce::isPositiveAndBelow (index, getNumBands()))
        return;

    auto& b = bands[static_cast<size_t> (index)];

    // A caller may send the same set repeatedly; an equal one ends here without a repaint.
    if (sameCoefficients (b.record.coefficients, r.coefficients))
        return;

    // getResponse uses the band's own rate, so the other bands keep the rate they were given.
    b.sampleRate = newSampleRate;
    sampleRate = newSampleRate;
    b.setRecord (r);
    repaint();
}

void FilterGraph::setBandEnabled (int index, bool shouldBeEnabled)
{
    if (!juce::isPositiveAndBelow (index, getNumBands()))
        return;

    // Sets only the switch: a band with unusable coefficients stays out of the curve even when
    // enabled.
    bands[static_cast<size_t> (index)].enabled = shouldBeEnabled;
    repaint();
}

// Pointers obtained earlier from getBand dangle after this call.
void FilterGraph::clearBands()
{
    bands.clear();
    bands.shrink_to_fit();
    numFilters = 0;
    repaint();
}

// Returns null for an index outside the bands. The pointer refers into the vector, so adding or
// clearing bands can invalidate it.
const FilterGraph::FilterInfo* FilterGraph::getBand (int index) const
{
    return juce::isPositiveAndBelow (index, getNumBands()) ? &bands[static_cast<size_t> (index)] : nullptr;
}

void FilterGraph::setGainRange (double rangeDb)
{
    // A range of 24 dB gives a gainRange of 18 and round (18 / 3) + 1 = 7 grid lines, the same as
    // the initial values. A repaint is enough, since paint rebuilds both paths.
    gainRange = static_cast<float> (rangeDb - 6.0);
    numGridLines = juce::roundToInt ((rangeDb - 6.0) / 3.0) + 1;
    repaint();
}

void FilterGraph::setNumGridLines (int n)
{
    // The count also enters the vertical scale in buildResponsePath, so changing it moves the
    // curve as well as the grid.
    numGridLines = n;
    repaint();
}

void FilterGraph::setBypassed (bool shouldBeBypassed)
{
    if (bypassed != shouldBeBypassed)
    {
        bypassed = shouldBeBypassed;
        repaint();
    }
}

void FilterGraph::setShowLines (bool shouldShow)
{
    showLines = shouldShow;
    repaint();
}

void FilterGraph::setPathMargin (float m)
{
    pathMargin = m;
    // Rebuilds at once, so getResponsePath is current before the next paint. Setters that only
    // repaint leave the old path in place until then.
    refreshPaths();
}

void FilterGraph::setUseCustomColours (bool shouldUse)
{
    useCustomColours = shouldUse;
    repaint();
}

void FilterGraph::setDrawType (int t)
{
    drawType = t;
    refreshPaths();
}

void FilterGraph::setMinimal (bool shouldBeMinimal)
{
    minimal = shouldBeMinimal;
    refreshPaths();
}

juce::String FilterGraph::getPathTypeText() const
{
    // The icon type has no word of its own and reads as "Fill".
    return juce::String (drawType == strokedLine ? "Stroke" : "Fill") + (minimal ? "Minimal" : "FullWidth");
}

void FilterGraph::setPathTypeText (const juce::String& text)
{
    // The search is case-sensitive, and text with neither word gives a filled, full-width path.
    drawType = text.contains ("Stroke") ? strokedLine : filledPath;
    minimal = text.contains ("Minimal");
    refreshPaths();
}

// Maps the axis logarithmically with 2.5 pixels left free at each side. At a width of 500, 20 Hz
// lies at 2.5, 20 kHz at 497.5 and their geometric mean, about 632 Hz, at 250.
float FilterGraph::freqToX (float freq) const
{
    const auto w = static_cast<float> (getWidth());
    return std::log (freq / minFrequency) / std::log (maxFrequency / minFrequency) * (w - 5.0f) + 2.5f;
}

// The inverse of freqToX. It does not clamp: at a width of 500, x = 0 gives about 19.3 Hz.
float FilterGraph::xToFreq (float x) const
{
    const auto w = static_cast<float> (getWidth());
    return minFrequency * std::pow (maxFrequency / minFrequency, (x - 2.5f) / (w - 5.0f));
}

// Puts 0 dB at half height and +range at the very top: at height 300 and range 18, +9 dB gives 300
// * 0.25 = 75. The drawn curve uses another scale, fitted to the grid lines in buildResponsePath.
float FilterGraph::gainToY (float gainDb, float range) const
{
    return static_cast<float> (getHeight()) * juce::jlimit (0.0f, 1.0f, 0.5f - gainDb / (2.0f * range));
}

float FilterGraph::yToGain (float y, float range) const
{
    const auto h = static_cast<float> (getHeight());

    // Avoids 0 / 0 before the component has a height.
    if (h == 0.0f)
        return 0.0f;

    return range - 2.0f * range * juce::jlimit (0.0f, 1.0f, y / h);
}

juce::String FilterGraph::getTopLabel() const
{
    return juce::String (gainRange, 1) + "dB";
}

juce::String FilterGraph::getBottomLabel() const
{
    return "-" + getTopLabel();
}

// Collects pointers into the bands vector, so the result must be used before the bands change.
std::vector<const FilterGraph::FilterInfo*> FilterGraph::enabledBands() const
{
    std::vector<const FilterInfo*> result;

    for (const auto& b : bands)
        if (b.isActive())
            result.push_back (&b);

    return result;
}

double FilterGraph::getMagnitudeAt (double frequency) const
{
    // The bands act in series: magnitudes multiply, which is the same as adding decibels, and no
    // bands leave 1, or 0 dB.
    double m = 1.0;

    for (const auto* b : enabledBands())
        m *= b->getResponse (frequency).first;

    return m;
}

juce::String FilterGraph::getTooltipTextAt (float x) const
{
    const auto f = static_cast<double> (xToFreq (x));

    if (displayType == 1)
    {
        double phase = 0.0;

        // Phases of filters in series add up. The sum is shown in units of pi, so half a turn
        // reads 1.00.
        for (const auto* b : enabledBands())
            phase += b->getResponse (f).second;

        return juce::String (f, 1) + "Hz, " + juce::String (phase / juce::MathConstants<double>::pi, 2) +
               juce::String (juce::CharPointer_UTF8 ("\xcf\x80")) + "rad";
    }

    return juce::String (f, 1) + "Hz, " + juce::String (20.0 * std::log10 (getMagnitudeAt (f)), 1) + "dB";
}

// Appends the 0 dB shape to responsePath without clearing it; buildResponsePath has done that
// before calling.
void FilterGraph::createFlatPath()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    if (drawType == strokedLine)
    {
        responsePath.startNewSubPath (-pathMargin, h / 2.0f);
        responsePath.lineTo (w + pathMargin, h / 2.0f);
    }
    else if (drawType == icon)
    {
        responsePath.startNewSubPath (0.0f, h);
        responsePath.lineTo (0.0f, h / 2.0f);
        responsePath.lineTo (w, h / 2.0f);
        responsePath.lineTo (w, h);
        responsePath.closeSubPath();
    }
    else
    {
        // The filled shape reaches one pixel past the edges, so an outline drawn around it runs
        // outside the visible area at the sides and bottom.
        responsePath.startNewSubPath (-1.0f, h + 1.0f);
        responsePath.lineTo (-1.0f, h / 2.0f);
        responsePath.lineTo (w + 1.0f, h / 2.0f);
        responsePath.lineTo (w + 1.0f, h + 1.0f);
        responsePath.closeSubPath();
    }
}

void FilterGraph::buildGridPath()
{
    gridPath.clear();
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    for (int i = 1; i <= numGridLines; ++i)
    {
        // With 7 lines at height 300 the spacing is 295 / 8 = 36.875: the first line lies at
        // 39.375 and the fourth at 150, the 0 dB height. An odd count always puts a line there.
        const auto y = static_cast<float> (i) * (h - 5.0f) / static_cast<float> (numGridLines + 1) + 2.5f;
        gridPath.startNewSubPath (0.0f, y);
        gridPath.lineTo (w, y);
    }

    auto decade = std::pow (10.0f, std::floor (std::log10 (minFrequency)));
    // Starts at the first multiple of the decade above the minimum: for 20 Hz the decade is 10 and
    // the first line is at 30 Hz.
    auto f = (std::floor (minFrequency / decade) + 1.0f) * decade;

    while (f < maxFrequency)
    {
        const auto x = freqToX (f);
        gridPath.startNewSubPath (x, 2.5f);
        gridPath.lineTo (x, h - 2.5f);

        // Steps by the decade f is in: 30, 40 up to 100, then 200, 300. The small offset keeps a
        // logarithm rounded just below a whole number from repeating the finer step.
        const auto step = std::pow (10.0f, std::floor (std::log10 (f) + 1.0e-4f));
        f += step;
    }
}

void FilterGraph::buildResponsePath()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    // Leaves before clearing, so a graph without a size keeps its previous path.
    if (w < 1.0f || h < 1.0f)
        return;

    responsePath.clear();

    if (numFilters == 0 || bypassed)
    {
        createFlatPath();
        return;
    }

    const auto active = enabledBands();

    if (active.empty())
    {
        createFlatPath();
        return;
    }

    // Only the first active band is asked. A magnitude of zero at the low end leaves the path
    // empty, not flat.
    if (active.front()->getResponse (minFrequency).first == 0.0)
        return;

    const auto t = pathMargin;
    // These two lone points draw nothing but stretch the path's bounds over the whole graph,
    // however small the curve is.
    responsePath.startNewSubPath (-t, -t);
    responsePath.startNewSubPath (w + 2.0f * t, h + 2.0f * t);

    bool started = false;

    if (drawType == icon)
    {
        responsePath.startNewSubPath (0.0f, h);
        started = true;
    }
    else if (!minimal)
    {
        responsePath.startNewSubPath (-t, h / 2.0f);
        started = true;
    }

    // Pixels per decibel, chosen so that gainRange falls on the top grid line. At height 300 with
    // 7 lines and 18 dB it is (150 - 36.875 - 2.5) / 18 = 6.146. The spacing must stay the same as
    // in buildGridPath.
    const auto s = (h / 2.0f - (h - 5.0f) / static_cast<float> (numGridLines + 1) - 2.5f) / gainRange;
    float firstX = 0.0f, lastX = 0.0f, lastY = h / 2.0f;
    bool anyPoint = false;

    for (int px = 0; px < static_cast<int> (w); ++px)
    {
        const auto x = static_cast<float> (px);
        double m = 1.0;

        for (const auto* b : active)
            m *= b->getResponse (xToFreq (x)).first;

        // Doubling the amplitude is 6.02 dB, which at that scale puts the point 37 pixels above
        // the middle, at 113.
        const auto dB = static_cast<float> (20.0 * std::log10 (m));
        auto y = h / 2.0f - dB * s;

        // A zero of the response lies infinitely far below: left out when minimal, clamped to
        // the bottom edge otherwise. A magnitude that is no number sits on the edge.
        if (std::isnan (y))
            y = h;

        if (minimal && y > h)
            continue;

        y = juce::jlimit (0.0f, h, y);

        // Only a minimal curve gets here unstarted, so it begins at its first kept point.
        if (!started)
        {
            responsePath.startNewSubPath (x, y);
            started = true;
        }
        else
        {
            responsePath.lineTo (x, y);
        }

        if (!anyPoint)
            firstX = x;

        anyPoint = true;
        lastX = x;
        lastY = y;
    }

    if (drawType == filledPath && minimal)
    {
        // Drops from the last kept point to below the bottom edge and returns under the first one,
        // filling the area beneath the curve.
        responsePath.lineTo (lastX, h + t);
        responsePath.lineTo (firstX, h + t);
        responsePath.closeSubPath();
    }
    else if (drawType == filledPath)
    {
        // Closes along the 0 dB line, so boosts fill upwards from it and cuts downwards.
        responsePath.lineTo (w + t, h / 2.0f);
        responsePath.closeSubPath();
    }
    else if (drawType == icon)
    {
        responsePath.lineTo (w, h);
        responsePath.closeSubPath();
    }
    else if (!minimal)
    {
        // The open stroke continues level into the margin before returning to the middle. A
        // minimal stroke gets no ending.
        responsePath.lineTo (w + t, lastY);
        responsePath.lineTo (w + t, h / 2.0f);
    }
}

void FilterGraph::refreshPaths()
{
    buildResponsePath();
    repaint();
}

FilterGraph::LookAndFeelMethods& FilterGraph::getMethods()
{
    if (auto* m = getSpecialLookAndFeel<LookAndFeelMethods> (this))
        return *m;

    // Without a suitable special look and feel the built-in drawing is used, so callers always get
    // a valid reference.
    return fallbackMethods;
}

void FilterGraph::paint (juce::Graphics& g)
{
    // Needed on each paint, since many setters change the state and only ask for a repaint.
    buildResponsePath();

    if (drawType == icon)
    {
        // An icon has its own fixed look and bypasses the look and feel, the grid and the labels.
        g.fillAll (juce::Colour (0xff111111));
        const auto h = static_cast<float> (getHeight());
        juce::ColourGradient grad (juce::Colour (0xaaffffff), 0.0f, 0.0f, juce::Colour (0x55ffffff), 0.0f, h, false);
        g.setGradientFill (grad);
        g.fillPath (responsePath);
        g.drawRect (getLocalBounds(), 1);
        return;
    }

    auto& m = getMethods();
    m.drawFilterBackground (g, *this);

    if (showLines)
    {
        buildGridPath();
        m.drawFilterGridLines (g, *this, gridPath);
    }

    m.drawFilterPath (g, *this, responsePath);
}

void FilterGraph::resized()
{
    refreshPaths();
}

void FilterGraph::mouseMove (const juce::MouseEvent& e)
{
    // Without bands, or as an icon, the existing tooltip is left unchanged.
    if (drawType != icon && !bands.empty())
        setTooltip (getTooltipTextAt (e.position.x));
}

void FilterGraph::LookAndFeelMethods::drawFilterBackground (juce::Graphics& g, FilterGraph& graph)
{
    if (graph.isUsingCustomColours())
    {
        g.fillAll (graph.findColour (bgColour));
        return;
    }

    const auto h = static_cast<float> (graph.getHeight());
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff444444), 0.0f, 0.0f, juce::Colour (0xff222222), 0.0f, h, false));
    g.fillAll();
    // The cast selects the 0 to 255 alpha overload; the float one expects 0 to 1.
    g.setColour (juce::Colours::lightgrey.withAlpha (static_cast<juce::uint8> (0x66)));
    g.drawRect (graph.getLocalBounds(), 1);
}

void FilterGraph::LookAndFeelMethods::drawFilterPath (juce::Graphics& g, FilterGraph& graph, const juce::Path& p)
{
    if (graph.isUsingCustomColours())
    {
        g.setColour (graph.findColour (fillColour));
        g.fillPath (p);
        g.setColour (graph.findColour (lineColour));
        g.strokePath (p, juce::PathStrokeType (1.0f));
        return;
    }

    GlobalVezuLookAndFeel::fillDataPath (g, p);
}

void FilterGraph::LookAndFeelMethods::drawFilterGridLines (juce::Graphics& g, FilterGraph& graph,
                                                           const juce::Path& grid)
{
    g.setColour (juce::Colour (0x22ffffff));
    g.setFont (juce::Font (13.0f));

    const int w = std::max (std::min (graph.getWidth(), 300) - 8, 0);
    const int h1 = std::min (graph.getHeight() - 8, 18);
    // The top label takes its height first and the bottom one gets what is left: a height of 30
    // leaves 18 and 4 pixels, so the two don't overlap.
    const int h2 = std::min (graph.getHeight() - 8 - h1, 18);

    g.drawText (graph.getTopLabel(), 4, 4, w, h1, juce::Justification::centredLeft);
    g.drawText (graph.getBottomLabel(), 4, graph.getHeight() - 4 - h2, w, h2, juce::Justification::centredLeft);
    g.strokePath (grid, juce::PathStrokeType (0.5f));
}

} // namespace vezu
