/*
 * Spreads parameter input over a list of outputs. xfader turns one value into a gain per output
 * through getFadeValue, while xy passes each coordinate on unchanged. Both bind the list in
 * initialise() before setting the output count.
 */
#include "radedodade/nodes/control/FaderNodes.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/nodes/control/FaderCurves.h"

namespace radedodade::control
{

template <typename L, typename F> juce::Identifier xfader<L, F>::getNodeTypeId()
{
    static const juce::Identifier id ("xfader");
    return id;
}

template <typename L, typename F>
xfader<L, F>::xfader() : list_node_base (getNodeTypeId()), templated_mode (getNodeTypeId(), F::modeNamespace)
{
}

template <typename L, typename F> void xfader<L, F>::initialise (NodeBase* node)
{
    p.initialise (node);
    fader.initialise (node);

    // A missing SwitchTargets child yields an invalid tree with no children, so it counts as empty
    // too; a node that already has targets keeps its count.
    if (node != nullptr && node->getValueTree().getChildWithName (PropertyIds::SwitchTargets).getNumChildren() == 0)
        node->setNodeProperty (PropertyIds::NumParameters, 2);
}

template <typename L, typename F> void xfader<L, F>::setValue (double v)
{
    display.write ((float) v);

    const int numOutputs = p.getNumOutputs();
    const int mode = fader.getModeIndex();

    // The loop stops at nine, yet the curve gets the full count: with 12 outputs the gains are
    // spaced for 12 and slots 0 to 8 are sent. The mode is read once above, so one pass never
    // mixes two curves.
    for (int i = 0; i < juce::jmin (numOutputs, faders::maxFadeOutputs); ++i)
        p.call (i, faders::getFadeValue (mode, i, numOutputs, v));
}

template <typename L, typename F> void xfader<L, F>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&xfader::setValue> (*this, 0, "Value"));
}

template class xfader<>;

template <typename L> juce::Identifier xy<L>::getNodeTypeId()
{
    static const juce::Identifier id ("xy");
    return id;
}

template <typename L> void xy<L>::initialise (NodeBase* node)
{
    p.initialise (node);

    if (node == nullptr)
        return;

    node->setNodeProperty (PropertyIds::NumParameters, 2);
    // Handing the count to the list directly means this step does not rely on a property
    // notification.
    p.onNumParametersChanged (PropertyIds::NumParameters, 2);
}

template <typename L> void xy<L>::setX (double v)
{
    if (p.getNumOutputs() > 0)
        p.call (0, v);
}

template <typename L> void xy<L>::setY (double v)
{
    if (p.getNumOutputs() > 1)
        p.call (1, v);
}

template <typename L> void xy<L>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&xy::setX> (*this, 0, "X"));
    list.add (createParameterData<&xy::setY> (*this, 1, "Y", ParameterRange (-1.0, 1.0)));
}

template class xy<>;

} // namespace radedodade::control
