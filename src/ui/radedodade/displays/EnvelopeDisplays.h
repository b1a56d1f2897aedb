// The inline displays of the envelope nodes: a picture of the envelope and two drag handles for
// its outputs, "CV" (the envelope's value) and "GT" (its gate), from which cables are pulled to
// the parameters they modulate. The AHDSR forms draw their display buffer through the data slot
// editor (so the slot button and its menu stay), the attack-release form draws its curve with
// a marker at the envelope's current value.
//
// The envelope may go away before its display; the display then shows its empty state.
// Message thread only.
#pragma once

#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "ui/radedodade/MultiOutputEditor.h"
#include "ui/radedodade/displays/DataSlotEditor.h"
#include "ui/radedodade/displays/SimpleVisualisers.h"

namespace radedodade::envelope::dynamic
{

class envelope_display_base : public RadedodadeExtraComponent<pimpl::envelope_base>
{
public:
    using DragComponent = parameter::ui::dynamic_list_editor::DragComponent;

    /** Output 0 of the envelope. */
    DragComponent& getCvHandle() noexcept { return cvHandle; }

    /** Output 1. */
    DragComponent& getGateHandle() noexcept { return gateHandle; }

    /** The displays are redrawn by their data, not by the timer. */
    void timerCallback() override {}

protected:
    envelope_display_base (pimpl::envelope_base* envelope, vezu::PooledUIUpdater* updater);

    /** The AHDSR forms' layout: the graph to the left of a column with "CV" at its top and "GT"
        at its bottom. */
    void layoutGraphAndHandles (juce::Component& graph);

    DragComponent cvHandle, gateHandle;
};

/** An envelope graph in a display-buffer editor: the slot button in the bottom-right corner
    and the graph to its left, over the whole height. A drag source, if any, stays hidden. */
template <class Editor> class envelope_graph : public Editor
{
public:
    envelope_graph (vezu::PooledUIUpdater* updater, data::pimpl::dynamic_base* slot) : Editor (updater, slot) {}

    void resized() override;
};

extern template class envelope_graph<data::ui::pimpl::ahdsr_editor>;
extern template class envelope_graph<data::ui::pimpl::flex_ahdsr_editor>;

/** The display of an AHDSR form: its graph and the handles' column. */
template <class Graph, int height> class ahdsr_graph_display : public envelope_display_base
{
public:
    ahdsr_graph_display (pimpl::envelope_base* envelope, data::pimpl::dynamic_base* slot,
                         vezu::PooledUIUpdater* updater)
        : envelope_display_base (envelope, updater), graph (updater, slot)
    {
        addAndMakeVisible (graph);
        setSize (200, height);
    }

    void resized() override { layoutGraphAndHandles (graph); }

    Graph& getGraph() noexcept { return graph; }

private:
    Graph graph;
};

/** Writes "#n" at the top right of the graph while the slot uses an external buffer. */
struct ahdsr_display_graph : public envelope_graph<data::ui::pimpl::ahdsr_editor>
{
    using envelope_graph::envelope_graph;
    void paintOverChildren (juce::Graphics& g) override;
};

class ahdsr_display : public ahdsr_graph_display<ahdsr_display_graph, 100>
{
public:
    using DisplayType = ahdsr_display_graph;
    using ahdsr_graph_display::ahdsr_graph_display;
};

class flex_ahdsr_display : public ahdsr_graph_display<envelope_graph<data::ui::pimpl::flex_ahdsr_editor>, 180>
{
public:
    using internal_display = envelope_graph<data::ui::pimpl::flex_ahdsr_editor>;
    using ahdsr_graph_display::ahdsr_graph_display;
};

class env_display : public envelope_display_base
{
public:
    /** The curve of the display buffer and a vertical marker where it meets the envelope's
        value: the attack's first such point while the gate is open, else the release's last. */
    struct visualiser : public simple_visualiser
    {
        visualiser (env_display& owner, vezu::PooledUIUpdater* updater);
        void rebuildPath (juce::Path& p) override;

        env_display& parent;
    };

    env_display (pimpl::envelope_base* envelope, data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater);

    void resized() override;

    /** The buffer the slot hands the envelope now; null without one. */
    vezu::SimpleRingBuffer* getRingBuffer() const;

    visualiser& getCurve() noexcept { return curve; }

private:
    juce::WeakReference<data::pimpl::dynamic_base> slot;
    visualiser curve;
};

/** Makes the ahdsr, flex_ahdsr and simple_ar nodes build these displays. */
void registerEnvelopeDisplays();

} // namespace radedodade::envelope::dynamic
