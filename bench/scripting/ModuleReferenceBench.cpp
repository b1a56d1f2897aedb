// A script's setAttribute on an effect reference against the direct Processor::setAttribute on
// the same module of the embedded chain, 1000 calls per iteration each: the ratio is the cost
// the interface script adds to every control change.
#include "engine/settings/GlobalSettingManager.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

// Each iteration times two loops over one module, the first run as script text by the interface's
// engine and the second in C++, and the totals are reported per call and as a ratio. Product
// builds the frontend processor from the embedded resources against a temporary settings
// directory, then finds the module and the script processor by id. The script's reference to the
// module is made once before the timing starts, so only its use is measured.
constexpr int moduleReferenceCallsPerIteration = 1000;

struct Product
{
    Product()
    {
        settings.createDirectory();
        // Set before the processor is created, so that settings looked up during its construction
        // come from the temporary directory.
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting (settings);
        processor = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());

        vezu::ProcessorIterator<vezu::Processor> it (&processor->getRootChain());
        // The walk does not stop at a match, so the last module with a matching id wins. A pointer
        // stays null when nothing matches, which the benchmark checks before using it.
        while (auto* p = it.getNextProcessor())
        {
            if (p->getId() == "Input")
                input = p;
            if (auto* s = dynamic_cast<vezu::JavascriptMidiProcessor*> (p); s != nullptr && s->getId() == "Interface")
                interface = s;
        }
    }

    ~Product()
    {
        // The processor goes first, while its settings directory is still set and on disk; input
        // and interface point into its chain and must not be used after this.
        processor = nullptr;
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
        settings.deleteRecursively();
    }

    juce::File settings = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("orvallis-bench", "", false);
    std::unique_ptr<vezu::FrontendProcessor> processor;
    vezu::Processor* input = nullptr;
    vezu::JavascriptMidiProcessor* interface = nullptr;
};

double moduleReferenceSecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptSetAttributeAgainstDirect (benchmark::State& state)
{
    Product product;

    if (product.input == nullptr || product.interface == nullptr)
    {
        state.SkipWithError ("the embedded chain has no Input effect or no interface");
        return;
    }

    auto* engine = product.interface->getScriptEngine();
    if (const auto r = engine->execute ("const var BenchInput = Synth.getEffect(\"Input\");", true); r.failed())
    {
        state.SkipWithError (r.getErrorMessage().toRawUTF8());
        return;
    }

    // With i from 0 to 999 the values climb from -3.0 to -2.001, the same series the C++ loop sets
    // on attribute 0.
    const juce::String loop = "for (var i = 0; i < " + juce::String (moduleReferenceCallsPerIteration) +
                              "; i++) BenchInput.setAttribute(0, -3.0 + 0.001 * i);";

    double scriptSeconds = 0.0, directSeconds = 0.0;

    for (auto _ : state)
    {
        // The engine is handed the loop as text on each iteration, so its handling of that text
        // counts in the script's time, spread over the 1000 calls.
        scriptSeconds += moduleReferenceSecondsOf ([&] { engine->execute (loop); });
        directSeconds += moduleReferenceSecondsOf (
            [&]
            {
                for (int i = 0; i < moduleReferenceCallsPerIteration; ++i)
                    product.input->setAttribute (0, -3.0f + 0.001f * (float) i, juce::sendNotificationAsync);
            });
    }

    // Both sums cover all iterations: 5 iterations make 5000 calls, and 0.001 s over them gives
    // 200 ns per call.
    const auto calls = (double) state.iterations() * moduleReferenceCallsPerIteration;
    state.counters["script_ns_per_call"] = scriptSeconds / calls * 1.0e9;
    state.counters["direct_ns_per_call"] = directSeconds / calls * 1.0e9;
    state.counters["ratio"] = directSeconds > 0.0 ? scriptSeconds / directSeconds : 0.0;
}

} // namespace

BENCHMARK (BM_ScriptSetAttributeAgainstDirect)->Unit (benchmark::kMillisecond);
