// Cost per sample of each effect module at 48 kHz in 64-sample blocks, rendered the way the
// effect chain renders it (renderMasterBlock through the routing matrix), against a plain
// two-channel copy of the block as the floor.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "engine/MainController.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/RouteEffect.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <cmath>
#include <memory>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// The smallest controller that the effects can be built on: it owns an empty main chain and
// returns it from both overloads.
class BenchController : public vezu::MainController
{
public:
    // The chain is created in the body because it receives this, and by then the MainController
    // base is fully constructed.
    BenchController() { chain = std::make_unique<vezu::ModulatorSynthChain> (this, "Master Chain", 16); }
    // reset() clears the pointer before it deletes the chain, so getMainSynthChain() returns null
    // while the chain is being torn down, and the base is still alive at that point.
    ~BenchController() override { chain.reset(); }

    vezu::ModulatorSynthChain* getMainSynthChain() override { return chain.get(); }
    const vezu::ModulatorSynthChain* getMainSynthChain() const override { return chain.get(); }

private:
    std::unique_ptr<vezu::ModulatorSynthChain> chain;
};

// Sines with a peak of 2.0, about 6 dB over full scale, so that a limiter has work to do. Channel
// 0 advances 0.07 radians per sample, about 535 Hz at 48 kHz, and channel c runs at c + 1 times
// that, which makes the channels differ.
juce::AudioBuffer<float> makeBlock (int numChannels)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, 2.0f * static_cast<float> (std::sin (0.07 * (i + 1) * (c + 1))));
    return block;
}

// The rate counter multiplies the 64 frames by the iterations and divides by the time, and kInvert
// turns that into time per frame. A pass of 640 ns shows as 10 ns. Channels are not counted, so a
// four-channel run is still divided by 64.
void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["per_sample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The order matters: the matrix gets its channel counts first, because configure() may connect
// channels that exist only after that, and prepareToPlay() comes last so that it sees the finished
// settings.
template <typename Configure>
void runEffect (benchmark::State& state, vezu::MasterEffectProcessor& fx, int numChannels, Configure&& configure)
{
    fx.getMatrix().setNumSourceChannels (numChannels);
    fx.getMatrix().setNumDestinationChannels (numChannels);
    configure();
    fx.prepareToPlay (sampleRate, blockSize);

    const auto source = makeBlock (numChannels);
    auto block = makeBlock (numChannels);

    for (auto _ : state)
    {
        // The effect renders in place. Without a fresh copy a gain of -2 dB would add up to -100
        // dB after 50 passes, and the later passes would measure near silence.
        block.makeCopyOf (source, true);
        fx.renderMasterBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerSample (state);
}

// The loop of runEffect without the render call. Subtracting its result from that of a stereo
// effect leaves the cost of the effect itself.
void BM_EffectFloorCopy (benchmark::State& state)
{
    const auto source = makeBlock (2);
    auto block = makeBlock (2);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerSample (state);
}
BENCHMARK (BM_EffectFloorCopy);

/** The shipped project's gain stage: a static gain, full width, centre balance. */
void BM_GainEffectStatic (benchmark::State& state)
{
    // Declared before the effect, so that it is destroyed after the effect that was given its
    // address. The other benchmarks here keep the same order.
    BenchController mc;
    vezu::GainEffect fx (&mc, "Output");
    // -2 dB is a factor of about 0.79. It is set once, before prepareToPlay(), and does not change
    // while the loop runs.
    runEffect (state, fx, 2, [&] { fx.setAttribute (vezu::GainEffect::Gain, -2.0f, juce::dontSendNotification); });
}
BENCHMARK (BM_GainEffectStatic);

/** Every stage of the gain path at work: delay, width, balance and inversion. */
void BM_GainEffectFull (benchmark::State& state)
{
    BenchController mc;
    vezu::GainEffect fx (&mc, "Gain");
    runEffect (state, fx, 2,
               [&]
               {
                   fx.setAttribute (vezu::GainEffect::Gain, -6.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::Delay, 4.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::Width, 60.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::Balance, 30.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::InvertPolarity, 1.0f, juce::dontSendNotification);
               });
}
BENCHMARK (BM_GainEffectFull);

/** Two sends on a four-channel buffer, as the cabinet path uses it. */
void BM_RouteEffectTwoSends (benchmark::State& state)
{
    BenchController mc;
    vezu::RouteEffect fx (&mc, "CabRout");
    // The sends feed channels 0 and 1 into 2 and 3, so the matrix needs four channels on both
    // sides. The timed copy is also four channels wide, twice that of BM_EffectFloorCopy.
    runEffect (state, fx, 4,
               [&]
               {
                   fx.getMatrix().addSendConnection (0, 2);
                   fx.getMatrix().addSendConnection (1, 3);
               });
}
BENCHMARK (BM_RouteEffectTwoSends);

/** The shipped project's output limiter alone. */
void BM_DynamicsEffectLimiter (benchmark::State& state)
{
    BenchController mc;
    vezu::DynamicsEffect fx (&mc, "Dynamics1");
    runEffect (state, fx, 2,
               [&]
               {
                   // The input peaks at about +6 dB and the threshold is -1.5 dB, so the limiter
                   // has up to 7.5 dB to take off and does not idle.
                   fx.setAttribute (vezu::DynamicsEffect::LimiterEnabled, 1.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::DynamicsEffect::LimiterThreshold, -1.5f, juce::dontSendNotification);
                   fx.setAttribute (vezu::DynamicsEffect::LimiterAttack, 1.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::DynamicsEffect::LimiterRelease, 10.0f, juce::dontSendNotification);
               });
}
BENCHMARK (BM_DynamicsEffectLimiter);

/** Gate, compressor with make-up and limiter in series. */
void BM_DynamicsEffectAllStages (benchmark::State& state)
{
    BenchController mc;
    vezu::DynamicsEffect fx (&mc, "Dynamics");
    runEffect (state, fx, 2,
               [&]
               {
                   // The first entry spells out the pair type so that the braced entries after it
                   // can convert to it. With the compressor at -20 dB and a ratio of 4, a +6 dB
                   // peak is 26 dB over and would come out 6.5 dB over. Attack and release times
                   // are left as the effect has them.
                   for (auto [index, value] : { std::pair<int, float>{ vezu::DynamicsEffect::GateEnabled, 1.0f },
                                                { vezu::DynamicsEffect::GateThreshold, -60.0f },
                                                { vezu::DynamicsEffect::CompressorEnabled, 1.0f },
                                                { vezu::DynamicsEffect::CompressorThreshold, -20.0f },
                                                { vezu::DynamicsEffect::CompressorRatio, 4.0f },
                                                { vezu::DynamicsEffect::CompressorMakeup, 1.0f },
                                                { vezu::DynamicsEffect::LimiterEnabled, 1.0f },
                                                { vezu::DynamicsEffect::LimiterThreshold, -1.5f } })
                       fx.setAttribute (index, value, juce::dontSendNotification);
               });
}
BENCHMARK (BM_DynamicsEffectAllStages);

} // namespace
