#include "radedodade/core/Parameter.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

Parameter::Parameter (NodeBase* p, const juce::ValueTree& d)
    : ConstScriptingObject (p != nullptr ? p->getScriptProcessor() : nullptr, 4), parent (p), data (d)
{
    valueListener.setCallback (data, { PropertyIds::Value }, vezu::valuetree::AsyncMode::Synchronously,
                               [this] (const juce::Identifier&, const juce::var& v)
                               {
                                   if (dynamicParameter != nullptr && !v.isVoid())
                                       dynamicParameter->call ((double) v);
                               });
}

Parameter::~Parameter()
{
    masterReference.clear();
}

double Parameter::getValue() const
{
    if (dynamicParameter != nullptr)
        return dynamicParameter->getDisplayValue();

    return (double) data.getProperty (PropertyIds::Value, 0.0);
}

bool Parameter::isAutomated() const
{
    return (bool) data.getProperty (PropertyIds::Automated, false);
}

void Parameter::setDynamicParameter (parameter::dynamic_base::Ptr target)
{
    dynamicParameter = std::move (target);
    sendValueToTarget();
}

void Parameter::sendValueToTarget()
{
    if (dynamicParameter != nullptr && data.hasProperty (PropertyIds::Value))
        dynamicParameter->call ((double) data[PropertyIds::Value]);
}

} // namespace radedodade
