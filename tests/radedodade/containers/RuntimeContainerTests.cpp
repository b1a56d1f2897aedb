// The containers that change what their children see: the soft bypass fade, the MIDI and event
// containers, the block-size and frame containers and the oversampling containers, over
// networks built from trees.

#include "ContainerFixture.h"
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "radedodade/containers/BlockSizeNodes.h"
#include "radedodade/containers/OversampleNode.h"
#include "radedodade/containers/SoftBypassNode.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <thread>
#include <utility>

namespace
{

// Null comes back when the node found is no Recorder, and dynamic_cast passes a null pointer
// through as null. The refusal test relies on this for trees that hold no "rec"; the other callers
// use the result straight away, so their id must exist.
Recorder* recorder (DspNetwork& n, const juce::String& id = "rec")
{
    return dynamic_cast<Recorder*> (n.getNodeWithId (id));
}

// A juce::ValueTree is a handle to shared data, so the node passed by value is changed for the
// caller too; returning it just lets calls nest. The entry is appended without looking for one of
// the same ID, so use this once per property, before the network is built from the tree.
juce::ValueTree withProperty (juce::ValueTree node, const juce::Identifier& id, const juce::var& value)
{
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, id.toString(), nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    node.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (p, nullptr);
    return node;
}

// Changes the value of an entry that is already there. Without a matching ID, getChildWithProperty
// gives an invalid tree and nothing is written. Tree listeners are called during setProperty,
// which is why the tests can read the node's new state right afterwards.
void setNodeProperty (NodeBase* node, const juce::Identifier& id, const juce::var& value)
{
    node->getPropertyTree()
        .getChildWithProperty (PropertyIds::ID, id.toString())
        .setProperty (PropertyIds::Value, value, nullptr);
}

} // namespace

//==============================================================================
TEST_F (ContainerTest, SoftBypassRampLengthFollowsRateAndSmoothingTime)
{
    struct Case
    {
        double sampleRate;
        int smoothingTime, expectedSteps;
    };

    // Steps are rate times seconds: 44100 * 0.020 = 882 and 48000 * 0.020 = 960. Zero and negative
    // times mean no ramp at all. The last row shows the upper limit: 5000 ms at 1000 Hz would be
    // 5000 steps, but one second's worth, 1000, is expected.
    const Case cases[] = {
        { 44100.0, 20, 882 }, { 48000.0, 20, 960 }, { 44100.0, 0, 0 }, { 44100.0, -5, 0 }, { 1000.0, 5000, 1000 },
    };

    for (auto& c : cases)
    {
        // The property goes into the tree before build, so the ramp length checked below comes
        // from creation and prepareToPlay alone, with no later change involved.
        auto soft = withProperty (container ("soft", "soft_bypass", {}), PropertyIds::SmoothingTime, c.smoothingTime);
        auto n = build ({ soft }, 2, 64, c.sampleRate);
        auto* node = dynamic_cast<SoftBypassNode*> (n->getNodeWithId ("soft"));
        EXPECT_EQ (node->getNumRampSteps(), c.expectedSteps) << c.sampleRate << " " << c.smoothingTime;
    }
}

// The channel holds 1.0 and the child mutes it, so sample k of the fade comes out as 1 - k / 882.
// No smoothing time is set here; the expected values are those of an 882-step ramp at 44100 Hz.
TEST_F (ContainerTest, SoftBypassFadesOverTheRampAcrossBlocksAndEndsAtTheTarget)
{
    // A silent child: the output is the dry part of the fade, 1 - ramp.
    auto n = build ({ bypassed (container ("soft", "soft_bypass", { gain ("mute", 0.0) })) }, 1, 512);
    auto* soft = dynamic_cast<SoftBypassNode*> (n->getNodeWithId ("soft"));

    Block before (1, 512);
    before.run (*n);
    EXPECT_FLOAT_EQ (before.at (0, 100), 1.0f);

    // The change comes in between blocks and is taken up by the next one.
    soft->getValueTree().setProperty (PropertyIds::Bypassed, false, nullptr);
    // Still zero: the property change has only left a request, and the ramp is started by the
    // processing call. A fade started here would show 882 steps.
    EXPECT_EQ (soft->getRampStepsLeft(), 0);

    Block first (1, 512), second (1, 512), third (1, 512);
    first.run (*n);
    // One 512-sample block uses up 512 of the 882 steps, which leaves 370. The second block
    // therefore finishes the ramp after its first 370 samples and spends the other 142 at the
    // target.
    EXPECT_EQ (soft->getRampStepsLeft(), 370);
    second.run (*n);
    EXPECT_EQ (soft->getRampStepsLeft(), 0);
    third.run (*n);

    // The rows refer to the blocks, so the table has to follow the three runs. Sample 369 of the
    // second block is step 512 + 369 = 881, the last one before the target, and sample 370 is the
    // first one fully there.
    const struct
    {
        Block& block;
        int sample;
        float expected;
    } checks[] = {
        { first, 0, 1.0f },
        { first, 441, 0.5f },
        { first, 511, 1.0f - 511.0f / 882.0f },
        { second, 0, 1.0f - 512.0f / 882.0f },
        { second, 369, 1.0f - 881.0f / 882.0f },
        { second, 370, 0.0f }, // the last 142 samples at the target
        { second, 511, 0.0f },
        { third, 0, 0.0f },
    };

    // One step of the ramp is 1 / 882, about 0.0011, so a tolerance of 0.0001 absorbs rounding but
    // still catches a fade that is off by a single sample.
    for (auto& c : checks)
        EXPECT_NEAR (c.block.at (0, c.sample), c.expected, 1.0e-4f) << c.sample;
}

TEST_F (ContainerTest, SoftBypassResetsOnUnbypassEndsFadesOnTimeChangeAndFadesFrames)
{
    auto soft = bypassed (container ("soft", "soft_bypass", { makeNode ("rec", "core.recorder"), gain ("g", 2.0) }));
    auto n = build ({ soft }, 2, 64);
    auto* node = dynamic_cast<SoftBypassNode*> (n->getNodeWithId ("soft"));
    // The count is taken after build, because creation and preparation may have reset the recorder
    // already. Only the one reset caused by leaving the bypass is of interest.
    const auto resets = recorder (*n)->numResets;

    node->getValueTree().setProperty (PropertyIds::Bypassed, false, nullptr);
    Block b (2, 64);
    b.run (*n);
    EXPECT_EQ (recorder (*n)->numResets, resets + 1);
    // The ramp moves once per sample, not once per channel: 64 samples on two channels take 64
    // steps, not 128.
    EXPECT_EQ (node->getRampStepsLeft(), 882 - 64);

    // A new smoothing time ends the fade at its target.
    setNodeProperty (node, PropertyIds::SmoothingTime, 10);
    Block after (2, 64);
    after.run (*n);
    // 10 ms at 44100 Hz gives 441 steps. The running fade is dropped, not rescaled, so no steps
    // are left and channel 1 comes out with the whole gain: 2 * 2 = 4.
    EXPECT_EQ (node->getNumRampSteps(), 441);
    EXPECT_EQ (node->getRampStepsLeft(), 0);
    EXPECT_FLOAT_EQ (after.at (1, 10), 4.0f);

    // Frames: one step per frame, x (1 - g) + g F (g x); nine channels pass unchanged.
    node->setBypassed (true);
    float frame[2] = { 1.0f, 1.0f };
    FrameView f{ frame, 2 };
    node->processFrame (f);
    // The fade to bypass starts from the fully active side: for the first frame g is still 1, so
    // the result is 1 * 0 + 1 * 2 = 2. That frame uses one of the 441 steps.
    EXPECT_FLOAT_EQ (frame[0], 2.0f);
    EXPECT_EQ (node->getRampStepsLeft(), 440);

    float wide[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    FrameView w{ wide, 9 };
    node->processFrame (w);
    // A frame that is passed through must not move the ramp either, so the count stays at 440.
    EXPECT_EQ (node->getRampStepsLeft(), 440);
    EXPECT_FLOAT_EQ (wide[8], 1.0f);
}

TEST_F (ContainerTest, FixedBlocksCutTheBlockAndCarryEachEventInItsChunk)
{
    struct Case
    {
        const char* type;
        bool bypass;
        int blockSize;
        std::vector<int> expectedPieces;
        int expectedChildBlockSize;
    };

    // The last size is what the child is prepared for, which is not always what it gets: 32
    // samples go through as one piece, yet the child stays prepared for 64. Bypassed, the
    // container hands on the whole block and prepares for the host's 100. The short remainder
    // comes last, as in 20 = 8 + 8 + 4.
    const Case cases[] = {
        { "fix64_block", false, 100, { 64, 36 }, 64 },
        { "fix64_block", false, 32, { 32 }, 64 },
        { "fix64_block", true, 100, { 100 }, 100 },
        { "fix8_block", false, 20, { 8, 8, 4 }, 8 },
    };

    for (auto& c : cases)
    {
        auto t = container ("fix", c.type, { makeNode ("rec", "core.recorder") });

        // The returned handle can be dropped, as t refers to the same data that bypassed has
        // changed.
        if (c.bypass)
            bypassed (t);

        auto n = build ({ t }, 2, c.blockSize);
        Block b (2, c.blockSize);
        vezu::VezuEvent events[2];
        // Both stamps are kept inside the block: with 32 samples the second one becomes 31, with
        // 20 it becomes 19.
        events[0].setTimeStamp (juce::jmin (3, c.blockSize - 1));
        events[1].setTimeStamp (juce::jmin (70, c.blockSize - 1));
        auto d = b.data();
        d.events = events;
        d.numEvents = 2;
        n->process (d);

        EXPECT_EQ (recorder (*n)->blockSizes, c.expectedPieces) << c.type << " " << c.blockSize;
        EXPECT_EQ (recorder (*n)->getLastSpecs().blockSize, c.expectedChildBlockSize) << c.type;
        // The caller's events must look untouched after processing. In the 100-sample case the
        // second event lies in the chunk starting at 64, where it counts as sample 6, and has to
        // read 70 again here.
        EXPECT_EQ (events[1].getTimeStamp(), juce::jmin (70, c.blockSize - 1)) << "restored";
    }

    // An event reaches the chunk of its own sample, lowered by the chunk's start; one stamped
    // at or past the block's end reaches no chunk (also when the block is one chunk long).
    struct EventCase
    {
        int blockSize;
        std::vector<int> stamps;
        std::vector<std::pair<int, int>> expected; // chunk, time stamp seen
    };

    // Worked through for chunks of 64: stamp 70 is sample 6 of chunk 1, 63 is the last sample of
    // chunk 0, 64 is sample 0 of chunk 1 and 99 its sample 35. Stamps 100 and 150 lie outside the
    // 100 samples and are dropped, as are 64 and 90 in a block of 64.
    const EventCase eventCases[] = {
        { 100, { 70 }, { { 1, 6 } } },
        { 100, { 0, 63, 64, 99, 100, 150 }, { { 0, 0 }, { 0, 63 }, { 1, 0 }, { 1, 35 } } },
        { 64, { 10, 64, 90 }, { { 0, 10 } } },
    };

    for (auto& c : eventCases)
    {
        // A new network for each case, so the recorder's list starts empty and its block numbers
        // count from 0.
        auto n = build ({ container ("fix", "fix64_block", { makeNode ("rec", "core.recorder") }) }, 2, c.blockSize);
        Block b (2, c.blockSize);
        std::vector<vezu::VezuEvent> events (c.stamps.size());

        for (size_t i = 0; i < events.size(); ++i)
            events[i].setTimeStamp (c.stamps[i]);

        // The block data only points into the vector, which must therefore outlive process and
        // keep its size. The count includes the events outside the block, so it is the container
        // that has to leave them out.
        auto d = b.data();
        d.events = events.data();
        d.numEvents = (int) events.size();
        n->process (d);

        std::vector<std::pair<int, int>> seen;
        for (auto& e : recorder (*n)->events)
            seen.emplace_back (e.block, e.timestamp);

        EXPECT_EQ (seen, c.expected) << c.blockSize << " samples, " << c.stamps.size() << " events";

        // This covers the events that reached no chunk as well: their stamps must be unchanged
        // too.
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ (events[i].getTimeStamp(), c.stamps[i]) << "restored";
    }

    auto n = build ({ container ("fix", "fix64_block", { makeNode ("rec", "core.recorder") }) }, 2, 100);

    // Bypassing re-prepares the children for the container's own size.
    n->getNodeWithId ("fix")->getValueTree().setProperty (PropertyIds::Bypassed, true, nullptr);
    EXPECT_EQ (recorder (*n)->getLastSpecs().blockSize, 100);
}

TEST_F (ContainerTest, AdjustableAndDynamicBlockSizesPrepareTheirChildrenForTheSizeInUse)
{
    auto n = build ({ container ("fx", "fix_blockx", { makeNode ("rec", "core.recorder") }),
                      container ("dyn", "dynamic_blocksize", { makeNode ("drec", "core.recorder") }) },
                    2, 512);
    auto* fx = dynamic_cast<FixedBlockXNode*> (n->getNodeWithId ("fx"));

    // 128, 256 and 1024 are taken as they are; "48", "4" and "x" end up at 64. "x" comes right
    // after 1024, so its 64 shows that a fallback is used and the former size is not kept.
    const std::pair<const char*, int> sizes[] = { { "48", 64 },   { "4", 64 },      { "256", 256 },
                                                  { "128", 128 }, { "1024", 1024 }, { "x", 64 } };

    for (auto& [text, expected] : sizes)
    {
        setNodeProperty (fx, PropertyIds::BlockSize, text);
        EXPECT_EQ (fx->getBlockSizeInUse(), expected) << text;
        EXPECT_EQ (recorder (*n)->getLastSpecs().blockSize, expected) << text;
    }

    // 1024 is prepared for but not processed.
    setNodeProperty (fx, PropertyIds::BlockSize, "1024");
    // Sizes recorded so far are thrown away, so that an empty list below can only mean that the
    // 512-sample block, being shorter than the 1024 in use, never reached the child.
    recorder (*n)->blockSizes.clear();
    Block b (2, 512);
    b.run (*n);
    EXPECT_TRUE (recorder (*n)->blockSizes.empty());

    auto* dyn = dynamic_cast<DynamicBlockSizeNode*> (n->getNodeWithId ("dyn"));
    auto* index = dyn->getParameterFromName ("BlockSize");
    ASSERT_NE (index, nullptr);
    // The same 512-sample block went on to the second container, which cut it into 8 pieces of 64,
    // its size before any index is set.
    EXPECT_EQ (recorder (*n, "drec")->blockSizes, std::vector<int> (8, 64));

    // The value is an index into a list of sizes, not a size: 0 stands for 1, 2 for 16 and 7 for
    // 512. Index 9 is expected to give 16 like the row before it and not the largest size, so the
    // order of the last two rows matters.
    const std::pair<double, int> indexes[] = { { 0.0, 1 }, { 7.0, 512 }, { 2.0, 16 }, { 9.0, 16 } };

    for (auto& [value, expected] : indexes)
    {
        index->setValueProperty (value);
        EXPECT_EQ (dyn->getBlockSizeInUse(), expected) << value;
        EXPECT_EQ (recorder (*n, "drec")->getLastSpecs().blockSize, expected) << value;
    }

    // This container has no bypass: the property can be set in the tree, but the node still
    // reports itself as active.
    dyn->getValueTree().setProperty (PropertyIds::Bypassed, true, nullptr);
    EXPECT_FALSE (dyn->isBypassed());
}

TEST_F (ContainerTest, SizeAndFactorChangesPrepareAtOnceOnTheScriptingThreadButWaitOnOthers)
{
    // Gives the network a main controller, and with it the kill state handler that knows which
    // thread is the scripting thread. The networks from build have a null holder, so this test
    // makes its own.
    struct Holder final : public DspNetwork::Holder
    {
        explicit Holder (vezu::MainController& c) : mc (c) {}
        vezu::MainController* getHolderMainController() override { return &mc; }
        vezu::MainController& mc;
    };

    // The order of these locals matters: the network is declared after the holder and the holder
    // after the host, so they are destroyed in reverse and the network goes first.
    vezu::test::BareModuleHost host;
    Holder holder (*host.controller());
    auto& killState = host.controller()->getKillStateHandler();

    auto tree = makeNetwork ("net", { container ("dyn", "dynamic_blocksize", { makeNode ("drec", "core.recorder") }),
                                      container ("os", "oversample", { makeNode ("orec", "core.recorder") }) });
    DspNetwork n (tree, &holder);
    n.setNumChannels (2);
    n.prepareToPlay (44100.0, 512);

    auto* dyn = dynamic_cast<DynamicBlockSizeNode*> (n.getNodeWithId ("dyn"));
    auto* os = dynamic_cast<OversampleBase*> (n.getNodeWithId ("os"));
    auto* size = dyn->getParameterFromName ("BlockSize");
    auto* factor = os->getParameterFromName ("Oversampling");

    struct Case
    {
        bool scriptingThread;
        double sizeIndex, factorIndex;
        int expectedSize, expectedFactor; // right after the call
    };

    // The rows build on each other. Index 7 is 512 samples and step 3 is 2^3 = 8 times; the second
    // row goes to 16 and 1. The third asks for 128 and 4 from an unregistered thread, so the 16
    // and 1 of the row before must still be in use.
    const Case cases[] = {
        { true, 7.0, 3.0, 512, 8 },
        { true, 2.0, 0.0, 16, 1 },
        { false, 5.0, 2.0, 16, 1 }, // any other thread: only a request, for the message thread
    };

    for (auto& c : cases)
    {
        int sizeSeen = 0, factorSeen = 0;

        std::thread t (
            [&]
            {
                // Registers the thread under its own id from the inside, so the calls that follow
                // count as made by the scripting thread.
                if (c.scriptingThread)
                    killState.setScriptingThreadId (juce::Thread::getCurrentThreadId());

                size->setValueProperty (c.sizeIndex);
                factor->setValueProperty (c.factorIndex);
                // Read on the calling thread, directly after the calls, to show whether the change
                // was made before they returned. The join below makes these values readable on the
                // test's thread.
                sizeSeen = dyn->getBlockSizeInUse();
                factorSeen = os->getFactorInUse();

                // Cleared before the thread ends, since the system may give the next thread the
                // same id, and the last case would then pass for the scripting thread.
                killState.setScriptingThreadId (nullptr);
            });
        t.join();

        EXPECT_EQ (sizeSeen, c.expectedSize) << c.sizeIndex;
        EXPECT_EQ (factorSeen, c.expectedFactor) << c.factorIndex;
        // The child has to agree with its container: while a request waits, it too is still
        // prepared for the old size.
        EXPECT_EQ (recorder (n, "drec")->getLastSpecs().blockSize, c.expectedSize) << c.sizeIndex;

        // The test's own thread plays the message thread here and carries out what the last row
        // left waiting, which is why 128 and 4 are seen only after the loop.
        dyn->applyPendingChanges();
        os->applyPendingChanges();
    }

    EXPECT_EQ (dyn->getBlockSizeInUse(), 128);
    EXPECT_EQ (os->getFactorInUse(), 4);
    EXPECT_EQ (recorder (n, "orec")->getLastSpecs().sampleRate, 4 * 44100.0);
}

TEST_F (ContainerTest, AChangeThatComesInWhileThePrepareRunsIsAppliedAfterIt)
{
    auto n = build ({ container ("dyn", "dynamic_blocksize", { makeNode ("drec", "core.recorder") }),
                      container ("os", "oversample", { makeNode ("orec", "core.recorder") }) },
                    2, 512);
    auto* dyn = dynamic_cast<DynamicBlockSizeNode*> (n->getNodeWithId ("dyn"));
    auto* os = dynamic_cast<OversampleBase*> (n->getNodeWithId ("os"));
    auto* size = dyn->getParameterFromName ("BlockSize");
    auto* factor = os->getParameterFromName ("Oversampling");

    // Each child's preparation sends a second value, after its container read the first.
    bool sent = false;
    recorder (*n, "drec")->duringPrepare = [&]
    {
        // std::exchange returns the old flag, so just the first prepare sends a value. Without it,
        // each prepare that follows from the second value would send it again.
        if (!std::exchange (sent, true))
            size->setValueProperty (7.0);
    };
    size->setValueProperty (2.0);
    // Index 2 gives 16, and the 7 sent during the prepare has not replaced it yet: it is kept as a
    // pending change instead of starting a second prepare inside the first.
    EXPECT_EQ (dyn->getBlockSizeInUse(), 16);

    sent = false;
    recorder (*n, "orec")->duringPrepare = [&]
    {
        if (!std::exchange (sent, true))
            factor->setValueProperty (4.0);
    };
    factor->setValueProperty (0.0);
    EXPECT_EQ (os->getFactorInUse(), 1);

    dyn->applyPendingChanges();
    os->applyPendingChanges();
    // Both late values have arrived: index 7 is 512 samples, and step 4 is 2^4 = 16 times, which
    // puts the child at 16 * 44100 Hz.
    EXPECT_EQ (dyn->getBlockSizeInUse(), 512);
    EXPECT_EQ (recorder (*n, "drec")->getLastSpecs().blockSize, 512);
    EXPECT_EQ (os->getFactorInUse(), 16);
    EXPECT_EQ (recorder (*n, "orec")->getLastSpecs().sampleRate, 16 * 44100.0);
}

TEST_F (ContainerTest, FrameContainersRunEverySampleAsAFrame)
{
    struct Case
    {
        const char* type;
        int numChannels;
        std::vector<float> expected; // channel c holds c + 1, the child adds 10
    };

    // Channels beyond the container's frame width keep their input: frame2_block on four channels
    // changes the first two and leaves 3 and 4. With a single channel it still runs that one. Nine
    // channels go through framex_block untouched, and this is not reported as an error.
    const Case cases[] = {
        { "framex_block", 2, { 11, 12 } }, { "framex_block", 9, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "frame2_block", 1, { 11 } },     { "frame2_block", 4, { 11, 12, 3, 4 } },
        { "frame1_block", 2, { 11, 2 } },
    };

    for (auto& c : cases)
    {
        auto n = build ({ container ("frames", c.type, { offset ("o", 10.0) }) }, c.numChannels, 32);
        ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0) << c.type;
        // The child is prepared for blocks of one sample whatever the host's size, even in the
        // nine-channel case where it does not run.
        EXPECT_EQ (n->getNodeWithId ("o")->getLastSpecs().blockSize, 1);

        Block b (c.numChannels, 32);
        b.run (*n);

        // The last sample is the one checked, so a container that stopped before the end of the
        // block would be found out.
        for (int ch = 0; ch < c.numChannels; ++ch)
            EXPECT_FLOAT_EQ (b.at (ch, 31), c.expected[(size_t) ch]) << c.type << " " << c.numChannels << " " << ch;
    }
}

TEST_F (ContainerTest, MidiAndEventContainersDecideWhatReachesTheirChildren)
{
    // The four containers stand in series and work on the same block. The gain of 0 inside the
    // offline container would silence everything if it ran during normal processing.
    auto n = build ({ container ("midi", "midichain", { makeNode ("mrec", "core.recorder") }),
                      container ("nomidi", "no_midi", { makeNode ("nrec", "core.recorder") }),
                      container ("off", "offline", { gain ("g", 0.0), makeNode ("orec", "core.recorder") }),
                      container ("side", "sidechain", { makeNode ("srec", "core.recorder") }) },
                    2, 64);
    ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);

    vezu::VezuEvent events[4];
    events[0].setTimeStamp (10);
    events[1].setTimeStamp (10);
    events[2].setTimeStamp (20);
    events[2].setIgnored (true);
    events[3].setTimeStamp (30);

    Block b (2, 64);
    auto d = b.data();
    d.events = events;
    d.numEvents = 4;
    n->process (d);

    // The block is cut at 10 and at 30, giving 10 + 20 + 34 = 64. Two events on one sample make a
    // single cut without an empty piece, and the ignored event at 20 makes none, so three of the
    // four are handled.
    EXPECT_EQ (recorder (*n, "mrec")->blockSizes, std::vector<int> ({ 10, 20, 34 }));
    EXPECT_EQ (recorder (*n, "mrec")->handled.size(), 3u);
    EXPECT_EQ (recorder (*n, "nrec")->blockSizes, std::vector<int> ({ 64 }));
    EXPECT_TRUE (recorder (*n, "orec")->blockSizes.empty());
    EXPECT_FLOAT_EQ (b.at (0, 5), 1.0f); // the offline chain's silent gain never ran
    // The children of the sidechain container see twice its channels: 2 becomes 4.
    EXPECT_EQ (recorder (*n, "srec")->getLastSpecs().numChannels, 4);

    vezu::VezuEvent e;
    // An event sent directly, outside any block, takes the same routes: the midichain passes on
    // its fourth event, while no_midi has let none through, neither now nor during process.
    n->getRootNode()->handleVezuEvent (e);
    EXPECT_EQ (recorder (*n, "mrec")->handled.size(), 4u);
    EXPECT_TRUE (recorder (*n, "nrec")->handled.empty());

    // A midichain in frame processing is refused.
    auto frames = build ({ container ("f", "framex_block", { container ("midi", "midichain", {}) }) });
    EXPECT_EQ (frames->getErrorHandler().getErrorForNode (frames->getNodeWithId ("midi")).code,
               Error::IllegalFrameCall);
}

TEST_F (ContainerTest, OversamplingRaisesRateAndBlockSizeForTheChildren)
{
    auto n = build ({ container ("os", "oversample4x", { makeNode ("rec", "core.recorder") }) }, 2, 512);
    ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);
    EXPECT_EQ (recorder (*n)->getLastSpecs().sampleRate, 176400.0);
    EXPECT_EQ (recorder (*n)->getLastSpecs().blockSize, 2048);

    Block b (2, 512);
    b.run (*n);
    EXPECT_EQ (recorder (*n)->blockSizes, std::vector<int> ({ 2048 }));

    // Bypassed: the network's rate, no resampling.
    n->getNodeWithId ("os")->getValueTree().setProperty (PropertyIds::Bypassed, true, nullptr);
    EXPECT_EQ (recorder (*n)->getLastSpecs().sampleRate, 44100.0);
    Block bypassedBlock (2, 512);
    bypassedBlock.run (*n);
    // Back at 512 samples for the child instead of 2048, and the output is exactly the input value
    // 2, as no resampling filter has touched it.
    EXPECT_EQ (recorder (*n)->blockSizes.back(), 512);
    EXPECT_FLOAT_EQ (bypassedBlock.at (1, 100), 2.0f);

    // A host sending one-sample blocks is no frame processing: the oversampler still runs.
    auto tiny = build ({ container ("os", "oversample2x", { makeNode ("rec", "core.recorder") }) }, 2, 1);
    EXPECT_EQ (tiny->getErrorHandler().getNumErrors(), 0);
    Block one (2, 1);
    one.run (*tiny);
    EXPECT_EQ (recorder (*tiny)->blockSizes, std::vector<int> ({ 2 }));
}

TEST_F (ContainerTest, TheSelectableOversamplerStartsAtTwoTimesAndCutsItsFactor)
{
    auto n = build ({ container ("os", "oversample", { makeNode ("rec", "core.recorder") }) }, 2, 64);
    auto* os = dynamic_cast<OversampleBase*> (n->getNodeWithId ("os"));
    auto* factor = os->getParameterFromName ("Oversampling");
    ASSERT_NE (factor, nullptr);
    // The value is the exponent of the factor, so the starting value of 1 means 2^1 = 2 times.
    EXPECT_EQ ((double) factor->getTreeData()[PropertyIds::Value], 1.0);
    EXPECT_EQ ((double) os->getParameterFromName ("FilterType")->getTreeData()[PropertyIds::Value], 0.0);
    EXPECT_EQ (os->getFactorInUse(), 2);
    EXPECT_TRUE (os->hasOversampler());

    // Fractions are cut off and the result is kept within 0 to 4: 2.7 becomes 2, so 4 times; 9
    // becomes 4, so 16 times; -1 becomes 0, so 1. The modulation part below starts from the 8 of
    // the last row, so that row has to stay last.
    const std::pair<double, int> cases[] = { { 0.0, 1 }, { 2.7, 4 }, { 9.0, 16 }, { -1.0, 1 }, { 3.0, 8 } };

    for (auto& [value, expected] : cases)
    {
        factor->setValueProperty (value);
        EXPECT_EQ (os->getFactorInUse(), expected) << value;
        EXPECT_EQ (recorder (*n)->getLastSpecs().sampleRate, 44100.0 * expected) << value;
    }

    // Modulation (a driven parameter, whose stored value a new prepare leaves alone) off the
    // message thread waits for it; the old oversampler keeps running until then.
    factor->getTreeData().setProperty (PropertyIds::Automated, true, nullptr);
    std::thread other ([&] { factor->getDynamicParameter()->call (1.0); });
    other.join();
    EXPECT_EQ (os->getFactorInUse(), 8);
    Block b (2, 64);
    b.run (*n);
    // 64 * 8 = 512 samples for the child: the block ran at the old factor although 2 had already
    // been requested.
    EXPECT_EQ (recorder (*n)->blockSizes.back(), 512);
    os->applyPendingChanges();
    EXPECT_EQ (os->getFactorInUse(), 2);
}

// The container's samples are those of the framework's normal-quality oversampler without
// integer latency, bit for bit, at every "Oversampling" step and "FilterType", over blocks of
// the prepared size, a shorter one and a longer one (which the container cuts into prepared
// pieces, as the baseline does here).
TEST_F (ContainerTest, OversamplingContainersGiveTheFrameworkOversamplersSamplesAtEveryFactor)
{
    using Framework = juce::dsp::Oversampling<float>;
    constexpr int prepared = 64;
    // 17 samples test a block shorter than the prepared one, and 150 is cut into 64 + 64 + 22. The
    // full blocks in between show that the filters carry on correctly after each odd length.
    const int lengths[] = { 64, 64, 17, 64, 150, 64 };

    for (int step = 0; step <= 4; ++step)
        for (int filter = 0; filter <= 1; ++filter)
        {
            // The child adds a constant at the raised rate, so the comparison also covers the
            // child's place between the two resampling steps.
            auto os = container ("os", "oversample", { offset ("off", 0.25) });
            os = withParameter (withParameter (os, "Oversampling", step, 4.0), "FilterType", filter, 1.0);
            auto n = build ({ os }, 2, prepared);
            ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);
            ASSERT_EQ (dynamic_cast<OversampleBase*> (n->getNodeWithId ("os"))->getFactorInUse(), 1 << step);

            // The second argument is the exponent, the same number as the "Oversampling" value.
            // One baseline object serves all the lengths, because its filter state has to run on
            // from block to block like the container's.
            Framework theirs (2, (size_t) step,
                              filter == 0 ? Framework::filterHalfBandPolyphaseIIR
                                          : Framework::filterHalfBandFIREquiripple,
                              false, false);
            theirs.initProcessing (prepared);
            float worst = 0.0f;
            int done = 0;

            for (int length : lengths)
            {
                juce::AudioBuffer<float> ours (2, length), expected (2, length);

                // The sine goes on from where the previous block ended, and channel 1 runs at
                // twice the frequency of channel 0, so mixed-up channels would not go unnoticed.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        ours.setSample (c, i, 0.8f * std::sin (0.031f * (float) ((done + i) * (c + 1))));

                // Copied before process, which overwrites its input.
                expected.makeCopyOf (ours);
                ProcessDataDyn d{ const_cast<float**> (ours.getArrayOfWritePointers()), nullptr, length, 0, 2 };
                n->process (d);

                for (int start = 0; start < length; start += prepared)
                {
                    const auto piece = juce::jmin (prepared, length - start);
                    // The sub-block refers to the memory of expected, so processSamplesDown writes
                    // its result back in place. The raised-rate block belongs to the oversampler:
                    // adding to it changes what the way down reads.
                    auto block = juce::dsp::AudioBlock<float> (expected).getSubBlock ((size_t) start, (size_t) piece);
                    auto up = theirs.processSamplesUp (block);

                    for (size_t c = 0; c < up.getNumChannels(); ++c)
                        juce::FloatVectorOperations::add (up.getChannelPointer (c), 0.25f, (int) up.getNumSamples());

                    theirs.processSamplesDown (block);
                }

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        worst = juce::jmax (worst, std::abs (ours.getSample (c, i) - expected.getSample (c, i)));

                done += length;
            }

            EXPECT_EQ (worst, 0.0f) << "step " << step << ", filter type " << filter;
        }
}

TEST_F (ContainerTest, OversamplersRefuseFrameProcessingNestingAndPolyphony)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        bool polyphonic;
        Error expected;
        double childRate; // of "rec", where there is one
    };

    // For the nested pair the error carries the network's rate and the rate the inner container
    // was given, 2 * 44100 = 88200. A bypassed oversampler in a polyphonic network is accepted,
    // and its child runs at 44100.
    const Case cases[] = {
        { "frames",
          container ("outer", "framex_block", { container ("os", "oversample2x", {}) }),
          false,
          { Error::IllegalFrameCall, 0, 0 },
          0.0 },
        { "nested",
          container ("outer", "oversample2x", { container ("os", "oversample2x", {}) }),
          false,
          { Error::SampleRateMismatch, 44100, 88200 },
          0.0 },
        { "polyphonic",
          container ("outer", "chain", { container ("os", "oversample4x", { makeNode ("rec", "core.recorder") }) }),
          true,
          { Error::IllegalPolyphony, 0, 0 },
          4 * 44100.0 },
        { "polyphonic and bypassed",
          container ("outer", "chain",
                     { bypassed (container ("os", "oversample4x", { makeNode ("rec", "core.recorder") })) }),
          true,
          {},
          44100.0 },
    };

    for (auto& c : cases)
    {
        auto n = build ({ c.tree }, 2, 64, 44100.0, c.polyphonic);
        EXPECT_EQ (n->getErrorHandler().getErrorForNode (n->getNodeWithId ("os")), c.expected) << c.name;

        // The children are prepared before the refusal; a bypassed one runs them at the host rate.
        if (auto* rec = recorder (*n); rec != nullptr)
        {
            EXPECT_EQ (rec->getLastSpecs().sampleRate, c.childRate) << c.name;
        }
    }

    // Switching the bypass off in a polyphonic network brings the refusal.
    auto n = build ({ bypassed (container ("os", "oversample4x", {})) }, 2, 64, 44100.0, true);
    auto* os = n->getNodeWithId ("os");
    ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);
    // No block is run and nothing is prepared by hand after this call: switching the bypass has to
    // raise the error on its own.
    os->setBypassed (false);
    EXPECT_EQ (n->getErrorHandler().getErrorForNode (os), (Error{ Error::IllegalPolyphony, 0, 0 }));
}

TEST_F (ContainerTest, RuntimeContainersDoNotAllocateWhileProcessing)
{
    auto n = build (
        { bypassed (container ("soft", "soft_bypass", { gain ("a", 1.0) })),
          container ("os", "oversample", { gain ("b", 1.0) }), container ("fix", "fix16_block", { gain ("c", 1.0) }),
          container ("fx", "fix_blockx", { gain ("d", 1.0) }),
          container ("dyn", "dynamic_blocksize", { gain ("e", 1.0) }),
          container ("midi", "midichain", { gain ("f", 1.0) }), container ("side", "sidechain", { gain ("g", 1.0) }),
          container ("frames", "frame2_block", { gain ("h", 1.0) }) },
        2, 64);
    ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);

    // Starts a fade of 882 steps. The four blocks below take 4 * 64 = 256 of them, so each one is
    // measured with the fade still running.
    n->getNodeWithId ("soft")->setBypassed (false);
    vezu::VezuEvent events[2];
    // An event in the middle of the block makes the midichain cut and falls into the third
    // 16-sample chunk of fix16_block, so the event handling is measured too.
    events[1].setTimeStamp (40);

    // The fade runs over several blocks, each checked on its own.
    for (int i = 0; i < 4; ++i)
    {
        Block b (2, 64);
        auto d = b.data();
        d.events = events;
        d.numEvents = 2;

        // Counting begins only after the block exists, since its buffer allocates memory of its
        // own. The counter is also destroyed before the block.
        const vezu::test::ScopedAllocationCounter allocations;
        n->process (d);
        EXPECT_EQ (allocations.getCount(), 0) << i;
        EXPECT_EQ (allocations.getFreeCount(), 0) << i;
    }
}

TEST_F (ContainerTest, BypassAndFactorChangeFromAnotherThreadWhileAudioRuns)
{
    auto n = build (
        { container ("soft", "soft_bypass", { gain ("a", 1.0) }), container ("os", "oversample", { gain ("b", 1.0) }) },
        2, 64);
    auto* soft = n->getNodeWithId ("soft");
    auto* os = dynamic_cast<OversampleBase*> (n->getNodeWithId ("os"));
    // Looked up before the threads start, so the control thread only calls the parameter and does
    // not search the node for it.
    auto* factor = os->getParameterFromName ("Oversampling")->getDynamicParameter().get();

    // Declared after the network, so it is destroyed first: its destructor joins the audio thread
    // before the network it runs goes away.
    BlocksOnAnAudioThread audio (*n, 2, 64);

    std::thread control (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                // The soft bypass flips on each pass, and i % 5 walks through the steps 0 to 4,
                // factors 1 to 16. The oversampler's own bypass goes on at 0 and 100 and off at 50
                // and 150, so it ends active.
                soft->setBypassed (i % 2 == 0);
                factor->call (i % 5);

                if (i % 50 == 0)
                    os->setBypassed (i % 100 == 0);
            }
        });

    for (int i = 0; i < 50; ++i)
    {
        // The test's thread acts as the message thread, carrying out the factor requests of the
        // control thread while audio is being processed.
        os->applyPendingChanges();
        std::this_thread::yield();
    }

    control.join();
    // After the join no further request can come in, so this call takes up the last one, with the
    // audio thread still running. Only then is the audio stopped.
    os->applyPendingChanges();
    audio.stop();

    // How the threads interleave differs from run to run, so no sample values are compared; the
    // test asks that they all finish and that no node is left with an error.
    EXPECT_EQ (n->getErrorHandler().getNumErrors(), 0);
}
