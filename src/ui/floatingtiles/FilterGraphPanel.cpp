// The "FilterDisplay" panel.
#include "ui/floatingtiles/FilterGraphPanel.h"

#include "modules/effects/CurveEq.h"
#include "modules/effects/FilterEffect.h"
#include "processors/core/ProcessorHelpers.h"

namespace vezu
{

namespace
{
// A rate of zero or below becomes 44100, so the graph gets a positive rate along with its
// coefficients.
double rateOf (const Processor& p)
{
    const auto rate = p.getSampleRate();
    return rate > 0.0 ? rate : 44100.0;
}

/** The five coefficients and the stage count: what makes the drawn curve differ. */
bool sameFilterCurve (const FilterDataObject::CoefficientRecord& a, const FilterDataObject::CoefficientRecord& b)
{
    return a.numStages == b.numStages &&
           std::equal (std::begin (a.coefficients.coefficients), std::end (a.coefficients.coefficients),
                       std::begin (b.coefficients.coefficients));
}
} // namespace

// Forwards the module's custom changes to the panel. It holds a plain reference, so it must not
// outlive the panel.
struct FilterGraph::Panel::Updater : public Processor::OtherListener
{
    Updater (Panel& p, Processor* module) : Processor::OtherListener (module, Processor::CustomChange), panel (p) {}

    void otherChange (Processor*) override { panel.updateFromEqualiser(); }

    Panel& panel;
};

FilterGraph::Panel::Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    addPanelProperties (
        ShowLines,
        { { "ShowLines", false }, { "GainRange", 24.0 }, { "PathMargin", 3.0 }, { "PathType", "StrokeFullWidth" } });

    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff333333 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0xffffffff },
                                               { ColourHolder::itemColour2, 0x80ffffff },
                                               { ColourHolder::itemColour3, 0x33ffffff } });
}

FilterGraph::Panel::~Panel()
{
    // Both the listener and the timer call back into this panel, so they are ended before its
    // members are destroyed.
    updater.reset();
    stopTimer();
}

juce::var FilterGraph::Panel::toDynamicObject() const
{
    auto obj = PanelWithProcessorConnection::toDynamicObject();

    // Path margin and path type live only in the graph, so without a graph none of the four
    // settings is written.
    if (auto* g = getGraph())
    {
        storePropertyUnlessDefault (obj, GainRange, gainRange);
        storePropertyUnlessDefault (obj, ShowLines, showLines);
        storePropertyUnlessDefault (obj, PathMargin, g->getPathMargin());
        storePropertyUnlessDefault (obj, PathType, g->getPathTypeText());
    }

    return obj;
}

void FilterGraph::Panel::fromDynamicObject (const juce::var& object)
{
    PanelWithProcessorConnection::fromDynamicObject (object);

    // The graph is fetched after the base has read its part, so the settings go to the graph that
    // exists by then. Without one, the members keep their former values.
    if (auto* g = getGraph())
    {
        showLines = static_cast<bool> (getPropertyWithDefault (object, ShowLines));
        gainRange = static_cast<double> (getPropertyWithDefault (object, GainRange));
        g->setGainRange (gainRange);
        g->setShowLines (showLines);
        g->setPathMargin (static_cast<float> (getPropertyWithDefault (object, PathMargin)));
        g->setPathTypeText (getPropertyWithDefault (object, PathType).toString());
    }
}

// Makes a new graph for the connected module and picks its source by type: a filter module is
// polled by the timer, an equaliser fills the bands at once and then reports changes through the
// updater, and other holders of complex data give the graph the filter data object at the index.
// The caller receives the released pointer and with it the graph.
juce::Component* FilterGraph::Panel::buildContent (int index)
{
    auto* module = getConnectedProcessor();

    if (module == nullptr)
        return nullptr;

    updater.reset();

    auto graph = std::make_unique<FilterGraph> (1);
    graph->setShowLines (false);
    graph->setUseCustomColours (true);

    // Each pair holds the graph's colour id and the panel colour that supplies it. The values are
    // copied while the graph is built.
    const std::pair<int, int> colours[] = { { bgColour, ColourHolder::bgColour },
                                            { lineColour, ColourHolder::itemColour1 },
                                            { fillColour, ColourHolder::itemColour2 },
                                            { gridColour, ColourHolder::itemColour3 },
                                            { textColour, ColourHolder::textColour } };

    for (const auto& [graphId, panelId] : colours)
        graph->setColour (graphId, getColourHolder().getColour (panelId));

    // An opaque component promises JUCE to cover its whole area, so a background with any
    // transparency must clear the flag or stale pixels would show through.
    graph->setOpaque (graph->findColour (bgColour).getAlpha() == 0xff);

    if (dynamic_cast<FilterEffect*> (module) != nullptr)
    {
        graph->addFilter (0);
        // The record still describes what the former graph was given. Clearing it lets the next
        // tick fill the new graph even if the filter has not moved since.
        lastCoefficients = {};
        startTimer (30);
    }
    else if (auto* eq = dynamic_cast<CurveEq*> (module))
    {
        stopTimer();
        rebuildBands (*graph, *eq);
    }
    else if (auto* holder = dynamic_cast<diza::ExternalDataHolder*> (module); holder != nullptr && index >= 0)
    {
        if (auto* data = holder->getFilterData (index))
            graph->setComplexDataUIBase (data);
    }

    updater = std::make_unique<Updater> (*this, module);
    return graph.release();
}

void FilterGraph::Panel::listSelectableModules (juce::StringArray& ids)
{
    fillModuleListWithType<CurveEq> (ids);

    // Filter modules are no processor class of their own: every module is asked.
    if (auto* root = getRootModule())
        for (auto& p : ProcessorHelpers::getListOfAllProcessors (root))
            if (dynamic_cast<FilterEffect*> (p.get()) != nullptr)
                ids.add (p->getId());
}

void FilterGraph::Panel::rebuildBands (FilterGraph& g, CurveEq& eq)
{
    // Old bands go first, so that graph band i is equaliser band i afterwards. The calls by index
    // here and in updateFromEqualiser rely on this match.
    g.clearBands();

    for (int i = 0; i < eq.getNumFilterBands(); ++i)
    {
        g.addEqBand (2);
        g.setCoefficients (i, rateOf (eq), eq.getBandCoefficients (i));
        g.setBandEnabled (i, isBandEnabled (eq, i));
    }

    g.repaint();
}

bool FilterGraph::Panel::isBandEnabled (const CurveEq& eq, int band)
{
    // The attributes of the bands lie one block after another, BandOffset apart, so the switch of
    // band 2 is at 2 * BandOffset + Enabled. The switch is a float, and values above 0.5 count as
    // on.
    return eq.getAttribute (band * CurveEq::BandOffset + CurveEq::Enabled) > 0.5f;
}

void FilterGraph::Panel::updateFromEqualiser()
{
    auto* g = getGraph();
    auto* eq = dynamic_cast<CurveEq*> (getConnectedProcessor());

    if (g == nullptr || eq == nullptr)
        return;

    // With a different band count the indices no longer match, so the bands are all made anew
    // instead of being updated one by one.
    if (eq->getNumFilterBands() != g->getNumBands())
    {
        rebuildBands (*g, *eq);
        return;
    }

    for (int i = 0; i < eq->getNumFilterBands(); ++i)
    {
        g->setBandEnabled (i, isBandEnabled (*eq, i));
        g->repaint();
        g->setCoefficients (i, rateOf (*eq), eq->getBandCoefficients (i));
    }
}

// A filter module announces no change of its curve: it is polled, and the graph redrawn only
// when the curve differs.
void FilterGraph::Panel::timerCallback()
{
    auto* module = getConnectedProcessor();
    auto* filter = dynamic_cast<FilterEffect*> (module);
    auto* g = getGraph();

    // The connection may have changed since the timer was started; a tick without a filter module
    // or a graph does nothing.
    if (filter == nullptr || g == nullptr)
        return;

    // The bypass state is no part of the coefficient record, so it has to be handled before the
    // comparison below can end the tick.
    if (module->isBypassed() != g->isBypassed())
    {
        g->setBypassed (module->isBypassed());
        g->repaint();
    }

    const auto record = filter->getFilterCoefficients();

    if (sameFilterCurve (record, lastCoefficients))
        return;

    lastCoefficients = record;
    g->setCoefficients (0, rateOf (*module), record);
}

} // namespace vezu
