// Chain handlers: listener lists and the asynchronous clear.

#include "TestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <thread>

namespace vezu::test
{
namespace
{

struct RecordingListener : public Chain::Handler::Listener
{
    void processorChanged (Chain::Handler::EventType t, Processor* p) override { events.push_back ({ t, p }); }

    std::vector<std::pair<Chain::Handler::EventType, Processor*>> events;
};

/** Counts its deletions, so the test sees which factories the chain let go. */
struct CountedFactory : public EffectProcessorChainFactoryType
{
    CountedFactory (Processor* owner, int& deletions) : EffectProcessorChainFactoryType (1, owner), count (deletions) {}
    ~CountedFactory() override { ++count; }

    int& count;
};

struct ChainTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (ChainTest, ListenersAreNotifiedOncePerEventAndDeadOnesAreSkipped)
{
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    auto* handler = chain.getHandler();

    RecordingListener twice, post;
    handler->addListener (&twice);
    handler->addListener (&twice);
    handler->addPostEventListener (&post);

    {
        RecordingListener gone;
        handler->addListener (&gone);
    }

    auto* m = new TestModule (mc.host(), "SimpleGain", "Gain");
    handler->add (m, nullptr);
    handler->notifyPostEventListeners (Chain::Handler::ProcessorStateChanged, m);

    ASSERT_EQ (twice.events.size(), 1u);
    EXPECT_EQ (twice.events[0].first, Chain::Handler::ProcessorAdded);
    EXPECT_EQ (twice.events[0].second, m);
    ASSERT_EQ (post.events.size(), 1u);
    EXPECT_EQ (post.events[0].first, Chain::Handler::ProcessorStateChanged);

    handler->removeListener (&twice);
    handler->remove (m, true);
    EXPECT_EQ (twice.events.size(), 1u);
}

TEST_F (ChainTest, TheChainOwnsItsFactoryAndDeletesOnlyWhatItReplaces)
{
    int deletions = 0;

    {
        TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
        EXPECT_NE (chain.getFactoryType(), nullptr);

        auto* first = new CountedFactory (&chain, deletions);
        chain.setFactoryType (first);
        EXPECT_EQ (chain.getFactoryType(), first);

        // The factory it holds, given again, stays.
        chain.setFactoryType (first);
        EXPECT_EQ (deletions, 0);
        EXPECT_EQ (chain.getFactoryType(), first);

        chain.setFactoryType (new CountedFactory (&chain, deletions));
        EXPECT_EQ (deletions, 1);
        EXPECT_NE (chain.getFactoryType(), first);
    }

    EXPECT_EQ (deletions, 2);
}

TEST_F (ChainTest, AsyncClearEmptiesAtOnceAndDeletesOnTheMessageThread)
{
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    chain.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "A"), nullptr);
    chain.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "B"), nullptr);
    chain.setAudioActiveRecursive (true);
    EXPECT_TRUE (chain.getHandler()->getProcessor (1)->isAudioActive());

    struct DeleteProbe : public Processor::DeleteListener
    {
        void processorDeleted (Processor*) override { ++deleted; }
        void updateChildEditorList (bool) override {}
        int deleted = 0;
    } probe;

    juce::WeakReference<Processor> a = chain.getHandler()->getProcessor (0);
    a->addDeleteListener (&probe);

    // Off the message thread the deletion waits for it; on it, it would run at once.
    std::thread worker ([&] { chain.getHandler()->clearAsync (&chain); });
    worker.join();

    EXPECT_EQ (chain.getHandler()->getNumProcessors(), 0);
    EXPECT_FALSE (chain.isAudioActive());
    ASSERT_NE (a.get(), nullptr);
    EXPECT_TRUE (a->isPendingDeletion());
    EXPECT_FALSE (a->isAudioActive());

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (a.get(), nullptr);
    EXPECT_EQ (probe.deleted, 1);

    // An empty chain: nothing happens besides the flag.
    chain.getHandler()->clearAsync (nullptr);
    EXPECT_EQ (chain.getHandler()->getNumProcessors(), 0);
}

TEST_F (ChainTest, AsyncClearDeletesAtOnceWhileShuttingDown)
{
    TestChain chain (mc.host(), ChainTypeRecords::effectChain, "FX");
    chain.getHandler()->add (new TestModule (mc.host(), "SimpleGain", "A"), nullptr);
    juce::WeakReference<Processor> a = chain.getHandler()->getProcessor (0);

    mc.setIsBeingShutDown();
    chain.getHandler()->clearAsync (&chain);
    EXPECT_EQ (a.get(), nullptr);
}

} // namespace
} // namespace vezu::test
