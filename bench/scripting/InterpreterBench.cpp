// Five script programs run on our interpreter and on juce::JavascriptEngine. Each program is
// a function run() defined once; the timed part is the call. BM_ScriptRatio reports the time
// of our interpreter divided by the baseline's as the counter "ratio" (below 1 is faster).

#include <benchmark/benchmark.h>

#include "scripting/builtins/BuiltinClasses.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <chrono>

namespace
{

struct Program
{
    const char* name;
    const char* code;
};

// Written in the subset both languages share.
const Program programs[] = {
    { "numeric_loop",
      "function run() { var s = 0; for (var i = 0; i < 10000; i++) { s = s + i * 2 - (i % 7); } return s; }" },
    { "string_building",
      "function run() { var s = \"\"; for (var i = 0; i < 2000; i++) { s = s + \"ab\"; } return s.length; }" },
    { "array_sort", "function run() { var a = []; for (var i = 0; i < 300; i++) { a[i] = (i * 7919) % 1009; }"
                    " for (var j = 1; j < a.length; j++) { var v = a[j]; var k = j - 1;"
                    " while (k >= 0 && a[k] > v) { a[k + 1] = a[k]; k = k - 1; } a[k + 1] = v; } return a[0]; }" },
    { "object_properties",
      "function run() { var o = {\"a\": 1, \"b\": 2, \"c\": 3}; var s = 0;"
      " for (var i = 0; i < 5000; i++) { o.a = o.b + o.c; o.b = o.a - i; s = s + o.a; } return s; }" },
    { "recursive_function",
      "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } function run() { return fib(18); }" },
};

class OurInterpreter
{
public:
    explicit OurInterpreter (const Program& p)
    {
        vezu::builtins::BuiltinClasses().installInto (*engine.getRootObject());
        const auto result = engine.execute (p.code);

        if (result.failed())
            throw std::runtime_error (result.getErrorMessage().toStdString());

        function = engine.getRootObject()->getProperty ("run");
    }

    juce::var run() { return engine.callExternalFunction (function, juce::var::NativeFunctionArgs ({}, nullptr, 0)); }

private:
    vezu::VezuJavascriptEngine engine;
    juce::var function;
};

class BaselineInterpreter
{
public:
    explicit BaselineInterpreter (const Program& p)
    {
        engine.maximumExecutionTime = juce::RelativeTime::hours (1);
        const auto result = engine.execute (p.code);

        if (result.failed())
            throw std::runtime_error (result.getErrorMessage().toStdString());
    }

    juce::var run() { return engine.callFunction ("run", juce::var::NativeFunctionArgs ({}, nullptr, 0)); }

private:
    juce::JavascriptEngine engine;
};

template <typename Interpreter> void BM_Script (benchmark::State& state)
{
    const auto& p = programs[state.range (0)];
    state.SetLabel (p.name);
    Interpreter interpreter (p);

    for (auto _ : state)
        benchmark::DoNotOptimize (interpreter.run());
}

void BM_ScriptRatio (benchmark::State& state)
{
    const auto& p = programs[state.range (0)];
    state.SetLabel (p.name);
    OurInterpreter ours (p);
    BaselineInterpreter baseline (p);

    if (!ours.run().equals (baseline.run()))
    {
        state.SkipWithError ("the interpreters disagree on the result");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration ourTime{}, baselineTime{};

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize (ours.run());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize (baseline.run());
        auto t2 = Clock::now();
        ourTime += t1 - t0;
        baselineTime += t2 - t1;
    }

    const auto ourSeconds = std::chrono::duration<double> (ourTime).count();
    const auto baselineSeconds = std::chrono::duration<double> (baselineTime).count();
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["ours_us"] = 1.0e6 * ourSeconds / n;
    state.counters["baseline_us"] = 1.0e6 * baselineSeconds / n;
    state.counters["ratio"] = baselineSeconds > 0.0 ? ourSeconds / baselineSeconds : 0.0;
}

constexpr int numPrograms = (int) std::size (programs);

} // namespace

BENCHMARK_TEMPLATE (BM_Script, OurInterpreter)->DenseRange (0, numPrograms - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (BM_Script, BaselineInterpreter)->DenseRange (0, numPrograms - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScriptRatio)->DenseRange (0, numPrograms - 1)->Unit (benchmark::kMicrosecond);
