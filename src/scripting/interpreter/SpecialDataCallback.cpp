// The callback record: its run, its per-run values and what evaluation and breakpoints see.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/InterpreterIds.h"
#include "scripting/interpreter/NestedValues.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

// The count is clamped to 0 ... 4, so loops up to numArgs stay inside the fixed parameter arrays:
// asking for 6 parameters gives 4.
RootObject::Callback::Callback (const juce::Identifier& name, int numParameters, double bufferTimeMs)
    : callbackName (name), numArgs (juce::jlimit (0, maxParameters, numParameters)), bufferTime (bufferTimeMs)
{
    for (auto& v : parameterValues)
        v = juce::var::undefined();
}

RootObject::Callback::~Callback() = default;

void RootObject::Callback::setBody (std::unique_ptr<BlockStatement> newBody)
{
    // Swaps the body only. hasCode keeps its value, so isDefined() does not follow a body set
    // here.
    statements = std::move (newBody);
}

void RootObject::Callback::setStatements (std::unique_ptr<BlockStatement> newBody)
{
    // Must come before the move, which leaves newBody null. An empty block is still stored, but
    // the callback then counts as not defined.
    hasCode = newBody != nullptr && !newBody->statements.isEmpty();
    statements = std::move (newBody);
}

juce::var RootObject::Callback::perform (RootObject& rootObject)
{
    // Stays undefined when there is no body or no return statement writes to it.
    juce::var returnValue = juce::var::undefined();
    const RootObject::Ptr keepAlive (&rootObject); // a callback may drop the last outside reference

    if (statements != nullptr)
        statements->perform (Scope (nullptr, &rootObject, &rootObject), &returnValue);

    return returnValue;
}

void RootObject::Callback::cleanLocalProperties()
{
    // Only the values go. The entries stay, so the count and order that getChildElement relies on
    // are the same after a run.
    for (int i = 0; i < localProperties.size(); ++i)
        NestedValues::release (*localProperties.getVarPointerAt (i));

    for (int i = 0; i < numArgs; ++i)
        parameterValues[i] = juce::var();
}

void RootObject::Callback::setParameterValue (int index, const juce::var& value)
{
    // The bound is the array size, not numArgs: with two parameters index 3 is still stored, while
    // -1 and 4 are ignored.
    if (juce::isPositiveAndBelow (index, maxParameters))
        parameterValues[index] = value;
}

juce::var* RootObject::Callback::getParameterValuePointer (const juce::Identifier& name)
{
    // Unused slots have null names, so without the null check a null name would match the first of
    // them.
    for (int i = 0; i < maxParameters; ++i)
        if (!name.isNull() && parameters[i] == name)
            return &parameterValues[i];

    return nullptr;
}

juce::String RootObject::Callback::getDebugValue() const
{
    // 0 without a block length (an engine set up before the module was prepared): the plain
    // quotient would be 0 / 0, and the debugger would show "nan%".
    const auto share = bufferTime > 0.0 ? lastExecutionTime / bufferTime * 100.0 : 0.0;
    return juce::String (share, 2) + "%";
}

juce::DynamicObject::Ptr RootObject::Callback::createLocalScope()
{
    juce::DynamicObject::Ptr scope (new juce::DynamicObject());

    for (int i = 0; i < numArgs; ++i)
        scope->setProperty (parameters[i], parameterValues[i]);

    // Locals come second, so a local with a parameter's name replaces it in the scope. The scope
    // is a snapshot: setting a property on it does not change the callback's own values.
    for (const auto& p : localProperties)
        scope->setProperty (p.name, p.value);

    return scope;
}

juce::DynamicObject::Ptr RootObject::Callback::createDebugObject() const
{
    // Two objects, so a local and a parameter of the same name both show, unlike in
    // createLocalScope().
    juce::DynamicObject::Ptr args (new juce::DynamicObject()), locals (new juce::DynamicObject());

    for (int i = 0; i < numArgs; ++i)
        args->setProperty (parameters[i], parameterValues[i]);

    for (const auto& p : localProperties)
        locals->setProperty (p.name, p.value);

    juce::DynamicObject::Ptr debugObject (new juce::DynamicObject());
    debugObject->setProperty ("args", args.get());
    debugObject->setProperty ("locals", locals.get());
    return debugObject;
}

DebugInformationBase::Ptr RootObject::Callback::getChildElement (int index)
{
    const juce::WeakReference<Callback> weakThis (this);

    if (juce::isPositiveAndBelow (index, numArgs))
        return new LambdaValueInformation (
            [weakThis, index]() -> juce::var
            { return weakThis != nullptr ? weakThis->parameterValues[index] : juce::var(); },
            "%PARENT%." + parameters[index].toString(), 5);

    // Locals follow the parameters: with two parameters, index 2 is local 0. An index past the end
    // gives an entry with a null name that reads void, not a null pointer.
    const auto localIndex = index - numArgs;
    const auto name = juce::isPositiveAndBelow (localIndex, localProperties.size())
                          ? localProperties.getName (localIndex)
                          : juce::Identifier();

    return new LambdaValueInformation (
        [weakThis, name]() -> juce::var
        {
            if (weakThis == nullptr || name.isNull())
                return {};

            // Looked up by name at each read, so the entry does not depend on the local's
            // position.
            if (auto* v = weakThis->localProperties.getVarPointer (name))
                return *v;

            return {};
        },
        "%PARENT%." + name.toString(), 5);
}

//==============================================================================
void VezuJavascriptEngine::Breakpoint::copyLocalsToRoot (RootObject& rootObject)
{
    if (localScope != nullptr)
        for (const auto& p : localScope->getProperties())
            if (p.name != InterpreterIds::thisObject)
                rootObject.setProperty (p.name, p.value);

    // With the scope dropped, a second call copies nothing. The rebuild comes last so that the
    // copied names are listed as root variables.
    localScope = nullptr;
    rootObject.getSpecialData().rebuildDebugInformation();
}

} // namespace vezu
