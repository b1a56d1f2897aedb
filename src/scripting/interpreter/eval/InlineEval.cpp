// Evaluation of inline functions, register declarations, API calls, isDefined and the
// references bound at parse time.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/eval/CallDepth.h"
#include "scripting/interpreter/eval/EvaluatedArguments.h"
#include "scripting/interpreter/eval/ReadOperand.h"

#include <array>
#include <vector>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;
using InlineObject = RootObject::InlineFunction::Object;
using ResultCode = RootObject::Statement::ResultCode;

//==============================================================================
InlineObject::ThreadState& InlineObject::getThreadState()
{
    auto& state = threadStates.get();

    // A thread's first call takes the declared local names, so later stores replace in place.
    if (state.locals.size() < localProperties.size())
        for (int i = 0; i < localProperties.size(); ++i)
            if (!state.locals.contains (localProperties.getName (i)))
                state.locals.set (localProperties.getName (i), {});

    return state;
}

void InlineObject::resetLocals()
{
    auto& locals = getThreadState().locals;

    // A deep structure only a local holds is let go in a loop.
    for (int i = 0; i < locals.size(); ++i)
        NestedValues::release (*locals.getVarPointerAt (i));
}

bool InlineObject::collectReferences (ReferenceCheckState& state, const juce::Identifier& id)
{
    const auto finish = [this] (bool result)
    {
        preparedForReferenceCheck.store (false);
        resetLocals();
        return result;
    };

    auto& locals = getThreadState().locals;

    for (int i = 0; i < locals.size(); ++i)
    {
        const auto value = *locals.getVarPointerAt (i);

        if (!state.checkValue (value, id.toString() + "." + locals.getName (i).toString()) || state.shouldStop())
            return finish (false);
    }

    return finish (true);
}

juce::DynamicObject::Ptr InlineObject::createLocalScope()
{
    juce::DynamicObject::Ptr scope (new juce::DynamicObject());
    const auto& state = getThreadState();

    for (int i = 0; i < state.locals.size(); ++i)
        scope->setProperty (state.locals.getName (i), *state.locals.getVarPointerAt (i));

    for (int i = 0; i < parameters.size(); ++i)
        scope->setProperty (parameters.getReference (i).name,
                            state.parameterValues != nullptr ? state.parameterValues[i] : juce::var());

    return scope;
}

namespace
{
// Makes the running inline function what evaluate() on this thread sees, for one call.
struct CurrentLocalScope
{
    CurrentLocalScope (const RootObject::Scope& scope, RootObject::LocalScopeCreator* creator)
        : root (scope.root), previous (root != nullptr ? root->getCurrentLocalScopeCreator() : nullptr)
    {
        if (root != nullptr)
            root->setCurrentLocalScopeCreator (creator);
    }

    ~CurrentLocalScope()
    {
        if (root != nullptr)
            root->setCurrentLocalScopeCreator (previous);
    }

    RootObject* root;
    RootObject::LocalScopeCreator* previous;

    JUCE_DECLARE_NON_COPYABLE (CurrentLocalScope)
};
} // namespace

juce::var InlineObject::callWithArguments (const Scope& scope, const juce::var* values, int numValues)
{
    // The body runs in the caller's scope, where it may name "this": nothing there stays borrowed.
    ScopeObject::ownThisOf (scope.scope);
    const ScriptCallDepth depth (body->location);
    auto& state = getThreadState();

    if (dynamicValues.size() != parameters.size())
        dynamicValues.resize (parameters.size());

    const auto n = juce::jmin (numValues, parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
        dynamicValues.getReference (i) = i < n ? values[i] : juce::var();

    const CurrentLocalScope localScope (scope, this);
    const auto previousCall = state.currentCall;
    const auto previousValues = state.parameterValues;
    state.currentCall = &dynamicValues;
    state.parameterValues = dynamicValues.getRawDataPointer();

    auto restore = [&]
    {
        for (auto& v : dynamicValues)
            v = juce::var();

        resetLocals();
        state.currentCall = previousCall;
        state.parameterValues = previousValues;
    };

    ResultCode r;

    try
    {
        r = body->perform (scope, &state.lastReturnValue);
    }
    catch (...)
    {
        restore();
        throw;
    }

    restore();
    return r == Statement::returnWasHit ? state.lastReturnValue : juce::var::undefined();
}

namespace
{

/** Inside a handler: when the exception in flight is a breakpoint without a local scope, it
    gets what the call sees (taken before the call unwinds and clears it). Kept out of line so
    that the call's own code stays as it is without the breakpoint case. */
[[gnu::noinline, gnu::cold]] void giveBreakpointTheCallScope (InlineObject& function)
{
    try
    {
        std::rethrow_exception (std::current_exception());
    }
    catch (VezuJavascriptEngine::Breakpoint& b)
    {
        if (b.localScope == nullptr)
        {
            b.localScope = new juce::DynamicObject();

            if (auto seen = function.createLocalScope())
                for (const auto& p : seen->getProperties())
                    b.localScope->setProperty (p.name, p.value);
        }
    }
    catch (...)
    {
    }
}

} // namespace

juce::var RootObject::InlineFunction::FunctionCall::getResult (const Scope& scope)
{
    ScopeObject::ownThisOf (scope.scope); // as in callWithArguments
    const ScriptCallDepth depth (location);
    auto& state = f->getThreadState();

    // Arguments are evaluated before any value is replaced: they may read the parameters of
    // a call of this same node that is still running (recursion).
    std::array<juce::var, maxStackValues> newValues, savedValues;

    // Rows are found by index: a recursion below may grow the store and move them.
    struct SpillRows
    {
        SpillRows (FunctionCall& c) : call (c), spills (c.numArgs > maxStackValues)
        {
            if (!spills)
                return;

            base = (size_t) (call.spillDepth++) * (size_t) (2 * call.numArgs);

            if (call.spillValues.size() < base + (size_t) (2 * call.numArgs))
                call.spillValues.resize (base + (size_t) (2 * call.numArgs));
        }

        ~SpillRows()
        {
            if (!spills)
                return;

            for (size_t i = 0; i < (size_t) (2 * call.numArgs); ++i)
                call.spillValues[base + i] = juce::var();

            --call.spillDepth;
        }

        FunctionCall& call;
        const bool spills;
        size_t base = 0;
    } rows (*this);

    auto fresh = [&] (int i) -> juce::var&
    { return rows.spills ? spillValues[rows.base + (size_t) i] : newValues[(size_t) i]; };
    auto saved = [&] (int i) -> juce::var&
    { return rows.spills ? spillValues[rows.base + (size_t) (numArgs + i)] : savedValues[(size_t) i]; };

    for (int i = 0; i < numArgs; ++i)
    {
        auto value = parameterExpressions.getUnchecked (i)->getResult (scope);
        fresh (i) = std::move (value);
    }

    // A recursion saves the outer call's values and gives them back when it ends: else the
    // outer call would go on with void parameters and give a wrong result without an error.
    const bool reentered = activeCalls > 0;
    ++activeCalls;

    for (int i = 0; i < numArgs; ++i)
    {
        if (reentered)
            saved (i) = std::move (parameterValues.getReference (i));

        parameterValues.getReference (i) = std::move (fresh (i));
    }

    const CurrentLocalScope localScope (scope, f.get());
    const auto previousCall = state.currentCall;
    const auto previousValues = state.parameterValues;
    state.currentCall = this;
    state.parameterValues = parameterValues.getRawDataPointer();

    auto restore = [&]
    {
        --activeCalls;

        if (state.currentCall == this)
        {
            if (!reentered)
                f->resetLocals();

            state.currentCall = previousCall;
            state.parameterValues = previousValues;
        }

        for (int i = 0; i < numArgs; ++i)
            parameterValues.getReference (i) = reentered ? std::move (saved (i)) : juce::var();
    };

    juce::var result;
    ResultCode r;

    try
    {
        r = f->body->perform (scope, &result);
    }
    catch (...)
    {
        // An error unwinds as a return does: a caller that catches it goes on with its own
        // values, and the values of the failed call are not held until the next call.
        giveBreakpointTheCallScope (*f);
        restore();
        throw;
    }

    restore();
    returnVar = result;
    state.lastReturnValue = result;
    return r == Statement::returnWasHit ? result : juce::var();
}

juce::var RootObject::InlineFunction::ParameterReference::getResult (const Scope&)
{
    const auto& state = f->getThreadState();
    return state.parameterValues != nullptr ? state.parameterValues[index] : juce::var();
}

juce::var RootObject::LocalReference::getResult (const Scope&)
{
    return parentFunction->getThreadState().locals[name];
}

void RootObject::LocalReference::assign (const Scope&, const juce::var& newValue)
{
    NestedValues::setValue (parentFunction->getThreadState().locals, name, newValue);
}

//==============================================================================
RootObject::Statement::ResultCode RootObject::RegisterVarStatement::perform (const Scope& scope, juce::var*)
{
    try
    {
        registers->addRegister (name, initialiser->getResult (scope));
    }
    catch (const juce::String& message)
    {
        throw Error::fromLocation (location, message);
    }

    return ok;
}

namespace
{
using NumberForms = builtins::NumberForms;

// The call of the method's var form with the numbers its number form would not take: the
// arguments before that one as read (a number as the var it came from), that one's value and
// the rest evaluated as the general path evaluates them.
[[gnu::noinline]] juce::var callVarFormAfter (RootObject::ApiCall& call, const RootObject::Scope& scope,
                                              const ScriptNumber* numbers, int numRead, LazyVar& lastRead)
{
    juce::var values[RootObject::ApiCall::maxArguments];

    for (int i = 0; i < call.expectedNumArguments; ++i)
    {
        if (i < numRead || (i == numRead && numbers[i].isNumber()))
            values[i] = numbers[i].toVar();
        else if (i == numRead)
            values[i] = std::move (lastRead.get());
        else
            values[i] = call.argumentList[i]->getResult (scope);
    }

    const RootObject::NativeCallSite site (call.location);

    try
    {
        return call.apiClass->callFunction (call.functionIndex, values, call.expectedNumArguments);
    }
    catch (const juce::String& message)
    {
        throw RootObject::Error::fromLocation (call.location, message);
    }
}

// The call through the method's number form, which the arguments are read for as numbers: no
// var is made for them or for the result. An argument of a kind the form does not take hands
// the call to the var form, with the arguments read so far. The result is a number, or kind
// none with the value in other.
// With the count of arguments known (one or two, as most forms take), the reads are unrolled.
template <int knownCount>
forcedinline ScriptNumber callNumberFormOf (RootObject::ApiCall& call, const RootObject::Scope& scope, LazyVar& other)
{
    static_assert (RootObject::ApiCall::maxArguments >= NumberForms::maxFormArguments);
    ScriptNumber numbers[NumberForms::maxFormArguments];
    const int count = knownCount > 0 ? knownCount : call.expectedNumArguments;
    jassert (count <= NumberForms::maxFormArguments);

    LazyVar value;

    for (int i = 0; i < count; ++i)
    {
        numbers[i] = readOperand (*call.argumentList[i], scope, value);

        if (!NumberForms::takesArgument (numbers[i]))
        {
            auto result = callVarFormAfter (call, scope, numbers, i, value);
            return RootObject::Expression::numberOf (result, other);
        }
    }

    return call.numberForm (numbers);
}

forcedinline ScriptNumber callNumberForm (RootObject::ApiCall& call, const RootObject::Scope& scope, LazyVar& other)
{
    switch (call.expectedNumArguments)
    {
    case 1:
        return callNumberFormOf<1> (call, scope, other);
    case 2:
        return callNumberFormOf<2> (call, scope, other);
    default:
        return callNumberFormOf<0> (call, scope, other);
    }
}

// Apart from the number form's path, which it would slow down by its frame alone.
[[gnu::noinline]] ScriptNumber numberOfResult (RootObject::ApiCall& call, const RootObject::Scope& scope,
                                               LazyVar& other)
{
    auto result = call.getResult (scope);
    const auto n = ScriptNumber::fromVar (result);

    if (!n.isNumber())
        other.set (std::move (result));

    return n;
}
} // namespace

juce::var RootObject::ApiCall::getResult (const Scope& scope)
{
    if (numberForm != nullptr)
    {
        LazyVar other;
        const auto n = callNumberForm (*this, scope, other);
        return n.isNumber() ? n.toVar() : std::move (other.get());
    }

    const EvaluatedArguments<maxArguments> values (scope, juce::jlimit (0, (int) maxArguments, expectedNumArguments),
                                                   [this] (int i) -> Expression& { return *argumentList[i]; });

    const NativeCallSite site (location);

    try
    {
        return apiClass->callFunction (functionIndex, values.get(), expectedNumArguments);
    }
    catch (const juce::String& message)
    {
        throw Error::fromLocation (location, message);
    }
}

ScriptNumber RootObject::ApiCall::getNumber (const Scope& scope, LazyVar& other)
{
    if (numberForm != nullptr)
        return callNumberForm (*this, scope, other);

    return numberOfResult (*this, scope, other);
}

juce::var RootObject::IsDefinedTest::getResult (const Scope& scope)
{
    const auto v = test->getResult (scope);
    return !(v.isUndefined() || v.isVoid());
}

} // namespace vezu
