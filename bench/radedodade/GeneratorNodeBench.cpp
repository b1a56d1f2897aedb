// Cost of core.oscillator (sine, saw) and of core.file_player in "Static" mode at 48 kHz in
// 64-sample stereo blocks, against the same loops written by hand. x_hand: how many times
// faster the node runs than the hand loop, both timed in the same run (wall clock); 1 means
// the node costs what the loop does.

#include <benchmark/benchmark.h>

#include "StereoBlockTiming.h"
#include "radedodade/nodes/core/FilePlayer.h"
#include "radedodade/nodes/core/Oscillators.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

using radedodade::bench::BlockFunction;
using radedodade::bench::blockSize;
using radedodade::bench::makeSpecs;
using radedodade::bench::sampleRate;
using radedodade::bench::secondsPerBlock;
using radedodade::bench::StereoBlock;

constexpr double frequency = 441.0;

template <typename F> void timeAgainstHand (benchmark::State& state, F&& node, std::function<void (StereoBlock&)> hand)
{
    const double ours = secondsPerBlock (state, node);
    state.SetItemsProcessed (state.iterations() * blockSize);

    // The baseline right after, so both see the same machine load.
    state.counters["x_hand"] = secondsPerBlock (state.iterations(), hand) / ours;
}

/** The oscillator's table sine and PolyBLEP saw, without parameters or voices. */
struct HandOscillator
{
    explicit HandOscillator (bool sawShape) : saw (sawShape)
    {
        for (int i = 0; i < 2048; ++i)
            table[i] = std::sin ((float) i * 3.1415927f * 0.0009765625f);
    }

    void process (StereoBlock& b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float v;

            if (saw)
            {
                const double t = uptime / 2048.0;
                double s = 2.0 * t - 1.0;

                if (t < dt)
                    s += (t / dt - 1.0) * (t / dt - 1.0);
                else if (t > 1.0 - dt)
                    s -= ((t - 1.0) / dt + 1.0) * ((t - 1.0) / dt + 1.0);

                v = (float) s;
            }
            else
            {
                const int index = (int) uptime;
                const float f = (float) (uptime - index);
                v = (1.0f - f) * table[index & 2047] + f * table[(index + 1) & 2047];
            }

            uptime += delta;

            if (uptime >= 2048.0)
                uptime -= 2048.0;

            b.left[i] += v;
            b.right[i] += v;
        }
    }

    bool saw;
    float table[2048];
    double uptime = 0.0;
    double delta = frequency / sampleRate * 2048.0;
    double dt = delta / 2048.0;
};

void runOscillator (benchmark::State& state, int mode)
{
    radedodade::core::oscillator<1> node;
    node.prepare (makeSpecs());
    node.setMode (mode);
    node.setFrequency (frequency);

    HandOscillator hand (mode == 1);
    timeAgainstHand (
        state, [&node] (StereoBlock& b) { node.process (b.data); }, [&hand] (StereoBlock& b) { hand.process (b); });
}

void BM_OscillatorSine (benchmark::State& state)
{
    runOscillator (state, 0);
}
BENCHMARK (BM_OscillatorSine);

void BM_OscillatorSaw (benchmark::State& state)
{
    runOscillator (state, 1);
}
BENCHMARK (BM_OscillatorSaw);

/** A stereo second of noise, looped. */
vezu::MultiChannelAudioBuffer::Ptr makeFile()
{
    juce::AudioBuffer<float> b (2, 48000);
    juce::Random r (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);

    vezu::MultiChannelAudioBuffer::Ptr file (new vezu::MultiChannelAudioBuffer());
    file->loadBuffer (b, sampleRate);
    return file;
}

void BM_FilePlayerStatic (benchmark::State& state)
{
    auto file = makeFile();
    radedodade::core::file_player<1> node;
    node.setExternalData (diza::ExternalData (file.get()), 0);
    node.prepare (makeSpecs());
    node.setGate (1.0);

    // Linear interpolation through the loop, as the node reads a file at the rate ratio 1.
    const float* l = file->getBuffer().getReadPointer (0);
    const float* r = file->getBuffer().getReadPointer (1);
    const int n = file->getBuffer().getNumSamples();
    double uptime = 0.0;

    timeAgainstHand (
        state, [&node] (StereoBlock& b) { node.process (b.data); },
        [&] (StereoBlock& b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const int i0 = (int) uptime % n, i1 = ((int) uptime + 1) % n;
                const float f = (float) (uptime - (double) (int) uptime);
                b.left[i] += l[i0] + (l[i1] - l[i0]) * f;
                b.right[i] += r[i0] + (r[i1] - r[i0]) * f;
                uptime += 1.0;

                if (uptime >= (double) n)
                    uptime -= (double) n;
            }
        });
}
BENCHMARK (BM_FilePlayerStatic);

} // namespace
