// The modulation source nodes: global_mod and matrix_mod over a test source whose slots give
// known signals, their connections, the sample-rate check, reading source buffers in blocks
// and the hand-over of tables pushed beside the audio thread.

#include "radedodade/core/NetworkError.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/core/ModSourceNodes.h"
#include "runtime/events/VezuEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace radedodade::core
{
namespace
{

using modulation::ModulationSignal;
using modulation::SignalSource;

/** One slot's object: a constant or a buffer of count valid values. */
struct TestSignal
{
    // Slots hold a plain function pointer and a context pointer, so this is static and finds its
    // object through the context. The result points into the object, at its values and its count,
    // so the object must stay put and alive while a source lists it. Without values the data
    // pointer is null and the constant counts.
    static ModulationSignal get (void* context, const vezu::VezuEvent&, bool)
    {
        auto& s = *static_cast<TestSignal*> (context);
        return { s.kind, s.values.empty() ? nullptr : s.values.data(), s.constant, &s.count };
    }

    int kind = ModulationSignal::TimeVariant;
    float constant = 0.0f;
    std::vector<float> values;
    int count = 0;
};

// Type 4 and hash 1 are the pair the nodes under test accept; another type or hash makes a source
// they ignore.
struct TestSource : public vezu::runtime_target::signal_source_list
{
    TestSource (int t = 4, int h = 1) : type (t), hash (h) {}
    int getRuntimeHash() const override { return hash; }
    int getType() const override { return type; }

    // Fills the slots from 0 up in the order of the list, leaves the rest at their default and
    // hands the finished table over in one call. The table keeps the pointers, so the signals have
    // to outlive their use. The block size stays 64, even in tests whose nodes run other sizes.
    void publish (double rate, std::initializer_list<TestSignal*> signals)
    {
        SignalSource table;
        table.sampleRate = rate;
        table.blockSize = 64;
        int i = 0;

        for (auto* s : signals)
            table.slots[(size_t) i++] = { s, TestSignal::get };

        setTable (table);
    }

    int type, hash;
};

TestSignal constant (float v)
{
    TestSignal s;
    s.constant = v;
    return s;
}

// Each value equals its own index, so the output tells which index was read.
TestSignal modSourceNodeRamp (int count)
{
    TestSignal s;
    s.count = count;

    for (int i = 0; i < count; ++i)
        s.values.push_back ((float) i);

    return s;
}

// Without a handler voiceIndex is null, which is what the monophonic nodes here get.
PrepareSpecs modSourceNodeSpecsAt (double rate, int blockSize, PolyHandler* h = nullptr)
{
    PrepareSpecs s;
    s.sampleRate = rate;
    s.blockSize = blockSize;
    s.numChannels = 1;
    s.voiceIndex = h;
    return s;
}

template <typename Node> void processBlock (Node& n, std::vector<float>& channel)
{
    float* channels[1] = { channel.data() };
    ProcessDataDyn d;
    d.channels = channels;
    d.numChannels = 1;
    d.numSamples = (int) channel.size();
    n.process (d);
}

// Fixture members outlive the locals of a test body, so nodes made there go before the source and
// the registry do.
struct ModSourceNodeTest : public ::testing::Test
{
    NodePropertyRegistry::Holder registry;
    TestSource source;
};

TEST_F (ModSourceNodeTest, GlobalModCombinesValueIntensityAndTheSignalByMode)
{
    struct Case
    {
        const char* what;
        double mode, value, intensity;
        int kind; // -1: the index names no slot
        float signal;
        bool processSignal;
        float expected;
    };

    // Gain takes intensity * (1 - signal) off the value: 1 - 0.75 = 0.25, while 0.5 - 0.75 is
    // limited to 0. Unipolar adds intensity * signal, 0.25 + 0.5 * 0.5 = 0.5. Bipolar adds
    // intensity * (2 * signal - 1), so a signal of 0.5 changes nothing and a signal of 0 gives 0.5
    // - 0.5 = 0.
    const Case cases[] = {
        { "gain passes the signal", 0, 1.0, 1.0, ModulationSignal::TimeVariant, 0.25f, false, 0.25f },
        { "gain of a half value is limited to 0", 0, 0.5, 1.0, ModulationSignal::TimeVariant, 0.25f, false, 0.0f },
        { "no intensity gives the value", 0, 1.0, 0.0, ModulationSignal::Envelope, 0.25f, false, 1.0f },
        { "unipolar adds", 1, 0.25, 0.5, ModulationSignal::VoiceStart, 0.5f, false, 0.5f },
        { "unipolar is limited to 1", 1, 1.0, 1.0, ModulationSignal::TimeVariant, 0.5f, false, 1.0f },
        { "bipolar at the centre keeps the value", 2, 0.3, 1.0, ModulationSignal::TimeVariant, 0.5f, false, 0.3f },
        { "bipolar below the centre", 2, 0.5, 0.5, ModulationSignal::TimeVariant, 0.0f, true, 0.0f },
        { "no slot gives the value", 0, 0.7, 1.0, -1, 0.0f, true, 0.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto signal = constant (c.signal);
        // Kind -1 only marks the row; the signal still gets a real kind, and the source index of
        // -1 set below is what leaves the node without a slot.
        signal.kind = c.kind < 0 ? ModulationSignal::TimeVariant : c.kind;

        global_mod<1> node;
        node.connectToRuntimeTarget (true, source.createConnection());
        source.publish (44100.0, { &signal });
        node.setMode (c.mode);
        node.setValue (c.value);
        node.setIntensity (c.intensity);
        node.setProcessSignal (c.processSignal ? 1.0 : 0.0);
        node.setSourceIndex (c.kind < 0 ? -1.0 : 0.0);
        node.prepare (modSourceNodeSpecsAt (44100.0, 64));

        std::vector<float> audio (64, 0.125f);
        processBlock (node, audio);

        // Starts outside the range of expected values, so a call that writes nothing cannot pass.
        double v = -1.0;
        ASSERT_TRUE (node.handleModulation (v));
        EXPECT_NEAR (v, c.expected, 1.0e-6);
        EXPECT_FALSE (node.handleModulation (v)) << "once per call";
        // With processSignal off the audio keeps its 0.125; with it on the modulation value
        // replaces the samples.
        EXPECT_FLOAT_EQ (audio[63], c.processSignal ? c.expected : 0.125f);
    }
}

TEST_F (ModSourceNodeTest, MatrixModAppliesTheRowToTheFirstChannel)
{
    struct Case
    {
        const char* what;
        double mode, intensity, inverted, zero, auxIntensity;
        float main, aux; // aux < 0: no auxiliary slot
        float expectedSample, expectedValue;
    };

    // Scale multiplies by 1 - intensity * (1 - signal): 0.8 * 0.5 = 0.4, and around the centre 0.5
    // + 0.3 * 0 = 0.5. Adding gives 0.8 + 0.75 = 1.55 once 0.25 is inverted, and bipolar 0.8 + 0.5
    // * 1 = 1.3. An auxiliary signal of 0 at full AuxIntensity takes the intensity down to 0.
    const Case cases[] = {
        { "no intensity: unchanged in scale", 0, 0.0, 0, 0, 0, 0.5f, -1, 0.8f, 1.0f },
        { "no intensity: nothing added", 1, 0.0, 0, 0, 0, 0.5f, -1, 0.8f, 0.0f },
        { "scale around the centre", 0, 1.0, 0, 1, 0, 0.0f, -1, 0.5f, 0.0f },
        { "scale from the left", 0, 1.0, 0, 0, 0, 0.5f, -1, 0.4f, 0.5f },
        { "inverted before the formula", 1, 1.0, 1, 0, 0, 0.25f, -1, 1.55f, 0.75f },
        { "bipolar", 2, 0.5, 0, 0, 0, 1.0f, -1, 1.3f, 0.5f },
        { "aux intensity 1 with aux 0 gives no intensity", 1, 1.0, 0, 0, 1, 0.5f, 0.0f, 0.8f, 0.0f },
        { "aux intensity 0 is the intensity alone", 1, 1.0, 0, 0, 0, 0.5f, 0.0f, 1.3f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto main = constant (c.main);
        auto aux = constant (c.aux);

        matrix_mod<1> node;
        node.connectToRuntimeTarget (true, source.createConnection());
        // Slot 1 is filled in either case; an index of -1 is what turns the auxiliary input off.
        source.publish (48000.0, { &main, &aux });
        node.setSourceIndex (0);
        node.setAuxIndex (c.aux < 0.0f ? -1 : 1);
        node.setMode (c.mode);
        node.setIntensity (c.intensity);
        node.setInverted (c.inverted);
        node.setZeroPosition (c.zero);
        node.setAuxIntensity (c.auxIntensity);
        node.prepare (modSourceNodeSpecsAt (48000.0, 64));

        std::vector<float> audio (64, 0.8f);
        processBlock (node, audio);

        double v = -1.0;
        ASSERT_TRUE (node.handleModulation (v));
        EXPECT_NEAR (v, c.expectedValue, 1.0e-6);
        // Checking the first sample as well shows that intensities set before prepare apply at
        // once, without a glide.
        EXPECT_NEAR (audio[0], c.expectedSample, 1.0e-6);
        EXPECT_NEAR (audio[63], c.expectedSample, 1.0e-6);
    }
}

TEST_F (ModSourceNodeTest, MatrixModGlidesItsIntensitiesOverTwentyMillisecondsOfSamples)
{
    struct Case
    {
        const char* what;
        double intensity, auxIntensity; // before and after: the first is changed
        // True moves AuxIntensity to 1, false moves Intensity to 0; the auxiliary signal is 0, so
        // both take the effective intensity from 1 to 0.
        bool changeAux;
        int blockSize;
    };

    // The inner sources step their ramps once per sample, so they are measured at the sample
    // rate: 20 ms at 48 kHz are 960 samples whatever the block size, and the value falls
    // steadily from 1.3 to 0.8 over them.
    const Case cases[] = {
        { "Intensity 1 to 0, blocks of 64", 1.0, 0.0, false, 64 },
        { "AuxIntensity 0 to 1, blocks of 64", 1.0, 0.0, true, 64 },
        { "Intensity 1 to 0, blocks of 512", 1.0, 0.0, false, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto main = constant (0.5f);
        auto aux = constant (0.0f);

        matrix_mod<1> node;
        node.connectToRuntimeTarget (true, source.createConnection());
        source.publish (48000.0, { &main, &aux });
        node.setSourceIndex (0);
        node.setAuxIndex (1);
        node.setMode (1);
        node.setIntensity (c.intensity);
        node.setAuxIntensity (c.auxIntensity);
        node.prepare (modSourceNodeSpecsAt (48000.0, c.blockSize));
        node.reset();

        std::vector<float> audio ((size_t) c.blockSize, 0.8f);
        processBlock (node, audio);
        EXPECT_NEAR (audio.back(), 1.3f, 1.0e-6);

        if (c.changeAux)
            node.setAuxIntensity (1.0);
        else
            node.setIntensity (0.0);

        std::vector<float> out;

        // Blocks are refilled with 0.8 because the node works in place, and collected until the
        // 960 ramp samples are well past: 19 blocks of 64 give 1216, 3 of 512 give 1536.
        while (out.size() < 1200)
        {
            std::fill (audio.begin(), audio.end(), 0.8f);
            processBlock (node, audio);
            out.insert (out.end(), audio.begin(), audio.end());
        }

        EXPECT_GT (out[0], 1.29f) << "the ramp starts where it was";
        // Sample 479 ends 480 of 960 steps, so half of the 0.5 is gone: 1.3 - 0.25 = 1.05.
        EXPECT_NEAR (out[479], 1.05f, 0.01f) << "half way after 10 ms";
        EXPECT_GT (out[900], 0.8f + 1.0e-4f) << "still gliding before 20 ms";

        // The small slack allows for rounding in the falling ramp. Index 960 is left to neither
        // loop, and from 961 on the value has to rest at 0.8.
        for (size_t i = 1; i < 960; ++i)
            ASSERT_LE (out[i], out[i - 1] + 1.0e-6f) << i;

        for (size_t i = 961; i < out.size(); ++i)
            ASSERT_NEAR (out[i], 0.8f, 1.0e-5) << i;
    }
}

TEST_F (ModSourceNodeTest, ASourceAtAnotherRateIsErrorSevenAndTheNodesStayIdle)
{
    auto signal = constant (0.5f);
    source.publish (48000.0, { &signal });

    global_mod<1> global;
    matrix_mod<1> matrix;
    global.connectToRuntimeTarget (true, source.createConnection());
    matrix.connectToRuntimeTarget (true, source.createConnection());
    global.setProcessSignal (1.0);
    matrix.setSourceIndex (0);
    matrix.setIntensity (1.0);

    // Two lambdas have two types; std::function gives the list a single element type.
    for (auto prepare : { std::function<void()> ([&] { global.prepare (modSourceNodeSpecsAt (44100.0, 64)); }),
                          std::function<void()> ([&] { matrix.prepare (modSourceNodeSpecsAt (44100.0, 64)); }) })
    {
        try
        {
            prepare();
            ADD_FAILURE() << "no error";
        }
        catch (const Error& e)
        {
            // The error carries the source's rate first and the node's rate second.
            EXPECT_EQ (e, (Error{ Error::SampleRateMismatch, 48000, 44100 }));
        }
    }

    EXPECT_EQ (global.getLinkState(), modulation::SampleRateMismatch);
    EXPECT_FALSE (matrix.isPrepared());

    std::vector<float> audio (64, 0.25f);
    processBlock (global, audio);
    processBlock (matrix, audio);
    double v = 0.0;
    // No modulation value is offered and the audio keeps its 0.25, even though processing the
    // signal is switched on for the global node.
    EXPECT_FALSE (global.handleModulation (v));
    EXPECT_FALSE (matrix.handleModulation (v));
    EXPECT_EQ (audio, std::vector<float> (64, 0.25f));

    // The same rate again: the matrix gets its work buffers and runs.
    source.publish (44100.0, { &signal });
    // With a matching table published, preparing again succeeds; the default mode then scales 0.25
    // by the signal of 0.5 to 0.125.
    matrix.prepare (modSourceNodeSpecsAt (44100.0, 64));
    processBlock (matrix, audio);
    EXPECT_TRUE (matrix.handleModulation (v));
    EXPECT_FLOAT_EQ (audio[10], 0.125f);
}

TEST_F (ModSourceNodeTest, SourceBuffersNeverReadPastTheirValidCount)
{
    struct Case
    {
        int count, blockSize, numBlocks;
    };

    // 512 by 128 ends exactly with the fourth block; by 100 the sixth block has 12 values left and
    // holds 511 for its other 88 samples; with 48 values and blocks of 64, each block holds 47
    // from index 47 on.
    for (const auto& c : { Case{ 512, 128, 5 }, Case{ 512, 512, 2 }, Case{ 512, 100, 7 }, Case{ 48, 64, 3 } })
    {
        SCOPED_TRACE (juce::String (c.count) + " in blocks of " + juce::String (c.blockSize));
        auto signal = modSourceNodeRamp (c.count);
        source.publish (44100.0, { &signal });

        global_mod<1> node;
        node.connectToRuntimeTarget (true, source.createConnection());
        node.setProcessSignal (1.0);
        node.setMode (1.0);
        node.setValue (0.0);
        // Unipolar from 0 with this factor turns index i into i / 1024, which stays below the
        // limit of 1 for 512 values.
        node.setIntensity (1.0 / 1024.0);
        node.prepare (modSourceNodeSpecsAt (44100.0, c.blockSize));

        // A block that runs past the valid count holds the last valid value; the next one
        // starts at the beginning again.
        int position = 0;

        for (int b = 0; b < c.numBlocks; ++b)
        {
            std::vector<float> audio ((size_t) c.blockSize, 0.0f);
            processBlock (node, audio);

            for (int i = 0; i < c.blockSize; ++i)
            {
                const int expected = juce::jmin (position, c.count - 1);
                ASSERT_NEAR (audio[(size_t) i], (float) expected / 1024.0f, 1.0e-6)
                    << "block " << b << ", sample " << i;
                ++position;
            }

            // The wrap comes at a block's end only; position may run past the count inside a
            // block.
            if (position >= c.count)
                position = 0;
        }
    }
}

TEST_F (ModSourceNodeTest, APolyphonicVoiceReadsFromItsNoteOnTimestamp)
{
    auto signal = modSourceNodeRamp (512);
    source.publish (44100.0, { &signal });

    PolyHandler handler (true);
    global_mod<256> node;
    node.connectToRuntimeTarget (true, source.createConnection());
    node.setMode (1.0);
    node.setValue (0.0);
    node.setIntensity (1.0 / 1024.0);
    node.prepare (modSourceNodeSpecsAt (44100.0, 64, &handler));

    // The voice has to be current when the note-on arrives, since the checks below expect the
    // event to set the read index of voice 3.
    PolyHandler::ScopedVoiceSetter voice (handler, 3);
    vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
    on.setTimeStamp (100);
    node.handleVezuEvent (on);

    EXPECT_EQ (node.getVoiceState (3).readIndex, 100);
    double v = 0.0;
    ASSERT_TRUE (node.handleModulation (v));
    // Right after the event, with no block processed, the offered value is the ramp's own 100, not
    // 100 / 1024.
    EXPECT_DOUBLE_EQ (v, 100.0);

    // A timestamp past the count stays inside the buffer.
    on.setTimeStamp (700);
    node.handleVezuEvent (on);
    // The index wraps round instead of stopping at the end: 700 becomes 188.
    EXPECT_EQ (node.getVoiceState (3).readIndex, 700 % 512);
}

TEST_F (ModSourceNodeTest, ASecondSourceOfTheirKindIsIgnoredAndEitherSideEndsTheConnection)
{
    TestSource otherType (5, 1), otherHash (4, 2), second;

    {
        global_mod<1> node;
        node.connectToRuntimeTarget (true, otherType.createConnection());
        node.connectToRuntimeTarget (true, otherHash.createConnection());
        // A default connection names no source and is ignored like the two that do not match.
        node.connectToRuntimeTarget (true, vezu::runtime_target::connection());
        EXPECT_EQ (node.getConnectedSource(), nullptr);

        node.connectToRuntimeTarget (true, source.createConnection());
        node.connectToRuntimeTarget (true, second.createConnection());
        EXPECT_EQ (node.getConnectedSource(), &source) << "a second source of the hash is ignored";
        EXPECT_EQ (source.getNumTargets(), 1);
        EXPECT_EQ (second.getNumTargets(), 0);

        node.connectToRuntimeTarget (false, second.createConnection());
        EXPECT_EQ (node.getConnectedSource(), &source) << "removing another source changes nothing";
        node.connectToRuntimeTarget (false, source.createConnection());
        EXPECT_EQ (node.getConnectedSource(), nullptr);
        EXPECT_EQ (source.getNumTargets(), 0);

        node.connectToRuntimeTarget (true, second.createConnection());
        EXPECT_EQ (node.getConnectedSource(), &second) << "once free, the node takes the next one";
        node.connectToRuntimeTarget (false, second.createConnection());

        // Still connected at the end of the scope, so the check after it sees whether destroying
        // the node takes it off the source's list.
        node.connectToRuntimeTarget (true, source.createConnection());
    }

    EXPECT_EQ (source.getNumTargets(), 0) << "the node disconnects as it goes";

    global_mod<1> node;
    auto signal = constant (0.5f);

    {
        // Dies while the node is still connected and prepared; the source's end has to clear the
        // node's pointer to it.
        TestSource shortLived;
        node.connectToRuntimeTarget (true, shortLived.createConnection());
        shortLived.publish (44100.0, { &signal });
        node.prepare (modSourceNodeSpecsAt (44100.0, 16));
        EXPECT_TRUE (node.isReady());
    }

    EXPECT_EQ (node.getConnectedSource(), nullptr);
    std::vector<float> audio (16, 0.0f);
    processBlock (node, audio);
    EXPECT_FALSE (node.isReady()) << "a deleted source leaves nothing to read";
}

TEST_F (ModSourceNodeTest, TablesPushedBesideTheAudioThreadAreTakenOverWhole)
{
    auto a = constant (0.25f);
    auto b = modSourceNodeRamp (64);

    global_mod<1> node;
    node.connectToRuntimeTarget (true, source.createConnection());
    source.publish (44100.0, { &a });
    node.setProcessSignal (1.0);
    node.setMode (1.0);
    node.setValue (0.0);
    // Multiples of 1 / 128 in this range are exact in float, which lets the ramp check below
    // compare the difference of two samples with ==.
    node.setIntensity (1.0 / 128.0);
    node.prepare (modSourceNodeSpecsAt (44100.0, 64));

    std::atomic<bool> done{ false };
    std::thread pusher (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                source.publish (44100.0, { (i % 2) == 0 ? &b : &a });

                // Every hundredth push also drops the connection and makes it again, so the
                // processing thread can meet moments without a source.
                if ((i % 100) == 0)
                {
                    node.connectToRuntimeTarget (false, source.createConnection());
                    node.connectToRuntimeTarget (true, source.createConnection());
                }
            }

            done = true;
        });

    std::vector<float> audio (64);
    int blocks = 0;

    // At least ten blocks run even if the pusher finishes first.
    while (!done.load() || blocks < 10)
    {
        std::fill (audio.begin(), audio.end(), 0.0f);
        processBlock (node, audio);

        // Whole tables only: a constant block or the ramp, never a mix.
        const bool isConstant = audio[0] == audio[63];
        const bool isRamp = audio[63] - audio[62] == 1.0f / 128.0f;
        ASSERT_TRUE (isConstant || isRamp || audio[0] == 0.0f) << audio[0] << " " << audio[63];
        ++blocks;
    }

    pusher.join();
}

TEST (RuntimeSourceOffer, ASourceOffersItsRecordToATargetsCallbackWithTheFlag)
{
    TestSource source (4, 1);
    // An empty callback cannot be told anything, so the offer reports false.
    EXPECT_FALSE (source.connectToTarget ({}, true));

    std::vector<std::pair<bool, vezu::runtime_target::connection>> told;
    const vezu::RuntimeTargetCallback callback = [&] (bool add, const vezu::runtime_target::connection& c)
    { told.emplace_back (add, c); };

    EXPECT_TRUE (source.connectToTarget (callback, true));
    EXPECT_TRUE (source.connectToTarget (callback, false));

    ASSERT_EQ (told.size(), 2u);
    EXPECT_TRUE (told[0].first);
    EXPECT_FALSE (told[1].first);

    // The record is the same for adding and removing; only the flag differs.
    for (const auto& [add, c] : told)
    {
        EXPECT_EQ (c.getType(), 4);
        EXPECT_EQ (c.getHash(), 1);
        EXPECT_EQ (c.source, static_cast<vezu::runtime_target::source_base*> (&source));
    }
}

} // namespace
} // namespace radedodade::core
