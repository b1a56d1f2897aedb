// A host change through a custom automation slot's host parameter against the direct
// Processor::setAttribute on the same module attribute, 1000 calls per iteration each: the
// ratio is what the slot (mapping, snapping, fan-out, value source) adds to every host change.
#include "engine/automation/CustomAutomationData.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

// Builds a frontend processor on a temporary settings folder, looks up the effect whose ID is
// "Input" and connects one automation slot to its parameter 0. Each iteration times two loops over
// that parameter, first through the host parameter, then through setAttribute, and adds the
// results to two sums. After the run these become nanoseconds per call and their ratio.
constexpr int callsPerIteration = 1000;

double secondsOf (const std::function<void()>& f)
{
    // Two clock reads and one std::function call are spread over a whole loop of 1000 calls, so
    // they hardly show in the time per call.
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_HostChangeThroughSlotAgainstDirect (benchmark::State& state)
{
    const auto settings = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("orvallis-bench", "", false);
    settings.createDirectory();
    vezu::GlobalSettingManager::setSettingsDirectoryForTesting (settings);

    {
        // The inner scope destroys the processor and the slots before the settings folder is reset
        // and deleted below.
        auto processor = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        vezu::Processor* input = nullptr;
        vezu::ProcessorIterator<vezu::Processor> it (&processor->getRootChain());

        while (auto* p = it.getNextProcessor())
            if (p->getId() == "Input")
                input = p;

        if (input == nullptr)
        {
            state.SkipWithError ("the embedded chain has no Input effect");
            return;
        }

        using Slot = vezu::UserPresetHandler::CustomAutomationData;
        auto& handler = processor->getUserPresetHandler();
        handler.setUseCustomDataModel (false);

        Slot::List slots;
        // The parameter ID is asked of the module at index 0, so the slot drives the same
        // attribute that the direct loop sets.
        slots.add (new Slot (slots, processor.get(), 0,
                             juce::JSON::parse (R"({"ID": "BenchInput", "min": -24, "max": 24,
                                 "connections": [{"processorId": "Input", "parameterId": ")" +
                                                input->getIdentifierForParameterIndex (0).toString() + "\"}]}")));
        handler.setCustomAutomationData (slots);
        processor->setupParameters();
        auto* hostParameter = processor->getParameters()[0];

        double slotSeconds = 0.0, directSeconds = 0.0;

        for (auto _ : state)
        {
            // Host values are normalised: 0.25 to 0.7495 over the slot's -24 to 24 is, mapped
            // linearly, -12 to 11.976 in steps of 0.024, the same sweep as the direct loop. Each
            // call brings a new value, so neither path is timed on repeats.
            slotSeconds += secondsOf (
                [&]
                {
                    for (int i = 0; i < callsPerIteration; ++i)
                        hostParameter->setValue (0.25f + 0.0005f * (float) i);
                });
            directSeconds += secondsOf (
                [&]
                {
                    for (int i = 0; i < callsPerIteration; ++i)
                        input->setAttribute (0, -12.0f + 0.024f * (float) i, juce::sendNotificationSync);
                });
        }

        const auto calls = (double) state.iterations() * callsPerIteration;
        state.counters["slot_ns_per_call"] = slotSeconds / calls * 1.0e9;
        state.counters["direct_ns_per_call"] = directSeconds / calls * 1.0e9;
        state.counters["ratio"] = directSeconds > 0.0 ? slotSeconds / directSeconds : 0.0;
    }

    vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});
    settings.deleteRecursively();
}

} // namespace

// The reported iteration time covers both loops, 2000 calls; only the counters tell the two paths
// apart.
BENCHMARK (BM_HostChangeThroughSlotAgainstDirect)->Unit (benchmark::kMillisecond);
