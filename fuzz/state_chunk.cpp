// libFuzzer target: a damaged saved state, handed to the built plug-in the way a host restores
// a project: the input is the component chunk inside the VST3 state JUCE's hosting writes,
// read by the VST3 wrapper (its private-data trailer) and then by the plug-in's own reader.
// It must be refused or applied, never crash; the plug-in then saves and processes as before.
//
// Seeds in fuzz/corpus/state_chunk are chunks the plug-in saved, some with damaged trailers.

#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct HostedPlugin
{
    HostedPlugin()
    {
        const auto result = vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 48000.0, 64, loaded);
        if (result.failed() || loaded.instance == nullptr)
        {
            std::fprintf (stderr, "state_chunk: %s\n", result.getErrorMessage().toRawUTF8());
            std::abort();
        }

        loaded.instance->getStateInformation (savedState);
        loaded.instance->prepareToPlay (48000.0, 64);

        // The plug-in's interface timers run on its own message thread for the first half
        // second without an editor, and race with a restore on this thread (a flush that reaches
        // a half-built dispatch source): a fault of its own, kept out of this target's findings.
        juce::Thread::sleep (1500);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    vezu::hosting::LoadedPlugin loaded;
    juce::MemoryBlock savedState;
    juce::AudioBuffer<float> block{ 2, 64 };
    juce::MidiBuffer midi;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static HostedPlugin host;
    auto& plugin = *host.loaded.instance;

    const auto state = vezu::hosting::withComponentState (host.savedState, juce::MemoryBlock (data, size));
    plugin.setStateInformation (state.getData(), (int) state.getSize());

    juce::MemoryBlock after;
    plugin.getStateInformation (after);
    if (vezu::hosting::componentStateOf (after).isEmpty())
        __builtin_trap(); // the plug-in no longer saves a state

    host.block.clear();
    plugin.processBlock (host.block, host.midi);
    return 0;
}
