// The repitch and clone containers and the clone holder, over networks built from trees: what the
// children see and what comes out, the clone set's bookkeeping (count in use, errors, mirrored
// edits, displayed clones, the duplicate and delete commands) and values spread over the clones.

#include "ContainerFixture.h"
#include "radedodade/containers/CloneNode.h"
#include "radedodade/containers/RepitchNode.h"
#include "radedodade/core/CloneHolder.h"
#include "radedodade/core/DynamicList.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>

namespace
{

/** A modulation output that sends each clone a value of its own through a clone holder. */
struct StandInCloneSource : public ModulationSourceNode, public wrap::clone_manager::Listener
{
    StandInCloneSource (DspNetwork* n, juce::ValueTree d) : ModulationSourceNode (n, d)
    {
        // The holder member has its own initialiser, so it already exists when this body runs and
        // can take the listener.
        holder->setCloneListener (this);
    }

    // The base method is const but hands out a mutable pointer, hence the cast.
    void* getWrappedObject() const override { return const_cast<StandInCloneSource*> (this); }
    bool isUsingNormalisedRange() const override { return true; }
    parameter::dynamic_base_holder* getParameterHolder() override { return holder.get(); }

    // Keeps every count it is told, oldest first, so a test can look at the last one.
    void numClonesChanged (int n) override { heard.push_back (n); }

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override {}

    // Belongs to the node, so the values and targets a test reads through it last as long as the
    // network keeps the node.
    parameter::clone_holder::Ptr holder{ new parameter::clone_holder() };
    std::vector<int> heard;
};

struct CloneTestFactory : public NodeFactory
{
    explicit CloneTestFactory (DspNetwork* n) : NodeFactory (n)
    {
        // The item name "source" joins the factory id "jdsp" to give the path "jdsp.source", which
        // source() below uses. Both have to change together.
        Items::add (monoNodes,
                    { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new StandInCloneSource (net, d); },
                      "source" });
    }

    juce::Identifier getId() const override { return "jdsp"; }
};

juce::ValueTree connection (const juce::String& nodeId, const juce::String& parameterId)
{
    // A record is plain data: it names its target by node id and parameter id, so it can be built
    // before that node exists, or for a node that never will.
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

juce::ValueTree source (const juce::String& id, juce::Array<juce::ValueTree> records = {})
{
    auto m = makeNode (id, "jdsp.source");
    // The child is created even without records. Tests fetch it later by name and append to it,
    // and an append to an invalid tree would be lost.
    auto targets = m.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);

    // A ValueTree is a handle to shared data and can have one parent at a time, so every source
    // needs records made for it alone.
    for (auto& r : records)
        targets.appendChild (r, nullptr);

    return m;
}

/** A clone container of numChildren chains, clone i built by makeClone (i). */
juce::ValueTree clones (const juce::String& id, int numChildren, double numClones, int splitMode,
                        const std::function<juce::ValueTree (int)>& makeClone)
{
    // makeClone runs once per index, and its result has to use ids that differ between clones,
    // which is why callers put i into the names.
    juce::Array<juce::ValueTree> children;

    for (int i = 0; i < numChildren; ++i)
        children.add (makeClone (i));

    auto t = container (id, "clone", children);
    // 16 is just a starting limit: with five clones the container brings the parameter's maximum
    // down to 5.
    withParameter (t, "NumClones", numClones, 16.0);
    withParameter (t, "SplitSignal", splitMode, 2.0);
    return t;
}

juce::ValueTree chainOf (const juce::String& id, juce::Array<juce::ValueTree> children)
{
    return container (id, "chain", children);
}

juce::ValueTree repitch (double factor, int interpolation, juce::Array<juce::ValueTree> children)
{
    // The id is fixed to "rp", so a network can hold one of these, and tests look it up under that
    // name.
    auto t = container ("rp", "repitch", children);
    withParameter (t, "RepitchFactor", factor, 2.0);
    withParameter (t, "Interpolation", interpolation, 2.0);
    return t;
}

juce::String errorText (DspNetwork& n, const juce::String& id)
{
    // Cuts the message after the first " - ", leaving the text without its prefix. JUCE returns an
    // empty string when the separator is absent, so a node without an error compares equal to an
    // empty string.
    return n.getErrorHandler()
        .getErrorMessageForNode (n.getNodeWithId (id))
        .fromFirstOccurrenceOf (" - ", false, false);
}

struct CountListener : public wrap::clone_manager::Listener
{
    // Appends instead of overwriting, so that a missing, doubled or misordered notification shows
    // up in the comparison.
    void numClonesChanged (int n) override { heard.push_back (n); }
    std::vector<int> heard;
};

class CloneTest : public ContainerTest
{
protected:
    CloneTest()
    {
        // Has to happen before a test body builds a network, because the "jdsp" path is resolved
        // through this registration.
        NodeFactory::registerFamily ("jdsp", [] (DspNetwork* n) { return std::make_unique<CloneTestFactory> (n); });
    }

    // Takes the family out again, so the registration does not outlast the test.
    ~CloneTest() override { NodeFactory::unregisterFamily ("jdsp"); }

    static CloneNode* cloneNode (DspNetwork& n, const juce::String& id = "clone")
    {
        // Gives null both for an unknown id and for a node of another type, so tests that depend
        // on it assert the result.
        return dynamic_cast<CloneNode*> (n.getNodeWithId (id));
    }

    static float gainOf (DspNetwork& n, const juce::String& id)
    {
        // The id must name a StandInGain: the cast result is used without a check.
        return dynamic_cast<StandInGain*> (n.getNodeWithId (id))->gain.load();
    }

    NodePropertyRegistry::Holder registry;
};

} // namespace

//==============================================================================
TEST_F (ContainerTest, RepitchResamplesTheBlockForItsChildren)
{
    struct Case
    {
        double factor;
        int interpolation;
        int channels, samples;
        // An empty list means that the children did not run at all.
        std::vector<int> childSizes; // what the recorder saw, one entry per block
        bool passesUnchanged;
    };

    // The child length is samples / factor, rounded: 512 / 1.5 = 341.33 gives 341, 3 / 2 = 1.5
    // gives 2, and 1 / 0.5 gives 2. The case with three channels is passed through without
    // reaching the children.
    const Case cases[] = {
        { 1.0, 0, 2, 512, { 512 }, false },
        { 2.0, 0, 2, 512, { 256 }, false },
        { 0.5, 1, 2, 512, { 1024 }, false },
        { 2.0, 2, 1, 3, { 2 }, false },
        { 1.5, 0, 1, 512, { 341 }, false },
        { 2.0, 0, 3, 512, {}, true },
        { 0.5, 2, 2, 1, { 2 }, false },
        // Exact halves go to the longer length.
        { 2.0, 0, 2, 5, { 3 }, false },
        { 2.0, 1, 1, 9, { 5 }, false },
    };

    for (auto& c : cases)
    {
        const auto label = juce::String (c.factor) + " " + juce::String (c.interpolation) + " " +
                           juce::String (c.channels) + "x" + juce::String (c.samples);
        // The recorder notes the block lengths it is given, and the gain of 1.0 leaves the signal
        // alone, so changes in level could come from the resampling only.
        auto n = build ({ repitch (c.factor, c.interpolation, { makeNode ("rec", "core.recorder"), gain ("g", 1.0) }) },
                        c.channels, 512);
        ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0) << label;

        auto* rec = dynamic_cast<Recorder*> (n->getNodeWithId ("rec"));
        // The children are prepared for 1027 samples whatever the factor is, which covers the
        // longest block here, 512 / 0.5 = 1024. The factor can therefore change later without
        // another prepare.
        EXPECT_EQ (rec->getLastSpecs().blockSize, 2 * 512 + 3) << label;

        Block b (c.channels, c.samples);
        b.run (*n);
        EXPECT_EQ (rec->blockSizes, c.childSizes) << label;

        // Checks the actual lengths against the promised one; a longer block would overrun
        // whatever a child sized in its prepare step.
        for (auto size : rec->blockSizes)
            EXPECT_LE (size, rec->getLastSpecs().blockSize) << label;

        if (c.passesUnchanged)
        {
            // Channel index 2 is filled with the constant 3, so this index needs a case with three
            // channels and more than 100 samples.
            EXPECT_EQ (b.at (2, 100), 3.0f) << label;
        }

        // Constant channels come back constant once the interpolators' history is filled.
        if (c.samples > 100)
        {
            // The same network runs three blocks in a row, so interpolator state carries over. The
            // first two just fill the history, and the last one is compared.
            for (int i = 0; i < 3; ++i)
            {
                Block next (c.channels, c.samples);
                next.run (*n);

                // The test on i sits in the loop condition, so the earlier blocks compare nothing.
                // The last channel, index channels - 1, holds the constant value channels.
                for (int s = 0; s < c.samples && i == 2; ++s)
                    ASSERT_NEAR (next.at (c.channels - 1, s), (float) c.channels, 1.0e-4f) << label << " " << s;
            }
        }
    }
}

TEST_F (ContainerTest, RepitchParametersLimitTheFactorAndSelectTheInterpolation)
{
    // The gain of 0.5 shows whether the children ran: channel 1 enters as 2.0 and leaves as 1.0 if
    // they did.
    auto n = build ({ repitch (1.0, 0, { gain ("g", 0.5) }) }, 2, 64);
    auto* rp = dynamic_cast<RepitchNode*> (n->getNodeWithId ("rp"));
    auto* factor = rp->getParameterFromName ("RepitchFactor");
    auto* interpolation = rp->getParameterFromName ("Interpolation");
    ASSERT_NE (factor, nullptr);
    ASSERT_NE (interpolation, nullptr);

    // A second network with a container that was given no parameters shows the range the node sets
    // up by itself, free of what repitch() wrote into the tree.
    auto fresh = build ({ makeNode ("bare", "container.repitch") });
    const auto skew =
        fresh->getNodeWithId ("bare")->getParameterFromName ("RepitchFactor")->getTreeData()[PropertyIds::SkewFactor];
    // This skew puts 1.0 in the middle of the range 0.5 ... 2.0: (1.0 - 0.5) / (2.0 - 0.5) = 0.5 /
    // 1.5, and log (0.5) / log (1/3) is about 0.63.
    EXPECT_NEAR ((double) skew, std::log (0.5) / std::log (0.5 / 1.5), 1e-6);
    EXPECT_EQ (interpolation->valueNames, juce::StringArray ({ "Cubic", "Linear", "None" }));

    // Pairs of the value sent and the value kept: 0.25 is raised to 0.5, 3.0 is lowered to 2.0,
    // and 1.5 lies inside the limits. The last pair leaves 1.5 in force for the blocks below.
    const std::pair<double, double> factors[] = { { 0.25, 0.5 }, { 3.0, 2.0 }, { 1.5, 1.5 } };

    for (auto& [value, stored] : factors)
    {
        factor->getDynamicParameter()->call (value);
        EXPECT_EQ (rp->getRepitchFactor(), stored) << value;
    }

    // The container cannot be bypassed: the children still run.
    rp->getValueTree().setProperty (PropertyIds::Bypassed, true, nullptr);
    // The property stays set for the rest of the test, so the blocks below run with it in place.
    EXPECT_FALSE (rp->isBypassed());

    // An interpolation outside 0 ... 2 leaves the block as it was.
    interpolation->getDynamicParameter()->call (7.0);
    Block b (2, 64);
    b.run (*n);
    // Still the input value. With the children's gain applied it would be 1.0.
    EXPECT_EQ (b.at (1, 10), 2.0f);

    // Back to a valid choice, which has to bring the processing back without a new prepare.
    interpolation->getDynamicParameter()->call (1.0);
    EXPECT_EQ (rp->getRequestedInterpolation(), 1);

    // Runs three blocks for the same reason as above: the start of the signal still contains the
    // empty history.
    for (int i = 0; i < 3; ++i)
    {
        Block next (2, 64);
        next.run (*n);

        if (i == 2)
        {
            // 2.0 * 0.5 = 1.0, so the children run again although Bypassed is still true in the
            // tree.
            EXPECT_NEAR (next.at (1, 63), 1.0f, 1.0e-4f);
        }
    }
}

//==============================================================================
TEST_F (CloneTest, ANewCloneContainerHasOneGreyChainClone)
{
    // The tree has no child nodes, so the clone found below was added by the container itself.
    auto n = build ({ makeNode ("clone", "container.clone") });
    auto* c = cloneNode (*n);
    ASSERT_NE (c, nullptr);
    ASSERT_EQ (c->getNumChildren(), 1);

    auto first = c->getChildNodes()[0];
    // The id of the added clone is built from the container's own id, here "clone".
    EXPECT_EQ (first->getId(), "clone_child");
    EXPECT_EQ (first->getValueTree()[PropertyIds::FactoryPath].toString(), "container.chain");
    EXPECT_EQ (getColourFromVar (first->getValueTree()[PropertyIds::NodeColour]), juce::Colour (0xff949494));
    EXPECT_EQ (c->getContainerColour(), juce::Colour (0xff949494));
    EXPECT_TRUE ((bool) c->getValueTree()[PropertyIds::ShowClones]);
    EXPECT_EQ (c->getSplitMode(), CloneNode::Copy);
    EXPECT_EQ (n->getErrorHandler().getNumErrors(), 0);
}

TEST_F (CloneTest, SplitModesAndTheCountInUseDecideWhatComesOut)
{
    struct Case
    {
        const char* name;
        int numChildren;
        double numClones;
        int mode;
        std::function<juce::ValueTree (int)> clone;
        int channels;
        // One factor and one offset describe every result, since the clones here either scale or
        // add.
        float expectedFactor, expectedOffset; // output = input * factor + offset
    };

    // Halving shows how many clones were chained or summed, as each one in series multiplies by
    // another 0.5.
    const auto halving = [] (int i)
    { return chainOf ("c" + juce::String (i), { gain ("g" + juce::String (i), 0.5) }); };
    // Adding 1.0 shows what a clone was fed: on silence it answers exactly 1.0, so a parallel sum
    // counts the clones.
    const auto adding = [] (int i)
    { return chainOf ("c" + juce::String (i), { offset ("o" + juce::String (i), 1.0) }); };

    // Copy feeds the input to both clones and sums them: 0.5 + 0.5 = 1. Serial gives 0.5 * 0.5 =
    // 0.25, and three clones give 0.125. Parallel gives input + 3 * 1.0. A count of 8 is limited
    // to the five clones present, so 0.5 to the fifth power, 1/32. With five channels nothing is
    // processed, where a copy of two adding clones would give 2 * input + 2.
    const Case cases[] = {
        { "copy of two halving clones returns the input", 2, 2, CloneNode::Copy, halving, 2, 1.0f, 0.0f },
        { "serial halves twice", 2, 2, CloneNode::Serial, halving, 2, 0.25f, 0.0f },
        { "parallel adds the clones' answer to silence", 3, 3, CloneNode::Parallel, adding, 2, 1.0f, 3.0f },
        { "three of five in use", 5, 3, CloneNode::Serial, halving, 2, 0.125f, 0.0f },
        { "eight of five runs five", 5, 8, CloneNode::Serial, halving, 1, 1.0f / 32.0f, 0.0f },
        { "four channels in parallel", 2, 2, CloneNode::Parallel, adding, 4, 1.0f, 2.0f },
        { "five channels pass a copy unchanged", 2, 2, CloneNode::Copy, adding, 5, 1.0f, 0.0f },
    };

    for (auto& c : cases)
    {
        auto n = build ({ clones ("clone", c.numChildren, c.numClones, c.mode, c.clone) }, c.channels, 64);
        ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0) << c.name;

        Block b (c.channels, 64);
        b.run (*n);

        // Channel ch is filled with ch + 1, so a mix-up between channels would show. The last
        // sample is compared, which also covers the end of the block.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_FLOAT_EQ (b.at (ch, 63), (float) (ch + 1) * c.expectedFactor + c.expectedOffset)
                << c.name << " channel " << ch;
    }

    // A bypassed container runs only its first clone.
    auto n = build ({ bypassed (clones ("clone", 3, 3, CloneNode::Serial, halving)) });
    Block b (2, 64);
    b.run (*n);
    // 2.0 * 0.5 = 1.0 from the first clone; all three in series would give 0.25.
    EXPECT_FLOAT_EQ (b.at (1, 0), 1.0f);
}

TEST_F (CloneTest, NumClonesBypassesTheRestAndTellsListeners)
{
    // One recorder per clone tells directly which clones were run.
    const auto recording = [] (int i)
    { return chainOf ("c" + juce::String (i), { makeNode ("r" + juce::String (i), "core.recorder") }); };

    auto n = build ({ clones ("clone", 5, 3, CloneNode::Serial, recording) });
    auto* c = cloneNode (*n);
    auto* numClones = c->getParameterFromName ("NumClones");

    CountListener listener;
    // The same listener is registered twice on purpose. Each call reports the current count at
    // once, but later changes must still arrive a single time.
    c->getCloneManager().addNumClonesListener (&listener);
    c->getCloneManager().addNumClonesListener (&listener);
    EXPECT_EQ (listener.heard, std::vector<int> ({ 3, 3 }));

    Block b (2, 64);
    b.run (*n);

    for (int i = 0; i < 5; ++i)
    {
        auto* rec = dynamic_cast<Recorder*> (n->getNodeWithId ("r" + juce::String (i)));
        // Clones 0 to 2 saw the one block, and clones 3 and 4 saw none.
        EXPECT_EQ (rec->blockSizes.size(), i < 3 ? 1u : 0u) << i;
        // The count works through the clones' own bypass state, which is why a clone's bypass must
        // not be treated like an ordinary edit.
        EXPECT_EQ (c->getChildNodes()[i]->isBypassed(), i >= 3) << i;
    }

    // The parameter's maximum follows the clone count.
    EXPECT_EQ ((int) numClones->getTreeData()[PropertyIds::MaxValue], 5);

    // Limited to the five clones that exist.
    numClones->getDynamicParameter()->call (8.0);
    EXPECT_EQ (c->getNumClonesInUse(), 5);
    // Raised to 1: at least one clone stays in use.
    numClones->getDynamicParameter()->call (0.0);
    EXPECT_EQ (c->getCloneManager().getNumClones(), 1);
    numClones->getDynamicParameter()->call (3.0);
    // The two leading entries come from registering. After them 8 arrives as 5 and 0 as 1, so
    // listeners hear the limited count and not the requested one.
    EXPECT_EQ (listener.heard, std::vector<int> ({ 3, 3, 5, 1, 3 }));

    // A sixth clone while three run leaves the count; with five running it follows.
    auto list = c->getNodeTree();
    // Three of five were in use, so the user had chosen a count below the maximum and a new clone
    // must not alter it; the maximum alone goes to 6.
    list.appendChild (recording (5), nullptr);
    EXPECT_EQ ((double) numClones->getTreeData()[PropertyIds::Value], 3.0);
    EXPECT_EQ ((int) numClones->getTreeData()[PropertyIds::MaxValue], 6);

    // Now the value equals the number of clones, which is the state in which it follows the list:
    // the next clone takes it from 6 to 7.
    numClones->setValueProperty (6.0);
    list.appendChild (recording (6), nullptr);
    EXPECT_EQ ((double) numClones->getTreeData()[PropertyIds::Value], 7.0);
    EXPECT_EQ (c->getNumClonesInUse(), 7);

    list.removeChild (6, nullptr);
    // Following works downwards too: all seven were in use, so removing one takes the value to 6.
    EXPECT_EQ ((double) numClones->getTreeData()[PropertyIds::Value], 6.0);

    const auto numHeard = listener.heard.size();
    // One removal is enough although the listener was added twice.
    c->getCloneManager().removeNumClonesListener (&listener);
    numClones->getDynamicParameter()->call (2.0);
    EXPECT_EQ (listener.heard.size(), numHeard);
}

TEST (CloneManager, ACountChangeThatMeetsAListChangeIsToldWhenTheListChangeEnds)
{
    // A bare manager without a network. The using declarations open up the lock and the setter, so
    // the test can hold the lock itself.
    struct Manager final : wrap::clone_manager
    {
        // The upper limit for the count, high enough that 4 and 6 are stored as given.
        int getTotalNumClones() const override { return 8; }
        using clone_manager::lock;
        using clone_manager::setNumClones;
    };

    struct Case
    {
        const char* afterwards;
        // The leading 1 in each list is the initial count, told on registration.
        std::vector<int> expected; // what the listener hears after registering (1)
    };

    // Any of the next calls delivers the waiting 4. When the next call brings a new count, 4 is
    // dropped and the listener hears 6 directly: the latest count matters, not each step.
    const Case cases[] = {
        { "another listener registers", { 1, 4 } },
        { "another listener leaves", { 1, 4 } },
        { "the same count again", { 1, 4 } },
        { "a new count", { 1, 6 } },
    };

    for (auto& c : cases)
    {
        Manager m;
        CountListener listener, other;
        m.addNumClonesListener (&listener);

        {
            // A list change on another thread holds the write side while the count changes.
            std::atomic<bool> held{ false }, release{ false };
            // The lock has to be held by a different thread, as the real conflict is between a
            // list change and a count change running at the same time.
            std::thread writer (
                [&]
                {
                    // Held until the lambda returns, which is after release has been set.
                    vezu::SimpleReadWriteLock::ScopedWriteLock sl (m.lock);
                    held = true;

                    while (!release)
                        std::this_thread::yield();
                });

            // Without this wait the count could be set before the lock is taken, and the conflict
            // under test would not happen.
            while (!held)
                std::this_thread::yield();

            // Must return while the write lock is held: release is set only after it, so a setter
            // that waited for the lock would hang here for good.
            m.setNumClones (4);
            release = true;
            // After the join the lock is free, so the calls below can deliver what is waiting.
            writer.join();
        }

        // The count itself is stored at once; just the notification is put off.
        EXPECT_EQ (m.getNumClones(), 4);
        EXPECT_EQ (listener.heard, std::vector<int> ({ 1 })) << c.afterwards << ": nothing while the list is held";

        const juce::String what (c.afterwards);

        if (what == "another listener registers")
            m.addNumClonesListener (&other);
        else if (what == "another listener leaves")
            m.removeNumClonesListener (&other);
        else if (what == "the same count again")
            m.setNumClones (4);
        else
            m.setNumClones (6);

        EXPECT_EQ (listener.heard, c.expected) << c.afterwards;

        // Told once: the same count again is nothing new.
        m.setNumClones (m.getNumClones());
        EXPECT_EQ (listener.heard, c.expected) << c.afterwards;
    }
}

TEST_F (CloneTest, ClonesThatDifferAreReported)
{
    struct Case
    {
        const char* name;
        std::function<juce::ValueTree (int)> clone;
        // Empty means that no error is expected.
        juce::String expected;
    };

    const Case cases[] = {
        { "equal chains",
          [] (int i) { return chainOf ("c" + juce::String (i), { gain ("g" + juce::String (i), 1.0) }); },
          {} },
        { "a first clone that is no container", [] (int i) { return gain ("g" + juce::String (i), 1.0); },
          "clone root element must be a container" },
        { "a different structure",
          [] (int i)
          {
              // Clone 1 alone has a second gain, so the mismatch sits in the middle of the set and
              // not at the first clone, which is the natural reference.
              return i == 1 ? chainOf ("c1", { gain ("g1", 1.0), gain ("x", 1.0) })
                            : chainOf ("c" + juce::String (i), { gain ("g" + juce::String (i), 1.0) });
          },
          "clone doesn't match" },
    };

    for (auto& c : cases)
    {
        auto n = build ({ clones ("clone", 3, 3, CloneNode::Serial, c.clone) });
        EXPECT_EQ (errorText (*n, "clone"), c.expected) << c.name;
    }

    // A change inside a clone checks again.
    auto n = build ({ clones ("clone", 2, 2, CloneNode::Serial, cases[0].clone) });
    // The node list inside the second clone. Changes here are two levels below the container's own
    // list, so the container has to listen deeper than its direct children.
    auto inner = n->getNodeWithId ("c1")->getValueTree().getChildWithName (PropertyIds::Nodes);
    inner.appendChild (gain ("extra", 1.0), nullptr);
    EXPECT_EQ (errorText (*n, "clone"), "clone doesn't match");
    // Index 1 is the extra gain, behind g1. Once the structures agree again the error must
    // disappear without a further call.
    inner.removeChild (1, nullptr);
    EXPECT_EQ (errorText (*n, "clone"), juce::String());
}

TEST_F (CloneTest, EditsInOneCloneAreMirroredToTheOthers)
{
    const auto withSource = [] (int i)
    {
        const auto s = juce::String (i);
        // The source is child 0 and the gain is child 1 in every clone. Twins are found by
        // position, so the order has to be the same throughout.
        return chainOf ("c" + s, { source ("s" + s), gain ("g" + s, 1.0) });
    };

    // "outside" lies next to the container, so it has no twin in any clone.
    auto n = build ({ clones ("clone", 3, 3, CloneNode::Serial, withSource), gain ("outside", 1.0) });
    auto tree = [&] (const juce::String& id) { return n->getNodeWithId (id)->getValueTree(); };

    // The edit starts in the last clone, which shows that mirroring does not depend on the first
    // one.
    tree ("g2").setProperty (PropertyIds::Comment, "note", nullptr);

    for (auto id : { "g0", "g1", "g2" })
        EXPECT_EQ (tree (id)[PropertyIds::Comment].toString(), "note") << id;

    // A whole clone's bypass belongs to the count; a node inside a clone is mirrored.
    tree ("c1").setProperty (PropertyIds::Bypassed, true, nullptr);
    // If this were mirrored, switching off one surplus clone would switch off all of them.
    EXPECT_FALSE ((bool) tree ("c0")[PropertyIds::Bypassed]);
    tree ("g0").setProperty (PropertyIds::Bypassed, true, nullptr);
    EXPECT_TRUE (n->getNodeWithId ("g2")->isBypassed());

    // A record added in one clone points at each clone's own twin; one whose node has no twin
    // stays where it was added.
    auto targets0 = tree ("s0").getChildWithName (PropertyIds::ModulationTargets);
    // The id is translated on the way: "g0" added to s0 becomes "g1" in s1 and "g2" in s2.
    targets0.appendChild (connection ("g0", "Gain"), nullptr);

    for (int i = 1; i < 3; ++i)
    {
        auto targets = tree ("s" + juce::String (i)).getChildWithName (PropertyIds::ModulationTargets);
        ASSERT_EQ (targets.getNumChildren(), 1) << i;
        EXPECT_EQ (targets.getChild (0)[PropertyIds::NodeId].toString(), "g" + juce::String (i));
    }

    targets0.appendChild (connection ("outside", "Gain"), nullptr);
    // Still the single record from before, as a copy of this one would make every clone drive the
    // same outside node.
    EXPECT_EQ (tree ("s1").getChildWithName (PropertyIds::ModulationTargets).getNumChildren(), 1);
    // No node has this id, so there is nothing to translate it to and the record is not copied
    // either.
    targets0.appendChild (connection ("nowhere", "Gain"), nullptr);

    // Removing a record removes the one at the same index in the others.
    targets0.removeChild (0, nullptr);
    // s0 held g0, outside and nowhere, and lost index 0. s2 held its one twin record and is now
    // empty, which also shows that the other two were not copied to it.
    EXPECT_EQ (tree ("s2").getChildWithName (PropertyIds::ModulationTargets).getNumChildren(), 0);
}

TEST_F (CloneTest, ATreeListFindsTheSamePlaceInEveryClone)
{
    // Clone 2 lacks the second node: its entry is an invalid tree, not the next clone's.
    const auto twoOrOne = [] (int i)
    {
        const auto s = juce::String (i);
        return i == 2 ? chainOf ("c" + s, { gain ("a" + s, 1.0) })
                      : chainOf ("c" + s, { gain ("a" + s, 1.0), gain ("b" + s, 1.0) });
    };

    auto n = build ({ clones ("clone", 3, 3, CloneNode::Serial, twoOrOne), gain ("outside", 1.0) });
    auto* c = cloneNode (*n);
    ASSERT_NE (c, nullptr);
    auto tree = [&] (const juce::String& id) { return n->getNodeWithId (id)->getValueTree(); };

    // With false the list includes the clone that holds the given tree, so an entry's index is the
    // clone's index.
    const CloneNode::CloneTreeList inSecond (*c, tree ("b1"), false);
    EXPECT_EQ (inSecond.getCloneIndex(), 1);
    // Looked up and not written as a number, because a node's tree has other children whose order
    // this test should not depend on.
    const auto nodesIndex = tree ("c1").indexOf (tree ("c1").getChildWithName (PropertyIds::Nodes));
    EXPECT_EQ (inSecond.path, (juce::Array<int>{ 1, nodesIndex, 1 })) << "clone, its \"Nodes\", the node";
    ASSERT_EQ (inSecond.cloneTrees.size(), 3);
    // Comparing ValueTrees compares the shared data they refer to, so this asks for the very same
    // node and not for one with equal contents.
    EXPECT_EQ (inSecond.cloneTrees[0], tree ("b0"));
    EXPECT_EQ (inSecond.cloneTrees[1], tree ("b1"));
    // The path ends at child 1, which clone 2 does not have. Keeping an invalid entry holds the
    // list at three and the indices in step, so callers have to check isValid().
    EXPECT_FALSE (inSecond.cloneTrees[2].isValid());

    // With true the tree's own clone is left out, so positions in the list no longer match clone
    // indices: entry 0 is clone 1.
    const CloneNode::CloneTreeList others (*c, tree ("a0"), true);
    EXPECT_EQ (others.getCloneIndex(), 0);
    EXPECT_EQ (others.cloneTrees, (juce::Array<juce::ValueTree>{ tree ("a1"), tree ("a2") }));

    // A tree that is not in any clone gives index -1 and empty lists, which is how a caller
    // recognises it.
    const CloneNode::CloneTreeList outside (*c, tree ("outside"), false);
    EXPECT_EQ (outside.getCloneIndex(), -1);
    EXPECT_TRUE (outside.path.isEmpty());
    EXPECT_TRUE (outside.cloneTrees.isEmpty());
}

TEST_F (CloneTest, DisplayedClonesAreReadFromTheText)
{
    const auto plain = [] (int i) { return chainOf ("c" + juce::String (i), {}); };
    auto n = build ({ clones ("clone", 6, 6, CloneNode::Serial, plain) });
    auto* c = cloneNode (*n);

    // Collects zero-based indices, while the text counts clones from 1.
    const auto shown = [&]
    {
        juce::Array<int> list;

        for (int i = 0; i < 6; ++i)
            if (c->shouldShowClone (i))
                list.add (i);

        return list;
    };

    // ShowClones is on by default, and as long as it is, all clones are shown.
    EXPECT_EQ (shown(), juce::Array<int> ({ 0, 1, 2, 3, 4, 5 }));

    // Commas and semicolons both separate entries, and spaces are ignored. "1-3;5" gives indices
    // 0, 1, 2 and 4. Reversed or half-open ranges such as "4-2" and "5-" count for nothing,
    // numbers past the sixth clone are dropped, and if nothing remains the first clone is shown.
    // The last case must be limited to the clones present instead of walking through the whole
    // range.
    const std::pair<const char*, juce::Array<int>> cases[] = {
        { "1-3;5", { 0, 1, 2, 4 } },
        { "", { 0 } },
        { "0", { 0 } },
        { "4-2,6", { 5 } },
        { "2, 3 ;", { 1, 2 } },
        { "-5", { 0 } },
        { "5-", { 0 } },
        { "2 - 4", { 1, 2, 3 } },
        { "3-1", { 0 } },
        { "1-3,5,8", { 0, 1, 2, 4 } },
        { "1-2000000000", { 0, 1, 2, 3, 4, 5 } },
    };

    // From here on the text decides.
    c->setShowClones (false);

    for (auto& [text, expected] : cases)
    {
        c->getValueTree().setProperty (PropertyIds::DisplayedClones, text, nullptr);
        EXPECT_EQ (shown(), expected) << text;
    }

    // The graph box stacks the shown clones and keeps a band of 128 pixels for the others.
    c->getValueTree().setProperty (PropertyIds::DisplayedClones, "1-2", nullptr);
    // The height of one clone is measured and not written down, so the expectation follows the
    // layout of the chain.
    const auto clone = n->getNodeWithId ("c0")->getPositionInCanvas ({ 10, 10 });
    // Two clones are shown, each with a gap of 10, and the other four share the one band of 128.
    EXPECT_EQ (c->getPositionInCanvas ({ 10, 10 }).getHeight(), 58 + 2 * (clone.getHeight() + 10) + 24 + 128);
}

TEST_F (CloneTest, DuplicateAndDeleteChangeTheCloneSet)
{
    // The clone holds a source that drives its own gain, so a copy has both ids and a connection
    // between them to translate.
    auto n = build ({ clones ("clone", 1, 1, CloneNode::Copy,
                              [] (int)
                              {
                                  auto m = makeNode ("s", "core.modsource");
                                  m.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr)
                                      .appendChild (connection ("g", "Gain"), nullptr);
                                  return chainOf ("c", { m, gain ("g", 1.0) });
                              }) });
    auto* c = cloneNode (*n);

    // None of these begins with a positive number, so nothing is added and the return value is 0.
    for (auto answer : { "0", "", "abc", "-3", "x2" })
    {
        EXPECT_EQ (c->duplicateClones (answer), 0) << answer;
        EXPECT_EQ (c->getNumChildren(), 1) << answer;
    }

    // The answer is the total wanted, not the number to add: 4 with one clone present makes 3
    // copies.
    EXPECT_EQ (c->duplicateClones ("4"), 3);
    ASSERT_EQ (c->getNumChildren(), 4);
    EXPECT_EQ (n->getErrorHandler().getNumErrors(), 0);
    // The one clone present was in use, so the count follows the list up to 4.
    EXPECT_EQ ((double) c->getParameterFromName ("NumClones")->getTreeData()[PropertyIds::Value], 4.0);

    // Each copy has ids of its own, and its records point at its own nodes.
    juce::StringArray ids;

    for (auto* clone : c->getChildNodes())
    {
        auto inner = clone->getValueTree().getChildWithName (PropertyIds::Nodes);
        const auto sourceTree = inner.getChild (0);
        ids.add (clone->getId());
        // Child 0 is the source and child 1 the gain. A record that still named the first clone's
        // gain would differ here for every copy.
        EXPECT_EQ (
            sourceTree.getChildWithName (PropertyIds::ModulationTargets).getChild (0)[PropertyIds::NodeId].toString(),
            inner.getChild (1)[PropertyIds::ID].toString());
    }

    // Dropping duplicates leaves four entries only if all four ids were different. The order is
    // kept, which the use of ids[3] below depends on.
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), 4);

    // Each copy's source drives its own gain.
    for (auto* clone : c->getChildNodes())
    {
        const auto sourceId = clone->getValueTree().getChildWithName (PropertyIds::Nodes).getChild (0)[PropertyIds::ID];
        dynamic_cast<StandInModSource*> (n->getNodeWithId (sourceId.toString()))->send (0.1);
    }

    Block b (2, 64);
    b.run (*n);
    // Each of the four clones passes channel 1 at a gain of 1.0 and Copy sums them: 4 * 2.0 = 8.0.
    EXPECT_FLOAT_EQ (b.at (1, 0), 8.0f);

    // Names a clone that is about to go, so the property has to be removed along with it.
    c->getValueTree().setProperty (PropertyIds::DisplayedClones, "2", nullptr);
    c->deleteClonesButFirst();
    EXPECT_EQ (c->getNumChildren(), 1);
    EXPECT_FALSE (c->getValueTree().hasProperty (PropertyIds::DisplayedClones));

    const auto removedId = ids[3];
    // The node is out of the tree but can still be found: it is deleted later, from the message
    // loop, and not inside the call.
    EXPECT_NE (n->getNodeWithId (removedId), nullptr);
    // Lets the message loop run for a moment, which carries out the pending deletion.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (n->getNodeWithId (removedId), nullptr);
}

TEST_F (CloneTest, DuplicateReadsTheLeadingIntegerOfTheAnswer)
{
    // The second number is the count of copies, one less than the integer read: " +3" gives 3
    // clones, so 2 copies, and "3.9" is cut to 3. The long number is limited to 128 clones, which
    // makes 127 copies.
    const std::pair<const char*, int> cases[] = {
        { "2x", 1 }, { " +3", 2 }, { "4 clones", 3 }, { "3.9", 2 }, { "99999999999999999999", 127 },
    };

    for (auto& [answer, copies] : cases)
    {
        // A fresh network per answer, since the number of copies depends on how many clones are
        // already there.
        auto n = build (
            { clones ("clone", 1, 1, CloneNode::Copy, [] (int) { return chainOf ("c", { gain ("g", 1.0) }); }) });
        auto* c = cloneNode (*n);

        EXPECT_EQ (c->duplicateClones (answer), copies) << answer;
        EXPECT_EQ (c->getNumChildren(), copies + 1) << answer;
    }
}

TEST_F (CloneTest, TheSplitModeDecidesTheLayoutAndMoreThanPreparedPassesUnchanged)
{
    const auto adding = [] (int i)
    { return chainOf ("c" + juce::String (i), { offset ("o" + juce::String (i), 1.0) }); };
    auto n = build ({ clones ("clone", 2, 2, CloneNode::Parallel, adding) }, 2, 64);
    auto* c = cloneNode (*n);
    auto* split = c->getParameterFromName ("SplitSignal");
    ASSERT_NE (split, nullptr);
    EXPECT_EQ (split->valueNames, juce::StringArray ({ "Serial", "Parallel", "Copy" }));

    // Reads the stored property and not a drawn layout, so this checks that the parameter writes
    // it.
    const auto isVertical = [&]
    {
        return (bool) c->getPropertyTree().getChildWithProperty (
            PropertyIds::ID, PropertyIds::IsVertical.toString())[PropertyIds::Value];
    };

    EXPECT_FALSE (isVertical());
    // Serial is mode 0 and stacks the clones vertically; the other mode tried here, Parallel, sets
    // them side by side.
    split->setValueProperty (0.0);
    EXPECT_TRUE (isVertical());
    EXPECT_EQ (c->getSplitMode(), CloneNode::Serial);
    // Back to Parallel, where processing would add 2.0 and so could not be mistaken for an
    // unchanged block.
    split->setValueProperty (1.0);

    // Longer blocks and more channels than prepared for do not reach the work buffers.
    for (auto [channels, samples] : { std::pair<int, int> (2, 128), std::pair<int, int> (4, 64) })
    {
        Block b (channels, samples);
        b.run (*n);
        // The last channel still holds its input, for example 4.0 for four channels, where two
        // adding clones would have made it 6.0. Four channels do work in Parallel when the network
        // is prepared for them.
        EXPECT_EQ (b.at (channels - 1, samples - 1), (float) channels) << channels << "x" << samples;
    }
}

//==============================================================================
TEST_F (CloneTest, ACloneSourceSendsEachCloneItsOwnValue)
{
    const auto withGain = [] (int i)
    { return chainOf ("c" + juce::String (i), { gain ("g" + juce::String (i), 1.0) }); };
    // The record names the gain in the first clone alone; the holder finds the matching gains in
    // the others.
    auto n =
        build ({ source ("src", { connection ("g0", "Gain") }), clones ("clone", 3, 3, CloneNode::Serial, withGain) });
    auto* src = dynamic_cast<StandInCloneSource*> (n->getNodeWithId ("src"));
    auto& holder = *src->holder;

    EXPECT_EQ (holder.getCloneNode(), cloneNode (*n));
    ASSERT_EQ (holder.getNumCloneTargets(), 3);
    // Asserted first because back() on an empty vector is undefined.
    ASSERT_FALSE (src->heard.empty());
    EXPECT_EQ (src->heard.back(), 3);

    // Normalised values map into each gain's range (0 ... 10); an index past the targets is kept.
    for (int i = 0; i < 4; ++i)
        holder.callEachClone (i, 0.1 * (i + 1));

    // 0.1 * 10 = 1.0, and likewise 2.0 and 3.0 for the next two clones.
    EXPECT_FLOAT_EQ (gainOf (*n, "g0"), 1.0f);
    EXPECT_FLOAT_EQ (gainOf (*n, "g1"), 2.0f);
    EXPECT_FLOAT_EQ (gainOf (*n, "g2"), 3.0f);
    // Four values for three targets: the value for index 3 has no gain yet and waits for a clone
    // to arrive.
    EXPECT_EQ (holder.getNumCloneValues(), 4);

    holder.normalised = false;
    holder.callEachClone (1, 7.0);
    // Without normalising, the 7.0 reaches the gain as it is.
    EXPECT_FLOAT_EQ (gainOf (*n, "g1"), 7.0f);
    // Has to be on again before the next clone arrives, or the stored 0.4 would be passed on as
    // 0.4 and not as 4.0.
    holder.normalised = true;

    // A fourth clone gets its target and its stored value.
    cloneNode (*n)->getNodeTree().appendChild (withGain (3), nullptr);
    ASSERT_EQ (holder.getNumCloneTargets(), 4);
    // Nothing was sent after the clone was added, so 4.0 comes from the stored 0.4.
    EXPECT_FLOAT_EQ (gainOf (*n, "g3"), 4.0f);

    // Connected to the second clone: the container says so and no clone gets a value.
    auto targets = n->getNodeWithId ("src")->getValueTree().getChildWithName (PropertyIds::ModulationTargets);
    targets.removeAllChildren (nullptr);
    targets.appendChild (connection ("g1", "Gain"), nullptr);
    EXPECT_EQ (errorText (*n, "clone"), "You need to connect the first clone");
    // The targets are cleared as well, so the other clones do not go on receiving values from an
    // earlier connection.
    EXPECT_EQ (holder.getNumCloneTargets(), 0);

    targets.removeAllChildren (nullptr);
    targets.appendChild (connection ("g0", "Gain"), nullptr);
    EXPECT_EQ (errorText (*n, "clone"), juce::String());
    // Restoring the record brings back all four targets and clears the error without rebuilding
    // the network.
    EXPECT_EQ (holder.getNumCloneTargets(), 4);
}

TEST_F (CloneTest, ACloneSourceRefusesUnclonedTargetsAndCapsItsFanOut)
{
    auto n = build ({ source ("src", { connection ("lonely", "Gain") }), gain ("lonely", 1.0) });
    auto* src = dynamic_cast<StandInCloneSource*> (n->getNodeWithId ("src"));
    // The error is placed on the target and not on the source.
    EXPECT_EQ (errorText (*n, "lonely"), "Can't connect clone source to uncloned node");
    EXPECT_EQ (n->getErrorHandler().getErrorForNode (n->getNodeWithId ("lonely")).code, Error::CloneMismatch);
    EXPECT_EQ (src->holder->getInnerTarget(), nullptr);
    EXPECT_EQ (src->holder->getCloneNode(), nullptr);

    // 33 gains in each of two clones: the 33rd connection is refused with an error, the others
    // reach both clones through a chain each.
    const auto wide = [] (int i)
    {
        juce::Array<juce::ValueTree> gains;

        // One gain more than a source can reach within a clone. The ids carry the clone and the
        // gain, such as "g1_31".
        for (int g = 0; g < 33; ++g)
            gains.add (gain ("g" + juce::String (i) + "_" + juce::String (g), 1.0));

        return chainOf ("c" + juce::String (i), gains);
    };

    juce::Array<juce::ValueTree> records;

    // All records point into the first clone, as the holder requires.
    for (int g = 0; g < 33; ++g)
        records.add (connection ("g0_" + juce::String (g), "Gain"));

    auto m = build ({ source ("src", records), clones ("clone", 2, 2, CloneNode::Serial, wide) });
    auto* wideSource = dynamic_cast<StandInCloneSource*> (m->getNodeWithId ("src"));
    // Here the error belongs to the source, because its own fan-out is too large.
    EXPECT_TRUE (errorText (*m, "src").contains ("at most 32")) << errorText (*m, "src");
    ASSERT_EQ (wideSource->holder->getNumCloneTargets(), 2);

    // With several connections, a clone's target is a chain that passes one value on to many
    // parameters.
    auto* chain = dynamic_cast<parameter::dynamic_chain<1>*> (wideSource->holder->getCloneTarget (1));
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getNumTargets(), 32);

    // Sent to clone 1 alone: g1_31 is its 32nd gain and gets 0.5 * 10 = 5.0, g1_32 was refused and
    // keeps 1.0, and g0_0 belongs to clone 0.
    wideSource->holder->callEachClone (1, 0.5);
    EXPECT_FLOAT_EQ (gainOf (*m, "g1_31"), 5.0f);
    EXPECT_FLOAT_EQ (gainOf (*m, "g1_32"), 1.0f);
    EXPECT_FLOAT_EQ (gainOf (*m, "g0_0"), 1.0f);
}

//==============================================================================
TEST_F (CloneTest, AMultiOutputListFollowsNumParameters)
{
    auto n = build ({ makeNode ("multi", "core.modsource"), gain ("a", 1.0), gain ("b", 1.0) });
    auto* node = n->getNodeWithId ("multi");
    // Created so that the check below can show that initialise() takes it away in favour of
    // SwitchTargets.
    node->getValueTree().getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);

    parameter::dynamic_list list;
    list.initialise (node);
    // Fetched after initialise(), so that the handle refers to the child the list works with.
    auto switchTargets = node->getValueTree().getChildWithName (PropertyIds::SwitchTargets);
    EXPECT_FALSE (node->getValueTree().getChildWithName (PropertyIds::ModulationTargets).isValid());
    EXPECT_EQ (list.getNumOutputs(), 0);

    // Writes the stored property and does nothing else, so the list has to notice the change
    // itself.
    const auto setCount = [&] (int count)
    {
        node->getPropertyTree()
            .getChildWithProperty (PropertyIds::ID, PropertyIds::NumParameters.toString())
            .setProperty (PropertyIds::Value, count, nullptr);
    };

    setCount (3);
    ASSERT_EQ (switchTargets.getNumChildren(), 3);
    EXPECT_EQ (list.getNumOutputs(), 3);
    // Every output comes with a Connections child, so a record can be appended to it straight
    // away.
    EXPECT_TRUE (switchTargets.getChild (2).getChildWithName (PropertyIds::Connections).isValid());

    switchTargets.getChild (1)
        .getChildWithName (PropertyIds::Connections)
        .appendChild (connection ("b", "Gain"), nullptr);
    list.call (1, 0.5);
    // 0.5 in the range 0 ... 10 is 5.0. Output 1 drives b, and a is not connected.
    EXPECT_FLOAT_EQ (gainOf (*n, "b"), 5.0f);
    EXPECT_FLOAT_EQ (gainOf (*n, "a"), 1.0f);

    // A rebuild resends the stored values; a missing target makes it fail.
    list.call (1, 0.25);
    // The gain is overwritten behind the list's back, so the 2.5 expected below can only come from
    // the rebuild sending 0.25 again.
    dynamic_cast<StandInGain*> (n->getNodeWithId ("b"))->gain = 0.0f;
    EXPECT_TRUE (list.rebuildOutputs());
    EXPECT_FLOAT_EQ (gainOf (*n, "b"), 2.5f);

    switchTargets.getChild (0)
        .getChildWithName (PropertyIds::Connections)
        .appendChild (connection ("ghost", "Gain"), nullptr);
    // One record that names no node is enough to make the result false, although output 1 could
    // still be connected.
    EXPECT_FALSE (list.rebuildOutputs());

    setCount (0);
    EXPECT_EQ (switchTargets.getNumChildren(), 0);
    EXPECT_EQ (list.getNumOutputs(), 0);
    // No output is left, so index 0 is already out of range. The step passes if the call returns.
    list.call (0, 1.0);
}

//==============================================================================
TEST_F (CloneTest, ContainersDoNotAllocateAndShareNothingWhileParametersChange)
{
    const auto halving = [] (int i)
    { return chainOf ("c" + juce::String (i), { gain ("g" + juce::String (i), 0.5) }); };
    // Both containers sit in one network and one block passes through both, so a single count
    // covers them.
    auto n = build ({ repitch (0.7, 0, { gain ("r", 1.0) }), clones ("clone", 3, 3, CloneNode::Copy, halving) }, 2, 64);
    ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);

    // The parameters are fetched here, so the control thread below makes calls on them and looks
    // nothing up in the network.
    auto factor = n->getNodeWithId ("rp")->getParameterFromName ("RepitchFactor")->getDynamicParameter();
    auto split = cloneNode (*n)->getParameterFromName ("SplitSignal")->getDynamicParameter();
    auto count = cloneNode (*n)->getParameterFromName ("NumClones")->getDynamicParameter();

    for (int i = 0; i < 3; ++i)
    {
        // The block and its data are made before the counter starts, since setting them up may
        // allocate.
        Block b (2, 64);
        auto d = b.data();
        // Goes through all three split modes, with factors of 0.5, 1.2 and 1.9, so each counted
        // block meets new settings.
        split->call (i % 3);
        factor->call (0.5 + 0.7 * i);

        // Starts counting here and ends with the loop body, so the process() call is what it
        // measures. Frees are checked as well, because releasing memory can block an audio thread
        // just as allocating can.
        const vezu::test::ScopedAllocationCounter allocations;
        n->process (d);
        EXPECT_EQ (allocations.getCount(), 0) << i;
        EXPECT_EQ (allocations.getFreeCount(), 0) << i;
    }

    // Processing runs on its own thread from here until stop(), while the other thread changes the
    // parameters.
    BlocksOnAnAudioThread audio (*n, 2, 64);

    std::thread control (
        [&]
        {
            for (int i = 0; i < 500; ++i)
            {
                // The factor steps through 0.5 to 2.0 in quarters. Seven factors against three
                // modes and counts gives changing combinations.
                factor->call (0.5 + (i % 7) * 0.25);
                split->call (i % 3);
                count->call (1 + i % 3);
            }
        });

    // The control thread finishes first, so all of its changes are made while audio is running.
    control.join();
    audio.stop();

    // Carries out what the calls from the other thread left pending, so that errors arising from
    // it are included in the count below.
    cloneNode (*n)->applyPendingChanges();
    EXPECT_EQ (n->getErrorHandler().getNumErrors(), 0);
}
