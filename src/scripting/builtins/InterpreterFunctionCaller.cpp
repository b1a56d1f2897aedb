/*
 * Counts the parameters of a script or inline function by testing the value's runtime type, one
 * kind after the other.
 */
#include "scripting/builtins/InterpreterFunctionCaller.h"

#include "scripting/interpreter/FunctionNodes.h"
#include "scripting/interpreter/InlineFunctionNodes.h"

namespace vezu::builtins
{

int InterpreterFunctionCaller::getNumParameters (const juce::var& f) const
{
    using RootObject = VezuJavascriptEngine::RootObject;
    auto* object = f.getObject();

    if (auto* function = RootObject::FunctionObject::fromVar (f))
        return function->parameters.size();

    // A value without an object gives a null pointer, which casts to null and so reaches -1.
    if (auto* inlineFunction = dynamic_cast<RootObject::InlineFunction::Object*> (object))
        return inlineFunction->getNumParameters();

    return -1;
}

} // namespace vezu::builtins
