// Script storage objects against the plain script values they replace, each pair run in the same
// engine: a fixed-layout member written and read in a loop against a plain object's property,
// and unordered-stack insert and remove against a script array's push and indexOf/remove.
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

// Runs two script loops in turn inside one script engine and reports the mean time of each and
// their ratio. Both benchmarks hand runPair an init script and two loops. It compiles the init
// script once, so both loops find the objects it made, then times the loops with a steady clock.
// Splitting and compiling must succeed before the engine is used, and neither is timed.
double scriptStorageSecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void runPair (benchmark::State& state, const juce::String& onInit, const juce::String& storageLoop,
              const juce::String& plainLoop)
{
    vezu::test::BareModuleHost mc;
    vezu::JavascriptMidiProcessor script (mc.controller(), "bench");

    // The five empty callbacks follow the init code in the same text. A failure here or in
    // compiling marks the benchmark as skipped and returns before the measuring loop.
    if (!script.splitScriptIntoCallbacks (onInit + "\nfunction onNoteOn() {}\nfunction onNoteOff() {}\n"
                                                   "function onController() {}\nfunction onTimer() {}\n"
                                                   "function onControl(c, value) {}\n"))
    {
        state.SkipWithError ("the script does not split into callbacks");
        return;
    }

    script.compileScript();

    if (script.getLastResult().failed())
    {
        state.SkipWithError (script.getLastResult().getErrorMessage().toRawUTF8());
        return;
    }

    auto* engine = script.getScriptEngine();
    double storageSeconds = 0.0, plainSeconds = 0.0;

    for (auto _ : state)
    {
        // The two loops alternate within each iteration, so a slow spell of the machine tends to
        // touch both sums.
        storageSeconds += scriptStorageSecondsOf ([&] { engine->execute (storageLoop); });
        plainSeconds += scriptStorageSecondsOf ([&] { engine->execute (plainLoop); });
    }

    state.counters["storage_ms"] = storageSeconds / (double) state.iterations() * 1.0e3;
    state.counters["plain_ms"] = plainSeconds / (double) state.iterations() * 1.0e3;
    // Below 1 the storage object is faster: 2 ms against 4 ms gives 0.5. The guard reports 0 when
    // the plain loop took no measurable time.
    state.counters["ratio"] = plainSeconds > 0.0 ? storageSeconds / plainSeconds : 0.0;
}

void BM_FixObjectMemberAgainstPlainObject (benchmark::State& state)
{
    // One member holds whole numbers and the other fractions. Both loops add to the same sum,
    // which is not reset between them.
    runPair (state,
             "const var F = Engine.createFixObjectFactory({ x: 0, y: 0.0 });\n"
             "const var fo = F.create();\n"
             "const var po = { x: 0, y: 0.0 };\n"
             "reg sum = 0;",
             "for (i = 0; i < 10000; i++) { fo.x = i; fo.y = i * 0.5; sum += fo.x + fo.y; }",
             "for (i = 0; i < 10000; i++) { po.x = i; po.y = i * 0.5; sum += po.x + po.y; }");
}

void BM_UnorderedStackAgainstArray (benchmark::State& state)
{
    // Each round puts in 0 to 63 and takes the same values out, so the next round starts from
    // empty. The array asks indexOf before it pushes.
    runPair (state,
             "const var S = Engine.createUnorderedStack();\n"
             "const var A = [];\n"
             "A.reserve(128);",
             "for (i = 0; i < 1000; i++) { for (j = 0; j < 64; j++) S.insert(j); for (j = 0; j < 64; j++) "
             "S.remove(j); }",
             "for (i = 0; i < 1000; i++) { for (j = 0; j < 64; j++) if (A.indexOf(j) == -1) A.push(j); "
             "for (j = 0; j < 64; j++) A.remove(j); }");
}

} // namespace

BENCHMARK (BM_FixObjectMemberAgainstPlainObject)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UnorderedStackAgainstArray)->Unit (benchmark::kMillisecond);
