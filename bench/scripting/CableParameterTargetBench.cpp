// A global cable value driving the "Input" gain through a script's connectToModuleParameter
// against Processor::setAttribute on the same attribute, 1000 values per iteration each: the
// ratio is what the cable (clamping, delivery, the target's range) adds to every value.
#include "engine/settings/GlobalSettingManager.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{

// Builds the embedded product, lets a script connect a cable to a gain, checks the connection
// once, and then times batches through the cable and batches of direct attribute writes in turn.
// Both sums go into counters, per value and as a ratio. The whole run happens inside a temporary
// settings folder, which has to exist before the processor is created and is removed after it is
// gone.
constexpr int valuesPerIteration = 1000;

double cableParameterTargetSecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct ScopedSettings
{
    ScopedSettings()
    {
        folder.createDirectory();
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting (folder);
    }

    // The override is cleared before the folder is deleted, so the settings manager is no longer
    // pointed at the folder when it disappears.
    ~ScopedSettings()
    {
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
        folder.deleteRecursively();
    }

    // Initialised before the constructor body runs, which creates the directory. The name is
    // chosen so that it does not collide with an existing folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-bench", "", false);
};

void BM_CableToModuleParameterAgainstSetAttribute (benchmark::State& state)
{
    // Declared outside the inner block, so the processor is destroyed at the end of that block
    // while the settings folder still exists.
    ScopedSettings settings;
    {
        auto processor = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        auto& root = processor->getRootChain();
        auto* input = vezu::ProcessorHelpers::findProcessorById (&root, "Input");
        auto* interface = dynamic_cast<vezu::JavascriptMidiProcessor*> (
            vezu::ProcessorHelpers::findProcessorById (&root, "Interface"));
        // A missing Input also gives -1, so the single test below covers both cases and guards the
        // later uses of input.
        const auto gain = input != nullptr ? input->getParameterIndexForIdentifier ("Gain") : -1;

        if (gain == -1 || interface == nullptr)
        {
            state.SkipWithError ("the embedded chain has no Input gain or no interface");
            return;
        }

        const auto r = interface->getScriptEngine()->execute (
            "const var BenchCable = Engine.getGlobalRoutingManager().getCable(\"BenchCable\");\n"
            "BenchCable.connectToModuleParameter(\"Input\", \"Gain\", {\"MinValue\": -24, \"MaxValue\": 24});",
            true);

        if (r.failed())
        {
            state.SkipWithError (r.getErrorMessage().toRawUTF8());
            return;
        }

        // Looked up by the name used in the script, so values sent here go to the cable the script
        // connected.
        auto cable = radedodade::routing::GlobalRoutingManager::getOrCreate (processor.get())->getCable ("BenchCable");
        // The middle of -24 ... 24: the cable reaches the gain, or the figures mean nothing.
        cable->sendValue (nullptr, 0.5);

        // The expected gain is -24 + 0.5 * 48 = 0; the tolerance allows for float rounding.
        if (std::abs (input->getAttribute (gain)) > 1.0e-4f)
        {
            state.SkipWithError ("the cable does not drive the Input gain");
            return;
        }

        double cableSeconds = 0.0, directSeconds = 0.0;

        for (auto _ : state)
        {
            cableSeconds += cableParameterTargetSecondsOf (
                [&]
                {
                    // Runs from 0.25 to 0.7495, which a linear -24 to 24 range maps to -12 up to
                    // 11.976. The direct loop writes the same span, -12 + 0.024 * 999 = 11.976, so
                    // a change to one formula needs the matching change in the other.
                    for (int i = 0; i < valuesPerIteration; ++i)
                        cable->sendValue (nullptr, 0.25 + 0.0005 * i);
                });
            directSeconds += cableParameterTargetSecondsOf (
                [&]
                {
                    for (int i = 0; i < valuesPerIteration; ++i)
                        input->setAttribute (gain, -12.0f + 0.024f * (float) i, juce::sendNotification);
                });
        }

        // Three iterations make 3000 values, so 0.0006 s in total reads as 200 ns per value.
        const auto values = (double) state.iterations() * valuesPerIteration;
        state.counters["cable_ns_per_value"] = cableSeconds / values * 1.0e9;
        state.counters["direct_ns_per_value"] = directSeconds / values * 1.0e9;
        state.counters["ratio"] = directSeconds > 0.0 ? cableSeconds / directSeconds : 0.0;
    }
}

} // namespace

BENCHMARK (BM_CableToModuleParameterAgainstSetAttribute)->Unit (benchmark::kMillisecond);
