// Set-up and clean-up of the scoped block statements that do something in this layer.

#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

RootObject::Statement::ResultCode RootObject::ScopedSetter::perform (const Scope& scope, juce::var*)
{
    savedValue = target->getResult (scope);
    target->assign (scope, value->getResult (scope));
    return ok;
}

void RootObject::ScopedSetter::cleanUp (const Scope& scope)
{
    target->assign (scope, savedValue);
}

RootObject::Statement::ResultCode RootObject::ScopedBypasser::perform (const Scope& scope, juce::var*)
{
    broadcaster->getResult (scope);
    throw Error::fromLocation (location, "expression is not a broadcaster");
}

namespace
{
bool isCallable (const juce::var& v)
{
    return v.isMethod() || dynamic_cast<RootObject::FunctionObject*> (v.getObject()) != nullptr ||
           dynamic_cast<RootObject::InlineFunction::Object*> (v.getObject()) != nullptr;
}
} // namespace

void RootObject::ScopedCall::callWithArguments (const Scope& scope)
{
    argumentValues.resize (arguments.size());

    for (int i = 0; i < arguments.size(); ++i)
        argumentValues.getReference (i) = arguments.getUnchecked (i)->getResult (scope);

    const juce::var noThis;
    const juce::var::NativeFunctionArgs args (noThis, argumentValues.getRawDataPointer(), argumentValues.size());

    if (callable.isMethod())
        callable.getNativeFunction() (args);
    else if (auto* f = dynamic_cast<FunctionObject*> (callable.getObject()))
        f->invoke (scope, args);
    else if (auto* inl = dynamic_cast<InlineFunction::Object*> (callable.getObject()))
        inl->callWithArguments (scope, argumentValues.getRawDataPointer(), argumentValues.size());

    for (auto& v : argumentValues)
        v = juce::var();
}

RootObject::Statement::ResultCode RootObject::ScopedCall::perform (const Scope& scope, juce::var*)
{
    callable = function->getResult (scope);

    if (!isCallable (callable))
        callable = juce::var();
    else
        callWithArguments (scope);

    return ok;
}

void RootObject::ScopedCall::cleanUp (const Scope& scope)
{
    if (!callable.isVoid())
        callWithArguments (scope);

    callable = juce::var();
}

} // namespace vezu
