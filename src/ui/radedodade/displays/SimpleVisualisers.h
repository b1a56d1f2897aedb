// Small live drawings of what a node does, shown inside its box: each display rebuilds its paths
// from the node's parameters on every tick of the pooled UI timer, and the base scales them into
// its area and paints them in the node's colour. The node is the one of the enclosing node box.
//
// Message thread only.

#pragma once

#include "radedodade/core/ParameterRange.h"
#include "radedodade/data/DynamicSlot.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

namespace radedodade
{

class NodeBase;

class simple_visualiser : public RadedodadeExtraComponent<NodeBase>
{
public:
    /** The colour of a node box without a node colour (and outside any node box). */
    static constexpr juce::uint32 defaultColour = 0xFFAAAAAA;

    /** 100 x 60 pixels until a display sets a size of its own. */
    explicit simple_visualiser (vezu::PooledUIUpdater* updater);

    /** Fills the main path; may fill the dashed and grid paths directly. */
    virtual void rebuildPath (juce::Path& path) = 0;

    /** The node of the first enclosing node box; null outside one. */
    NodeBase* getNode() const;

    /** 0 without a node or parameter. */
    double getParameterValue (int index) const;

    /** 0 ... 1 without a node or parameter. */
    ParameterRange getParameterRange (int index) const;

    /** The enclosing node's colour, or defaultColour. */
    juce::Colour getNodeColour() const;

    /** Rebuilds, scales and repaints. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    const juce::Path& getMainPath() const noexcept { return original; }
    const juce::Path& getDashedPath() const noexcept { return dashPath; }
    const juce::Path& getGridPath() const noexcept { return gridPath; }

protected:
    /** The values as the main path: a start at (0, 1 - v[0]) and lines to (i, 1 - v[i]). */
    static void addValueCurve (juce::Path& p, const float* values, int numValues);

    juce::Path dashPath, gridPath, original;
    bool drawBackground = true;
    float thickness = 1.0f;
};

namespace fx
{

struct bitcrush_editor : public simple_visualiser
{
    using simple_visualiser::simple_visualiser;
    void rebuildPath (juce::Path& p) override;
};

struct sampleandhold_editor : public simple_visualiser
{
    using simple_visualiser::simple_visualiser;
    void rebuildPath (juce::Path& p) override;
};

struct phase_delay_editor : public simple_visualiser
{
    using simple_visualiser::simple_visualiser;
    void rebuildPath (juce::Path& p) override;
};

struct reverb_editor : public simple_visualiser
{
    using simple_visualiser::simple_visualiser;
    void rebuildPath (juce::Path& p) override;
};

} // namespace fx

namespace math
{

struct map_editor : public simple_visualiser
{
    explicit map_editor (vezu::PooledUIUpdater* u);
    void rebuildPath (juce::Path& p) override;
};

} // namespace math

namespace dynamics
{

/** The static curve of the up/down compressor with a level meter of its display buffer. */
class updown_editor : public RadedodadeExtraComponent<data::pimpl::dynamic_base>
{
public:
    /** How many samples of the buffer the meter looks at. */
    static constexpr int meterLength = 1323;

    struct viz : public simple_visualiser
    {
        using simple_visualiser::simple_visualiser;
        void rebuildPath (juce::Path& p) override;
    };

    updown_editor (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater);

    /** Takes a louder level of the buffer, else lets the meter fall by 3 %. A tick that meets
        a resize of the buffer leaves the meter as it is. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getMeterValue() const noexcept { return meterValue; }
    viz& getCurve() noexcept { return curve; }

    ModulationSourceBaseComponent& getDragSource() noexcept { return dragSource; }

private:
    viz curve;
    ModulationSourceBaseComponent dragSource;
    float meterValue = 0.0f;
};

} // namespace dynamics

/** Makes the fx, math.map and up/down compressor nodes build these displays. */
void registerSimpleVisualisers();

} // namespace radedodade
