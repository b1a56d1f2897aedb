/*
 * Supplies the defaults for native objects held by scripts: call sites are not recorded, and an
 * unnamed instance goes by its type name.
 */
#include "runtime/scripting/ConstScriptingObject.h"

namespace vezu
{

ConstScriptingObject::ConstScriptingObject (ProcessorReference p, int numConstants)
    : ScriptingObject (std::move (p)), ApiClass (numConstants)
{
}

ConstScriptingObject::~ConstScriptingObject()
{
    masterReference.clear();
}

bool ConstScriptingObject::registerCallSite (const juce::Identifier&, const juce::String&, int)
{
    return false;
}

juce::String ConstScriptingObject::getInstanceName() const
{
    return instanceName.isNotEmpty() ? instanceName : getObjectTypeName().toString();
}

bool ConstScriptingObject::checkValidObject() const
{
    // The base answers give false here, so a wrapper must override objectExists() to pass.
    return objectExists() && !objectDeleted();
}

} // namespace vezu
