// When a token collection rebuilds: on its owner's request only when dirty, or on its own thread.

#include "scripting/completion/TokenCollection.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

struct CountingProvider : public mcl::TokenCollection::Provider
{
    void addTokens (mcl::TokenCollection::List& tokens) override
    {
        threadName = juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName()
                                                                 : juce::String ("caller");
        tokens.add (new mcl::TokenCollection::Token ("word" + juce::String (++calls)));
    }

    std::atomic<int> calls{ 0 };
    juce::String threadName;
};

bool tokenCollectionWaitFor (const std::function<bool()>& condition)
{
    // A guard against a hang, not a timing check.
    for (int i = 0; i < 2000 && !condition(); ++i)
        juce::Thread::sleep (10);

    return condition();
}

TEST (TokenCollection, RebuildsOnlyWhenDirty)
{
    CountingProvider provider;
    mcl::TokenCollection collection;
    collection.addTokenProvider (&provider);
    EXPECT_FALSE (collection.buildsInBackground());

    collection.rebuild();
    EXPECT_EQ (provider.calls, 1) << "a collection without valid tokens is dirty";
    EXPECT_EQ (provider.threadName, "caller");

    collection.rebuild();
    EXPECT_EQ (provider.calls, 1);

    provider.signalRebuild();
    collection.rebuild();
    EXPECT_EQ (provider.calls, 2);
    EXPECT_EQ (collection.getTokens()[0]->tokenContent, "word2");

    collection.clearTokens();
    collection.rebuild();
    EXPECT_EQ (provider.calls, 3);

    collection.removeTokenProvider (&provider);
}

TEST (TokenCollection, ABackgroundCollectionRebuildsOnItsOwnThread)
{
    CountingProvider provider;

    {
        mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("CSS", true);
        EXPECT_TRUE (collection->buildsInBackground());
        collection->addTokenProvider (&provider);

        provider.signalRebuild();
        ASSERT_TRUE (tokenCollectionWaitFor ([&] { return collection->hasValidTokens(); }));
        EXPECT_EQ (provider.threadName, "TokenRebuildThread");
        EXPECT_EQ (collection->getTokens().size(), 1);

        provider.signalRebuild();
        ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider.calls == 2 && !collection->isRebuildPending(); }));
        EXPECT_TRUE (tokenCollectionWaitFor ([&] { return collection->getTokens()[0]->tokenContent == "word2"; }));
    }

    // The collection let go of the provider it did not own.
    EXPECT_EQ (provider.assignedCollection.get(), nullptr);
}

TEST (TokenCollection, GoingAwayStopsARunningRebuildFirst)
{
    struct SlowProvider : public mcl::TokenCollection::Provider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            started = true;

            while (!juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);

            tokens.add (new mcl::TokenCollection::Token ("late"));
            stopped = true;
        }

        std::atomic<bool> started{ false }, stopped{ false };
    };

    auto* provider = new SlowProvider();

    {
        mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("CSS", true);
        collection->addTokenProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));
        collection->requestRebuild();
        ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider->started.load(); }));
        EXPECT_FALSE (collection->hasValidTokens());

        // The owned provider is deleted with the collection, after the thread stopped.
        EXPECT_FALSE (provider->stopped);
    }
}

} // namespace
} // namespace vezu::test
