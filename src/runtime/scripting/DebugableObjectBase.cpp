#include "runtime/scripting/DebugInformationBase.h"
#include "runtime/text/CustomValueReaders.h"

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

DebugableObject::DebugableObject()
{
    // A stream holds no debug object's state: what was written as one reads back as nothing.
    // Registering again finds the kind and changes nothing; the static keeps it to once.
    static const bool registered =
        CustomValueReaders::add (streamKind, [] (juce::InputStream&) { return juce::var(); });
    juce::ignoreUnused (registered);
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
