// When a token collection rebuilds: on its owner's request only when dirty, or on its own thread.

#include "scripting/completion/TokenCollection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{

// Shows when a token collection rebuilds, on which thread, and what readers and listeners see
// meanwhile. Small providers fill a list in addTokens; the collection sorts and publishes it, and
// copyTokens, hasMatch and the listeners show the outcome. A collection built with false works
// inside rebuild() on the caller's thread, while one built with true runs its passes on a thread
// of its own, so those tests poll atomics set by the provider. Providers handed over as raw
// pointers stay with the test, and those in a unique_ptr go with the collection.
struct CountingProvider : public mcl::TokenCollection::Provider
{
    void addTokens (mcl::TokenCollection::List& tokens) override
    {
        // getCurrentThread gives null on a thread that juce::Thread did not start, such as the
        // test's own, which is recorded as "caller".
        threadName = juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName()
                                                                 : juce::String ("caller");
        // The number in the text tells which call made a published list: "word1" from the first,
        // "word2" from the second.
        tokens.add (new mcl::TokenCollection::Token ("word" + juce::String (++calls)));
    }

    // Atomic because a test polls it while the rebuild thread counts. The plain threadName is read
    // only after a rebuild has returned or valid tokens were seen.
    std::atomic<int> calls{ 0 };
    juce::String threadName;
};

// Polls every 10 ms for at most 2000 rounds, about 20 seconds, and returns early once the
// condition holds.
bool tokenCollectionWaitFor (const std::function<bool()>& condition)
{
    // A guard against a hang, not a timing check.
    for (int i = 0; i < 2000 && !condition(); ++i)
        juce::Thread::sleep (10);

    // The condition runs once more here, so it must be repeatable and still hold on a second look.
    return condition();
}

TEST (TokenCollection, RebuildsOnlyWhenDirty)
{
    CountingProvider provider;
    mcl::TokenCollection collection ({}, false);
    collection.addProvider (&provider);
    EXPECT_FALSE (collection.buildsInBackground());

    collection.rebuild();
    EXPECT_EQ (provider.calls, 1) << "a collection without valid tokens is dirty";
    EXPECT_EQ (provider.threadName, "caller");

    collection.rebuild();
    EXPECT_EQ (provider.calls, 1);

    // The request only marks the collection as dirty; provider.calls stays at 1 until the rebuild
    // below.
    provider.requestRebuild();
    collection.rebuild();
    EXPECT_EQ (provider.calls, 2);
    EXPECT_EQ (collection.copyTokens()[0]->text, "word2");

    collection.clearTokens();
    collection.rebuild();
    EXPECT_EQ (provider.calls, 3);

    // The provider lives on the stack and was added by raw pointer, so it is taken off rather than
    // deleted.
    collection.removeTokenProvider (&provider);
}

TEST (TokenCollection, ABackgroundCollectionRebuildsOnItsOwnThread)
{
    // Declared outside the block so that it outlives the collection and its back pointer can be
    // read afterwards.
    CountingProvider provider;

    {
        mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("CSS", true);
        EXPECT_TRUE (collection->buildsInBackground());
        collection->addProvider (&provider);

        // The first provider starts the thread: nobody has asked for a rebuild yet.
        ASSERT_TRUE (tokenCollectionWaitFor ([&] { return collection->hasValidTokens(); }));
        EXPECT_EQ (provider.threadName, "TokenRebuildThread");
        EXPECT_EQ (collection->copyTokens().size(), 1);

        provider.requestRebuild();
        ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider.calls == 2 && !collection->isRebuildPending(); }));
        // calls reaches 2 at the start of addTokens, before that list is published, so the new
        // text needs its own wait.
        EXPECT_TRUE (tokenCollectionWaitFor ([&] { return collection->copyTokens()[0]->text == "word2"; }));
    }

    // The collection let go of the provider it did not own.
    EXPECT_EQ (provider.collection.get(), nullptr);
}

TEST (TokenCollection, GoingAwayStopsARunningRebuildFirst)
{
    struct SlowProvider : public mcl::TokenCollection::Provider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            started = true;

            // The pass never ends by itself; it takes the exit request made when the collection
            // goes away.
            while (!juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);

            tokens.add (new mcl::TokenCollection::Token ("late"));
            // Written after the exit request, so the provider must still exist then. Deleting it
            // before the thread has ended would make this a write to freed memory.
            stopped = true;
        }

        std::atomic<bool> started{ false }, stopped{ false };
    };

    // The raw pointer is good only inside the block below, since the collection deletes the
    // provider with itself.
    auto* provider = new SlowProvider();

    {
        mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("CSS", true);
        collection->addProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));
        ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider->started.load(); }));
        EXPECT_FALSE (collection->hasValidTokens());

        // The owned provider is deleted with the collection, after the thread stopped.
        EXPECT_FALSE (provider->stopped);
    }
}

TEST (TokenCollection, MatchingIgnoresCaseAndLooksInsideFromThreeCharacters)
{
    struct Case
    {
        const char* input;
        const char* code;
        bool matches;
    };

    // Two characters match only at the start, so "ge" finds getValue but not forgetAll. With
    // three, "get" is also found inside forgetAll, and "VAL" inside getValue whatever the case. An
    // empty input matches everything.
    const Case cases[] = {
        { "ge", "getValue", true },   { "ge", "forgetAll", false }, { "get", "getValue", true },
        { "get", "forgetAll", true }, { "VAL", "getValue", true },  { "", "anything", true },
        { "Ge", "getValue", true },   { "xyz", "getValue", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mcl::TokenCollection::Token::matchesInput (c.input, c.code), c.matches) << c.input << " " << c.code;

    mcl::TokenCollection::Token ranged ("rangedToken");
    ranged.lineRange = { 10, 20 };
    EXPECT_FALSE (ranged.matches ("ran", {}, 9));
    EXPECT_TRUE (ranged.matches ("ran", {}, 10));
    EXPECT_TRUE (ranged.matches ("ran", {}, 19));
    EXPECT_FALSE (ranged.matches ("ran", {}, 20));
    ranged.lineRange = { 5, 5 };
    EXPECT_TRUE (ranged.matches ("ran", {}, 1000)) << "an empty range is every line";
    EXPECT_EQ (mcl::TokenCollection::Token ("plain").colour, juce::Colour (0xffffffff))
        << "a token starts opaque white";
}

TEST (TokenCollection, ParameterRangesAreTheArgumentsOfTheInsertedCode)
{
    using Ranges = juce::Array<juce::Range<int>>;
    // The opening bracket at 1 sets the start to 2, the comma at 3 closes 2 to 3, the blank at 4
    // is skipped, and the closing bracket at 6 ends 5 to 6.
    EXPECT_EQ (mcl::TokenCollection::Token::findParameterRanges ("f(a, b)"),
               Ranges (juce::Range<int> (2, 3), juce::Range<int> (5, 6)));
    EXPECT_EQ (mcl::TokenCollection::Token::findParameterRanges ("foo(x,y)"),
               Ranges (juce::Range<int> (4, 5), juce::Range<int> (6, 7)));
    EXPECT_EQ (mcl::TokenCollection::Token::findParameterRanges ("Array<int>"), Ranges (juce::Range<int> (6, 9)));
    // Start and end are both 2 here, and an empty range is not listed.
    EXPECT_TRUE (mcl::TokenCollection::Token::findParameterRanges ("f()").isEmpty());
    EXPECT_TRUE (mcl::TokenCollection::Token::findParameterRanges ("_ : x : _").isEmpty());

    // The start is 0 before any bracket, a closing bracket leaves it where it is, and only one
    // blank after a comma is skipped.
    using R = juce::Range<int>;
    struct Case
    {
        const char* code;
        Ranges expected;
    };

    // No stack of brackets is kept. In "f(g(a), b)" the inner bracket moves the start from 2 to 4,
    // the bracket at 5 gives 4 to 5, and the comma at 6 gives 4 to 6 from the same start. In "a,
    // b" the last argument has no closing bracket and so yields no range. The final row counts
    // characters, not bytes: its two-byte letters take one position each.
    for (const auto& c : { Case{ "a, b", Ranges (R (0, 1)) }, Case{ "f(a)b)", Ranges (R (2, 3), R (2, 5)) },
                           Case{ "f(a,  b)", Ranges (R (2, 3), R (5, 7)) }, Case{ "x)", Ranges (R (0, 1)) },
                           Case{ "f(g(a), b)", Ranges (R (4, 5), R (4, 6), R (8, 9)) },
                           Case{ "\xc3\xa4(\xc3\xb6)", Ranges (R (2, 3)) } })
        EXPECT_EQ (mcl::TokenCollection::Token::findParameterRanges (juce::String::fromUTF8 (c.code)), c.expected)
            << c.code;
}

struct FixedTokensProvider : public mcl::TokenCollection::Provider
{
    void addTokens (mcl::TokenCollection::List& tokens) override
    {
        for (const auto& [text, priority] : entries)
        {
            auto* t = new mcl::TokenCollection::Token (text);
            t->priority = priority;
            tokens.add (t);
        }
    }

    // Tests replace these between rebuilds; the collection sees the new ones only after a
    // requested rebuild calls addTokens again.
    std::vector<std::pair<juce::String, int>> entries;
};

struct CountingListener : public mcl::TokenCollection::Listener
{
    void tokenListChanged() override { ++changes; }
    // Starts and ends are counted apart, so equal counts mean that no pass announced so far is
    // still open.
    void rebuildStateChanged (bool isRunning) override { (isRunning ? starts : ends)++; }

    std::atomic<int> changes{ 0 }, starts{ 0 }, ends{ 0 };
};

juce::StringArray tokenCollectionTexts (const mcl::TokenCollection::List& list)
{
    juce::StringArray s;

    for (auto* t : list)
        s.add (t->text);

    return s;
}

TEST (TokenCollection, SortsByPriorityThenTextAndPublishesOnlyChangedTexts)
{
    FixedTokensProvider provider;
    provider.entries = { { "beta", 0 }, { "Alpha", 0 }, { "zeta", 5 }, { "low", 1 } };
    mcl::TokenCollection collection ({}, false);
    collection.addProvider (&provider);
    CountingListener listener;
    collection.addListener (&listener);
    collection.addListener (&listener);

    collection.rebuild();
    // Higher priority comes first: zeta with 5, low with 1, then the two with 0 in order of their
    // text.
    EXPECT_EQ (tokenCollectionTexts (collection.copyTokens()), juce::StringArray ({ "zeta", "low", "Alpha", "beta" }));
    EXPECT_EQ (listener.changes, 0) << "listeners hear of a rebuild through the message loop";
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (listener.changes, 1) << "a listener added twice is told once";

    // The same texts again (another order, another priority): nothing is published.
    provider.entries = { { "Alpha", 0 }, { "beta", 9 }, { "zeta", 5 }, { "low", 1 } };
    provider.requestRebuild();
    // Sorted anew, beta with 9 would lead. The first token stays zeta because the set of texts is
    // what decides about publishing, so a change of priority alone does not get through.
    collection.rebuild();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (collection.copyTokens()[0]->text, "zeta");

    collection.clearTokens();
    // Clearing tells its listeners inside the call: the count has moved without the message loop
    // being pumped.
    EXPECT_EQ (listener.changes, 2);
    collection.rebuild();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (listener.changes, 3) << "after clearing, the same texts are published again";
    EXPECT_EQ (collection.copyTokens()[0]->text, "beta");

    {
        // Goes out of scope without being removed, so the next clearTokens meets a listener that
        // no longer exists.
        CountingListener gone;
        collection.addListener (&gone);
    }

    collection.removeListener (&listener);
    collection.clearTokens();
    EXPECT_EQ (listener.changes, 3) << "removed, and the listener that went is skipped";
    collection.removeTokenProvider (&provider);
}

TEST (TokenCollection, AnOwnersRebuildOnAnyThreadReachesTheListenersOnTheMessageThread)
{
    struct ThreadRecorder : public CountingListener
    {
        void tokenListChanged() override
        {
            // Noted before the base class counts the change, so whoever sees the count also finds
            // the flag set.
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            CountingListener::tokenListChanged();
        }

        std::atomic<bool> onMessageThread{ false };
    };

    FixedTokensProvider provider;
    provider.entries = { { "alpha", 0 } };
    mcl::TokenCollection collection ({}, false);
    collection.addProvider (&provider);
    ThreadRecorder listener;
    collection.addListener (&listener);

    std::thread owner ([&] { collection.rebuild(); });
    owner.join();
    // This thread was blocked in join and has not pumped messages since, so the posted change is
    // still waiting.
    EXPECT_EQ (listener.changes, 0) << "not on the owner's thread";
    ASSERT_TRUE (pumpUntil ([&] { return listener.changes > 0; }));
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_EQ (listener.changes, 1);
    collection.removeListener (&listener);
    collection.removeTokenProvider (&provider);
}

TEST (TokenCollection, AnAbortedSortPublishesItsListAndTheNextSortedOneReplacesIt)
{
    struct AbortingProvider : public FixedTokensProvider
    {
        // The thread argument is ignored: this collection rebuilds on the caller's thread, so a
        // flag stands in for an exit request.
        bool shouldAbortRebuild (juce::Thread*) const override { return abortSort; }
        bool abortSort = true;
    };

    AbortingProvider provider;
    provider.entries = { { "b", 0 }, { "a", 0 }, { "c", 9 } };
    mcl::TokenCollection collection ({}, false);
    collection.addProvider (&provider);
    CountingListener listener;
    collection.addListener (&listener);

    collection.rebuild();
    // An aborted sort must not lose or half-move tokens: c stays last although its priority of 9
    // would put it first.
    EXPECT_EQ (tokenCollectionTexts (collection.copyTokens()), juce::StringArray ({ "b", "a", "c" }))
        << "the provider's order, every token kept";
    ASSERT_TRUE (pumpPosted());

    // The same texts, now sorted: published although the texts did not change.
    provider.abortSort = false;
    provider.requestRebuild();
    collection.rebuild();
    ASSERT_TRUE (pumpPosted());
    EXPECT_EQ (tokenCollectionTexts (collection.copyTokens()), juce::StringArray ({ "c", "a", "b" }));
    // One change for the unsorted list and one for the sorted list. Comparing the texts alone
    // would have dropped the second and left the wrong order in place.
    EXPECT_EQ (listener.changes, 2);
    collection.removeTokenProvider (&provider);
}

TEST (TokenCollection, ASortStoppedByARestartStillPublishesEveryToken)
{
    // The first pass's sort waits until the restart asks its thread to exit; the second pass
    // looks at what the first one published.
    struct RestartedProvider : public FixedTokensProvider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            // Runs before this pass has published, so the copy holds what the first pass left
            // behind.
            if (++passes == 2)
                seenBySecondPass = tokenCollectionTexts (collection->copyTokens());

            FixedTokensProvider::addTokens (tokens);
        }

        bool shouldAbortRebuild (juce::Thread* thread) const override
        {
            // Only the first pass is held up; the second sorts under the base class's rule and can
            // finish.
            if (passes != 1 || thread == nullptr)
                return FixedTokensProvider::shouldAbortRebuild (thread);

            // Tells the test that the sort has begun, so the restart hits the sort and not
            // addTokens. It is mutable because the method is const.
            inSort = true;

            while (!thread->threadShouldExit())
                juce::Thread::sleep (1);

            return true;
        }

        std::atomic<int> passes{ 0 };
        mutable std::atomic<bool> inSort{ false };
        juce::StringArray seenBySecondPass;
    };

    auto* provider = new RestartedProvider();
    provider->entries = { { "b", 0 }, { "a", 0 }, { "c", 9 } };
    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Faust", true);
    collection->addProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));
    ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider->inSort.load(); }));

    collection->requestRebuild();
    // passes becomes 2 as the second pass begins, so the wait also needs the rebuild to be over
    // before the final list is read.
    ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider->passes == 2 && !collection->isRebuilding(); }));
    EXPECT_EQ (provider->seenBySecondPass, juce::StringArray ({ "b", "a", "c" }))
        << "the stopped sort's list, in the providers' order";
    EXPECT_EQ (tokenCollectionTexts (collection->copyTokens()), juce::StringArray ({ "c", "a", "b" }));
}

TEST (TokenCollection, HasMatchNeverWaitsForARebuild)
{
    struct BlockingProvider : public mcl::TokenCollection::Provider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            tokens.add (new mcl::TokenCollection::Token ("getValue"));
            entered = true;

            // The exit check lets a restart or the end of the collection get past a provider that
            // has not been released.
            while (!release && !juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        }

        std::atomic<bool> entered{ false }, release{ false };
    };

    auto* provider = new BlockingProvider();
    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Faust", true);
    collection->addProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));

    // Adding the provider has already started a pass, which may be blocked by now. Releasing it
    // before the request lets passes run to their end.
    provider->release = true;
    collection->requestRebuild();
    ASSERT_TRUE (tokenCollectionWaitFor ([&] { return collection->hasValidTokens() && !collection->isRebuilding(); }));
    EXPECT_TRUE (collection->hasMatch ("get", {}, 0));
    EXPECT_FALSE (collection->hasMatch ("xyz", {}, 0));
    EXPECT_FALSE (collection->hasMatch ("3ge", {}, 0)) << "an input starting with a digit";

    provider->release = false;
    // Still true from the earlier passes; left so, the wait below would return before the new pass
    // had begun. Both flags are set before the request for that reason.
    provider->entered = false;
    collection->requestRebuild();
    ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider->entered.load(); }));
    // The same input matched above, so this false comes from the running pass and not from the
    // list.
    EXPECT_FALSE (collection->hasMatch ("get", {}, 0)) << "busy: no match, and no wait";
    EXPECT_EQ (collection->copyTokens().size(), 1) << "the published list stays readable";
    provider->release = true;
}

TEST (TokenCollection, ARestartWaitsForTheRunningPassInsteadOfKillingIt)
{
    // This provider takes well over a second to notice the exit request: a stop that gives up
    // after a while and kills the thread would leave it unfinished.
    struct SlowToStopProvider : public mcl::TokenCollection::Provider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            ++passes;
            tokens.add (new mcl::TokenCollection::Token ("pass" + juce::String (passes.load())));

            // Only the first pass lingers; the second adds its one token and returns.
            if (passes == 1)
            {
                entered = true;

                while (!shouldAbortRebuild (getRebuildThread()))
                    juce::Thread::sleep (1);

                // The delay starts after the exit request was noticed, so the thread is certain to
                // outlast it by more than a second.
                juce::Thread::sleep (1300);
                finished = true;
            }
        }

        std::atomic<int> passes{ 0 };
        std::atomic<bool> entered{ false }, finished{ false };
    };

    auto* provider = new SlowToStopProvider();
    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Faust", true);
    collection->addProvider (std::unique_ptr<mcl::TokenCollection::Provider> (provider));
    ASSERT_TRUE (tokenCollectionWaitFor ([&] { return provider->entered.load(); }));

    collection->requestRebuild();
    // Checked without waiting: requestRebuild itself has to block until the old pass has left
    // addTokens.
    EXPECT_TRUE (provider->finished) << "the restart returned before the pass had ended";

    ASSERT_TRUE (tokenCollectionWaitFor ([&] { return collection->hasValidTokens() && !collection->isRebuilding(); }));
    EXPECT_EQ (tokenCollectionTexts (collection->copyTokens()), juce::StringArray ({ "pass2" }))
        << "the stopped pass published nothing, the next one its list";
}

TEST (TokenCollection, ListenersChangeWhileRebuildsRun)
{
    struct ManyTokensProvider : public mcl::TokenCollection::Provider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            const auto round = ++rounds;

            for (int i = 0; i < 300; ++i)
            {
                // A stopped pass returns with a partial list.
                if (shouldAbortRebuild (getRebuildThread()))
                    return;

                // 7919 shares no factor with 1000, so the 300 texts of a round are all different.
                // The round shifts them: i = 1 gives "t920" in round 1 and "t921" in round 2, so
                // consecutive rounds differ in their texts.
                tokens.add (new mcl::TokenCollection::Token ("t" + juce::String ((i * 7919 + round) % 1000)));
            }
        }

        std::atomic<int> rounds{ 0 };
    };

    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Faust", true);
    collection->addProvider (std::make_unique<ManyTokensProvider>());

    CountingListener first, second;
    collection->addListener (&first);
    std::atomic<bool> done{ false };

    // Requests from a worker while this thread adds and removes listeners and asks for matches.
    std::thread requester (
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                collection->requestRebuild();
                juce::Thread::sleep (1);
            }

            done = true;
        });

    int i = 0;

    while (!done)
    {
        // The first round removes a listener that was never added, and later rounds alternate
        // between adding and removing it while passes run.
        if (++i % 2 == 0)
            collection->addListener (&second);
        else
            collection->removeListener (&second);

        collection->hasMatch ("t1", {}, 0);
        // Delivers the posted notifications between the changes to the listener list, so both
        // happen in turn on this thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Joined before the counts are compared, since a requester still at work could start another
    // pass in between.
    requester.join();
    EXPECT_TRUE (vezu::test::pumpUntil (
        [&] { return first.ends == first.starts && first.starts > 0 && collection->hasValidTokens(); }));
    // The last pass tells its change through the message loop, after its end is counted.
    EXPECT_TRUE (vezu::test::pumpUntil ([&] { return first.changes > 0; }));
    collection->removeListener (&first);
    // Whether second is still on the list depends on how many rounds the loop made, so this
    // removal may find nothing.
    collection->removeListener (&second);
}

} // namespace
} // namespace vezu::test
