// The "FilterDisplay" panel: a filter graph bound to an equaliser's bands, to a filter module's
// filter or to one filter data object of a module that holds complex data.
#pragma once

#include "runtime/containers/FilterDataObject.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

class CurveEq;

/** Rebuilds the graph's bands from an equaliser on the module's content-change notifications
    (a changed band count rebuilds them all), polls a filter module's coefficients every 30 ms
    (one band, redrawn only when they change), or lets the graph follow the module's filter data
    object number "Index". Message thread only. */
class FilterGraph::Panel : public PanelWithProcessorConnection, private juce::Timer
{
public:
    enum SpecialPanelIds
    {
        ShowLines = PanelWithProcessorConnection::numSpecialPanelIds,
        GainRange,
        PathMargin,
        PathType,
        numSpecialPanelIds
    };

    explicit Panel (FloatingTile* parent);
    ~Panel() override;

    static juce::Identifier getPanelId() { return "FilterDisplay"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    juce::Identifier getAcceptedModuleType() const override { return "PolyphonicFilter"; }
    juce::Component* buildContent (int index) override;
    void listSelectableModules (juce::StringArray& ids) override;

    /** The updater's callback: new coefficients, enabled states, or all bands anew. */
    void updateFromEqualiser();

    FilterGraph* getGraph() const { return getContent<FilterGraph>(); }

private:
    struct Updater;

    void timerCallback() override;
    static void rebuildBands (FilterGraph& g, CurveEq& eq);
    static bool isBandEnabled (const CurveEq& eq, int band);

    std::unique_ptr<Updater> updater;
    double gainRange = 24.0;
    bool showLines = true;
    FilterDataObject::CoefficientRecord lastCoefficients; // what the timer last gave the graph
};

} // namespace vezu
