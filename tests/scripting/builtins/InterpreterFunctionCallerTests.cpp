/*
 * Checks how a caller of script functions learns a callback's parameter count, and that
 * builtins::ArrayClass::every passes that many arguments in each call. A counting caller takes the
 * place of the interpreter, so no script is run.
 */
#include "BuiltinTestSupport.h"
#include "scripting/builtins/InterpreterFunctionCaller.h"
#include "scripting/interpreter/FunctionNodes.h"
#include "scripting/interpreter/InlineFunctionNodes.h"

namespace vezu::test
{

namespace
{
struct CountingCaller : public builtins::InterpreterFunctionCaller
{
    juce::var call (const juce::var&, juce::DynamicObject&, const juce::var&, const juce::var*,
                    int numArguments) override
    {
        // Answering true keeps every going; a false would end it at the first element and leave
        // one count per callback.
        counts.add (numArguments);
        return true;
    }

    juce::Array<int> counts;
};
} // namespace

TEST (InterpreterFunctionCaller, ScriptAndInlineFunctionsAreCalledWithTheirParameterCount)
{
    using RootObject = VezuJavascriptEngine::RootObject;

    RootObject::FunctionObject::Ptr function (new RootObject::FunctionObject());
    function->parameters.add ("element");
    function->parameters.add ("index");

    const juce::Array<RootObject::InlineFunction::Object::Parameter> parameters{ { 0, "x" } };
    RootObject::InlineFunction::Object::Ptr inlineFunction (
        new RootObject::InlineFunction::Object ("check", parameters, {}, 0));

    CountingCaller caller;
    EXPECT_EQ (caller.getNumParameters (juce::var (function.get())), 2);
    EXPECT_EQ (caller.getNumParameters (juce::var (inlineFunction.get())), 1);
    // An object that is no function, like a plain number, gives -1, which sets it apart from a
    // function with zero parameters.
    EXPECT_EQ (caller.getNumParameters (juce::var (new juce::DynamicObject())), -1);
    EXPECT_EQ (caller.getNumParameters (5), -1);

    for (const auto& f : { juce::var (function.get()), juce::var (inlineFunction.get()) })
    {
        const juce::var arguments[] = { f };
        EXPECT_EQ (describe (builtins::ArrayClass::every (
                       juce::var::NativeFunctionArgs (array ({ 1, 2 }), arguments, 1), caller)),
                   "bool true");
    }

    // Two elements for each of two callbacks make four calls: 2, 2 from the function with two
    // parameters, then 1, 1 from the inline one.
    EXPECT_EQ (caller.counts, juce::Array<int> ({ 2, 2, 1, 1 }));
}

} // namespace vezu::test
