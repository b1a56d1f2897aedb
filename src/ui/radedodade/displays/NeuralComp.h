// The model selector of the neural network node: a list of the networks the main controller
// holds, bound to the node's "Model" property (undoable).
//
// Message thread only.
#pragma once

#include "radedodade/core/NodeBase.h"
#include "ui/radedodade/ComboBoxWithModeProperty.h"
#include "ui/radedodade/displays/RadedodadeExtraComponent.h"

namespace radedodade::math
{

class NeuralComp : public RadedodadeExtraComponent<NodeBase>
{
public:
    /** The ids are those registered when it is built. */
    NeuralComp (NodeBase* node, vezu::PooledUIUpdater* updater);

    ComboBoxWithModeProperty& getSelector() noexcept { return selector; }

    void timerCallback() override {}
    void resized() override { selector.setBounds (getLocalBounds()); }

private:
    ComboBoxWithModeProperty selector{ {}, "Model" };
};

} // namespace radedodade::math
