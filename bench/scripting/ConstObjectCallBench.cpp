// Method calls on a script object that a constant holds, as interface scripts make them on module
// and component references: a loop of 1000 calls of one method per iteration. The argument is
// the method's slot in its table: a late slot is one that a look-up by name reaches last, which
// a call resolved once does not pay again. An iteration's time in microseconds is one call's in
// nanoseconds.
//   vezu_bench --benchmark_filter=ConstObjectMethodCall --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true   (read the medians)

#include <benchmark/benchmark.h>

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/builtins/BuiltinClasses.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace
{

constexpr int constCallsPerIteration = 1000;

// "add" (one argument) takes the given slot of its table; the slots before it and the other
// tables' slots hold methods of other names, as a module reference's tables do.
class BenchCounter final : public vezu::ConstScriptingObject
{
public:
    explicit BenchCounter (int addSlot) : ConstScriptingObject (nullptr, 0)
    {
        for (int i = 0; i < addSlot; ++i)
        {
            addFunction0 ("get" + juce::String (i), [] (vezu::ApiClass*) { return juce::var(); });
            addFunction1 ("set" + juce::String (i), [] (vezu::ApiClass*, const juce::var&) { return juce::var(); });
        }

        addFunction1 ("add",
                      [] (vezu::ApiClass* o, const juce::var& x)
                      {
                          auto& self = as<BenchCounter> (o);
                          self.total += (double) x;
                          return juce::var (self.total);
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "BenchCounter"; }

    double total = 0.0;
};

void BM_ConstObjectMethodCall (benchmark::State& state)
{
    vezu::VezuJavascriptEngine engine;
    vezu::builtins::BuiltinClasses().installInto (*engine.getRootObject());
    engine.registerNativeObject ("Made", juce::var (new BenchCounter ((int) state.range (0))));

    const juce::String code = "const var counter = Made;\n"
                              "function run() { var s = 0; for (var i = 0; i < " +
                              juce::String (constCallsPerIteration) + "; i++) { s = counter.add(1); } return s; }";

    if (const auto r = engine.execute (code); r.failed())
    {
        state.SkipWithError (r.getErrorMessage().toRawUTF8());
        return;
    }

    const auto run = engine.getRootObject()->getProperty ("run");

    for (auto _ : state)
        benchmark::DoNotOptimize (engine.callExternalFunction (run, juce::var::NativeFunctionArgs ({}, nullptr, 0)));
}

} // namespace

BENCHMARK (BM_ConstObjectMethodCall)->Arg (0)->Arg (16)->Arg (48)->Unit (benchmark::kMicrosecond);
