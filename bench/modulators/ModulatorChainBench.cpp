// A block of a modulator chain against a plain per-sample loop of the same formulas. The counter
// "ratio" is the chain's time over the loop's (below 1 is faster).
//   BM_ChainRatio/0: a gain chain with one time-variant member whose intensity keeps ramping
//   BM_ChainRatio/1: a combined chain with a gain and an offset time-variant member
// Then a gain chain with a script time-variant modulator whose "processBlock" is empty against
// the same chain without it: "ratio" is the price of the script call per block.

#include "processors/modulators/ModulatorChain.h"
#include "scripting/processor/JavascriptModulators.h"
#include "processors/TestModules.h"
#include "processors/modulators/TestModulators.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

// Holds two comparisons that drive buffered chains the same way: monophonic values for the block
// first, then the values of voice 0, then a read of the last sample. BM_ChainRatio sets a new
// intensity on the chain's gain member and hands the same number to PlainLoop, which ramps towards
// it by hand. BM_ScriptTimeVariantModulatorRatio builds two chains with equal gain members and
// adds a script modulator to one, so the difference in time comes from that member.
constexpr int modulatorChainBlockSize = 512;

// Sets up one chain for BM_ChainRatio. The members are declared in the order they depend on each
// other: the owner needs the host and the chain needs the owner, and destruction runs the other
// way round.
struct Fixture
{
    explicit Fixture (bool combined)
    {
        const int mode = combined ? Modulation::CombinedMode : Modulation::GainMode;
        chain = std::make_unique<ModulatorChain::BufferedChain> (
            ModulatorChain::BufferedChain::Setup{ &owner, "Chain", ModulatorChain::BufferedChain::Ordinary, mode });

        gain = new test::TestTimeVariantModulator (mc.host(), "gain", Modulation::GainMode, 0.5f);
        chain->getChain()->getHandler()->add (gain, nullptr);

        if (combined)
        {
            offset = new test::TestTimeVariantModulator (mc.host(), "offset", Modulation::GainMode, 0.25f);
            chain->getChain()->getHandler()->add (offset, nullptr);
            // The member is created in gain mode and only then switched to offset mode, so that it
            // adds to the chain's value instead of scaling it.
            offset->setMode (Modulation::OffsetMode, juce::dontSendNotification);
            // Matches the 0.5 factor in PlainLoop::process: with a raw value of 0.25 the offset
            // adds 0.125.
            offset->setIntensity (0.5f);
        }

        chain->prepareToPlay (44100.0, modulatorChainBlockSize);
    }

    test::BareModuleHost mc;
    test::TestModule owner{ mc.host(), "SimpleGain", "Owner" };
    std::unique_ptr<ModulatorChain::BufferedChain> chain;
    // Plain pointers to members that were added to the chain. The offset stays null unless the
    // fixture is combined.
    test::TestTimeVariantModulator* gain = nullptr;
    test::TestTimeVariantModulator* offset = nullptr;
};

// The same formulas one sample at a time: a gain member whose intensity ramps over 50 ms, and in
// the combined case an offset member added on top.
struct PlainLoop
{
    void process (bool combined, float targetIntensity) noexcept
    {
        // Only a changed target starts a ramp; a call with the same target carries on with the one
        // in progress.
        if (targetIntensity != target)
        {
            target = targetIntensity;
            steps = rampLength;
            // Measured from the current value, not from the old target, so a change in mid-ramp
            // continues without a jump.
            step = (target - current) / (float) rampLength;
        }

        for (int i = 0; i < modulatorChainBlockSize; ++i)
        {
            if (steps > 0)
            {
                current += step;
                --steps;
            }

            float v = 1.0f;
            // An intensity of 1 passes the raw value through and 0 gives a constant 1. With raw at
            // 0.5, intensity 0.3 gives 0.85 and 0.9 gives 0.55.
            v = (current * raw[i] + 1.0f - current) * v;

            if (combined)
                v += 0.5f * offsetRaw[i];

            out[i] = v;
        }
    }

    std::vector<float> raw = std::vector<float> (modulatorChainBlockSize, 0.5f),
                       offsetRaw = std::vector<float> (modulatorChainBlockSize, 0.25f);
    std::vector<float> out = std::vector<float> (modulatorChainBlockSize);
    float current = 1.0f, target = 1.0f, step = 0.0f;
    int steps = 0;
    // 50 ms at 44100 Hz, or about 4.3 blocks. The benchmark changes the target after 4 blocks,
    // which is 2048 samples, so 157 steps are still left and the ramp never settles. The first
    // one, from 1.0 towards 0.3, gets to about 0.35 before it turns towards 0.9.
    const int rampLength = 2205;
};

void BM_ChainRatio (benchmark::State& state)
{
    const bool combined = state.range (0) == 1;
    Fixture f (combined);
    PlainLoop loop;
    Clock::duration chainTime{}, loopTime{};
    int counter = 0;

    for (auto _ : state)
    {
        // A new intensity every fourth block keeps a ramp running in both.
        const float intensity = (counter++ / 4) % 2 == 0 ? 0.3f : 0.9f;
        // Set before the first clock reading, so the call itself is not measured. PlainLoop
        // receives the same value inside its timed part.
        f.gain->setIntensity (intensity);

        const auto t0 = Clock::now();
        f.chain->calculateMonophonicValues (0, modulatorChainBlockSize);
        f.chain->calculateVoiceValues (0, 0, modulatorChainBlockSize);
        benchmark::DoNotOptimize (f.chain->getValueAt (modulatorChainBlockSize - 1));
        const auto t1 = Clock::now();
        loop.process (combined, intensity);
        benchmark::DoNotOptimize (loop.out[modulatorChainBlockSize - 1]);
        const auto t2 = Clock::now();

        chainTime += t1 - t0;
        loopTime += t2 - t1;
    }

    const auto chainSeconds = std::chrono::duration<double> (chainTime).count();
    const auto loopSeconds = std::chrono::duration<double> (loopTime).count();
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["chain_us"] = 1.0e6 * chainSeconds / n;
    state.counters["loop_us"] = 1.0e6 * loopSeconds / n;
    state.counters["ratio"] = loopSeconds > 0.0 ? chainSeconds / loopSeconds : 0.0;
}

BENCHMARK (BM_ChainRatio)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);

// Two chains on one host and one owner, each with a gain member of 0.5; only the scripted chain
// gets the extra modulator. The gain members are separate objects, so neither chain advances the
// state of the other.
struct ScriptChains
{
    ScriptChains()
    {
        using Buffered = ModulatorChain::BufferedChain;

        for (auto* c : { &plain, &scripted })
        {
            *c = std::make_unique<Buffered> (
                Buffered::Setup{ &owner, "Chain", Buffered::Ordinary, Modulation::GainMode });
            (*c)->getChain()->getHandler()->add (
                new test::TestTimeVariantModulator (mc.host(), "gain", Modulation::GainMode, 0.5f), nullptr);
        }

        script = new JavascriptTimeVariantModulator (mc.controller(), "script", Modulation::GainMode);
        // Every callback has an empty body, which leaves the cost of the call itself to be
        // measured. The text has to be split into callbacks before compileScript runs.
        script->splitScriptIntoCallbacks ("function prepareToPlay(sampleRate, samplesPerBlock) {}\n"
                                          "function processBlock(buffer) {}\n"
                                          "function onNoteOn() {}\nfunction onNoteOff() {}\n"
                                          "function onController() {}\nfunction onControl(number, value) {}\n");
        script->compileScript();
        scripted->getChain()->getHandler()->add (script, nullptr);

        // Prepared last, once both chains have all their members.
        for (auto* c : { &plain, &scripted })
            (*c)->prepareToPlay (44100.0, modulatorChainBlockSize);
    }

    test::HeadlessModuleHost mc;
    test::TestModule owner{ mc.host(), "SimpleGain", "Owner" };
    std::unique_ptr<ModulatorChain::BufferedChain> plain, scripted;
    JavascriptTimeVariantModulator* script = nullptr;
};

void BM_ScriptTimeVariantModulatorRatio (benchmark::State& state)
{
    ScriptChains f;
    Clock::duration scriptedTime{}, plainTime{};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        f.scripted->calculateMonophonicValues (0, modulatorChainBlockSize);
        f.scripted->calculateVoiceValues (0, 0, modulatorChainBlockSize);
        benchmark::DoNotOptimize (f.scripted->getValueAt (modulatorChainBlockSize - 1));
        const auto t1 = Clock::now();
        f.plain->calculateMonophonicValues (0, modulatorChainBlockSize);
        f.plain->calculateVoiceValues (0, 0, modulatorChainBlockSize);
        benchmark::DoNotOptimize (f.plain->getValueAt (modulatorChainBlockSize - 1));
        const auto t2 = Clock::now();

        scriptedTime += t1 - t0;
        plainTime += t2 - t1;
    }

    const auto scriptedSeconds = std::chrono::duration<double> (scriptedTime).count();
    const auto plainSeconds = std::chrono::duration<double> (plainTime).count();
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["script_us"] = 1.0e6 * scriptedSeconds / n;
    state.counters["plain_us"] = 1.0e6 * plainSeconds / n;
    // A value of 1 would mean the script costs nothing; 3 us against 2 us gives 1.5, a surcharge
    // of half the plain chain's time.
    state.counters["ratio"] = plainSeconds > 0.0 ? scriptedSeconds / plainSeconds : 0.0;
    // Read this next to the ratio: at 0 the script did not compile, and the ratio then says
    // nothing about the price of a script call.
    state.counters["compiled"] = f.script->wasLastCompileOk() ? 1.0 : 0.0;
}

BENCHMARK (BM_ScriptTimeVariantModulatorRatio)->Unit (benchmark::kMicrosecond);

} // namespace
