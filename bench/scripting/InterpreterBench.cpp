// Script programs run on our interpreter and on juce::JavascriptEngine. Each program is a
// function run() defined once; the timed part is the call. BM_ScriptRatio reports the time of
// our interpreter divided by the baseline's as the counter "ratio" (below 1 is faster). The
// sixth and seventh look like an interface script's work and call native objects that both
// engines get alike: a paint routine that builds a path from points and draws it through a
// Graphics-like object, and a control callback that reads a knob, makes a text and sets module
// attributes. The last five are what interface scripts mostly do besides: fill and scan arrays,
// call methods through "this", call Math, split and search texts, and pass callbacks around.
// Where Node is installed, V8's bytecode interpreter (node --jitless) is a second anchor: it
// runs the same texts and times run() itself after a warm-up, so its start-up is not counted,
// and the time of an empty run() timed the same way is taken off; its interface objects are
// plain script functions doing the natives' work. BM_ScriptRatio gives per program our time,
// the baseline's and V8's ("ours_us", "baseline_us", "v8_us") and the ratios "ratio" and
// "ratio_v8"; BM_ScriptRatioGeometricMean their geometric means. For the figures of record:
//   taskset -c 14 vezu_bench --benchmark_filter=ScriptRatio --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true   (read the medians)

#include <benchmark/benchmark.h>

#include "scripting/builtins/BuiltinClasses.h"
#include "runtime/threading/PipedProcess.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

struct Program
{
    const char* name;
    const char* code;
    bool usesInterfaceObjects = false;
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
    { "paint_routine",
      "var points = []; for (var i = 0; i < 200; i++) { points[i] = [i * 2.5, (i * 37) % 100]; }"
      " function run() { g.setColour(4281558681); g.fillRect(0, 0, 500, 100); path.clear();"
      " path.startNewSubPath(points[0][0], points[0][1]);"
      " for (var i = 1; i < points.length; i++) { var p = points[i]; path.lineTo(p[0], 100 - p[1]); }"
      " g.strokePath(path, 1.5); g.drawText(\"Gain\", 10, 10, 80, 20); return path.getLength(); }",
      true },
    { "control_callback",
      "function onKnob(component, value) { var text = value + \" dB\"; label.set(\"text\", text);"
      " gain.setAttribute(0, value); gain.setAttribute(1, value * 0.5); gain.setAttribute(2, 1 - value);"
      " return text.length; }"
      " function run() { var total = 0; for (var n = 0; n < 200; n++) { total = total + onKnob(knob, knob.getValue()); "
      "}"
      " return total; }",
      true },
    { "array_fill_scan",
      "function run() { var a = []; for (var i = 0; i < 2000; i++) { a.push((i * 13) % 101); } var s = 0;"
      " for (var j = 0; j < a.length; j++) { if (a[j] > 50) { s = s + a[j]; } else { s = s - 1; } } return s; }" },
    { "method_through_this",
      "var counter = {\"total\": 0, \"step\": function(x) { this.total = this.total + x % 5; },"
      " \"loop\": function(n) { for (var i = 0; i < n; i++) { this.step(i); } return this.total; }};"
      " function run() { counter.total = 0; return counter.loop(3000); }" },
    { "math_calls", "function run() { var s = 0; for (var i = 0; i < 3000; i++) {"
                    " s = s + Math.abs(Math.sin(i * 0.01)) + Math.max(i % 10, 5); } return s; }" },
    { "string_split_index",
      "function run() { var text = \"gain,drive,tone,level,mix,width\"; var n = 0;"
      " for (var i = 0; i < 300; i++) { var parts = text.split(\",\");"
      " for (var j = 0; j < parts.length; j++) { n = n + parts[j].indexOf(\"i\") + text.indexOf(parts[j]); } }"
      " return n; }" },
    { "closure_callback",
      "function forEach(a, f) { for (var i = 0; i < a.length; i++) { f(a[i], i); } }"
      " function map(a, f) { var r = []; for (var i = 0; i < a.length; i++) { r.push(f(a[i])); } return r; }"
      " var values = []; for (var k = 0; k < 500; k++) { values[k] = (k * 7) % 23; }"
      " function run() { var acc = {\"total\": 0, \"count\": 0}; var scale = 3;"
      " forEach(values, function(v, i) { acc.total = acc.total + v * scale; });"
      " forEach(values, function(v, i) { if (v > 11) { acc.count = acc.count + 1; } });"
      " var mapped = map(values, function(v) { return v * scale + 1; });"
      " return acc.total + acc.count + mapped[10]; }" },
};

// The native objects of the interface programs: a Graphics-like object, a path, a knob whose
// value steps on each read, a label and a module. Each engine gets its own.
struct InterfaceObjects
{
    InterfaceObjects()
    {
        auto count = [this] (int n)
        {
            return [this, n] (const juce::var::NativeFunctionArgs& a) -> juce::var
            {
                calls += n + a.numArguments;
                return juce::var::undefined();
            };
        };

        graphics->setMethod ("setColour", count (1));
        graphics->setMethod ("fillRect", count (1));
        graphics->setMethod ("strokePath", count (1));
        graphics->setMethod ("drawText", count (1));

        path->setMethod ("clear",
                         [this] (const juce::var::NativeFunctionArgs&) -> juce::var
                         {
                             pathPoints = 0;
                             return juce::var::undefined();
                         });
        path->setMethod ("startNewSubPath",
                         [this] (const juce::var::NativeFunctionArgs&) -> juce::var
                         {
                             ++pathPoints;
                             return juce::var::undefined();
                         });
        path->setMethod ("lineTo",
                         [this] (const juce::var::NativeFunctionArgs& a) -> juce::var
                         {
                             pathPoints += a.numArguments == 2 ? 1 : 0;
                             return juce::var::undefined();
                         });
        path->setMethod ("getLength",
                         [this] (const juce::var::NativeFunctionArgs&) -> juce::var { return pathPoints; });

        knob->setMethod ("getValue",
                         [this] (const juce::var::NativeFunctionArgs&) -> juce::var
                         {
                             knobStep = (knobStep + 1) % 100;
                             return knobStep / 100.0;
                         });
        label->setMethod ("set", count (1));
        module->setMethod ("setAttribute", count (1));
    }

    template <typename Register> void registerWith (Register&& registerObject)
    {
        registerObject ("g", graphics.get());
        registerObject ("path", path.get());
        registerObject ("knob", knob.get());
        registerObject ("label", label.get());
        registerObject ("gain", module.get());
    }

    juce::DynamicObject::Ptr graphics{ new juce::DynamicObject() }, path{ new juce::DynamicObject() },
        knob{ new juce::DynamicObject() }, label{ new juce::DynamicObject() }, module{ new juce::DynamicObject() };
    int calls = 0, pathPoints = 0, knobStep = 0;
};

// The interface objects of InterfaceObjects as script objects, for the V8 anchor.
const char* const v8InterfaceObjects =
    "var calls = 0, pathPoints = 0, knobStep = 0;"
    " function count(n) { return function() { calls += n + arguments.length; }; }"
    " var g = {setColour: count(1), fillRect: count(1), strokePath: count(1), drawText: count(1)};"
    " var path = {clear: function() { pathPoints = 0; }, startNewSubPath: function() { ++pathPoints; },"
    " lineTo: function() { pathPoints += arguments.length == 2 ? 1 : 0; },"
    " getLength: function() { return pathPoints; }};"
    " var knob = {getValue: function() { knobStep = (knobStep + 1) % 100; return knobStep / 100; }};"
    " var label = {set: count(1)}; var gain = {setAttribute: count(1)};\n";

// Runs run() for about a fifth of a second after a warm-up, five times, and prints the median
// processor time of one call in microseconds (the machines are shared: the wall clock counts
// other processes' turns) and the result.
const char* const v8Timer =
    "\n;(function() { function cpu() { var u = process.cpuUsage(); return u.user + u.system; }"
    " for (var w = 0; w < 20; w++) run(); var n = 1, t0 = cpu();"
    " while (cpu() - t0 < 20000) { run(); n++; }"
    " var perRound = Math.max(1, n * 10), times = [];"
    " for (var r = 0; r < 5; r++) { var s = cpu(); for (var k = 0; k < perRound; k++) run();"
    " times.push((cpu() - s) / perRound); }"
    " times.sort(function(a, b) { return a - b; }); console.log(times[2] + ' ' + run()); })();\n";

// V8's interpreter's time for one run() of each program, measured once per process; a
// negative time where Node is missing or the program failed there.
struct V8Figure
{
    double microseconds = -1.0;
    juce::String result;
};

// Runs node --jitless on a script text and gives what it printed, or nothing when it could not
// run, failed or took longer than a minute.
juce::String runWithV8 (const juce::String& text)
{
    juce::TemporaryFile file (".js");

    if (!file.getFile().replaceWithText (text))
        return {};

    vezu::PipedProcess node;

    if (!node.start (juce::StringArray{ "node", "--jitless", file.getFile().getFullPathName() }))
        return {};

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    juce::MemoryBlock output;

    while (node.readAvailable (output) >= 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return {};

        node.waitForOutput (100);
    }

    while (node.isRunning())
        juce::Thread::sleep (1);

    return node.getExitCode() == 0 ? output.toString().trim() : juce::String();
}

// The figures are the last line: the pipe also carries the error output, where Node warns
// that --jitless turns other options off.
V8Figure parseV8Output (const juce::String& text)
{
    const auto output = text.fromLastOccurrenceOf ("\n", false, false).trim();

    if (output.isEmpty())
        return {};

    V8Figure figure;
    figure.microseconds = output.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    figure.result = output.fromFirstOccurrenceOf (" ", false, false);
    return figure;
}

// The timer's own cost per call: an empty run() timed the same way.
double v8EmptyRunMicroseconds()
{
    static const double figure = []
    {
        const auto f = parseV8Output (runWithV8 (juce::String ("function run() {}") + v8Timer));
        return juce::jmax (0.0, f.microseconds);
    }();
    return figure;
}

V8Figure measureWithV8 (const Program& p)
{
    auto figure =
        parseV8Output (runWithV8 (juce::String (p.usesInterfaceObjects ? v8InterfaceObjects : "") + p.code + v8Timer));

    if (figure.microseconds > 0.0)
        figure.microseconds = juce::jmax (1.0e-3, figure.microseconds - v8EmptyRunMicroseconds());

    return figure;
}

const V8Figure& v8Figure (int programIndex)
{
    static std::mutex lock;
    static std::map<int, V8Figure> figures;
    const std::lock_guard<std::mutex> guard (lock);
    auto found = figures.find (programIndex);

    if (found == figures.end())
        found = figures.emplace (programIndex, measureWithV8 (programs[programIndex])).first;

    return found->second;
}

// Our result and V8's printed one agree (numbers to a relative 1e-9: the texts of doubles differ).
bool agreesWithV8 (const juce::var& ours, const V8Figure& v8)
{
    if (ours.isString())
        return ours.toString() == v8.result;

    const auto a = (double) ours, b = v8.result.getDoubleValue();
    return std::abs (a - b) <= 1.0e-9 * std::max (1.0, std::abs (b));
}

class OurInterpreter
{
public:
    explicit OurInterpreter (const Program& p)
    {
        vezu::builtins::BuiltinClasses().installInto (*engine.getRootObject());

        if (p.usesInterfaceObjects)
            objects.registerWith ([this] (const char* name, juce::DynamicObject* o)
                                  { engine.registerNativeObject (name, juce::var (o)); });

        const auto result = engine.execute (p.code);

        if (result.failed())
            throw std::runtime_error (result.getErrorMessage().toStdString());

        function = engine.getRootObject()->getProperty ("run");
    }

    juce::var run() { return engine.callExternalFunction (function, juce::var::NativeFunctionArgs ({}, nullptr, 0)); }

private:
    InterfaceObjects objects;
    vezu::VezuJavascriptEngine engine;
    juce::var function;
};

class BaselineInterpreter
{
public:
    explicit BaselineInterpreter (const Program& p)
    {
        engine.maximumExecutionTime = juce::RelativeTime::hours (1);

        if (p.usesInterfaceObjects)
            objects.registerWith ([this] (const char* name, juce::DynamicObject* o)
                                  { engine.registerNativeObject (name, o); });

        const auto result = engine.execute (p.code);

        if (result.failed())
            throw std::runtime_error (result.getErrorMessage().toStdString());
    }

    juce::var run() { return engine.callFunction ("run", juce::var::NativeFunctionArgs ({}, nullptr, 0)); }

private:
    InterfaceObjects objects;
    juce::JavascriptEngine engine;
};

// The calling thread's processor time: the machines are shared, and the wall clock would count
// other processes' turns (V8's figure is processor time too).
struct ThreadCpuClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec t{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point (duration ((rep) t.tv_sec * 1000000000 + t.tv_nsec));
    }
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

    using Clock = ThreadCpuClock;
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

    if (const auto& v8 = v8Figure ((int) state.range (0)); v8.microseconds > 0.0)
    {
        // Texts made from numbers may differ in their digits; the work is the same.
        if (const auto result = ours.run(); !agreesWithV8 (result, v8))
            state.SetLabel ((juce::String (p.name) + " (result ours " + result.toString() + ", V8 " + v8.result + ")")
                                .toStdString());

        state.counters["v8_us"] = v8.microseconds;
        state.counters["ratio_v8"] = 1.0e6 * ourSeconds / n / v8.microseconds;
    }
}

constexpr int numPrograms = (int) std::size (programs);
constexpr int numOriginalPrograms = 5;

// Geometric means of ours/baseline, each pair timed in the same pass so that the machine's
// drift cancels: "geomean_ratio" over the first five programs (the original set),
// "geomean_all_ratio" over every program; where Node is installed "geomean_v8_ratio", ours
// against V8's interpreter over every program (V8 timed before the pass, on the same processor).
void BM_ScriptRatioGeometricMean (benchmark::State& state)
{
    std::vector<std::unique_ptr<OurInterpreter>> ours;
    std::vector<std::unique_ptr<BaselineInterpreter>> baselines;

    for (const auto& p : programs)
    {
        ours.push_back (std::make_unique<OurInterpreter> (p));
        baselines.push_back (std::make_unique<BaselineInterpreter> (p));
    }

    bool haveV8 = true;

    for (int i = 0; i < numPrograms; ++i)
        haveV8 = haveV8 && v8Figure (i).microseconds > 0.0;

    using Clock = ThreadCpuClock;
    std::vector<Clock::duration> ourTimes ((size_t) numPrograms), baselineTimes ((size_t) numPrograms);

    for (auto _ : state)
    {
        for (size_t i = 0; i < (size_t) numPrograms; ++i)
        {
            auto t0 = Clock::now();
            benchmark::DoNotOptimize (ours[i]->run());
            auto t1 = Clock::now();
            benchmark::DoNotOptimize (baselines[i]->run());
            auto t2 = Clock::now();
            ourTimes[i] += t1 - t0;
            baselineTimes[i] += t2 - t1;
        }
    }

    auto geometricMean = [&] (int count)
    {
        double logSum = 0.0;

        for (size_t i = 0; i < (size_t) count; ++i)
            logSum += std::log (std::chrono::duration<double> (ourTimes[i]).count() /
                                juce::jmax (1.0e-12, std::chrono::duration<double> (baselineTimes[i]).count()));

        return std::exp (logSum / count);
    };

    state.counters["geomean_ratio"] = geometricMean (numOriginalPrograms);
    state.counters["geomean_all_ratio"] = geometricMean (numPrograms);

    if (haveV8)
    {
        const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
        double logSum = 0.0;

        for (size_t i = 0; i < (size_t) numPrograms; ++i)
            logSum += std::log (1.0e6 * std::chrono::duration<double> (ourTimes[i]).count() / n /
                                v8Figure ((int) i).microseconds);

        state.counters["geomean_v8_ratio"] = std::exp (logSum / numPrograms);
    }
}

} // namespace

BENCHMARK_TEMPLATE (BM_Script, OurInterpreter)->DenseRange (0, numPrograms - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (BM_Script, BaselineInterpreter)->DenseRange (0, numPrograms - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScriptRatio)->DenseRange (0, numPrograms - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScriptRatioGeometricMean)->Unit (benchmark::kMillisecond);
