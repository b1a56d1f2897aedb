// Broadcaster sends against their baselines, 1000 sends per iteration each:
// - a realtime synchronous send to one inline-function listener against calling that inline
//   function directly through the engine (the cost the broadcaster adds on the audio thread);
// - a comparing-path synchronous send with a changed value to one native target against
//   LambdaBroadcaster::sendMessage to one listener.
#include "scripting/api/broadcasters/ScriptBroadcaster.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/processor/ScriptTestModule.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

// Each iteration times one batch of broadcaster sends and then one batch of the baseline, and adds
// the seconds to two separate sums, so both sides run under much the same conditions. The report
// turns the sums into time per send and a ratio, and these counters are the figures to compare,
// because the benchmark's own time covers both batches together. Both benchmarks take their script
// module from the same host fixture.
constexpr int sendsPerIteration = 1000;

// The clock is read once before and once after a whole batch, so the cost of the clock and of the
// std::function call is spread over 1000 sends instead of being added to each.
double broadcasterSecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct Host
{
    Host()
    {
        // The hook is set before rebuildEngine so that the new engine gets the Engine class; the
        // realtime benchmark's script needs it for Engine.createBroadcaster.
        module.onRegister = [this] (vezu::VezuJavascriptEngine& e)
        { e.registerApiClass (new vezu::ScriptingApi::Engine (&module)); };
        module.rebuildEngine();
    }

    // Declared before the module, whose initialiser uses its controller; members are destroyed in
    // reverse order, so the host also outlives the module.
    vezu::test::HeadlessModuleHost mc;
    vezu::test::ScriptTestModule module{ mc.controller() };
};

// Two iterations make 2000 sends, so 0.0004 s in total reads as 200 ns per send. The ratio is set
// to 0 when the baseline time is 0, to avoid a division by zero.
void broadcasterReport (benchmark::State& state, double subjectSeconds, double baselineSeconds)
{
    const auto sends = (double) state.iterations() * sendsPerIteration;
    state.counters["broadcaster_ns_per_send"] = subjectSeconds / sends * 1.0e9;
    state.counters["baseline_ns_per_send"] = baselineSeconds / sends * 1.0e9;
    state.counters["ratio"] = baselineSeconds > 0.0 ? subjectSeconds / baselineSeconds : 0.0;
}

void BM_RealtimeSendAgainstDirectInlineCall (benchmark::State& state)
{
    Host host;
    auto* engine = host.module.getScriptEngine();

    if (const auto r = engine->execute ("reg seen = 0;\n"
                                        "inline function onValue(a) { seen = a; }\n"
                                        "var bc = Engine.createBroadcaster({\"a\": 0});\n"
                                        "bc.setRealtimeMode(true);\n"
                                        "bc.addListener(0, \"rt\", onValue);",
                                        true);
        r.failed())
    {
        state.SkipWithError (r.getErrorMessage().toRawUTF8());
        return;
    }

    // A borrowed pointer: the script variable bc holds the reference that keeps the broadcaster
    // alive, so host must stay in scope while it is used.
    auto* b = dynamic_cast<vezu::ScriptingObjects::ScriptBroadcaster*> (engine->evaluate ("bc").getObject());
    const auto function = engine->evaluate ("onValue");
    double sendSeconds = 0.0, directSeconds = 0.0;

    for (auto _ : state)
    {
        sendSeconds += broadcasterSecondsOf (
            [&]
            {
                for (int i = 0; i < sendsPerIteration; ++i)
                    b->dispatchMessage (juce::var ((double) i), true);
            });
        directSeconds += broadcasterSecondsOf (
            [&]
            {
                for (int i = 0; i < sendsPerIteration; ++i)
                {
                    // The value is built inside the loop because the broadcaster's loop also
                    // builds one juce::var per send; moving it out would favour the baseline.
                    const juce::var value ((double) i);
                    engine->callExternalFunction (function, juce::var::NativeFunctionArgs ({}, &value, 1), nullptr);
                }
            });
    }

    broadcasterReport (state, sendSeconds, directSeconds);
}

void BM_ComparingSendAgainstLambdaBroadcaster (benchmark::State& state)
{
    Host host;
    juce::ReferenceCountedObjectPtr<vezu::ScriptingObjects::ScriptBroadcaster> b (
        new vezu::ScriptingObjects::ScriptBroadcaster (&host.module, juce::var (0)));

    // A target that only adds up its first argument, the same work the lambda listener does below,
    // so that the difference between the two sums comes from the sending.
    struct Counter final : public vezu::ScriptingObjects::ScriptBroadcaster::TargetBase
    {
        Counter() : TargetBase ({}, {}, "counter") {}
        juce::Identifier getItemId() const override { return "Counter"; }
        juce::Result callSync (const juce::Array<juce::var>& args) override
        {
            sum += (int) args.getReference (0);
            return juce::Result::ok();
        }
        int sum = 0;
    };

    struct Owner
    {
        int sum = 0;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;

    auto counter = std::make_unique<Counter>();
    // Ownership moves to the broadcaster in the next statement; this raw pointer is kept to read
    // the sum after the loop, while b is still alive.
    auto* c = counter.get();
    b->addTarget (std::move (counter));

    vezu::LambdaBroadcaster<int> lambdaBroadcaster;
    lambdaBroadcaster.addListener (
        &owner, [] (Owner& o, int v) { o.sum += v; }, false);

    double sendSeconds = 0.0, lambdaSeconds = 0.0;
    // Starts at 1 because the broadcaster is created with 0, so even the first send carries a
    // changed value.
    int next = 1;

    for (auto _ : state)
    {
        sendSeconds += broadcasterSecondsOf (
            [&]
            {
                for (int i = 0; i < sendsPerIteration; ++i)
                    b->dispatchMessage (juce::var (next + i), true);
            });
        lambdaSeconds += broadcasterSecondsOf (
            [&]
            {
                for (int i = 0; i < sendsPerIteration; ++i)
                    lambdaBroadcaster.sendMessage (juce::sendNotificationSync, next + i);
            });
        // Moves on by a whole batch, so values never repeat between iterations: 1 to 1000, then
        // 1001 to 2000. A repeated value would not take the changed-value path that is being
        // measured.
        next += sendsPerIteration;
    }

    // Makes both sums count as used, so the compiler cannot drop the additions that lead to them.
    benchmark::DoNotOptimize (c->sum);
    benchmark::DoNotOptimize (owner.sum);
    broadcasterReport (state, sendSeconds, lambdaSeconds);
}

} // namespace

BENCHMARK (BM_RealtimeSendAgainstDirectInlineCall)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ComparingSendAgainstLambdaBroadcaster)->Unit (benchmark::kMillisecond);
