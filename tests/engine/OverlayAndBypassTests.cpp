/*
 * Checks three services of a headless main controller: overlay messages delivered through the
 * message loop, a bypass state that follows from how long ago the last audio block came, and XYZ
 * providers made for the controller a buffer belongs to. The recorders keep what listeners are
 * told, in order, so that whole sequences can be compared. Overlay deliveries need the dispatch
 * loop to run, while the bypass tests drive the handler directly with bumpWatchDog and
 * checkBypassState.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include "engine/PluginBypassHandler.h"
#include "engine/files/MainControllerXYZHost.h"

#include <thread>

namespace vezu::test
{

namespace
{
struct OverlayRecorder : public OverlayMessageBroadcaster::Listener
{
    void overlayMessageSent (int state, const juce::String& message) override
    {
        received.push_back ({ state, message });
    }
    std::vector<std::pair<int, juce::String>> received;
};
} // namespace

TEST (OverlayMessageBroadcaster, DeliversOnlyTheLatestMessageOnTheMessageThread)
{
    HeadlessMainController mc;
    OverlayRecorder recorder;
    mc.addOverlayListener (&recorder);

    // Posting from another thread separates the call from the delivery: the recorder must still be
    // empty afterwards, and the dispatch loop below fills it.
    runOnOtherThread (
        [&]
        {
            mc.postOverlayMessage (OverlayMessageBroadcaster::SamplesNotFound, "first");
            mc.postOverlayMessage (OverlayMessageBroadcaster::CustomInformation, "second");
        });

    EXPECT_TRUE (recorder.received.empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The second post replaced the first before the loop ran. A failed assert leaves the test
    // here, because the next lines index element 0.
    ASSERT_EQ (recorder.received.size(), 1u);
    EXPECT_EQ (recorder.received[0].first, (int) OverlayMessageBroadcaster::CustomInformation);
    EXPECT_EQ (recorder.received[0].second, "second");
}

TEST (OverlayMessageBroadcaster, CriticalErrorIsFinal)
{
    HeadlessMainController mc;
    mc.postOverlayMessage (OverlayMessageBroadcaster::CriticalCustomErrorMessage, "fatal");
    mc.postOverlayMessage (OverlayMessageBroadcaster::SamplesNotFound, "The sample x was not found.");

    EXPECT_EQ (mc.getCurrentOverlayState(), (int) OverlayMessageBroadcaster::CriticalCustomErrorMessage);
    EXPECT_EQ (mc.getOverlayTextMessage(), "fatal");
}

TEST (OverlayMessageBroadcaster, ACriticalErrorStaysWhileOtherThreadsPost)
{
    // The clash depends on timing, so it is tried 200 times, each with a fresh broadcaster because
    // a critical state would carry over.
    for (int round = 0; round < 200; ++round)
    {
        OverlayMessageBroadcaster overlay;
        std::atomic<bool> stop{ false };
        std::vector<std::thread> posters;

        for (int i = 0; i < 3; ++i)
            posters.emplace_back (
                [&]
                {
                    while (!stop.load())
                        overlay.postOverlayMessage (OverlayMessageBroadcaster::CustomErrorMessage, "other");
                });

        overlay.postOverlayMessage (OverlayMessageBroadcaster::CriticalCustomErrorMessage, "fatal");
        // Set after the critical post, so that the posters can still send their message behind it.
        // They are joined before the asserts, since a failing assert returns and would destroy
        // joinable threads.
        stop = true;

        for (auto& t : posters)
            t.join();

        ASSERT_EQ (overlay.getCurrentOverlayState(), (int) OverlayMessageBroadcaster::CriticalCustomErrorMessage)
            << "round " << round;
        ASSERT_EQ (overlay.getOverlayTextMessage(), "fatal") << "round " << round;
    }
}

namespace
{
struct BypassRecorder
{
    std::vector<bool> states;
    // Listeners are added by raw pointer; the weak reference lets the broadcaster notice that one
    // was deleted.
    JUCE_DECLARE_WEAK_REFERENCEABLE (BypassRecorder)
};

struct HostController : public HeadlessMainController
{
    HostController() { setHostProcessingSpec (44100.0, 512); }
};
} // namespace

TEST (PluginBypassHandler, ReportsAHostThatStoppedCallingAndItsReturn)
{
    HostController mc;
    auto& bypass = mc.getPluginBypassHandler();
    BypassRecorder recorder;
    bypass.bypassBroadcaster.addListener (&recorder, [] (BypassRecorder& r, bool b) { r.states.push_back (b); });
    // Adding a listener calls it at once with the current state, so one false is there before any
    // check.
    ASSERT_EQ (recorder.states, (std::vector<bool>{ false }));

    bypass.bumpWatchDog();
    bypass.checkBypassState();
    EXPECT_FALSE (bypass.isBypassed());

    // Ten blocks of 512 samples at 44.1 kHz: 116 ms without a block means the host stopped.
    juce::Thread::sleep (200);
    // Without a fresh reading the check could work with an old time and miss the silence.
    juce::Time::getMillisecondCounter();
    bypass.checkBypassState();
    EXPECT_TRUE (bypass.isBypassed());

    bypass.bumpWatchDog();
    bypass.checkBypassState();
    EXPECT_FALSE (bypass.isBypassed());
    // The first false comes from the registration. The check that found no change added no entry,
    // so only the two flips follow.
    EXPECT_EQ (recorder.states, (std::vector<bool>{ false, true, false }));

    bypass.bypassBroadcaster.removeListener (&recorder);
    bypass.bumpWatchDog();
    juce::Thread::sleep (200);
    juce::Time::getMillisecondCounter();
    bypass.checkBypassState();
    EXPECT_EQ (recorder.states.size(), 3u);
}

TEST (PluginBypassHandler, AListenerThatDiedIsNotTold)
{
    HostController mc;
    auto& bypass = mc.getPluginBypassHandler();
    auto recorder = std::make_unique<BypassRecorder>();
    bypass.bypassBroadcaster.addListener (recorder.get(), [] (BypassRecorder& r, bool b) { r.states.push_back (b); });
    recorder.reset();

    bypass.bumpWatchDog();
    juce::Thread::sleep (200);
    juce::Time::getMillisecondCounter(); // refreshes the approximate counter
    bypass.checkBypassState();           // would write into the deleted recorder
    EXPECT_TRUE (bypass.isBypassed());
    EXPECT_EQ (bypass.bypassBroadcaster.getNumListeners(), 0);
}

} // namespace vezu::test

namespace vezu::test
{

TEST (MainControllerXYZHost, AudioFileBuffersMakeTheirProvidersForTheirOwnInstance)
{
    HeadlessMainController a, b;
    MultiChannelAudioBuffer::Ptr fa (new MultiChannelAudioBuffer()), fb (new MultiChannelAudioBuffer());
    a.setAudioFileProvider (*fa);
    b.setAudioFileProvider (*fb);

    std::vector<MainController*> seen;
    MultiChannelAudioBuffer::registerXYZProvider (
        "InstanceProbe",
        [&seen] (MultiChannelAudioBuffer::XYZHost& h)
        {
            // The reference cast throws if the host has another type. The recorded address shows
            // which controller the factory was called for.
            seen.push_back (&dynamic_cast<MainControllerXYZHost&> (h).getMainController());
            return static_cast<MultiChannelAudioBuffer::XYZProviderBase*> (nullptr);
        });

    // Both buffers use the same registered name, yet each must hand the factory its own host; the
    // call order gives a, then b.
    fa->setXYZProvider ("InstanceProbe");
    fb->setXYZProvider ("InstanceProbe");
    EXPECT_EQ (seen, (std::vector<MainController*>{ &a, &b }));
}

} // namespace vezu::test
