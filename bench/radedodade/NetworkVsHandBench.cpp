// Each of the product's five networks against the same DSP called by hand (no containers, node
// wrappers or parameter objects; tests/radedodade proves both give the same samples). 48 kHz,
// 64-sample stereo blocks; the "network/hand" counter is the cost ratio.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "support/radedodade/HandWrittenNetworks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace radedodade;

constexpr double networkVsHandSampleRate = 48000.0;
constexpr int networkVsHandBlockSize = 64;
// 750 * 64 = 48000 samples. The realtime counters rely on this, so it has to change along with the
// rate or the block size.
constexpr int blocksPerRun = 750; // one second of audio

// JUCE reports no error here: a missing or unreadable file loads as an empty string, which gives
// an invalid tree.
juce::ValueTree loadProductNetwork (const char* name)
{
    return juce::ValueTree::fromXml (juce::File (VEZU_PRODUCT_DIR)
                                         .getChildFile ("Networks")
                                         .getChildFile (juce::String (name) + ".xml")
                                         .loadFileAsString());
}

// Holds the untouched input in left and right and a working copy in work. The pointers in channels
// refer to the work vectors, so work must be declared first, and neither the struct may be copied
// nor the vectors resized.
struct NetworkVsHandSignal
{
    NetworkVsHandSignal()
    {
        for (int i = 0; i < networkVsHandBlockSize; ++i)
        {
            // At 48 kHz these steps are sines of about 110 Hz and 161 Hz. The phase starts again
            // with each block, as the same 64 samples are used throughout.
            left[(size_t) i] = 0.4f * std::sin (0.0144f * (float) i);
            right[(size_t) i] = 0.4f * std::sin (0.0211f * (float) i);
        }
    }

    // Processing is in place, so the input is copied back before each block; otherwise a block
    // would get the output of the last one. The copy is timed on both sides and draws the ratio
    // slightly towards 1.
    float** refill()
    {
        for (int i = 0; i < networkVsHandBlockSize; ++i)
        {
            work[0][(size_t) i] = left[(size_t) i];
            work[1][(size_t) i] = right[(size_t) i];
        }

        return channels;
    }

    std::vector<float> left = std::vector<float> (networkVsHandBlockSize),
                       right = std::vector<float> (networkVsHandBlockSize);
    std::vector<float> work[2] = { std::vector<float> (networkVsHandBlockSize),
                                   std::vector<float> (networkVsHandBlockSize) };
    float* channels[2] = { work[0].data(), work[1].data() };
};

// Takes anything with process (float**, int), which is why NetworkRunner offers the same call as
// the hand-written classes and both go through the same loop.
template <typename Hand> double secondsPerRun (Hand& hand, NetworkVsHandSignal& s)
{
    const auto start = std::chrono::steady_clock::now();

    for (int b = 0; b < blocksPerRun; ++b)
    {
        hand.process (s.refill(), networkVsHandBlockSize);
        benchmark::DoNotOptimize (s.work[0].data());
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct NetworkRunner
{
    explicit NetworkRunner (const char* name) : network (loadProductNetwork (name))
    {
        network.setNumChannels (2);
        network.prepareToPlay (networkVsHandSampleRate, networkVsHandBlockSize);
    }

    void process (float** channels, int numSamples)
    {
        auto d = hand::block (channels, numSamples);
        network.process (d);
    }

    // Declared before network, so the registry already exists when the network is built in the
    // initialiser list.
    NodePropertyRegistry::Holder registry;
    DspNetwork network;
};

// Alternates network and hand runs in one loop so both see the same machine state.
template <typename Hand> void runNetworkVsHand (benchmark::State& state, const char* name)
{
    NetworkRunner network (name);
    Hand hand;
    hand.prepare (networkVsHandSampleRate, networkVsHandBlockSize);
    NetworkVsHandSignal s;

    double networkSeconds = 0.0, handSeconds = 0.0;

    for (auto _ : state)
    {
        networkSeconds += secondsPerRun (network, s);
        handSeconds += secondsPerRun (hand, s);
    }

    // 1.2 means that the network takes 20 % longer than the hand-written code.
    state.counters["network/hand"] = networkSeconds / handSeconds;
    // One iteration is one second of audio, so iterations over seconds is the speed against real
    // time: 100 iterations in 2 s give 50.
    state.counters["network_xRT"] = (double) state.iterations() / networkSeconds;
    state.counters["hand_xRT"] = (double) state.iterations() / handSeconds;
}

// The effect name is pasted into the function name, so it must be a valid identifier and used
// once. The network name is the XML file's name without its extension.
#define VEZU_NETWORK_VS_HAND(effect, handType, networkName)                                                            \
    void BM_##effect##_NetworkVsHand (benchmark::State& state)                                                         \
    {                                                                                                                  \
        runNetworkVsHand<handType> (state, networkName);                                                               \
    }                                                                                                                  \
    BENCHMARK (BM_##effect##_NetworkVsHand)->Unit (benchmark::kMillisecond);

VEZU_NETWORK_VS_HAND (UltraEqs, hand::UltraEqs, "script_fx1")
VEZU_NETWORK_VS_HAND (Preamp, hand::Preamp, "script_fx2")
VEZU_NETWORK_VS_HAND (PowerAmp, hand::PowerAmp, "script_fx3")
VEZU_NETWORK_VS_HAND (CabMic, hand::CabMic, "script_fx4")
VEZU_NETWORK_VS_HAND (Boost, hand::Boost, "script_fx5")

} // namespace
