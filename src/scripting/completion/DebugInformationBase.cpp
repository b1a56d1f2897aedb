#include "scripting/completion/DebugInformationBase.h"

namespace vezu
{

LambdaValueInformation::LambdaValueInformation (std::function<juce::var()> f, const juce::String& n, int c)
    : valueFunction (std::move (f)), name (n), category (c)
{
}

juce::String LambdaValueInformation::getTextForDataType() const
{
    const auto v = getValue();

    if (v.isObject())
        return "Object";

    if (v.isArray())
        return "Array";

    if (v.isString())
        return "String";

    return v.isVoid() || v.isUndefined() ? juce::String() : "number";
}

int LambdaValueInformation::getNumChildElements() const
{
    const auto v = getValue();
    auto* o = v.getDynamicObject();
    return o != nullptr ? o->getProperties().size() : 0;
}

DebugInformationBase::Ptr LambdaValueInformation::getChildElement (int index)
{
    const auto v = getValue();
    auto* o = v.getDynamicObject();

    if (o == nullptr || !juce::isPositiveAndBelow (index, o->getProperties().size()))
        return nullptr;

    const auto property = o->getProperties().getName (index);
    auto f = valueFunction;

    return new LambdaValueInformation (
        [f, property]
        {
            const auto parent = f();
            auto* object = parent.getDynamicObject();
            return object != nullptr ? object->getProperty (property) : juce::var();
        },
        name + "." + property.toString(), category);
}

} // namespace vezu
