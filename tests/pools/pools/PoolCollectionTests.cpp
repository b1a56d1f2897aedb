// The pool table of a file handler and the pools' change notification.

#include "PoolTestSupport.h"

namespace
{

using namespace vezu;
using namespace vezu::test;

// Checks which pool a file handler's collection hands out for each kind of file, and how a pool
// tells its listeners about changes. The first two tests look at the table itself; the others
// share a fixture with two counting listeners on the audio pool. Asynchronous notifications reach
// the counters in deliverAsyncMessages, so a test calls it before reading them, while synchronous
// ones count at once.
TEST (PoolCollection, HoldsOneTypedPoolPerKindAndTheTextPoolOnlyWhenAskedFor)
{
    TemporaryFolder temp ("pool-collection-test");
    FolderHandler without (temp.folder);
    FolderHandler with (temp.folder, true);

    auto* c = without.getPoolCollection();
    EXPECT_NE (c->getAudioSampleBufferPool(), nullptr);
    EXPECT_EQ (c->getPoolBase (FileHandlerBase::Images), c->getImagePool());
    EXPECT_NE (c->getSampleMapPool(), nullptr);
    EXPECT_EQ (c->getPoolBase (FileHandlerBase::MidiFiles), c->getMidiFilePool());
    EXPECT_EQ (c->getAdditionalDataPool(), nullptr);
    EXPECT_NE (with.getPoolCollection()->getAdditionalDataPool(), nullptr);

    // Kinds without a pool here give null, and so does -1: a caller may pass an unknown kind but
    // must check the result.
    for (int kind : { 4, 6, 7, 8, 9, 11, 12, -1, 13 })
        EXPECT_EQ (c->getPoolBase (kind), nullptr) << kind;

    // Images go through the shared cache while audio buffers do not.
    EXPECT_TRUE (c->getImagePool()->isUsingSharedCache());
    EXPECT_FALSE (c->getAudioSampleBufferPool()->isUsingSharedCache());
    EXPECT_EQ (c->getImagePool()->getFileHandler(), &without);
}

TEST (PoolCollection, BuildsTheSamplesSlotThroughTheInstalledFactory)
{
    struct SoundPool final : public SharedPoolBase<juce::ValueTree>
    {
        using SharedPoolBase::SharedPoolBase;
    };

    // The factory is static and is used while a collection is built, so it has to be set before
    // the handler below.
    PoolCollection::setSamplePoolFactory ([] (FileHandlerBase& h) { return std::make_unique<SoundPool> (&h); });
    TemporaryFolder temp ("pool-collection-samples");
    FolderHandler handler (temp.folder);
    // Reset at once, so that handlers in later tests do not get a SoundPool. The one already built
    // keeps its own.
    PoolCollection::setSamplePoolFactory ({});

    auto* samples = handler.getPoolCollection()->getPoolBase (FileHandlerBase::Samples);
    ASSERT_NE (dynamic_cast<SoundPool*> (samples), nullptr);
    EXPECT_EQ (samples->getNumLoadedFiles(), 0);
}

struct NotificationFixture : public ::testing::Test
{
    // The order of the members matters: the handler needs the folder, and pool refers into the
    // handler.
    TemporaryFolder temp{ "pool-notification-test" };
    FolderHandler handler{ temp.folder };
    SharedPoolBase<juce::AudioBuffer<float>>& pool = handler.pool<juce::AudioBuffer<float>>();
    CountingListener a, b;

    void SetUp() override
    {
        pool.addListener (&a);
        pool.addListener (&b);
        // The second registration of a must have no effect; the tests rely on one call per event.
        pool.addListener (&a);
    }

    void TearDown() override
    {
        pool.removeListener (&a);
        pool.removeListener (&b);
    }

    // Writes a real file and refers to it by its full path, so a load has something to read.
    PoolEntryReference reference (int i)
    {
        const auto f = temp.folder.getChildFile ("ir" + juce::String (i) + ".wav");
        writeWav (f, makeImpulseResponse (32, i));
        return PoolEntryReference (nullptr, f.getFullPathName(), FileHandlerBase::AudioFiles);
    }
};

TEST_F (NotificationFixture, ADelayAroundTenLoadsGivesOneNotificationPerListener)
{
    juce::Array<PoolEntryHandle<juce::AudioBuffer<float>>> handles;

    {
        // The inner scope ends the delay before messages are delivered; the ten additions then
        // arrive as one.
        ScopedPoolNotificationDelay delay (pool, EntryAdded);
        for (int i = 0; i < 10; ++i)
            handles.add (pool.loadEntryFromReference (reference (i), LoadStrong));
    }

    deliverAsyncMessages();
    EXPECT_EQ (a.added, 1) << "a listener added twice is called once";
    EXPECT_EQ (b.added, 1);
    EXPECT_EQ (a.total(), 1);
    EXPECT_EQ (b.total(), 1);
}

TEST_F (NotificationFixture, NotificationsBeforeADeliveryCollapseIntoTheLastOne)
{
    const auto r1 = reference (1);
    const auto r2 = reference (2);

    // Loading on a second thread and joining it first puts all three events before the delivery.
    // The third load finds r2 already in the pool, so the last event is a change and not an
    // addition.
    std::thread loader (
        [&]
        {
            pool.loadEntryFromReference (r1, LoadStrong);
            pool.loadEntryFromReference (r2, LoadStrong);
            pool.loadEntryFromReference (r2, LoadWeak);
        });
    loader.join();

    deliverAsyncMessages();
    EXPECT_EQ (a.total(), 1);
    EXPECT_EQ (a.changed, 1);
    EXPECT_EQ (a.last, r2);
    EXPECT_EQ (b.total(), 1);
}

TEST_F (NotificationFixture, RemovedAndDestroyedListenersAreSkipped)
{
    pool.removeListener (&b);
    pool.removeListener (&b); // not registered any more: nothing changes

    {
        // Destroyed with its notification still pending and without being removed, so the pool
        // must not call it any more.
        CountingListener shortLived;
        pool.addListener (&shortLived);
        pool.notifyPoolChange (EntryAdded, juce::sendNotificationAsync);
    }

    pool.notifyPoolChange (EntryRemoved, juce::sendNotificationSync);
    EXPECT_EQ (a.removed, 1) << "a synchronous kind is delivered at once";

    // A value outside the named events. The total of 1 below also shows that the EntryAdded left
    // pending above is not delivered on top of the removal.
    pool.notifyPoolChange (PoolEventType (7), juce::sendNotificationSync);
    deliverAsyncMessages();
    EXPECT_EQ (b.total(), 0);
    EXPECT_EQ (a.total(), 1) << "unknown event types deliver nothing";
}

TEST_F (NotificationFixture, ClearingAndBatchLoadsNotifyOnce)
{
    auto& maps = handler.pool<juce::ValueTree>();
    CountingListener listener;
    maps.addListener (&listener);

    std::vector<std::pair<juce::String, juce::ValueTree>> items;
    for (int i = 0; i < 5; ++i)
        items.push_back ({ "{PROJECT_FOLDER}Map" + juce::String (i), juce::ValueTree ("samplemap") });
    // Embedded items are listed without being loaded, so the references outlive clearData below.
    embed<juce::ValueTree> (maps, items);

    maps.loadAllFromDataProvider();
    EXPECT_EQ (maps.getNumLoadedFiles(), 5);
    EXPECT_EQ (maps.getAllReferences().size(), 5);
    deliverAsyncMessages();
    EXPECT_EQ (listener.added, 1);
    EXPECT_EQ (listener.total(), 1);

    maps.clearData();
    EXPECT_EQ (maps.getNumLoadedFiles(), 0);
    EXPECT_EQ (maps.getAllReferences().size(), 5) << "the embedded references are still listed";
    deliverAsyncMessages();
    EXPECT_EQ (listener.removed, 1);
    // One addition for five loads plus one removal for the whole clearing.
    EXPECT_EQ (listener.total(), 2);

    // The folder's files, hidden ones left out.
    for (auto name : { "a.xml", "sub/b.xml", ".hidden.xml", "sub/.c.xml" })
    {
        const auto f = temp.folder.getChildFile ("SampleMaps").getChildFile (name);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<samplemap/>");
    }

    // Two of the four files are hidden, which leaves a.xml and sub/b.xml.
    maps.loadAllFromSubDirectory();
    EXPECT_EQ (maps.getNumLoadedFiles(), 2);
    EXPECT_EQ (handler.getFileList (FileHandlerBase::SampleMaps).size(), 2);
    maps.removeListener (&listener);
}

} // namespace
