// A "biquad" module instance run by a script ("processBlock" on a stereo pair of 512-sample
// buffers, 100 blocks per call) against juce::IIRFilter on the same buffers natively: the ratio
// is what the script call, the instance's checks and sanitising add to the filter.
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

// Prepares the same two test signals twice, once in script buffers and once in a native audio
// buffer, then alternates a timed script call with a timed native loop over the same number of
// blocks. The script must be split and compiled before its engine can run the processing line. The
// counters give microseconds per stereo block for each side and their ratio.
constexpr int dspLibraryBlockSize = 512;
constexpr int blocksPerCall = 100;

double dspLibrarySecondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_ScriptBiquadAgainstNativeIIRFilter (benchmark::State& state)
{
    vezu::test::BareModuleHost mc;
    vezu::JavascriptMidiProcessor script (mc.controller(), "bench");
    // The script repeats 512, 44100 and 1000 as literals, so they must be kept equal to
    // dspLibraryBlockSize and to the native filter's settings below. The variables bq and channels
    // are used again by the processing line.
    const juce::String onInit = R"(
        const var bq = Libraries.load("core").createModule("biquad");
        bq.prepareToPlay(44100, 512);
        bq.setParameter(bq.Frequency, 1000);
        const var channels = [Buffer.create(512), Buffer.create(512)];
        for (i = 0; i < 512; i++) {
            channels[0][i] = Math.sin(0.05 * i);
            channels[1][i] = Math.cos(0.03 * i);
        }
        function onNoteOn() {}
        function onNoteOff() {}
        function onController() {}
        function onTimer() {}
        function onControl(c, value) {}
    )";

    if (!script.splitScriptIntoCallbacks (onInit))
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

    // Fetched after compileScript has succeeded, because the processing line relies on the
    // variables that the script's initialisation defines.
    auto* engine = script.getScriptEngine();

    // The loop over blocks runs in the script, so the cost of entering execute is spread over 100
    // blocks.
    const juce::String loop = "for (b = 0; b < " + juce::String (blocksPerCall) + "; b++) bq.processBlock(channels);";

    juce::AudioBuffer<float> native (2, dspLibraryBlockSize);
    for (int i = 0; i < dspLibraryBlockSize; ++i)
    {
        native.setSample (0, i, std::sin (0.05f * (float) i));
        native.setSample (1, i, std::cos (0.03f * (float) i));
    }

    // One filter per channel, because each keeps the history of its own signal; a shared one would
    // mix left and right.
    juce::IIRFilter filters[2];
    for (auto& f : filters)
        f.setCoefficients (juce::IIRCoefficients::makeLowPass (44100.0, 1000.0));

    double scriptSeconds = 0.0, nativeSeconds = 0.0;

    for (auto _ : state)
    {
        scriptSeconds += dspLibrarySecondsOf ([&] { engine->execute (loop); });
        nativeSeconds += dspLibrarySecondsOf (
            [&]
            {
                // processSamples works in place, so each block filters the output of the block
                // before it.
                for (int b = 0; b < blocksPerCall; ++b)
                    for (int c = 0; c < 2; ++c)
                        filters[c].processSamples (native.getWritePointer (c), dspLibraryBlockSize);
            });
        benchmark::DoNotOptimize (native.getReadPointer (0));
    }

    // A block here means both channels: 10 iterations make 1000 blocks, and 0.05 s in total reads
    // as 50 us per block.
    const auto blocks = (double) state.iterations() * blocksPerCall;
    state.counters["script_us_per_block"] = scriptSeconds / blocks * 1.0e6;
    state.counters["native_us_per_block"] = nativeSeconds / blocks * 1.0e6;
    state.counters["ratio"] = nativeSeconds > 0.0 ? scriptSeconds / nativeSeconds : 0.0;
}

} // namespace

BENCHMARK (BM_ScriptBiquadAgainstNativeIIRFilter)->Unit (benchmark::kMillisecond);
