#include "runtime/scripting/DebugInformationBase.h"

namespace vezu
{

DebugableObjectBase::~DebugableObjectBase()
{
    masterReference.clear();
}

DebugInformationBase::Ptr DebugableObjectBase::getChildElement (int)
{
    return nullptr;
}

DebugInformationBase::Ptr DebugableObjectBase::getDebugInformationForConstant (const juce::Identifier&)
{
    return nullptr;
}

void DebugableObject::writeAsJSON (juce::OutputStream& out, int, bool, int) const
{
    out << juce::JSON::toString (getDebugName() + " - " + getDebugValue());
}

juce::Identifier DebugHelpers::getArrayElementName (int index)
{
    return "%PARENT%[" + juce::String (index) + "]";
}

} // namespace vezu
