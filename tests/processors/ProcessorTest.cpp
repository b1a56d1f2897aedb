// The module base: identity and id rules, attributes, bypass, editor states, tree links,
// delete listeners and the deferred child-list update.

#include "TestModules.h"
#include "engine/LockFreeDispatcher.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <thread>

namespace vezu::test
{
namespace
{

// Runs modules through their life with small test modules and chains, built fresh on a bare host
// for each test. A test builds one module or a small tree, changes something through the public
// calls, and reads the result back from the module or from a recording listener. Trees grow
// through a chain's handler, which takes ownership, so inner modules are made with a plain new and
// kept only as raw pointers. The root of a tree lives on the test's stack and is therefore
// destroyed before the host, which belongs to the fixture. Deferred work is the one part that
// depends on the message loop, so that test has to run the loop itself.
struct ProcessorTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (ProcessorTest, NewModuleStartsUnpreparedAndVisible)
{
    TestModule m (mc.host(), "SimpleGain", "Gain", 4);

    EXPECT_FALSE (m.isBypassed());
    // Until prepareToPlay() has run, both the rate and the block size read -1, which no prepared
    // module would report.
    EXPECT_EQ (m.getSampleRate(), -1.0);
    EXPECT_EQ (m.getLargestBlockSize(), -1);
    EXPECT_EQ (m.getVoiceAmount(), 4);
    EXPECT_TRUE (m.getEditorState (Processor::BodyShown));
    EXPECT_TRUE (m.getEditorState (Processor::Visible));
    EXPECT_FALSE (m.getEditorState (Processor::Solo));
    // This checks that the key is absent, not that its value is false: a new module stores nothing
    // under this name.
    EXPECT_FALSE (m.getEditorStateValues().contains ("Folded"));
    EXPECT_EQ (m.getName(), "SimpleGain");
    EXPECT_EQ (m.getColour(), juce::Colour (0xff808080));
    EXPECT_EQ (m.getDocumentation(), nullptr);
    EXPECT_EQ (m.getParentProcessor(), nullptr);
    EXPECT_FALSE (m.isConnectedToModuleTree());

    m.prepareToPlay (48000.0, 256);
    EXPECT_EQ (m.getSampleRate(), 48000.0);
    EXPECT_EQ (m.getLargestBlockSize(), 256);
}

TEST_F (ProcessorTest, IdTextIsKeptButOnlyValidIdsBecomeIdentifiers)
{
    struct Case
    {
        const char* id;
        bool valid;
    };

    // The two valid ids cover letters, digits, the underscore and the signs - : # @ $ %. A space,
    // a dot, a slash, a non-ASCII letter and the empty text each make an id invalid.
    const Case cases[] = {
        { "Gain_1", true },  { "a-b:c#d@e$f%g", true }, { "Input Gain", false }, { "", false },
        { "Gain.1", false }, { "Gain/2", false },       { "Gäin", false },
    };

    TestModule m (mc.host(), "SimpleGain", "Start");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // One of the ids holds a non-ASCII letter, so the bytes must be read as UTF-8 here and in
        // the comparison below.
        m.setId (juce::String::fromUTF8 (c.id));

        // An invalid id is not refused: the module keeps the text as given, and only the
        // identifier made from it turns out invalid.
        EXPECT_EQ (m.getId(), juce::String::fromUTF8 (c.id));
        EXPECT_EQ (Processor::isValidId (m.getId()), c.valid);
        EXPECT_EQ (m.getIDAsIdentifier().isValid(), c.valid);

        if (c.valid)
        {
            EXPECT_EQ (m.getIDAsIdentifier().toString(), m.getId());
        }
    }

    // An id passed to the constructor follows the same rule as one given to setId().
    TestModule spaced (mc.host(), "SimpleGain", "Two Words");
    EXPECT_FALSE (spaced.getIDAsIdentifier().isValid());
}

TEST_F (ProcessorTest, ParameterLookupsStayInsideTheList)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");

    EXPECT_EQ (m.getNumParameters(), 2);
    EXPECT_EQ (m.getNumAttributes(), 2);
    EXPECT_EQ (m.getIdentifierForParameterIndex (1).toString(), "Mix");
    // Index 2 is the first one past the two names. It gives an invalid identifier, as -1 does, so
    // callers must test the result before using it.
    EXPECT_FALSE (m.getIdentifierForParameterIndex (2).isValid());
    EXPECT_FALSE (m.getIdentifierForParameterIndex (-1).isValid());
    EXPECT_EQ (m.getParameterIndexForIdentifier ("Mix"), 1);
    EXPECT_EQ (m.getParameterIndexForIdentifier ("Nope"), -1);
    EXPECT_EQ (m.getParameterName (0), "Gain");

    // Out-of-range attributes are applied (here: ignored by the module) and notify nobody.
    m.setAttribute (40, 0.5f, juce::sendNotificationSync);
    m.setAttribute (0, 0.25f, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (m.getAttribute (0), 0.25f);
}

TEST_F (ProcessorTest, AttributeSlotsGrowToTheParameterCountAndNeverShrink)
{
    struct FourNames : public TestModule
    {
        explicit FourNames (ModuleHost* h) : TestModule (h, "SimpleGain", "Four")
        {
            parameterNames.add ("Width");
            parameterNames.add ("Pan");
            // The base constructor sized the dispatcher for two names. Names added afterwards get
            // their slots only through this call.
            updateNumAttributes();
        }
    };

    FourNames m (mc.host());
    // Returns -1 when the attribute has no sender at all, which keeps that case apart from a
    // sender with few slots.
    auto slotsOf = [&m] (int attribute)
    {
        auto* sender = m.getDispatcher().getAttributeSender ((juce::uint16) attribute);
        return sender != nullptr ? sender->getNumSlots() : -1;
    };

    EXPECT_EQ (m.getNumParameters(), 4);
    EXPECT_EQ (m.getParameterName (2), "Width");
    EXPECT_EQ (slotsOf (0), 4);

    // With 40 attributes the sender of attribute 0 is full at maxSlots, and attribute 39, the last
    // one, has a sender as well.
    m.updateNumAttributes (40);
    EXPECT_EQ (slotsOf (0), dispatch::SlotChangeSender::maxSlots);
    EXPECT_NE (slotsOf (39), -1);

    // Neither the smaller count 3 nor the four names counted by the second call takes slots away,
    // so senders handed out earlier stay valid to ask for.
    m.updateNumAttributes (3);
    m.updateNumAttributes();
    EXPECT_EQ (slotsOf (0), dispatch::SlotChangeSender::maxSlots);
    EXPECT_NE (slotsOf (39), -1);
}

TEST_F (ProcessorTest, BypassChangeClearsTheDisplayValues)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");
    m.setDisplayValues ({ 0.1f, 0.2f, 0.3f, 0.4f });

    // A new module is not bypassed, so this call changes nothing and the display values must
    // survive it.
    m.setBypassed (false);
    EXPECT_FLOAT_EQ (m.getDisplayValues().outR, 0.4f);

    m.setBypassed (true);
    EXPECT_TRUE (m.isBypassed());

    // One sum covers all four fields: the values set above are positive, so any one left over
    // would make it non-zero.
    const auto d = m.getDisplayValues();
    EXPECT_EQ (d.inL + d.outL + d.inR + d.outR, 0.0f);
}

TEST_F (ProcessorTest, TreeLinksAndFlagsReachTheWholeSubtree)
{
    TestChain root (mc.host(), ChainTypeRecords::effectChain, "Root", 1);
    auto* inner = new TestChain (mc.host(), ChainTypeRecords::effectChain, "Inner");
    root.getHandler()->add (inner, nullptr);
    inner->getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Leaf"), nullptr);

    auto* leaf = inner->getChildProcessor (0);
    // TestChain brings Chain::getParentProcessor into scope, so a call on inner would pick that
    // one. The Processor pointer reaches the link to the parent in the tree.
    Processor* innerModule = inner;
    EXPECT_EQ (leaf->getParentProcessor(), inner);
    EXPECT_EQ (innerModule->getParentProcessor(), &root);
    // Child 0 is the internal chain, whose link is set by the TestChain constructor and not by the
    // handler's add().
    EXPECT_EQ (root.getChildProcessor (0)->getParentProcessor(), &root);

    // The chain interface's own accessor answers the chain's module.
    EXPECT_EQ (inner->getParentProcessor(), inner);
    EXPECT_TRUE (leaf->isConnectedToModuleTree());

    root.setAudioActiveRecursive (true);
    EXPECT_TRUE (leaf->isAudioActive());
    EXPECT_TRUE (leaf->isOnAir());
    root.setAudioActiveRecursive (false);
    EXPECT_FALSE (leaf->isAudioActive());

    // The mark travels down from inner to its leaf but not up to the root.
    inner->markPendingDeletionRecursive();
    EXPECT_TRUE (leaf->isPendingDeletion());
    EXPECT_FALSE (root.isPendingDeletion());
}

TEST_F (ProcessorTest, ConstrainerGoesToInternalModulatorChainsOnly)
{
    // Two internal chains take the child indexes 0 and 1, so the chain added next is child 2.
    TestChain synth (mc.host(), ChainTypeRecords::effectChain, "Synth", 2);
    synth.getHandler()->add (new TestChain (mc.host(), ChainTypeRecords::effectChain, "Own"), nullptr);

    SynthGroupFXConstrainer c;
    synth.setConstrainerForInternalChains (&c);

    // Children come back as Processor, while the factory type sits on the Chain side, so the cast
    // goes across TestChain's two bases.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (dynamic_cast<Chain*> (synth.getChildProcessor (i))->getFactoryType()->getConstrainer(), &c);

    // Not an internal chain: left alone.
    EXPECT_EQ (dynamic_cast<Chain*> (synth.getChildProcessor (2))->getFactoryType()->getConstrainer(), nullptr);
}

// Records what a module tells its listeners. Several listeners can share one log, which shows the
// order between them, something their own lists can't.
struct RecordingDeleteListener : public Processor::DeleteListener
{
    void processorDeleted (Processor* p) override
    {
        deleted.add (p);
        order.add (name);
        if (log != nullptr)
            log->add (name);
    }
    void updateChildEditorList (bool force) override
    {
        // Only forced calls are counted, and the deferred update is expected to arrive as one.
        if (force)
            ++updates;
    }

    juce::String name;
    // Not owned, and null where the order between listeners doesn't matter.
    juce::StringArray* log = nullptr;
    // Kept to compare addresses only; the modules may be gone by the time this is read.
    juce::Array<Processor*> deleted;
    juce::StringArray order;
    int updates = 0;
};

TEST_F (ProcessorTest, DeleteListenersAreStoredOnceAndToldLastFirst)
{
    TestModule m (mc.host(), "SimpleGain", "Gain");
    juce::StringArray log;

    RecordingDeleteListener a, b;
    a.name = "a";
    b.name = "b";
    a.log = b.log = &log;

    m.addDeleteListener (&a);
    m.addDeleteListener (&a);
    m.addDeleteListener (&b);

    {
        // Goes out of scope while still registered, so the message sent below has to pass over a
        // listener that no longer exists.
        RecordingDeleteListener gone;
        m.addDeleteListener (&gone);
    }

    m.sendDeleteMessage();
    // b was added last and is told first. a appears once although it was added twice.
    EXPECT_EQ (log, juce::StringArray ({ "b", "a" }));
    EXPECT_EQ (a.deleted.getFirst(), &m);

    m.removeDeleteListener (&a);
    m.sendDeleteMessage();
    // The second message adds just "b" to the log, since a single removal is enough for the
    // listener that was added twice.
    EXPECT_EQ (log, juce::StringArray ({ "b", "a", "b" }));
}

TEST_F (ProcessorTest, DeferredUpdatesOfAModuleAndItsChildPostOneJob)
{
    TestChain root (mc.host(), ChainTypeRecords::effectChain, "Root");
    root.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Leaf"), nullptr);
    auto* leaf = root.getChildProcessor (0);

    RecordingDeleteListener onRoot, onLeaf;
    root.addDeleteListener (&onRoot);
    leaf->addDeleteListener (&onLeaf);

    // Off the message thread's dispatch loop the job waits in the queue.
    std::thread poster (
        [&]
        {
            root.postDeferredUpdate();
            leaf->postDeferredUpdate();
        });
    // Both posts must have happened before the jobs are counted. The root's pending update already
    // covers its child, so the leaf's request adds no second job.
    poster.join();
    EXPECT_EQ (mc.host()->getLockFreeDispatcher().getNumQueuedJobs(), 1u);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The root's listener is told once for both requests; the leaf's own listener hears nothing.
    EXPECT_EQ (onRoot.updates, 1);
    EXPECT_EQ (onLeaf.updates, 0);

    // Once done, a new update posts again.
    leaf->postDeferredUpdate();
    // This time no update of the root is pending, so the leaf's request gets its own job and
    // reaches the leaf's listener.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (onLeaf.updates, 1);
}

TEST_F (ProcessorTest, TreeSearchesVisitRootFirstThenChildrenInOrder)
{
    TestChain root (mc.host(), ChainTypeRecords::effectChain, "Root", 1);
    auto* inner = new TestChain (mc.host(), ChainTypeRecords::effectChain, "Inner");
    root.getHandler()->add (inner, nullptr);
    inner->getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Twin"), nullptr);
    root.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "Twin"), nullptr);

    juce::StringArray order;
    ProcessorIterator<Processor> all (&root);

    while (auto* p = all.getNextProcessor())
        order.add (p->getId());

    // The walk goes depth first: Inner's Twin comes before the Twin that sits directly under Root,
    // although both have the same id.
    EXPECT_EQ (order, juce::StringArray ({ "Root", "Internal0", "Inner", "Twin", "Twin" }));

    int numChains = 0;
    ProcessorIterator<Chain> chains (&root);

    while (chains.getNextProcessor() != nullptr)
        ++numChains;

    // The iterator filters by type while walking the whole tree: Root, Internal0 and Inner are
    // chains, the two Twins are not.
    EXPECT_EQ (numChains, 3);

    auto* deepTwin = inner->getChildProcessor (0);
    // With a duplicate id the first match in walking order wins, here the deeper one.
    EXPECT_EQ (ProcessorHelpers::findProcessorById (&root, "Twin"), deepTwin);
    EXPECT_EQ (ProcessorHelpers::findProcessorById (&root, "Nobody"), nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, deepTwin), inner);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, &root), nullptr);

    // A module whose link is not set yet is found through its chain's child list.
    deepTwin->setParentProcessor (nullptr);
    EXPECT_EQ (ProcessorHelpers::findParentProcessor (&root, deepTwin), inner);
}

} // namespace
} // namespace vezu::test
