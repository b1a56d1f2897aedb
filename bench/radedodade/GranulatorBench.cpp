// Cost of core.granulator with one held note and of core.stretch_player at 48 kHz in 64-sample
// stereo blocks: the granulator against the same grain loop written by hand (x_hand), the
// stretch player against TimeStretcher called directly on the same file (x_direct). Each ratio
// is how many times faster the node runs than its baseline, both timed in the same run.

#include <benchmark/benchmark.h>

#include "StereoBlockTiming.h"
#include "streaming/stretch/TimeStretcher.h"
#include "radedodade/nodes/core/Granulator.h"
#include "radedodade/nodes/core/StretchPlayer.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <array>
#include <chrono>
#include <cmath>
#include <functional>

namespace
{

using radedodade::bench::BlockFunction;
using radedodade::bench::blockSize;
using radedodade::bench::makeSpecs;
using radedodade::bench::sampleRate;
using radedodade::bench::secondsPerBlock;
using radedodade::bench::StereoBlock;

vezu::MultiChannelAudioBuffer::Ptr granulatorMakeFile()
{
    // Two seconds at 48 kHz. The fixed seed gives the same noise on every call, so results from
    // separate runs cover the same samples.
    juce::AudioBuffer<float> b (2, 96000);
    juce::Random r (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);

    vezu::MultiChannelAudioBuffer::Ptr file (new vezu::MultiChannelAudioBuffer());
    file->loadBuffer (b, sampleRate);
    return file;
}

// The node has to be timed first, because its run sets state.iterations(), which then tells the
// baseline how many blocks to process. The counter is baseline over node: 3 us by hand against 2
// us in the node gives 1.5, so larger is better for the node.
void granulatorTimeAgainst (benchmark::State& state, const char* counter,
                            const std::function<void (StereoBlock&)>& node,
                            const std::function<void (StereoBlock&)>& baseline)
{
    const double ours = secondsPerBlock (state, node);
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters[counter] = secondsPerBlock (state.iterations(), baseline) / ours;
}

/** The same grains by hand: one start every spacing samples at the middle of the file, a
    linear fade over a quarter at each end, the squared envelope, linear reads. */
struct HandGrains
{
    // One playing grain. position counts samples from the start of the grain, not of the file,
    // since l and r already point at that start. envelope holds the linear ramp; it is squared
    // only where it is applied.
    struct Grain
    {
        double position = 0.0;
        float envelope = 0.0f;
        bool active = false;
        const float* l = nullptr;
        const float* r = nullptr;
    };

    HandGrains (const juce::AudioBuffer<float>& file, int length, int grainSpacing)
        : grainLength (length), spacing (grainSpacing), fade (length / 4)
    {
        // For a 96000-sample file and a length of 3840 this is (96000 - 7680) / 2 = 44160, so a
        // grain reads samples 44160 to 47999. The file must hold at least two grain lengths, or
        // start turns negative. Only pointers are kept, so the file must outlive this object.
        const int start = (file.getNumSamples() - 2 * length) / 2;
        l = file.getReadPointer (0) + start;
        r = file.getReadPointer (1) + start;
    }

    void process (StereoBlock& b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The counter is raised before the test and starts at 0, so the first grain begins on
            // sample number spacing, not on the first sample.
            if (++counter >= spacing)
            {
                counter = 0;

                // Takes the first idle slot. If all 128 are playing, this start is dropped and the
                // next chance comes a full spacing later.
                for (auto& g : grains)
                {
                    if (!g.active)
                    {
                        g = { 0.0, 0.0f, true, l, r };
                        break;
                    }
                }
            }

            float sl = 0.0f, sr = 0.0f;

            for (auto& g : grains)
            {
                if (!g.active)
                    continue;

                const float a = g.envelope * g.envelope;
                const int k = (int) g.position;
                // Keeps the last sample of the grain from reading past its end; there it
                // interpolates with itself.
                const int k1 = juce::jmin (k + 1, grainLength - 1);
                const float f = (float) (g.position - k);
                sl += (g.l[k] + (g.l[k1] - g.l[k]) * f) * a;
                sr += (g.r[k] + (g.r[k1] - g.r[k]) * f) * a;
                g.position += 1.0;
                const int p = (int) g.position;

                // Chosen after position has moved on, so the new envelope belongs to the next
                // sample. With a length of 3840 and a fade of 960, p = 1 to 959 climbs to 959/960,
                // p = 960 to 2879 is pinned to exactly 1, which discards the rounding of the
                // climb, and p = 2880 to 3839 takes 960 steps down to about 0.
                if (p >= grainLength)
                    g.active = false;
                else if (p < fade)
                    g.envelope += 1.0f / (float) fade;
                else if (p >= grainLength - fade)
                    g.envelope -= 1.0f / (float) fade;
                else
                    g.envelope = 1.0f;
            }

            b.left[i] += sl * gain;
            b.right[i] += sr * gain;
        }
    }

    std::array<Grain, 128> grains;
    const float* l;
    const float* r;
    int grainLength, spacing, fade, counter = 0;
    float gain = 0.8f;
};

void BM_GranulatorOneNote (benchmark::State& state)
{
    auto file = granulatorMakeFile();
    radedodade::core::granulator node;
    node.setExternalData (diza::ExternalData (file.get()), 0);
    node.setGrainSize (80.0);
    node.setDensity (0.0);
    node.setPosition (0.5);
    node.prepare (makeSpecs());

    // No note-off follows, so the note stays held for the whole run.
    vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 64, 100, 1);
    node.handleVezuEvent (on);

    // Length and spacing are read back from the prepared node instead of being computed again, so
    // both sides run grains of the same size at the same rate.
    HandGrains hand (file->getBuffer(), (int) node.getGrainLength(), node.getGrainSpacing());
    granulatorTimeAgainst (
        state, "x_hand", [&node] (StereoBlock& b) { node.process (b.data); },
        [&hand] (StereoBlock& b) { hand.process (b); });
}
BENCHMARK (BM_GranulatorOneNote);

void BM_StretchPlayer (benchmark::State& state)
{
    auto file = granulatorMakeFile();
    radedodade::core::stretch_player<1> node;
    node.prepare (makeSpecs());
    node.setExternalData (diza::ExternalData (file.get()), 0);
    node.setTimeRatio (1.25);

    vezu::TimeStretcher direct (true);
    direct.configure (2, sampleRate);
    const float* l = file->getBuffer().getReadPointer (0);
    const float* r = file->getBuffer().getReadPointer (1);
    const int n = file->getBuffer().getNumSamples();
    int position = 0;

    granulatorTimeAgainst (
        state, "x_direct", [&node] (StereoBlock& b) { node.process (b.data); },
        [&] (StereoBlock& b)
        {
            // Tied to the time ratio given to the node and to blockSize: changing either means
            // changing this number too.
            const int i = 80; // 64 samples at ratio 1.25
            // Restarts instead of splitting a block across the end. 96000 / 80 is exactly 1200
            // blocks, so with this file no sample is skipped at the wrap.
            if (position + i > n)
                position = 0;

            const float* in[2] = { l + position, r + position };
            direct.process (in, i, b.channels, blockSize);
            position += i;
        });
}
BENCHMARK (BM_StretchPlayer);

} // namespace
