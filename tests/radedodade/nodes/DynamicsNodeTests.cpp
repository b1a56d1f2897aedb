// The dynamics family as a network builds it: the gate, compressor and limiter with their
// sidechain routing and ducking output, the up-down compressor and the envelope follower, each
// run over a constant or shaped input, in blocks or frames.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/dynamics/DynamicsNodes.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace radedodade::dynamics
{
namespace
{

// Rate every node and bare object here is prepared with, apart from the slow RMS case. It ties
// times to samples: 10 ms is 441 samples and 30 ms is 1323.
constexpr double sampleRate = 44100.0;
// Step of the block rows, about 1.45 ms. A row whose length is no multiple of it ends in a shorter
// block: 4200 samples are 65 full blocks and one of 40.
constexpr int blockSize = 64;
// Marks a step in which the node sent no modulation value. NaN is unequal even to itself, so it
// has to be tested with std::isnan and never with ==.
const double nothingSent = std::numeric_limits<double>::quiet_NaN();

// The cast to WrapperNode is by reference and throws std::bad_cast for any other kind of node. The
// static_cast after it is not checked at run time, so T must be the very type the node's path
// builds.
template <class T> T& objectOf (NodeBase& n)
{
    return *static_cast<T*> (dynamic_cast<WrapperNode&> (n).getWrappedObject());
}

// Gives the display buffer of a node whose type is known at compile time. One instance per node
// type fits the plain RingGetter pointer, so rows of one table can name different node types.
template <class T> vezu::SimpleRingBuffer* ringOf (NodeBase& n)
{
    return objectOf<T> (n).slot.getOwnObject();
}

using RingGetter = vezu::SimpleRingBuffer* (*) (NodeBase&);

/** What one run gave: the output, the modulation value each block or frame sent (NaN when it
    sent nothing) and what the display got. */
struct Outcome
{
    // The input is kept beside the output because the nodes work in place; a check can then
    // compare a channel with what went in.
    std::vector<std::vector<float>> in, out;
    // One entry per step, so the index is the block number, or the sample number in a frame run.
    std::vector<double> sent;
    int displayWrites = 0;
    float lastDisplayValue = 0.0f;

    // Searches backwards past the steps that sent nothing, as a settled value is not sent again.
    // {0.2, 1.0, NaN, NaN} gives 1.0; a run that sent nothing gives NaN.
    double lastSent() const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (!std::isnan (*it))
                return *it;

        return nothingSent;
    }
};

// One row of the big table, filled by position, so a new member belongs at the end with a default
// or every row has to change.
struct Case
{
    const char* what;
    const char* path;
    // A function and not a buffer, because the node and its buffer exist only once runCase has
    // built them.
    RingGetter ring;
    // May be at most 2 when frames is true, since the frame path copies into a two-element array.
    int numChannels;
    // Applied in this order and before prepare. A name the node does not have is reported as a
    // failure, while the run goes on with the others.
    std::vector<std::pair<const char*, double>> parameters;
    std::function<float (int channel, int sample)> input;
    int numSamples;
    // True sends one sample per step through processFrame, false sends blocks through process.
    bool frames;

    // Checked at the last sample: the output of the first channels and the last value sent (NaN: none).
    std::vector<float> lastOutput;
    // Compared with Outcome::lastSent, so it may stem from a much earlier block than the last one.
    // NaN leaves the comparison out.
    double lastSent;
    // Extra expectations for what the last sample cannot show, such as delays, the course of the
    // sent values or the display. An empty function is skipped.
    std::function<void (const Outcome&)> check = {};
};

// Holds a mono network in which each row builds its own node. runCase sets the parameters,
// prepares the node, feeds it step by step and collects the results in an Outcome; the tests then
// only compare. Nodes of earlier rows stay in the network's tree, which is why each gets a fresh
// name.
class DynamicsNodeTest : public ::testing::Test
{
protected:
    // The tree is added to the network first and the node is then built from that same tree, so
    // node and network share one state. The caller passes the network, as one test also uses a
    // polyphonic one.
    NodeBase::Ptr build (DspNetwork& n, const juce::String& path)
    {
        // The counter is raised before use, so the names run n1, n2, n3 and never repeat within a
        // test, even across two networks.
        auto tree = testing::makeNodeTree ("n" + juce::String (++counter), path);
        n.getValueTree().appendChild (tree, nullptr);
        return n.buildNodeFromTree (true, tree, true);
    }

    // The order matters: display size and parameters come before prepare, so each row also covers
    // values that arrive while the node does not yet know its sample rate. The write count is
    // taken after prepare, so only writes made by the processing are counted.
    Outcome runCase (const Case& c)
    {
        Outcome r;
        auto node = build (network, c.path);

        if (node == nullptr)
        {
            // ASSERT macros cannot be used in a function that returns a value. The empty Outcome
            // makes the size assertion in the calling test fail, which ends that test before it
            // indexes a channel.
            ADD_FAILURE() << "no node";
            return r;
        }

        auto* display = c.ring (*node);
        display->setRingBufferSize (1, 8192);

        for (auto& [name, value] : c.parameters)
        {
            auto* p = node->getParameterFromName (name);

            if (p == nullptr)
                ADD_FAILURE() << "no parameter " << name;
            else
                p->setValueProperty (value);
        }

        node->prepare ({ sampleRate, blockSize, c.numChannels, network.getPolyHandler() });
        // The display has to take its rate from the node's prepare call, as nothing else here sets
        // one.
        EXPECT_EQ (display->getSamplerate(), sampleRate);

        r.in.assign ((size_t) c.numChannels, std::vector<float> ((size_t) c.numSamples));

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < c.numSamples; ++i)
                r.in[(size_t) ch][(size_t) i] = c.input (ch, i);

        // The nodes overwrite their input, so the output starts as a copy and r.in stays as it
        // was.
        r.out = r.in;
        // The parameter holder stands in for a modulation target: whatever the node sends can be
        // read back from it. The reference cast throws if the node is no modulation source.
        auto* output = dynamic_cast<ModulationSourceNode&> (*node).getParameterHolder();
        const int writesBefore = display->getNumAvailable();
        const int step = c.frames ? 1 : blockSize;

        for (int start = 0; start < c.numSamples; start += step)
        {
            const int n = juce::jmin (step, c.numSamples - start);
            // Overwrites the value of the step before. If NaN is still there after processing, the
            // node sent nothing in this step; without this line an old value would look like a new
            // one.
            output->setLastValue (nothingSent);

            if (c.frames)
            {
                // Room for two channels only, which limits the frame rows to mono and stereo.
                float frame[2] = {};

                for (int ch = 0; ch < c.numChannels; ++ch)
                    frame[ch] = r.out[(size_t) ch][(size_t) start];

                FrameView f{ frame, c.numChannels };
                node->processFrame (f);

                // The frame is a copy, so its result has to be written back by hand; the block
                // path needs no such step because it points straight into r.out.
                for (int ch = 0; ch < c.numChannels; ++ch)
                    r.out[(size_t) ch][(size_t) start] = frame[ch];
            }
            else
            {
                // Exactly as many channel pointers as channels: a read past them shows under ASan.
                std::vector<float*> pointers;

                // The pointers are made anew for each block, moved on by start, so the node sees
                // every block as beginning at sample 0.
                for (auto& channel : r.out)
                    pointers.push_back (channel.data() + start);

                ProcessDataDyn d{ pointers.data(), nullptr, n, 0, c.numChannels };
                node->process (d);
            }

            // Read once per step and right after processing, which keeps the entries of sent in
            // line with the block or frame numbers.
            r.sent.push_back (output->getDisplayValue());
        }

        r.displayWrites = display->getNumAvailable() - writesBefore;
        const int w = display->getWriteIndex();
        // The newest value lies one place before the write index. Adding the size before the
        // modulo keeps the index from going negative: at write index 0 of 8192 samples it reads
        // sample 8191.
        r.lastDisplayValue =
            display->getWriteBuffer().getSample (0, (w + display->getNumSamples() - 1) % display->getNumSamples());
        return r;
    }

    // Declared before the network because members are built in this order and destroyed in
    // reverse: the registry exists before the network is made and outlives it.
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    int counter = 0;
};

// Amplitude gain, so 20 dB is a factor of ten: -20 dB gives 0.1, -6 dB about 0.501 and -12 dB
// about 0.251.
float dbToGain (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

// Runs every row through runCase and compares the last sample and the last value sent. The
// expected modulation value of gate, compressor and limiter is the ducking amount, 1 minus the
// gain, while updown_comp reports its gain and the follower its envelope.
TEST_F (DynamicsNodeTest, EachNodeModeAndChannelCountGivesItsGainOutputAndReportedValue)
{
    // One getter per node type, named here so that the rows stay readable. The follower is a
    // template over its voice count and is used with a single voice.
    const auto gateRing = &ringOf<gate_node>;
    const auto compRing = &ringOf<comp_node>;
    const auto limiterRing = &ringOf<limiter_node>;
    const auto updownRing = &ringOf<updown_comp_node>;
    const auto followerRing = &ringOf<envelope_follower_node<1>>;

    // Compressor at once (attack and release 0): 1.0 is 20 dB over a -20 dB threshold.
    const float ratio4Gain = dbToGain (20.0 * (0.25 - 1.0)); // slope 1/4: -15 dB
    // Slope 1/2 on the same 20 dB leaves 10 dB: the gain is -10 dB or about 0.316, and the
    // expected ducking amount is about 0.684.
    const float ratio2Gain = dbToGain (20.0 * (0.5 - 1.0));
    // The names are the parameter ids exactly as the nodes register them, spelling included; the
    // lookup in runCase fails for any other form.
    const std::vector<std::pair<const char*, double>> instantComp{ { "Threshhold", -20.0 },
                                                                   { "Attack", 0.0 },
                                                                   { "Release", 0.0 } };
    // Copies the shared settings, so the base list is never changed. The sidechain value picks the
    // key: 0 is Disabled, 1 is Original and 2 is Sidechain.
    auto withRatio = [&] (double ratio, double sidechain = 0.0)
    {
        auto p = instantComp;
        p.push_back ({ "Ratio", ratio });
        p.push_back ({ "Sidechain", sidechain });
        return p;
    };

    // A rising ramp on the key channel: any change or delay of it would show.
    auto ramp = [] (int, int i) { return (float) (i % 100) * 0.01f; };
    // 10 ms times 44100 Hz is 441 samples, the delay the limiter row with an attack of 10 should
    // show.
    const int lookahead = juce::roundToInt (10.0 * sampleRate * 0.001);

    // lastOutput may be shorter than the channel count: only the channels it names are compared,
    // and an empty list compares none. In the updown_comp rows the ratio works on amplitude and
    // not on dB. Input 0.8 over a threshold of 0.251 gives 0.251 + 0.549 / 4 = 0.388, a gain of
    // about 0.485. Input 0.05 under a threshold of 0.1 gives 0.1 - 0.05 / 2 = 0.075, a gain of
    // 1.5, yet the value expected to be sent is 1.0.
    const Case cases[] = {
        { "comp ratio 4 gives a slope of 1/4",
          "dynamics.comp",
          compRing,
          1,
          withRatio (4.0),
          [] (int, int) { return 1.0f; },
          256,
          false,
          { ratio4Gain },
          1.0 - ratio4Gain },
        { "comp ratio 1 does nothing",
          "dynamics.comp",
          compRing,
          1,
          withRatio (1.0),
          [] (int, int) { return 1.0f; },
          256,
          false,
          { 1.0f },
          nothingSent },
        { "comp ratio 0 counts as 1",
          "dynamics.comp",
          compRing,
          1,
          withRatio (0.0),
          [] (int, int) { return 1.0f; },
          256,
          false,
          { 1.0f },
          nothingSent },
        { "comp in frames",
          "dynamics.comp",
          compRing,
          2,
          withRatio (2.0),
          [] (int, int) { return -1.0f; },
          128,
          true,
          { -ratio2Gain, -ratio2Gain },
          1.0 - ratio2Gain,
          [] (const Outcome& r) { EXPECT_EQ (r.displayWrites, 128) << "one display value per frame"; } },
        { "comp disabled keys on the louder channel",
          "dynamics.comp",
          compRing,
          2,
          withRatio (2.0),
          [] (int ch, int) { return ch == 0 ? 0.05f : 1.0f; },
          128,
          false,
          { 0.05f * ratio2Gain, ratio2Gain },
          1.0 - ratio2Gain,
          [] (const Outcome& r) { EXPECT_EQ (r.displayWrites, 128) << "one value per block, over its samples"; } },
        { "comp original keys on and changes channel 1",
          "dynamics.comp",
          compRing,
          2,
          withRatio (2.0, 1.0),
          [] (int ch, int) { return ch == 0 ? 1.0f : 0.5f; },
          128,
          false,
          { ratio2Gain, 0.5f },
          1.0 - ratio2Gain },
        { "comp sidechain keys on channel 2 and leaves it",
          "dynamics.comp",
          compRing,
          2,
          withRatio (2.0, 2.0),
          [] (int ch, int) { return ch == 0 ? 0.05f : 1.0f; },
          128,
          false,
          { 0.05f * ratio2Gain, 1.0f },
          1.0 - ratio2Gain },
        { "sidechain on one channel keys on the channel itself",
          "dynamics.comp",
          compRing,
          1,
          withRatio (2.0, 2.0),
          [] (int, int) { return 1.0f; },
          128,
          false,
          { ratio2Gain },
          1.0 - ratio2Gain },
        { "comp four channels disabled: channel 1 only",
          "dynamics.comp",
          compRing,
          4,
          withRatio (2.0),
          [] (int, int) { return 1.0f; },
          128,
          false,
          { ratio2Gain, 1.0f, 1.0f, 1.0f },
          1.0 - ratio2Gain },
        { "comp four channels original: the first pair",
          "dynamics.comp",
          compRing,
          4,
          withRatio (2.0, 1.0),
          [] (int ch, int) { return ch == 1 ? 1.0f : 0.05f; },
          128,
          false,
          { 0.05f * ratio2Gain, ratio2Gain, 0.05f, 0.05f },
          1.0 - ratio2Gain },
        { "comp four channels sidechain: keyed on the second pair",
          "dynamics.comp",
          compRing,
          4,
          withRatio (2.0, 2.0),
          [] (int ch, int) { return ch == 3 ? -1.0f : 0.05f; },
          128,
          false,
          { 0.05f * ratio2Gain, 0.05f * ratio2Gain, 0.05f, -1.0f },
          1.0 - ratio2Gain },
        { "comp on three channels passes and still shows its value",
          "dynamics.comp",
          compRing,
          3,
          withRatio (2.0),
          [] (int, int) { return 1.0f; },
          128,
          false,
          { 1.0f, 1.0f, 1.0f },
          nothingSent,
          [] (const Outcome& r)
          {
              // Three channels fit none of the routings, so the audio passes, but the display
              // still receives a value for each of the 128 samples.
              EXPECT_EQ (r.displayWrites, 128);
              // The value shown is 0, no ducking, although the input of 1.0 lies far above the
              // threshold.
              EXPECT_EQ (r.lastDisplayValue, 0.0f);
          } },

        { "gate open above its threshold whatever the ratio",
          "dynamics.gate",
          gateRing,
          1,
          { { "Threshhold", -20.0 }, { "Attack", 0.0 }, { "Ratio", 8.0 } },
          [] (int, int) { return 0.5f; },
          128,
          false,
          { 0.5f },
          nothingSent,
          [] (const Outcome& r) { EXPECT_EQ (r.lastDisplayValue, 0.0f); } },
        { "gate below its threshold ducks towards 1 and then stays silent",
          "dynamics.gate",
          gateRing,
          1,
          { { "Threshhold", -20.0 }, { "Attack", 0.0 }, { "Release", 5.0 } },
          [] (int, int i) { return i < 64 ? 0.5f : 0.01f; },
          64 * 60,
          false,
          { 0.0f },
          1.0,
          [] (const Outcome& r)
          {
              // The input changes at sample 64, the block size, so block 0 is wholly loud at 0.5
              // (about -6 dB) and all later blocks are wholly quiet at 0.01 (-40 dB), below the
              // threshold of -20 dB.
              EXPECT_TRUE (std::isnan (r.sent[0])) << "open after the loud block: no ducking, nothing new";
              // Block 2 ends 128 quiet samples, about 2.9 ms, into a release of 5 ms, so the
              // ducking has begun but cannot be complete.
              EXPECT_GT (r.sent[2], 0.0);
              EXPECT_LT (r.sent[2], 1.0);

              // Zero means not found yet. This is unambiguous because the search starts at block
              // 1, the first quiet one.
              size_t firstFull = 0;
              // Starting from 0 makes the first quiet block prove that it already ducks a little.
              double previous = 0.0;

              for (size_t i = 1; i < r.sent.size() && firstFull == 0; ++i)
              {
                  // An assertion inside the lambda returns from the lambda only; the remaining
                  // rows of the table still run.
                  ASSERT_FALSE (std::isnan (r.sent[i])) << "block " << i << ": still moving";
                  EXPECT_GT (r.sent[i], previous);
                  previous = r.sent[i];

                  // The comparison is exact on purpose: the ducking has to arrive at 1.0 and stop
                  // there. A value that only crept closer would never set firstFull.
                  if (r.sent[i] == 1.0)
                      firstFull = i;
              }

              // Also guards the loop below, which would start among the moving blocks if full
              // ducking had never been found.
              ASSERT_GT (firstFull, 0u);

              for (size_t i = firstFull + 1; i < r.sent.size(); ++i)
                  EXPECT_TRUE (std::isnan (r.sent[i])) << "block " << i << ": unchanged values are not sent";

              EXPECT_EQ (r.lastDisplayValue, 1.0f) << "the display shows it every block";
          } },

        { "limiter holds the threshold whatever the ratio",
          "dynamics.limiter",
          limiterRing,
          2,
          { { "Threshhold", -6.0 }, { "Attack", 0.0 }, { "Release", 10.0 }, { "Ratio", 8.0 } },
          [] (int, int) { return 1.0f; },
          256,
          false,
          { dbToGain (-6.0), dbToGain (-6.0) },
          1.0 - dbToGain (-6.0) },
        { "limiter sidechain leaves channel 2 undelayed",
          "dynamics.limiter",
          limiterRing,
          2,
          { { "Threshhold", -6.0 }, { "Attack", 10.0 }, { "Release", 10.0 }, { "Sidechain", 2.0 } },
          [ramp] (int ch, int i) { return ch == 0 ? 0.25f : ramp (ch, i); },
          2048,
          false,
          {},
          nothingSent,
          [=] (const Outcome& r)
          {
              // Compares every sample exactly. The key channel may be neither scaled nor delayed,
              // and the ramp would reveal a shift of a single sample.
              EXPECT_EQ (r.out[1], r.in[1]);
              // Sample 440 still comes from the empty delay line, and sample 442 already carries
              // input. Sample 441, the edge itself, is left open. Channel 1 is only tested for
              // being above 0 there, because the key signal on channel 2 decides its gain.
              EXPECT_EQ (r.out[0][(size_t) lookahead - 1], 0.0f) << "channel 1 is delayed by the attack time";
              EXPECT_GT (r.out[0][(size_t) lookahead + 1], 0.0f);
          } },
        { "limiter keyed on channel 2 lowers channel 1",
          "dynamics.limiter",
          limiterRing,
          2,
          { { "Threshhold", -12.0 }, { "Attack", 0.0 }, { "Release", 0.0 }, { "Sidechain", 2.0 } },
          [] (int ch, int) { return ch == 0 ? 0.1f : 1.0f; },
          256,
          false,
          { 0.1f * dbToGain (-12.0), 1.0f },
          1.0 - dbToGain (-12.0) },
        { "limiter look-ahead stops at 4095 samples",
          "dynamics.limiter",
          limiterRing,
          1,
          { { "Attack", 250.0 } },
          [] (int, int i) { return i == 0 ? 0.5f : 0.0f; },
          4200,
          false,
          { 0.0f },
          nothingSent,
          [] (const Outcome& r)
          {
              // 250 ms would be 11025 samples, but the impulse has to appear at index 4095, at
              // full height. The row is 4200 samples long to reach just past it.
              EXPECT_EQ (r.out[0][4095], 0.5f);
              EXPECT_EQ (r.out[0][4094], 0.0f);
          } },

        { "updown_comp with both ratios 1 settles at a gain of 1",
          "dynamics.updown_comp",
          updownRing,
          2,
          {},
          [] (int ch, int) { return ch == 0 ? 0.5f : -0.25f; },
          8192,
          false,
          { 0.5f, -0.25f },
          1.0,
          [] (const Outcome& r) { EXPECT_NEAR (r.lastDisplayValue, 1.0f, 1.0e-4f); } },
        { "updown_comp processes a one-channel block as one channel",
          "dynamics.updown_comp",
          updownRing,
          1,
          { { "RMS", 0.0 } },
          [] (int, int) { return 0.5f; },
          4096,
          false,
          { 0.5f },
          1.0 },
        { "updown_comp lowers loud signals",
          "dynamics.updown_comp",
          updownRing,
          1,
          { { "HighThreshold", -12.0 }, { "HighRatio", 4.0 }, { "Knee", 0.0 }, { "RMS", 0.0 } },
          [] (int, int) { return 0.8f; },
          8192,
          false,
          { dbToGain (-12.0) + (0.8f - dbToGain (-12.0)) / 4.0f },
          (dbToGain (-12.0) + (0.8 - dbToGain (-12.0)) / 4.0) / 0.8 },
        { "updown_comp raises quiet signals",
          "dynamics.updown_comp",
          updownRing,
          1,
          { { "LowThreshold", -20.0 }, { "LowRatio", 2.0 }, { "Knee", 0.0 }, { "RMS", 0.0 } },
          [] (int, int) { return 0.05f; },
          8192,
          true,
          { 0.075f },
          1.0 },

        { "envelope follower replaces the audio with its envelope",
          "dynamics.envelope_follower",
          followerRing,
          2,
          { { "Attack", 0.0 }, { "ProcessSignal", 1.0 } },
          [] (int ch, int) { return ch == 0 ? -0.6f : 0.3f; },
          64,
          false,
          { 0.6f, 0.6f },
          0.6f,
          [] (const Outcome& r) { EXPECT_EQ (r.out[0][0], 0.6f) << "an attack of 0 follows at once"; } },
        { "envelope follower leaves the audio by default",
          "dynamics.envelope_follower",
          followerRing,
          1,
          { { "Attack", 10.0 } },
          [] (int, int) { return 0.5f; },
          64,
          true,
          { 0.5f },
          nothingSent,
          [] (const Outcome& r)
          {
              // This row runs in frames, so entry 0 is the envelope after one single sample.
              EXPECT_GT (r.sent[0], 0.0);
              // 64 samples are about 1.45 ms of an attack of 10 ms, so the envelope must still be
              // below the constant input of 0.5.
              EXPECT_LT (r.sent.back(), 0.5);
              EXPECT_GT (r.sent.back(), r.sent[0]);
          } },
    };

    // Each row gets a new node, so no envelope or delay line carries over from one row to the
    // next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = runCase (c);

        // Must be an assertion that ends the test: after a failed build r.out is empty, and
        // indexing it below would read out of range.
        ASSERT_EQ (r.out.size(), (size_t) c.numChannels);

        for (size_t ch = 0; ch < c.lastOutput.size(); ++ch)
        {
            // Only the last sample counts, when the envelope has settled; the tolerance covers
            // what is left of an exponential approach.
            EXPECT_NEAR (r.out[ch].back(), c.lastOutput[ch], 1.0e-3f) << "channel " << ch + 1;
        }

        // A NaN expectation is left out, because a comparison with NaN fails even if both sides
        // are NaN. It does not mean that nothing was sent: the follower row with an attack of 10
        // sends a value for every frame. Rows that care look into r.sent in their check.
        if (!std::isnan (c.lastSent))
        {
            EXPECT_NEAR (r.lastSent(), c.lastSent, 1.0e-3);
        }

        // Calling an empty std::function throws, so rows without a check are filtered here.
        if (c.check)
            c.check (r);
    }
}

// Builds every node of the family in a mono and in a polyphonic network. A node that cannot run
// per voice is replaced by a placeholder with the same parameters, which reports an error when
// prepared.
TEST_F (DynamicsNodeTest, ParametersAndDescriptionsInMonoAndPolyNetworks)
{
    struct Case
    {
        const char* path;
        const char* parameters;
        const char* description;
        // Does double duty: a text here also marks the node as refused in a polyphonic network,
        // and an empty string marks it as allowed.
        const char* polyDescription;
    };

    const Case cases[] = {
        { "dynamics.gate", "Threshhold,Attack,Release,Ratio,Sidechain",
          "A gate effect with the ducking amount as modulation signal", "(not available in a poly network)" },
        { "dynamics.comp", "Threshhold,Attack,Release,Ratio,Sidechain",
          "A compressor with the ducking amount as modulation signal", "(not available in a poly network)" },
        { "dynamics.limiter", "Threshhold,Attack,Release,Ratio,Sidechain",
          "A limiter with the ducking amount as modulation signal", "(not available in a poly network)" },
        { "dynamics.updown_comp", "LowThreshold,LowRatio,HighThreshold,HighRatio,Knee,Attack,Release,RMS",
          "A compressor with adjustable knee, RMS detection and upwards compression",
          "(not available in a poly network)" },
        { "dynamics.envelope_follower", "Attack,Release,ProcessSignal", "", "" },
    };

    // The third argument makes the network polyphonic; the fixture's own network leaves it out and
    // is mono.
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };

    for (const auto& c : cases)
    {
        for (auto* n : { &network, &poly })
        {
            const bool isPoly = n == &poly;
            SCOPED_TRACE (juce::String (c.path) + (isPoly ? " poly" : " mono"));
            auto node = build (*n, c.path);
            ASSERT_NE (node, nullptr);
            // Holds for the placeholders too: they stay modulation nodes, so connections to them
            // keep their type.
            ASSERT_NE (dynamic_cast<InterpretedModNode*> (node.get()), nullptr);

            juce::StringArray names;

            for (int i = 0; i < node->getNumParameters(); ++i)
                names.add (node->getParameterFromIndex (i)->getId());

            // Joined into one string, so a changed order fails as well as a missing or renamed
            // parameter; the parameters are reached by index here.
            EXPECT_EQ (names.joinIntoString (","), c.parameters);
            EXPECT_EQ (node->getNodeDescription(), isPoly ? c.polyDescription : c.description);
            // In the polyphonic network this is true even for a refused node.
            EXPECT_EQ (node->isPolyphonic(), isPoly);

            // The error is looked up only after prepare, the step that raises it; building a
            // refused node succeeds.
            node->prepare ({ sampleRate, blockSize, 2, n->getPolyHandler() });
            const auto error = n->getErrorHandler().getErrorForNode (node.get());
            // Example: dynamics.comp has a text for the polyphonic case, so it must give
            // IllegalPolyphony there and 0 in mono. The follower has none and must give 0 in both.
            const bool refused = isPoly && juce::String (c.polyDescription).isNotEmpty();
            EXPECT_EQ (error.code, refused ? (int) Error::IllegalPolyphony : 0);

            if (refused)
            {
                // The placeholder leaves the audio alone and sends nothing.
                float l[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, r[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
                float* channels[] = { l, r };
                ProcessDataDyn d{ channels, nullptr, 4, 0, 2 };
                node->process (d);
                EXPECT_EQ (l[3], 1.0f);
            }
        }
    }

    // Asked after the loop, when placeholders have been built in the polyphonic network.
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("illegal_poly", PropertyIds::IsPolyphonic))
        << "the placeholders register as polyphonic";
}

// Uses the wrapper without a node or network, as the parameter conversion needs neither.
TEST (DynamicsWrapper, SidechainTakesTheIntegerPartAndRatioReachesOnlyTheCompressor)
{
    struct Case
    {
        double value;
        SidechainMode mode;
    };

    // One object for all rows, so each value also has to replace the mode the row before it left
    // behind.
    comp c;

    // 1.7 is cut to 1 and not rounded to 2. Values past the last mode stay at Sidechain, and both
    // negative values and NaN fall back to Disabled, so no input can give a mode outside the enum.
    for (const auto& m : { Case{ 1.7, SidechainMode::Original }, Case{ 2.0, SidechainMode::Sidechain },
                           Case{ 5.0, SidechainMode::Sidechain }, Case{ -1.0, SidechainMode::Disabled },
                           Case{ std::nan (""), SidechainMode::Disabled } })
    {
        c.setSidechain (m.value);
        EXPECT_EQ (c.getSidechainMode(), m.mode) << m.value;
    }

    c.setRatio (4.0);
    // The stage keeps the ratio as it was set, 4 and not the slope 1/4 that the gain is worked out
    // from.
    EXPECT_EQ (c.getStage().getRatio(), 4.0);
}

// Tests the static curve from input to output level, all in linear amplitude. Outside the knees it
// is threshold + (x - threshold) / ratio: 0.5 + 0.4 / 4 = 0.6 above the high threshold and 0.1 -
// 0.05 / 2 = 0.075 below the low one.
TEST (UpDownCompCurve, SegmentsKneesAndTheLowLevelBlend)
{
    struct Case
    {
        const char* what;
        // In the order of computeCurve's arguments, so the rows can be read like calls.
        float x, lowThreshold, lowRatio, highThreshold, highRatio, knee;
        float expected;
    };

    // Below this level the curve is blended with the plain input. Without the blend, silence under
    // a threshold of 0.1 with ratio 4 would come out as 0.1 - 0.1 / 4 = 0.075.
    const float limit = updown_comp::lowLevelLimit;

    // The knee rows sit right on a threshold with a knee of 0.2: the level is 0.1 into the knee,
    // and 0.1 squared over twice the knee is 0.01 / 0.4 = 0.025. Times 1 / 2 - 1 that moves the
    // output by 0.0125, down to 0.4875 at the high threshold and up to 0.1125 at the low one. With
    // equal thresholds the knee of 0.3 has no effect: 0.5 - 0.3 / 2 = 0.35.
    const Case cases[] = {
        { "unity ratios leave every level", 0.3f, 0.1f, 1.0f, 0.5f, 1.0f, 0.15f, 0.3f },
        { "unity ratios cap at 1", 1.5f, 0.1f, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f },
        { "between the thresholds", 0.3f, 0.1f, 4.0f, 0.5f, 4.0f, 0.0f, 0.3f },
        { "above the high threshold", 0.9f, 0.1f, 4.0f, 0.5f, 4.0f, 0.0f, 0.6f },
        { "below the low threshold goes up", 0.05f, 0.1f, 2.0f, 0.5f, 1.0f, 0.0f, 0.075f },
        { "equal thresholds: no knee", 0.2f, 0.5f, 2.0f, 0.5f, 2.0f, 0.3f, 0.35f },
        { "in the upper knee", 0.5f, 0.1f, 1.0f, 0.5f, 2.0f, 0.2f, 0.5f + 0.01f * (0.5f - 1.0f) / 0.4f },
        { "in the lower knee", 0.1f, 0.1f, 2.0f, 0.5f, 1.0f, 0.2f, 0.1f - 0.01f * (0.5f - 1.0f) / 0.4f },
        { "silence stays silence", 0.0f, 0.1f, 4.0f, 0.5f, 1.0f, 0.0f, 0.0f },
        { "half the low limit blends halfway", limit * 0.5f, 0.1f, 4.0f, 0.5f, 1.0f, 0.0f,
          0.5f * limit * 0.5f + 0.5f * (0.1f + (limit * 0.5f - 0.1f) / 4.0f) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (updown_comp::computeCurve (c.x, c.lowThreshold, c.lowRatio, c.highThreshold, c.highRatio, c.knee),
                     c.expected, 1.0e-5f)
            << c.what;
}

// The envelopes are kept per voice, and reset acts on the current voice or, outside any voice, on
// all of them. A reset that cleared every slot at each voice start would cut the envelopes of
// notes still sounding.
TEST (EnvelopeFollower, AResetWhileOneVoiceStartsLeavesTheOtherVoicesEnvelopes)
{
    NodePropertyRegistry::Holder registry;
    PolyHandler handler (true);
    envelope_follower<256> follower;
    // With an attack of 0 the envelope takes the input at once, and 0.5 has an exact binary form,
    // so the comparisons below can be exact.
    follower.setAttack (0.0);
    follower.prepare ({ sampleRate, blockSize, 1, &handler });

    {
        // The setter makes voice 0 current until the end of the braces. The scope has to close
        // before another voice is chosen and before the final reset.
        const PolyHandler::ScopedVoiceSetter voice (handler, 0);
        MonoFrame frame{ 0.5f };
        follower.processFrame (frame);
    }

    ASSERT_EQ (follower.getState (0).envelope, 0.5);

    {
        const PolyHandler::ScopedVoiceSetter voice (handler, 1);
        // Voice 1 is current here, so only its slot may be cleared.
        follower.reset();
    }

    EXPECT_EQ (follower.getState (0).envelope, 0.5) << "another voice's start leaves this voice";

    follower.reset();
    EXPECT_EQ (follower.getState (0).envelope, 0.0) << "outside the voices every slot is cleared";
}

// The gain depends on an envelope taken over a window of past samples, so a reset has to empty the
// window as well as the envelope.
TEST (UpDownComp, ResetClearsTheRmsWindowAndSilenceGivesNoGain)
{
    updown_comp u;
    // Prepared without a voice handler: this object keeps a single state and runs outside a
    // network.
    u.prepare ({ sampleRate, blockSize, 2, nullptr });
    u.reset();
    // 30 ms at 44100 Hz is exactly 1323 samples, so no rounding is involved here.
    EXPECT_EQ (u.getRmsLength(), 1323);

    // 30 ms at 150 Hz is 4.5 samples: the even 4.
    updown_comp slow;
    slow.prepare ({ 150.0, blockSize, 2, nullptr });
    EXPECT_EQ (slow.getRmsLength(), 4);

    StereoFrame f{ 0.0f, 0.0f };
    u.processFrame (f);
    // The case to keep an eye on is a division by the envelope: at 0 it must give a plain 0 and
    // not NaN.
    EXPECT_EQ (u.getGain(), 0.0f) << "an envelope of 0 gives a gain of 0";

    // 100 frames fill only part of the 1323-sample window, so all of them would still be in it
    // when the reset comes.
    for (int i = 0; i < 100; ++i)
    {
        StereoFrame loud{ 0.5f, 0.5f };
        u.processFrame (loud);
    }

    // Makes sure there is something to clear; without it the checks after the reset could pass on
    // an envelope that never moved.
    EXPECT_GT (u.getEnvelope(), 0.0);
    u.reset();
    EXPECT_EQ (u.getEnvelope(), 0.0);

    StereoFrame quiet{ 0.0f, 0.0f };
    // The zero envelope right after reset does not prove that the window is empty. One silent
    // frame makes the object work out its level again, and leftover samples would show as a value
    // above 0.
    u.processFrame (quiet);
    EXPECT_EQ (u.getEnvelope(), 0.0) << "the window holds nothing of before";
}

} // namespace
} // namespace radedodade::dynamics
