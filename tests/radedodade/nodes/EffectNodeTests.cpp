// The fx and jdsp families as a network builds them: each node over a shaped input, in blocks
// or frames, in mono and polyphonic networks.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/fx/FxNodes.h"
#include "radedodade/nodes/fx/PitchShift.h"
#include "radedodade/nodes/jdsp/JdspNodes.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace radedodade
{
namespace
{

using Channels = std::vector<std::vector<float>>;
using Parameters = std::vector<std::pair<const char*, double>>;

// The first cast throws for a node that is no WrapperNode; the second is unchecked, so T must
// match what the path builds, template arguments included.
template <class T> T& objectOf (NodeBase& n)
{
    return *static_cast<T*> (dynamic_cast<WrapperNode&> (n).getWrappedObject());
}

// One row of the table: which node to build, how to feed it, and a function that judges the whole
// output. Rows are filled by position.
struct Case
{
    const char* what;
    const char* path;
    // Chooses the network, and with it the voice version of the node; without an active voice the
    // node still has to process.
    bool poly;
    // At most 2 in rows that run frame by frame, because of the two-element frame in run.
    int numChannels;
    Parameters parameters;
    // Called twice for each sample, once for the processed signal and once for the reference, so
    // it must depend on nothing but its two arguments.
    std::function<float (int channel, int sample)> input;
    int numSamples;
    int blockSize; // 1: frame by frame
    std::function<void (const Channels& in, const Channels& out)> check;
    // Last and with a default, so only the rows that test another rate have to name it.
    double sampleRate = 44100.0;
};

// Holds one mono and one polyphonic network over a shared registry. runCase covers the common path
// of build, set, prepare and run. Tests that look inside a node or change it between runs call
// build, setParameters and run themselves.
class EffectNodeTest : public ::testing::Test
{
protected:
    // Adds the tree to the chosen network before building from it. The names n1, n2 and so on come
    // from one counter for both networks.
    NodeBase::Ptr build (bool poly, const juce::String& path)
    {
        auto& n = poly ? polyNetwork : monoNetwork;
        auto tree = testing::makeNodeTree ("n" + juce::String (++counter), path);
        n.getValueTree().appendChild (tree, nullptr);
        return n.buildNodeFromTree (true, tree, true);
    }

    // Sets the values in list order, which matters where two parameters write the same setting, as
    // in the reverb. An unknown name fails the test but does not stop the rest.
    static void setParameters (NodeBase& node, const Parameters& parameters)
    {
        for (auto& [name, value] : parameters)
        {
            if (auto* p = node.getParameterFromName (name))
                p->setValueProperty (value);
            else
                ADD_FAILURE() << "no parameter " << name;
        }
    }

    DspNetwork& networkOf (bool poly) { return poly ? polyNetwork : monoNetwork; }

    // Processes the audio in place. It neither prepares nor resets the node, so a second call goes
    // on with the state the first one left.
    void run (NodeBase& node, Channels& audio, int blockSize)
    {
        const int numChannels = (int) audio.size();
        // The guard keeps an empty channel list from being indexed; the loop then does nothing.
        const int numSamples = numChannels > 0 ? (int) audio[0].size() : 0;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block may be shorter: 44100 samples in steps of 64 end with a block of 4.
            const int n = juce::jmin (blockSize, numSamples - start);

            // Decided by the block size and not by n, so a last block of one sample in a block run
            // would still go through process.
            if (blockSize == 1)
            {
                float frame[2] = {};

                for (int c = 0; c < numChannels; ++c)
                    frame[c] = audio[(size_t) c][(size_t) start];

                FrameView f{ frame, numChannels };
                node.processFrame (f);

                // The node changed the local frame only, so the result is copied back into the
                // audio.
                for (int c = 0; c < numChannels; ++c)
                    audio[(size_t) c][(size_t) start] = frame[c];
            }
            else
            {
                // Exactly as many pointers as channels: a read past them shows under ASan.
                std::vector<float*> pointers;

                // Rebuilt for each block with the offset already added, so the node always starts
                // reading at its sample 0.
                for (auto& c : audio)
                    pointers.push_back (c.data() + start);

                ProcessDataDyn d{ pointers.data(), nullptr, n, 0, numChannels };
                node.process (d);
            }
        }
    }

    // Sets the parameters before prepare, so values that depend on the rate, such as delay times
    // and filter coefficients, have to be worked out again when the rate arrives.
    Channels runCase (const Case& c)
    {
        Channels audio ((size_t) c.numChannels, std::vector<float> ((size_t) c.numSamples));

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < c.numSamples; ++i)
                audio[(size_t) ch][(size_t) i] = c.input (ch, i);

        auto node = build (c.poly, c.path);

        if (node == nullptr)
        {
            // Returns the unprocessed input and not an empty list, so the row's check can still
            // index every channel.
            ADD_FAILURE() << "no node";
            return audio;
        }

        setParameters (*node, c.parameters);
        auto& n = networkOf (c.poly);
        // The block size announced is a maximum: rows with steps of 1 or 4 still announce 64, and
        // the one with 100 announces 100. Nodes have to cope with any shorter block.
        node->prepare ({ c.sampleRate, juce::jmax (c.blockSize, 64), c.numChannels, n.getPolyHandler() });
        // No row may use a node its network refuses; such a node would only be a placeholder.
        EXPECT_EQ (n.getErrorHandler().getErrorForNode (node.get()).code, 0);

        run (*node, audio, c.blockSize);
        return audio;
    }

    // Comes before both networks, so it is built first and destroyed last.
    NodePropertyRegistry::Holder registry;
    DspNetwork monoNetwork{ juce::ValueTree (PropertyIds::Network) };
    DspNetwork polyNetwork{ juce::ValueTree (PropertyIds::Network), nullptr, true };
    int counter = 0;
};

// Starts at 0.001 and never repeats a value, so a held sample can be traced to the place where it
// was captured.
float ramp (int, int i)
{
    return 0.001f * (float) (i + 1);
}

// A single 1 at sample 0: the place where it comes out is the delay, and its height is the gain.
float impulse (int, int i)
{
    return i == 0 ? 1.0f : 0.0f;
}

// At 44100 Hz one period is exactly 100 samples, so one second has 441 rising zero crossings. The
// rate is fixed in the formula, so rows using it need the default rate.
float sine441 (int, int i)
{
    return std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * (float) i / 44100.0f);
}

/** Upward zero crossings after the first skip samples. */
int risingZeroCrossings (const std::vector<float>& x, size_t skip)
{
    // Zero counts as the upper side, so a wave that lands exactly on 0 is counted once and silence
    // gives 0. The skip leaves out the start-up, where the stretcher has not yet settled.
    int n = 0;

    for (size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            ++n;

    return n;
}

/** The index of the first sample above the limit (in magnitude), or -1. */
int firstNonZero (const std::vector<float>& x, float limit = 1.0e-3f)
{
    // The limit hides small leftovers of interpolation; the reverb rows lower it to 1.0e-9 so that
    // even a faint early leak is found.
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > limit)
            return (int) i;

    return -1;
}

// The lambdas below build the checks that several rows share. Each returns a function that holds
// its settings by value, as it is called long after the factory has returned.
TEST_F (EffectNodeTest, EachNodeVoiceCountChannelCountAndSettingGivesItsOutput)
{
    const auto heldFor = [] (int counter)
    {
        return [counter] (const Channels& in, const Channels& out)
        {
            // Integer division finds the start of the group. With Counter 1 a group has 2 samples,
            // so sample 5 must equal input 4. With Counter 10 it has 11, and sample 10 still
            // equals input 0 although the blocks of 4 have ended twice since.
            for (size_t i = 0; i < out[0].size(); ++i)
                ASSERT_EQ (out[0][i], in[0][(i / (size_t) (counter + 1)) * (size_t) (counter + 1)]) << "sample " << i;
        };
    };

    // Demands the value at every sample. For the bitcrusher at depth 4 a step is 1/16, and 0.3 is
    // 4.8 steps. Bipolar mode cuts that to 4 steps, 0.25. DC mode goes to 5 steps less half a
    // step, 0.3125 - 0.03125 = 0.28125, and so turns 0 into -1/32.
    const auto constantOut = [] (std::vector<float> values)
    {
        return [values] (const Channels&, const Channels& out)
        {
            for (size_t c = 0; c < values.size(); ++c)
                for (size_t i = 0; i < out[c].size(); ++i)
                    ASSERT_NEAR (out[c][i], values[c], 1.0e-6f) << "channel " << c + 1 << " sample " << i;
        };
    };

    // For impulse input only. The haas node reaches 882 samples, 20 ms at 44100 Hz, at Position 1.
    // So 0.5 gives 441 and 2 gives 1764, while -3 would need 2646 and is held at 2047. The sign
    // picks the channel that is delayed.
    const auto delayedBy = [] (std::vector<int> delays)
    {
        return [delays] (const Channels&, const Channels& out)
        {
            for (size_t c = 0; c < delays.size(); ++c)
            {
                EXPECT_EQ (firstNonZero (out[c]), delays[c]) << "channel " << c + 1;
                // The full height at one index shows that the delay is a whole number of samples;
                // a fractional one would share the impulse between neighbours. The row has to be
                // longer than its delay, or this reads past the end.
                EXPECT_NEAR (out[c][(size_t) delays[c]], 1.0f, 1.0e-3f) << "channel " << c + 1;
            }
        };
    };

    // An exact comparison of all channels, for cases where the node must not touch the audio at
    // all.
    const auto unchanged = [] (const Channels& in, const Channels& out) { EXPECT_EQ (out, in); };

    // The delay times are worked out from the row's rate. 10 ms at 44100 Hz are 441 samples. A
    // limit of 5 ms at 48000 Hz cuts the 10 ms asked for to 240, and 1 ms at 40000 Hz is 40. For
    // the compressor, 1.0 is 20 dB over -20 dB, and ratio 4 leaves 5 of them: -15 dB, or 10 to the
    // power -0.75.
    const Case cases[] = {
        { "sampleandhold Counter 1 outputs each captured sample twice",
          "fx.sampleandhold",
          false,
          1,
          { { "Counter", 1.0 } },
          ramp,
          256,
          64,
          heldFor (1) },
        { "sampleandhold in frames", "fx.sampleandhold", false, 2, { { "Counter", 1.0 } }, ramp, 64, 1, heldFor (1) },
        { "sampleandhold blocks shorter than the hold are filled",
          "fx.sampleandhold",
          true,
          1,
          { { "Counter", 10.0 } },
          ramp,
          256,
          4,
          heldFor (10) },
        { "sampleandhold holds 16 channels, the others pass",
          "fx.sampleandhold",
          false,
          20,
          { { "Counter", 3.0 } },
          [] (int c, int i) { return (float) (c * 1000 + i); },
          64,
          64,
          [] (const Channels& in, const Channels& out)
          {
              // Counter 3 makes groups of 4, so sample 1 must repeat sample 0. Index 15 is the
              // sixteenth and last channel that is held.
              EXPECT_EQ (out[15][1], in[15][0]);
              // The input is channel * 1000 + sample, so no two values agree, and a held or
              // swapped channel could not pass for the original.
              EXPECT_EQ (out[16], in[16]);
              EXPECT_EQ (out[19], in[19]);
          } },

        { "bitcrush depth 4 DC turns silence into -1/32",
          "fx.bitcrush",
          false,
          2,
          { { "BitDepth", 4.0 } },
          [] (int, int) { return 0.0f; },
          64,
          64,
          constantOut ({ -1.0f / 32.0f, -1.0f / 32.0f }) },
        { "bitcrush depth 4 bipolar keeps silence",
          "fx.bitcrush",
          true,
          1,
          { { "BitDepth", 4.0 }, { "Mode", 1.0 } },
          [] (int, int) { return 0.0f; },
          64,
          1,
          constantOut ({ 0.0f }) },
        { "bitcrush bipolar truncates towards zero",
          "fx.bitcrush",
          false,
          2,
          { { "BitDepth", 4.0 }, { "Mode", 1.0 } },
          [] (int c, int) { return c == 0 ? 0.3f : -0.3f; },
          64,
          64,
          constantOut ({ 0.25f, -0.25f }) },
        { "bitcrush DC rounds up by half a step",
          "fx.bitcrush",
          false,
          1,
          { { "BitDepth", 4.0 } },
          [] (int, int) { return 0.3f; },
          64,
          1,
          constantOut ({ 0.28125f }) },

        { "haas Position 1 delays channel 1 by 882 samples",
          "fx.haas",
          false,
          2,
          { { "Position", 1.0 } },
          impulse,
          2048,
          64,
          delayedBy ({ 882, 0 }) },
        { "haas Position -0.5 delays channel 2 by 441 samples in frames",
          "fx.haas",
          true,
          2,
          { { "Position", -0.5 } },
          impulse,
          1024,
          1,
          delayedBy ({ 0, 441 }) },
        { "haas Position 2 doubles the full delay",
          "fx.haas",
          false,
          2,
          { { "Position", 2.0 } },
          impulse,
          4096,
          64,
          delayedBy ({ 1764, 0 }) },
        { "haas Position -3 is capped at 2047 samples",
          "fx.haas",
          false,
          2,
          { { "Position", -3.0 } },
          impulse,
          4096,
          64,
          delayedBy ({ 0, 2047 }) },
        { "haas on one channel runs its first line only",
          "fx.haas",
          false,
          1,
          { { "Position", 0.5 } },
          impulse,
          1024,
          64,
          delayedBy ({ 441 }) },
        { "haas on one channel with the other side delayed passes",
          "fx.haas",
          false,
          1,
          { { "Position", -1.0 } },
          impulse,
          256,
          64,
          unchanged },

        { "phase_delay at half the rate delays by one sample",
          "fx.phase_delay",
          false,
          2,
          { { "Frequency", 20000.0 } },
          impulse,
          64,
          64,
          [] (const Channels&, const Channels& out)
          {
              // 20000 Hz at a 40 kHz rate: the coefficient is 0.
              EXPECT_NEAR (out[0][0], 0.0f, 1.0e-6f);
              // With a coefficient of 0 the all-pass is nothing but its one-sample memory, so the
              // impulse moves from index 0 to index 1 at full height.
              EXPECT_NEAR (out[0][1], 1.0f, 1.0e-6f);
              EXPECT_NEAR (out[1][1], 1.0f, 1.0e-6f);
          },
          40000.0 },
        { "phase_delay at half of 44.1 kHz delays by one sample",
          "fx.phase_delay",
          false,
          1,
          { { "Frequency", 22050.0 } },
          impulse,
          64,
          64,
          [] (const Channels&, const Channels& out)
          {
              // 22050 Hz is half of the default rate, so the ratio is again exactly 1 and the
              // coefficient 0.
              EXPECT_NEAR (out[0][0], 0.0f, 1.0e-6f);
              EXPECT_NEAR (out[0][1], 1.0f, 1.0e-6f);
          } },
        { "phase_delay below 0 Hz stays bounded",
          "fx.phase_delay",
          false,
          1,
          { { "Frequency", -1000.0 } },
          [] (int, int i) { return i % 7 == 0 ? 1.0f : -0.5f; },
          4096,
          64,
          [] (const Channels&, const Channels& out)
          {
              // Used unlimited, the ratio would be -1000 / 22050 = -0.045 and the coefficient
              // 1.045 / 0.955, about 1.09. Feedback above 1 grows without end, and 4096 samples
              // are plenty to pass the bound of 4.
              for (auto v : out[0])
                  ASSERT_LE (std::abs (v), 4.0f);
          } },
        { "phase_delay set before prepare uses the prepared rate",
          "fx.phase_delay",
          true,
          1,
          { { "Frequency", 1000.0 } },
          impulse,
          64,
          1,
          [] (const Channels&, const Channels& out)
          {
              // The frequency relative to half the prepared rate, here 0.0417.
              const float ratio = (float) (1000.0 / 24000.0);
              // The first output of the all-pass is minus its coefficient, here about -0.920. A
              // node still using 44100 Hz would give about -0.913, far outside the tolerance.
              EXPECT_NEAR (out[0][0], -(1.0f - ratio) / (1.0f + ratio), 1.0e-6f);
          },
          48000.0 },

        { "pitch_shift FreqRatio 1 is the stretcher over the input one sample late",
          "fx.pitch_shift",
          false,
          2,
          { { "FreqRatio", 1.0 } },
          sine441,
          4096,
          64,
          [] (const Channels& in, const Channels& out)
          {
              // A second stretcher, set up for the same channels and rate and fed the same
              // 64-sample blocks, gives the expected signal, so the test needs no stored audio.
              vezu::TimeStretcher reference;
              reference.configure (2, 44100.0);
              Channels expected (2, std::vector<float> (in[0].size()));
              std::vector<float> late[2] = { std::vector<float> (64), std::vector<float> (64) };

              for (size_t start = 0; start < in[0].size(); start += 64)
              {
                  // Builds the input one sample late: index 0 of a block is the last sample of the
                  // block before, and the very first sample has nothing before it and is 0.
                  for (size_t c = 0; c < 2; ++c)
                      for (size_t i = 0; i < 64; ++i)
                          late[c][i] = start + i > 0 ? in[c][start + i - 1] : 0.0f;

                  const float* inputs[2] = { late[0].data(), late[1].data() };
                  float* outputs[2] = { expected[0].data() + start, expected[1].data() + start };
                  // As many samples out as in, since at ratio 1 the resampling changes no length.
                  reference.process (inputs, 64, outputs, 64);
              }

              // Exact, so at ratio 1 the resampling must hand its samples on without any rounding.
              EXPECT_EQ (out, expected);
          } },
        { "pitch_shift FreqRatio 2 doubles the pitch of one channel",
          "fx.pitch_shift",
          false,
          1,
          { { "FreqRatio", 2.0 } },
          sine441,
          44100,
          64,
          [] (const Channels&, const Channels& out) { EXPECT_NEAR (risingZeroCrossings (out[0], 22050), 441, 12); } },
        { "pitch_shift FreqRatio 0.5 halves it in a poly network",
          "fx.pitch_shift",
          true,
          2,
          { { "FreqRatio", 0.5 } },
          sine441,
          44100,
          100,
          [] (const Channels&, const Channels& out)
          {
              // 441 Hz halved is 220.5 Hz, which crosses upwards about 110 times in the half
              // second that is left after the skip. In the row above, 882 Hz gives 441 crossings
              // in the same time.
              EXPECT_NEAR (risingZeroCrossings (out[0], 22050), 110, 4);
              // Both channels get the same sine, so any difference would mean that they are
              // stretched or read out of step.
              EXPECT_EQ (out[0], out[1]);
          } },
        { "pitch_shift passes frames", "fx.pitch_shift", false, 2, { { "FreqRatio", 2.0 } }, ramp, 64, 1, unchanged },

        { "reverb outputs only the wet signal",
          "fx.reverb",
          false,
          2,
          {},
          impulse,
          4096,
          64,
          [] (const Channels&, const Channels& out)
          {
              EXPECT_NEAR (out[0][0], 0.0f, 1.0e-6f) << "no dry signal";
              // Also proves that there is a wet signal at all: for silence firstNonZero returns
              // -1, which fails the comparison.
              EXPECT_GT (firstNonZero (out[0], 1.0e-9f), 100);
          } },
        { "reverb on one channel",
          "fx.reverb",
          false,
          1,
          {},
          impulse,
          4096,
          1,
          [] (const Channels&, const Channels& out) { EXPECT_GT (firstNonZero (out[0], 1.0e-9f), 100); } },

        { "jdelay Limit 1000 and DelayTime 10 set before prepare",
          "jdsp.jdelay",
          false,
          1,
          { { "Limit", 1000.0 }, { "DelayTime", 10.0 } },
          impulse,
          1024,
          64,
          delayedBy ({ 441 }) },
        { "jdelay_thiran limited by Limit 5 at 48 kHz",
          "jdsp.jdelay_thiran",
          false,
          2,
          { { "Limit", 5.0 }, { "DelayTime", 10.0 } },
          impulse,
          1024,
          64,
          delayedBy ({ 240, 240 }),
          48000.0 },
        { "jdelay_cubic in frames in a poly network",
          "jdsp.jdelay_cubic",
          true,
          2,
          { { "DelayTime", 1.0 } },
          impulse,
          256,
          1,
          delayedBy ({ 40, 40 }),
          40000.0 },

        { "jpanner on one channel passes",
          "jdsp.jpanner",
          false,
          1,
          { { "Pan", 1.0 } },
          [] (int, int) { return 0.5f; },
          256,
          64,
          unchanged },
        { "jpanner Pan 7 acts as 1",
          "jdsp.jpanner",
          false,
          2,
          { { "Pan", 7.0 } },
          [] (int, int) { return 0.5f; },
          8192,
          64,
          [] (const Channels&, const Channels& out)
          {
              // Pan is limited to 1, fully to the second channel, which keeps its level of 0.5.
              // The last of 8192 samples is read because the panner glides to a new position.
              EXPECT_NEAR (out[0].back(), 0.0f, 1.0e-4f);
              EXPECT_NEAR (out[1].back(), 0.5f, 1.0e-4f);
          } },

        { "jchorus at mix 0 passes the dry signal",
          "jdsp.jchorus",
          false,
          2,
          { { "Mix", 0.0 } },
          ramp,
          512,
          64,
          [] (const Channels& in, const Channels& out)
          {
              // Compared within a tolerance and not exactly, since the dry signal still runs
              // through the mixing stage.
              for (size_t i = 0; i < in[0].size(); ++i)
                  ASSERT_NEAR (out[0][i], in[0][i], 1.0e-5f) << i;
          } },
        { "jchorus changes the signal",
          "jdsp.jchorus",
          false,
          2,
          { { "CentreDelay", 100.0 } },
          impulse,
          8192,
          64,
          [] (const Channels& in, const Channels& out) { EXPECT_NE (out, in); } },

        { "jcompressor below its threshold leaves the signal",
          "jdsp.jcompressor",
          false,
          2,
          { { "Treshold", -20.0 } },
          [] (int, int) { return 0.05f; },
          1024,
          64,
          constantOut ({ 0.05f, 0.05f }) },
        { "jcompressor ratio 4 above the threshold",
          "jdsp.jcompressor",
          false,
          1,
          { { "Treshold", -20.0 }, { "Ratio", 4.0 } },
          [] (int, int) { return 1.0f; },
          8192,
          64,
          [] (const Channels&, const Channels& out)
          { EXPECT_NEAR (out[0].back(), std::pow (10.0f, -0.75f), 1.0e-3f); } },

        { "jlinkwitzriley low-pass passes DC",
          "jdsp.jlinkwitzriley",
          false,
          2,
          {},
          [] (int, int) { return 0.5f; },
          8192,
          64,
          [] (const Channels&, const Channels& out)
          {
              // Read at the end, as a low-pass filter starting from rest needs time to reach a
              // constant input.
              EXPECT_NEAR (out[0].back(), 0.5f, 1.0e-3f);
              EXPECT_NEAR (out[1].back(), 0.5f, 1.0e-3f);
          } },
        { "jlinkwitzriley high-pass removes DC",
          "jdsp.jlinkwitzriley",
          false,
          1,
          { { "Type", 1.0 }, { "Frequency", 19999.0 } },
          [] (int, int) { return 0.5f; },
          4096,
          1,
          [] (const Channels&, const Channels& out) { EXPECT_NEAR (out[0].back(), 0.0f, 1.0e-3f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + (c.poly ? " (poly)" : ""));
        // The reference is made a second time from the same function, because runCase processes
        // its own copy in place.
        Channels in ((size_t) c.numChannels, std::vector<float> ((size_t) c.numSamples));

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < c.numSamples; ++i)
                in[(size_t) ch][(size_t) i] = c.input (ch, i);

        const auto out = runCase (c);
        // Protects the checks, which index both signals with the same channel numbers.
        ASSERT_EQ (out.size(), in.size());
        c.check (in, out);
    }
}

// Compares what a user sees of each node in both kinds of network, then a few defaults and ranges
// that differ between them.
TEST_F (EffectNodeTest, ParametersDescriptionsAndPolyPlaceholders)
{
    struct Case
    {
        const char* path;
        const char* parameters;
        const char* description;
        // True for nodes that are not available per voice; in the polyphonic network a placeholder
        // takes their place.
        bool polyRefused;
    };

    const Case cases[] = {
        { "fx.reverb", "Damping,Width,Size", "The default JUCE reverb implementation", true },
        { "fx.sampleandhold", "Counter", "A sample and hold effect node", false },
        { "fx.bitcrush", "BitDepth,Mode", "A bitcrusher effect node", false },
        { "fx.haas", "Position", "A Haas effect (simulate stereo position using delay)", false },
        { "fx.phase_delay", "Frequency", "A phase delay for comb filtering", false },
        { "fx.pitch_shift", "FreqRatio", "A pitch shifting node using the signalsmith timestretcher", false },
        { "jdsp.jdelay", "Limit,DelayTime",
          "A linear interpolating delay line with low computational cost and a low-pass filtering effect.", false },
        { "jdsp.jpanner", "Pan,Rule", "", false },
        { "jdsp.jchorus", "CentreDelay,Depth,Feedback,Rate,Mix", "", true },
        { "jdsp.jcompressor", "Treshold,Ratio,Attack,Release", "", true },
    };

    for (const auto& c : cases)
    {
        for (const bool poly : { false, true })
        {
            SCOPED_TRACE (juce::String (c.path) + (poly ? " poly" : " mono"));
            auto node = build (poly, c.path);
            ASSERT_NE (node, nullptr);

            juce::StringArray names;

            for (int i = 0; i < node->getNumParameters(); ++i)
                names.add (node->getParameterFromIndex (i)->getId());

            // One joined string, so the order is tested too.
            EXPECT_EQ (names.joinIntoString (","), c.parameters);
            // Example: fx.reverb is refused in the polyphonic network only, so there it shows the
            // placeholder's text and later its error, and in mono neither.
            const bool refused = poly && c.polyRefused;
            EXPECT_EQ (node->getNodeDescription(), refused ? "(not available in a poly network)" : c.description);
            // Placeholders count as polyphonic, so this follows the network alone.
            EXPECT_EQ (node->isPolyphonic(), poly);

            auto& n = networkOf (poly);
            // Has to come before the error is read, as a refused node reports it when it is
            // prepared.
            node->prepare ({ 44100.0, 64, 2, n.getPolyHandler() });
            EXPECT_EQ (n.getErrorHandler().getErrorForNode (node.get()).code,
                       refused ? (int) Error::IllegalPolyphony : 0);
        }
    }

    // The mono default of "Frequency" is the family's 400 Hz; poly delays reach 30 ms only.
    auto phase = build (false, "fx.phase_delay");
    EXPECT_EQ (phase->getParameterFromName ("Frequency")->getValue(), 400.0);
    auto polyDelay = build (true, "jdsp.jdelay");
    // The range is read from the parameter's own tree, where it is stored as a var, hence the
    // cast.
    EXPECT_EQ ((double) polyDelay->getParameterFromName ("Limit")->getTreeData()[PropertyIds::MaxValue], 30.0);
}

// Width does not reach the reverb's stereo width: it writes the damping, the same setting as
// Damping does, so the one set last wins. Anyone who changes this alters how saved settings sound.
TEST_F (EffectNodeTest, ReverbWidthMovesTheDampingAndTheStereoWidthStaysFull)
{
    struct Case
    {
        const char* what;
        Parameters parameters;
        float damping, roomSize;
    };

    // Damping 0.7 followed by Width 0.2 leaves 0.2, and the other way round leaves 0.7. Width 3.0
    // is limited to 1.0. Size alone moves the room size.
    const Case cases[] = {
        { "defaults", {}, 0.5f, 0.5f },
        { "Width after Damping", { { "Damping", 0.7 }, { "Width", 0.2 }, { "Size", 0.9 } }, 0.2f, 0.9f },
        { "Damping after Width", { { "Width", 0.2 }, { "Damping", 0.7 } }, 0.7f, 0.5f },
        { "Width is limited like Damping", { { "Damping", 0.3 }, { "Width", 3.0 } }, 1.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto node = build (false, "fx.reverb");
        node->prepare ({ 44100.0, 64, 2, nullptr });
        // Set after prepare here, unlike in runCase, so the values reach a reverb that is already
        // running.
        setParameters (*node, c.parameters);

        std::vector<float> l (64, 0.0f), r (64, 0.0f);
        float* ch[] = { l.data(), r.data() };
        ProcessDataDyn d{ ch, nullptr, 64, 0, 2 };
        // One block of silence runs before the settings are read, so they are the ones in force
        // after processing.
        node->process (d);

        const auto p = objectOf<fx::reverb> (*node).getReverbParameters();
        EXPECT_FLOAT_EQ (p.width, 1.0f);
        EXPECT_FLOAT_EQ (p.damping, c.damping);
        EXPECT_FLOAT_EQ (p.roomSize, c.roomSize);
        // No dry level, which matches the wet-only output of the impulse rows.
        EXPECT_EQ (p.dryLevel, 0.0f);
    }
}

// A larger limit needs longer delay lines, and the audio thread must not allocate them. The new
// limit is therefore only noted, the old lines go on with their old maximum, and applyPendingLimit
// swaps them later.
TEST_F (EffectNodeTest, ALimitChangeOnAPreparedDelayWaitsForTheSwapAndTheOldMaximumHolds)
{
    auto node = build (false, "jdsp.jdelay");
    // The limit is below the delay time from the start, so 20 ms are asked for but only 10 ms are
    // possible.
    setParameters (*node, { { "Limit", 10.0 }, { "DelayTime", 20.0 } });
    node->prepare ({ 44100.0, 64, 1, nullptr });

    auto& delay = objectOf<jdsp::jdelay<1>> (*node);
    // A limit of 10 ms set before prepare is used at once: 441 samples.
    EXPECT_EQ (delay.getLine (0).getMaximumDelayInSamples(), 441);

    // As a connection would set it on the audio thread: nothing is resized there.
    node->getParameterFromName ("Limit")->forwardToDynamicTarget (100.0);
    // 50 ms are 2205 samples, within the new limit but well past the lines that are still in use.
    node->getParameterFromName ("DelayTime")->forwardToDynamicTarget (50.0);
    // Neither change may have touched the lines yet.
    EXPECT_EQ (delay.getLine (0).getMaximumDelayInSamples(), 441);

    Channels audio{ std::vector<float> (4096) };
    audio[0][0] = 1.0f;
    // 4096 samples are enough to show the impulse at either delay, 441 or 2205, so a wrong one
    // would be seen and not just missed.
    run (*node, audio, 64);
    EXPECT_EQ (firstNonZero (audio[0]), 441) << "the delay is limited by the old maximum";

    // Returns whether there was something to swap: true for the pending 100 ms, then false, as the
    // request has been used up.
    EXPECT_TRUE (delay.applyPendingLimit());
    EXPECT_FALSE (delay.applyPendingLimit()) << "once";
    // 100 ms at 44100 Hz.
    EXPECT_EQ (delay.getLine (0).getMaximumDelayInSamples(), 4410);

    Channels next{ std::vector<float> (4096) };
    next[0][0] = 1.0f;
    run (*node, next, 64);
    // DelayTime is not set again after the swap, so the node must have remembered the 50 ms it was
    // asked for, and not the 441 samples it was held to.
    EXPECT_EQ (firstNonZero (next[0]), 2205) << "the new lines take the delay";
}

// A block size of 0 means that a node is not really prepared. Audio sent to it anyway has to come
// back unchanged instead of reaching a processor without buffers.
TEST_F (EffectNodeTest, NodesPreparedWithoutBlocksOrChannelsPassTheAudio)
{
    // Specs a network gives nodes it never runs: nothing may touch unprepared JUCE processors.
    for (auto* path : { "jdsp.jdelay", "jdsp.jdelay_thiran", "jdsp.jpanner", "jdsp.jchorus", "jdsp.jcompressor",
                        "jdsp.jlinkwitzriley", "fx.reverb", "fx.pitch_shift" })
    {
        SCOPED_TRACE (path);
        auto node = build (false, path);
        // Only the block size is 0 here; rate and channel count are ordinary values.
        node->prepare ({ 44100.0, 0, 2, nullptr });

        Channels audio{ std::vector<float> (64, 0.5f), std::vector<float> (64, 0.5f) };
        // run overwrites the audio, so the comparison needs its own copy.
        const auto before = audio;
        run (*node, audio, 64);

        // The reverb is run like the others, but its output is not compared.
        if (juce::String (path) != "fx.reverb")
        {
            EXPECT_EQ (audio, before);
        }
    }
}

// First tests the resampling step alone, then how the ratio is stored. Read positions count from
// one sample before the block, so interpolation never needs a sample of the next block.
TEST_F (EffectNodeTest, PitchShiftReadsOneSampleBehindAndAppliesItsRatioOncePrepared)
{
    using Shift = fx::pitch_shift<1>;

    struct Case
    {
        int n;
        // Where reading starts, carried over from the block before. It may lie past the whole
        // block when the ratio is high.
        double ratio, position;
        int count;
        // The start for the following block: the first position not used, less the block length.
        double nextPosition;
    };

    const float x[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };

    // The count is the number of positions below n. For 7 samples at ratio 2 these are 0, 2, 4 and
    // 6, and the next, 8, carries 1 over. For 2 samples at ratio 4 from position 3 there is none,
    // and 3 - 2 = 1 is carried over.
    for (const auto& c : { Case{ 8, 1.0, 0.0, 8, 0.0 }, Case{ 8, 2.0, 0.0, 4, 0.0 }, Case{ 7, 2.0, 0.0, 4, 1.0 },
                           Case{ 8, 0.5, 0.5, 15, 0.0 }, Case{ 8, 0.25, 0.0, 32, 0.0 }, Case{ 2, 4.0, 3.0, 0, 1.0 } })
    {
        SCOPED_TRACE (juce::String (c.n) + " at " + juce::String (c.ratio) + " from " + juce::String (c.position));
        // The lowest ratio, 0.25, gives 4 outputs per input, so this is the largest count plus
        // one. The spare element keeps the value -100, which no input can produce, if nothing is
        // written too far.
        std::vector<float> out ((size_t) c.n * 4 + 1, -100.0f);
        const int m = Shift::resample (x, c.n, c.ratio, c.position, 0.5f, out.data());
        EXPECT_EQ (m, c.count);
        EXPECT_DOUBLE_EQ (c.position + m * c.ratio - c.n, c.nextPosition);

        for (int i = 0; i < m; ++i)
        {
            // The value at position p - 1, the sample before the block being 0.5.
            const double p = c.position + i * c.ratio - 1.0;
            // Below 0 the value lies between the 0.5 of the block before and x[0]: position 0.5
            // gives p = -0.5 and 0.75. Otherwise it lies between two neighbours in x. As every
            // position is below n, p stays below n - 1 and the upper neighbour is still inside the
            // block.
            const float expected = p < 0.0 ? 0.5f + (float) (p + 1.0) * (x[0] - 0.5f)
                                           : x[(int) p] + (float) (p - std::floor (p)) * (x[(int) p + 1] - x[(int) p]);
            EXPECT_FLOAT_EQ (out[(size_t) i], expected) << i;
        }

        EXPECT_EQ (out[(size_t) m], -100.0f) << "nothing written past the count";
    }

    auto node = build (false, "fx.pitch_shift");
    auto& shift = objectOf<Shift> (*node);
    setParameters (*node, { { "FreqRatio", 3.0 } });
    // The value set before prepare is stored but does not reach the voice state, which still shows
    // the neutral 1.
    EXPECT_EQ (shift.getState (0).ratio.load(), 1.0) << "kept until prepared";
    node->prepare ({ 44100.0, 64, 2, nullptr });
    EXPECT_EQ (shift.getState (0).ratio.load(), 3.0);

    // A ratio of 0 would never move the read position on, and NaN would spoil it for good, so both
    // are ignored and the last good ratio stays.
    for (const double ignored : { 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        shift.setFreqRatio (ignored);
        EXPECT_EQ (shift.getState (0).ratio.load(), 3.0);
    }

    shift.setFreqRatio (10.0);
    // Limited to 4, the highest ratio the resampling rows above go up to.
    EXPECT_EQ (shift.getState (0).ratio.load(), 4.0);
}

// Each voice stretches with the default spectral engine; a block that finds its stretcher busy
// (a reset or a configure on another thread) keeps its input, in one or two channels.
TEST_F (EffectNodeTest, PitchShiftUsesTheSpectralEngineAndKeepsItsInputWhileTheStretcherIsBusy)
{
    using Shift = fx::pitch_shift<1>;

    for (const int numChannels : { 1, 2 })
    {
        SCOPED_TRACE (numChannels);
        auto node = build (false, "fx.pitch_shift");
        auto& shift = objectOf<Shift> (*node);
        setParameters (*node, { { "FreqRatio", 2.0 } });
        node->prepare ({ 44100.0, 64, numChannels, nullptr });

        // The engine is looked up only after prepare, and the assertion keeps the next line from
        // using a null pointer.
        auto* engine = shift.getState (0).stretcher.getEngine();
        ASSERT_NE (engine, nullptr);
        EXPECT_EQ (engine->getEngineId(), juce::Identifier ("signalsmith"));

        Channels audio ((size_t) numChannels, std::vector<float> (64));

        // Runs from 0.25 to 0.88 and is never 0, so an untouched block cannot be mistaken for the
        // silence of the stretcher's start-up.
        for (auto& c : audio)
            for (size_t i = 0; i < c.size(); ++i)
                c[i] = 0.25f + 0.01f * (float) i;

        const auto input = audio;
        // Two flags for the two directions: held tells this thread that the lock is taken, done
        // tells the other to let it go. They are atomic because both threads use them without a
        // lock.
        std::atomic<bool> held{ false }, done{ false };
        std::thread other (
            [&]
            {
                // The lock has to be held by another thread. A JUCE CriticalSection can be entered
                // again by its owner, so holding it here on the test's own thread would not make
                // the stretcher look busy.
                const juce::ScopedLock sl (shift.getState (0).stretcher.getLock());
                // Set only after the lock has been taken, so the wait below cannot end too early.
                held = true;

                while (!done)
                    std::this_thread::yield();
            });

        while (!held)
            std::this_thread::yield();

        // Has to return while the lock is held. done is set only afterwards, so a node that waited
        // for the lock would hang here and the test would never finish.
        run (*node, audio, 64);
        done = true;
        // Joining makes sure the lock is free before the next run. It also has to happen before
        // the thread object is destroyed, which would otherwise end the program.
        other.join();
        EXPECT_EQ (audio, input);

        // Free again, the stretcher writes the block (its start-up latency: silence).
        run (*node, audio, 64);
        EXPECT_NE (audio, input);
    }
}

// Calls the quantiser directly, as a plain function over an array, without a node or any state.
TEST (BitcrushCurve, QuantisesPointsInPlace)
{
    float points[4] = { -0.3f, 0.0f, 0.3f, 0.99f };
    // Depth 2 gives steps of 1/4, and the last argument selects bipolar mode. 0.3 is 1.2 steps and
    // becomes 0.25, -0.3 becomes -0.25, and 0.99 is 3.96 steps and becomes 0.75: all are cut
    // towards zero. The return value points just past the last point written.
    auto* end = fx::bitcrush<1>::quantise (points, 4, 2.0f, true);
    EXPECT_EQ (end, points + 4);
    EXPECT_FLOAT_EQ (points[0], -0.25f);
    EXPECT_FLOAT_EQ (points[1], 0.0f);
    EXPECT_FLOAT_EQ (points[2], 0.25f);
    EXPECT_FLOAT_EQ (points[3], 0.75f);
}

} // namespace
} // namespace radedodade
