// Complex data events: ranking and coalescing of asynchronous posts, duplicate checks of
// synchronous ones, the pooled updater's life cycle, listener limits and posts from the
// audio-thread stand-in.

#include "MessageLoop.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::testing
{
namespace
{

using Data = ComplexDataUIUpdaterBase;
using Type = Data::EventType;

// Keeps events in the order of arrival, since the tests check both what was sent and what came
// first.
struct Recorder final : Data::EventListener
{
    void onComplexDataEvent (Type t, juce::var v) override { events.push_back ({ t, v }); }

    std::vector<std::pair<Type, juce::var>> events;
};

// Members are destroyed from the bottom up: the listener dies while still registered, then the
// data, and the updater last, after the objects that use it.
class ComplexData : public ::testing::Test
{
protected:
    PooledUIUpdater updater;
    TickCounter ticks{ updater };
    Data data;
    Recorder listener;

    void SetUp() override
    {
        data.setPooledUpdater (&updater);
        data.addEventListener (&listener);
    }
};

TEST_F (ComplexData, AsyncPostsDeliverTheHighestTypeThenTheLatestPosition)
{
    data.postComplexDataEvent (Type::DisplayPosition, 0.25, juce::sendNotificationAsync);
    data.postComplexDataEvent (Type::ValueChange, 7, juce::sendNotificationAsync);
    // Plain sendNotification waits for the tick here, like the asynchronous type.
    data.postComplexDataEvent (Type::DisplayPosition, 0.5, juce::sendNotification);
    EXPECT_TRUE (listener.events.empty());
    // The later position does not replace the higher-ranking change as the waiting type; it only
    // updates the position that follows it.
    EXPECT_EQ (data.getPendingType(), Type::ValueChange);

    ASSERT_TRUE (ticks.waitForTicks());
    // Three posts become two events: the change with its 7, then the newest position, 0.5, while
    // 0.25 is never heard.
    ASSERT_EQ (listener.events.size(), 2u);
    EXPECT_EQ (listener.events[0].first, Type::ValueChange);
    EXPECT_EQ (int (listener.events[0].second), 7);
    EXPECT_EQ (listener.events[1].first, Type::DisplayPosition);
    EXPECT_DOUBLE_EQ (double (listener.events[1].second), 0.5);
    EXPECT_EQ (data.getPendingType(), Type::Idle);

    // The first delivery emptied the waiting slot, so a further tick adds nothing.
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (listener.events.size(), 2u);
}

TEST_F (ComplexData, ValuesOfEveryKindSurviveTheHandOver)
{
    auto object = juce::var (new juce::DynamicObject());
    // Covers an empty value, small integers, a fraction, an integer beyond 32 bits, a string and
    // an object.
    const juce::var values[] = {
        juce::var(), 42, -3, 1.0 / 3.0, juce::var (juce::int64 (1) << 40), "file.wav", object
    };

    for (const auto& v : values)
    {
        listener.events.clear();
        data.postComplexDataEvent (Type::ContentReplaced, v, juce::sendNotificationAsync);
        ASSERT_TRUE (ticks.waitForTicks());
        ASSERT_FALSE (listener.events.empty());

        // The first event carries the posted value; the one after it is the position.
        const auto& got = listener.events[0].second;

        if (v.isDouble())
            EXPECT_NEAR (double (got), double (v), 1e-12);
        else
            EXPECT_TRUE (got == v) << v.toString();
    }
}

TEST_F (ComplexData, TheUpdaterItselfSendsPositionsAsynchronouslyOrAtOnce)
{
    // A position on its own brings one event, with no content event ahead of it.
    data.setDisplayPosition (0.25f);
    EXPECT_TRUE (listener.events.empty());
    ASSERT_TRUE (ticks.waitForTicks());
    ASSERT_EQ (listener.events.size(), 1u);
    EXPECT_EQ (listener.events[0].first, Type::DisplayPosition);
    EXPECT_FLOAT_EQ ((float) (double) listener.events[0].second, 0.25f);

    listener.events.clear();
    // The synchronous send needs no tick and also becomes the last position that can be asked for.
    data.sendDisplayPositionMessage (0.5f, juce::sendNotificationSync);
    ASSERT_EQ (listener.events.size(), 1u);
    EXPECT_FLOAT_EQ ((float) (double) listener.events[0].second, 0.5f);
    EXPECT_FLOAT_EQ (data.getLastDisplayPosition(), 0.5f);
}

TEST_F (ComplexData, ADroppedLowerPostLeavesTheWaitingEventsValue)
{
    // Lower-ranking posts whose values travel behind the lock, as the waiting one's does.
    const std::pair<Type, juce::var> dropped[] = {
        { Type::ValueChange, 2.5 },
        { Type::ValueChange, "other.wav" },
        { Type::DisplayPosition, "0.5" },
    };

    for (const auto& [type, value] : dropped)
    {
        listener.events.clear();
        // A new object each round, compared by identity, so a value left over from an earlier
        // round or taken from the dropped post would be noticed.
        auto waiting = juce::var (new juce::DynamicObject());
        data.postComplexDataEvent (Type::ContentReplaced, waiting, juce::sendNotificationAsync);
        data.postComplexDataEvent (type, value, juce::sendNotificationAsync);
        // The lower-ranking post must change neither the waiting type nor the value stored beside
        // it.
        EXPECT_EQ (data.getPendingType(), Type::ContentReplaced);

        ASSERT_TRUE (ticks.waitForTicks());
        ASSERT_FALSE (listener.events.empty());
        EXPECT_EQ (listener.events[0].first, Type::ContentReplaced);
        EXPECT_TRUE (listener.events[0].second == waiting) << value.toString();
    }
}

TEST_F (ComplexData, AChangedIndexArrivesExactWhateverItsNumberKind)
{
    // The comparison below is exact, so a trip through float would show: 123456789 would become
    // 123456792, and 1.0 + 1e-12 would become 1.
    const juce::var indexes[] = { 123456789, 123456789.0, -1.0, 2.5, 1.0 + 1e-12 };

    for (const auto& v : indexes)
    {
        listener.events.clear();
        data.postComplexDataEvent (Type::ValueChange, v, juce::sendNotificationAsync);
        ASSERT_TRUE (ticks.waitForTicks());
        ASSERT_FALSE (listener.events.empty());
        EXPECT_EQ (double (listener.events[0].second), double (v)) << v.toString();
    }
}

TEST_F (ComplexData, SynchronousDuplicatesAreSkippedUnlessForced)
{
    // Makes 3 the last value, which the synchronous post below is compared with.
    data.postComplexDataEvent (Type::ValueChange, 3, juce::sendNotificationAsync);
    ASSERT_TRUE (ticks.waitForTicks());
    listener.events.clear();

    data.postComplexDataEvent (Type::ValueChange, 3, juce::sendNotificationSync);
    EXPECT_TRUE (listener.events.empty()) << "equals the last value";
    EXPECT_EQ (data.getPendingType(), Type::Idle);

    // Sends the same 3 again, but this path skips the duplicate check.
    data.sendContentChange (juce::sendNotificationSync, 3);
    ASSERT_EQ (listener.events.size(), 2u) << "forced, followed by the position";
    EXPECT_EQ (listener.events[1].first, Type::DisplayPosition);
}

TEST_F (ComplexData, AForcedPostReachesEveryoneAndClearsWhatWaits)
{
    Recorder second;
    data.addEventListener (&second);

    // Left waiting on purpose; it outranks the change posted next, which goes out only because it
    // is forced.
    data.postComplexDataEvent (Type::ContentReplaced, {}, juce::sendNotificationAsync);
    data.postComplexDataEvent (Type::ValueChange, 1, juce::sendNotificationSync, true);

    EXPECT_EQ (listener.events.size(), 2u);
    EXPECT_EQ (second.events.size(), 2u);
    EXPECT_EQ (data.getPendingType(), Type::Idle);

    // Had the waiting replacement survived the forced send, this tick would add events to the two
    // already there.
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (listener.events.size(), 2u);
}

TEST_F (ComplexData, AListenerAddedDuringASynchronousSendHearsOnlyTheNextOne)
{
    // Changes the listener table from inside a callback of the send that is walking it.
    struct Adder final : Data::EventListener
    {
        Adder (Data& d, Recorder& r) : data (d), late (r) {}

        void onComplexDataEvent (Type t, juce::var) override
        {
            // A send also calls with the position, which must not add again. The second send does
            // add again, but an entry already present is not doubled, so late hears two events and
            // not four.
            if (t == Type::ValueChange)
                data.addEventListener (&late);
        }

        Data& data;
        Recorder& late;
    };

    Recorder late;
    Adder adder (data, late);
    data.addEventListener (&adder);

    data.sendContentChange (juce::sendNotificationSync, 1);
    EXPECT_TRUE (late.events.empty()) << "the send keeps the count it took at its start";

    data.sendContentChange (juce::sendNotificationSync, 2);
    EXPECT_EQ (late.events.size(), 2u);

    // Both are locals that die before the fixture's data, so they leave its table first.
    data.removeEventListener (&late);
    data.removeEventListener (&adder);
}

TEST_F (ComplexData, AnOutrankedSynchronousPostDoesNotLoseTheWaitingEvent)
{
    data.postComplexDataEvent (Type::ContentReplaced, "new.wav", juce::sendNotificationAsync);
    // Even a synchronous post yields to a higher-ranking event that waits: nothing is delivered at
    // once, and the replacement keeps its turn at the next tick.
    data.postComplexDataEvent (Type::DisplayPosition, 0.1, juce::sendNotificationSync);
    EXPECT_TRUE (listener.events.empty());

    ASSERT_TRUE (ticks.waitForTicks());
    ASSERT_FALSE (listener.events.empty());
    EXPECT_EQ (listener.events[0].first, Type::ContentReplaced);
    EXPECT_EQ (listener.events[0].second.toString(), "new.wav");
}

TEST_F (ComplexData, ThePooledUpdaterLivesWhileListenersAndAnUpdaterExist)
{
    Data other;
    Recorder r;
    // A listener alone is not enough; the pooled updater appears only once an updater is set as
    // well.
    other.addEventListener (&r);
    EXPECT_FALSE (other.hasPooledUpdater()) << "no global updater yet";

    // Posted with nothing to deliver it, so the event has to wait in the data itself.
    other.postComplexDataEvent (Type::ValueChange, 2, juce::sendNotificationAsync);
    other.setPooledUpdater (&updater);
    EXPECT_TRUE (other.hasPooledUpdater());
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (r.events.size(), 2u) << "what waited is delivered once the updater arrives";

    other.addEventListener (&r);
    EXPECT_EQ (other.getNumEventListeners(), 1);

    // Removing the last listener ends the pooled updater although the updater is still set.
    other.removeEventListener (&r);
    EXPECT_FALSE (other.hasPooledUpdater());
    EXPECT_EQ (other.getNumEventListeners(), 0);
}

TEST_F (ComplexData, DeadListenersAreSkippedAndPurgedAndTheTableIsBounded)
{
    auto doomed = std::make_unique<Recorder>();
    data.addEventListener (doomed.get());
    doomed.reset();

    data.postComplexDataEvent (Type::ValueChange, 9, juce::sendNotificationSync);
    EXPECT_EQ (listener.events.size(), 2u);
    // The dead listener was skipped by the send but still takes up an entry: the live one plus the
    // dead one make two.
    EXPECT_EQ (data.getNumEventListeners(), 2);

    std::vector<std::unique_ptr<Recorder>> many;

    // Together with the fixture's listener these fill the table exactly. The last add fits only if
    // the dead entry has been dropped by then.
    for (int i = 0; i < Data::maxListeners - 1; ++i)
    {
        many.push_back (std::make_unique<Recorder>());
        data.addEventListener (many.back().get());
    }

    EXPECT_EQ (data.getNumEventListeners(), Data::maxListeners) << "the dead entry was purged";

    Recorder oneTooMany;
    // A full table refuses by throwing and stays as it was.
    EXPECT_THROW (data.addEventListener (&oneTooMany), std::length_error);
    EXPECT_EQ (data.getNumEventListeners(), Data::maxListeners);

    // The listener in the last slot must be reached too.
    data.postComplexDataEvent (Type::ValueChange, 10, juce::sendNotificationSync);
    EXPECT_EQ (many.back()->events.size(), 2u);
}

TEST_F (ComplexData, PositionsFromTheAudioThreadAndChangesFromAWorkerDoNotRace)
{
    std::atomic<bool> stop{ false };

    std::thread audio (
        [&]
        {
            for (int block = 0; !stop.load(); ++block)
                data.postComplexDataEvent (Type::DisplayPosition, (block % 1000) / 1000.0, juce::sendNotificationAsync);

            // Posted after the loop, so 0.75 is the last position whatever the loop was doing when
            // stop was set.
            data.postComplexDataEvent (Type::DisplayPosition, 0.75, juce::sendNotificationAsync);
        });

    std::thread worker (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                data.postComplexDataEvent (Type::ValueChange, i % 16, juce::sendNotificationAsync);

                // Now and then a higher-ranking post with a string value competes with the numeric
                // changes.
                if (i % 64 == 0)
                    data.postComplexDataEvent (Type::ContentReplaced, juce::String (i), juce::sendNotificationAsync);

                std::this_thread::yield();
            }
        });

    // Deliveries run on this thread while both others keep posting.
    ASSERT_TRUE (ticks.waitForTicks (5));
    stop = true;
    audio.join();
    worker.join();

    ASSERT_TRUE (ticks.waitForTicks());
    ASSERT_FALSE (listener.events.empty());
    // A position closes each delivery, so the last event must be one whatever the worker posted.
    EXPECT_EQ (listener.events.back().first, Type::DisplayPosition);
    EXPECT_FLOAT_EQ (float (double (listener.events.back().second)), 0.75f);
    EXPECT_EQ (data.getPendingType(), Type::Idle);
}

} // namespace
} // namespace vezu::testing
