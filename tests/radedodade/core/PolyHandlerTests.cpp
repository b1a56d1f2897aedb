// The network's voice record: the parameter thread that addresses all voices, the voice reset
// request, and the tempo relay for compiled nodes; and the slot colours of routing ids.

#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/SlotColour.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace radedodade
{
namespace
{

// Writes down each request as a pair of flag and index. It reports no active voices, so a request
// that arrives does not depend on that number.
struct Resetter : public diza::Types::VoiceResetter
{
    void onVoiceReset (bool all, int index) override { calls.push_back ({ all, index }); }
    int getNumActiveVoices() const override { return 0; }
    std::vector<std::pair<bool, int>> calls;
};

TEST (PolyHandlerTest, TheParameterThreadSeesAllVoicesAndOtherThreadsTheCurrentOne)
{
    PolyHandler handler (true);
    // The scope makes 3 the current voice until the end of the test.
    const PolyHandler::ScopedVoiceSetter voice (handler, 3);
    EXPECT_EQ (handler.getVoiceIndex(), 3);

    handler.parameterThread = juce::Thread::getCurrentThreadId();
    // The voice is still 3; the marked thread is answered with -1, which stands for all voices.
    EXPECT_EQ (handler.getVoiceIndex(), -1);

    // Starts at 0, which is neither of the two possible answers, so a thread that wrote nothing
    // would be noticed.
    int seenElsewhere = 0;
    std::thread ([&] { seenElsewhere = handler.getVoiceIndex(); }).join();
    EXPECT_EQ (seenElsewhere, 3);
}

// One thread keeps changing the voice while two others ask for it, one marked as the parameter
// thread and one not. The readers ask for the index alone and leave the data to the audio thread.
TEST (PolyHandlerTest, SettersOnOtherThreadsReadTheVoiceWhileTheAudioThreadSetsIt)
{
    PolyHandler handler (true);
    PerVoiceData<int, 256> data;
    data.prepare (&handler);

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                // i % 8 gives voices 0 to 7, and between two scopes the index is back at -1. An
                // unmarked reader may therefore see anything from -1 to 7.
                const PolyHandler::ScopedVoiceSetter voice (handler, i % 8);
                data.getCurrent() = i;
            }
        });

    // A plain bool is enough: one thread writes it, and it is read after that thread has been
    // joined.
    bool unmarkedInRange = true;
    std::thread unmarked (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                const auto v = data.getVoiceIndex();
                unmarkedInRange = unmarkedInRange && v >= -1 && v < 8;
            }
        });

    bool markedAddressesAll = true;
    std::thread marked (
        [&]
        {
            // The marker has to be set from inside the thread, as it holds the id of the thread
            // that is to address all voices.
            handler.parameterThread = juce::Thread::getCurrentThreadId();
            for (int i = 0; i < 20000; ++i)
                markedAddressesAll = markedAddressesAll && data.getVoiceIndex() == -1;
            // Taken back before the thread ends, so that no id of a finished thread stays in the
            // handler.
            handler.parameterThread = nullptr;
        });

    // The readers are joined first, so the voice keeps changing for their whole run. done must be
    // set before joining the audio thread, whose loop has no other end.
    unmarked.join();
    marked.join();
    done = true;
    audio.join();

    EXPECT_TRUE (unmarkedInRange);
    EXPECT_TRUE (markedAddressesAll);
    EXPECT_EQ (handler.getVoiceIndex(), -1) << "no voice outside of the audio thread's scopes";
}

// The request carries the index that getVoiceIndex gives to the calling thread, and is dropped
// when that equals voiceIndexToStart.
TEST (PolyHandlerTest, AVoiceResetAsksForTheCurrentVoiceUnlessItIsTheOneStarting)
{
    struct Case
    {
        const char* what;
        bool polyphonic;
        int voice;
        int starting;
        bool onParameterThread;
        std::vector<std::pair<bool, int>> expected;
    };

    // With voice 4 current and 4 starting nothing is sent. In the last row the marked thread sees
    // -1, which differs from the starting voice 2, so a request with index -1 goes out.
    const Case cases[] = {
        { "the current voice", true, 4, -1, false, { { false, 4 } } },
        { "the voice being started", true, 4, 4, false, {} },
        { "monophonic asks for voice 0", false, 4, -1, false, { { false, 0 } } },
        { "the parameter thread asks for all", true, 4, 2, true, { { false, -1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Resetter r;
        r.voiceIndexToStart = c.starting;
        PolyHandler handler (c.polyphonic);
        handler.voiceResetter = &r;
        // Set directly and not by a scope, so the monophonic row also holds a 4 that must come out
        // as 0.
        handler.voiceIndex = c.voice;

        if (c.onParameterThread)
            handler.parameterThread = juce::Thread::getCurrentThreadId();

        handler.sendVoiceResetMessage();
        EXPECT_EQ (r.calls, c.expected);
    }

    PolyHandler withoutResetter (true);
    // Nothing to compare here: the call has to return quietly when no resetter is set.
    withoutResetter.sendVoiceResetMessage();
}

// The restore scope hands a voice to the second holder and gives back the index it had, also
// across nested scopes; a holder that went while the scope was open is not written to.
TEST (PolyHandlerTest, TheRestoreScopeGivesTheSecondHolderItsPreviousVoiceBackWhileItExists)
{
    PolyHandler handler (true);
    PolyHandler second (true);
    // 7 differs from the voices used in the scopes, so the last check can tell a restored index
    // from a leftover one.
    second.voiceIndex = 7;
    handler.secondVoiceHolder = &second;

    {
        // Each scope remembers what it found: the outer one 7, the inner one 2. Closing them in
        // reverse order leads from 5 to 2 to 7.
        const PolyHandler::ScopedVoiceIndexRestore outer (handler, 2);
        EXPECT_EQ (second.voiceIndex.load(), 2);

        {
            const PolyHandler::ScopedVoiceIndexRestore inner (handler, 5);
            EXPECT_EQ (second.voiceIndex.load(), 5);
        }

        EXPECT_EQ (second.voiceIndex.load(), 2);
        EXPECT_EQ (handler.voiceIndex.load(), -1) << "the handler's own index is not touched";
    }

    EXPECT_EQ (second.voiceIndex.load(), 7);

    auto gone = std::make_unique<PolyHandler> (true);
    handler.secondVoiceHolder = gone.get();
    {
        const PolyHandler::ScopedVoiceIndexRestore scope (handler, 3);
        // The holder goes while the scope is open. The handler's reference turns null by itself,
        // and the scope's destructor has to notice that before writing the old index back.
        gone.reset();
        EXPECT_EQ (handler.secondVoiceHolder.get(), nullptr);
    }

    PolyHandler alone (true);
    // Without a second holder there is nothing to set, and the voice does not go to the handler
    // itself instead.
    const PolyHandler::ScopedVoiceIndexRestore nothing (alone, 4);
    EXPECT_EQ (alone.voiceIndex.load(), -1);
}

TEST (PolyHandlerTest, TempoListenersStartInStepAndAreKeptOnceUpTo256)
{
    struct Listener : public vezu::TempoListener
    {
        void tempoChanged (double t) override { tempi.push_back (t); }
        void transportChanged (bool p, double) override { playing = p; }
        std::vector<double> tempi;
        bool playing = false;
    };

    diza::Types::DllBoundaryTempoSyncer relay;
    // Set before anyone listens, so what the first listener hears can only come from its
    // registration.
    relay.tempoChanged (90.0);
    relay.transportChanged (true, 4.0);

    Listener first;
    relay.addTempoListener (&first);
    relay.addTempoListener (&first);
    EXPECT_EQ (relay.getNumListeners(), 1);
    EXPECT_EQ (first.tempi, std::vector<double> ({ 90.0, 90.0 })) << "told at each registration";
    EXPECT_TRUE (first.playing);

    relay.tempoChanged (140.0);
    EXPECT_EQ (first.tempi.back(), 140.0);

    // Held by pointer, because the relay keeps addresses and the vector moves its elements when it
    // grows.
    std::vector<std::unique_ptr<Listener>> more;

    // With the first listener already listed, 255 slots are left. more[0] to more[254] take them,
    // and the remaining 45 are not listed.
    for (int i = 0; i < 300; ++i)
    {
        more.push_back (std::make_unique<Listener>());
        relay.addTempoListener (more.back().get());
    }

    EXPECT_EQ (relay.getNumListeners(), 256);

    // Frees the first slot, and the last listed one, more[254], moves there. If it were lost in
    // the move, it would miss the 100 below.
    relay.removeTempoListener (&first);
    EXPECT_EQ (relay.getNumListeners(), 255);
    relay.tempoChanged (100.0);
    EXPECT_EQ (first.tempi.back(), 140.0);
    EXPECT_EQ (more.front()->tempi.back(), 100.0);
    EXPECT_EQ (more[254]->tempi.back(), 100.0) << "the 256th listed, moved into the freed slot";
}

// Removal fills the gap with the last entry, so the order of the list may change. What must hold
// is that each remaining listener is told exactly once.
TEST (PolyHandlerTest, ARemovedTempoListenersPlaceGoesToTheLast)
{
    struct Listener : public vezu::TempoListener
    {
        void tempoChanged (double) override { ++calls; }
        int calls = 0;
    };

    diza::Types::DllBoundaryTempoSyncer relay;
    Listener a, b, c, stranger;

    for (auto* l : { &a, &b, &c })
        relay.addTempoListener (l);

    relay.removeTempoListener (&stranger); // never added: nothing changes
    relay.removeTempoListener (nullptr);
    EXPECT_EQ (relay.getNumListeners(), 3);

    relay.removeTempoListener (&a);
    EXPECT_EQ (relay.getNumListeners(), 2);

    // Registration already counts as a call, so the counters start again from zero.
    for (auto* l : { &a, &b, &c })
        l->calls = 0;

    relay.tempoChanged (77.0);
    EXPECT_EQ (a.calls, 0);
    EXPECT_EQ (b.calls, 1);
    EXPECT_EQ (c.calls, 1);
}

TEST (PolyHandlerTest, TempoListenersHearChangesOnlyButEveryJump)
{
    struct Listener : public vezu::TempoListener
    {
        void tempoChanged (double) override { ++tempi; }
        void transportChanged (bool, double) override { ++transports; }
        void transportJumped (double) override { ++jumps; }
        int tempi = 0, transports = 0, jumps = 0;
    };

    diza::Types::DllBoundaryTempoSyncer relay;
    Listener l;
    relay.addTempoListener (&l);
    // Registration told the tempo and the transport, but no jump, so jumps needs no reset.
    l.tempi = l.transports = 0;

    // The relay already stands at 120, so this is no change; of the three calls the first 130
    // alone is passed on.
    relay.tempoChanged (120.0);
    relay.tempoChanged (130.0);
    relay.tempoChanged (130.0);
    // The position counts as well as the playing state: (true, 1.0) and (true, 2.0) are two
    // changes, the repeated call is none.
    relay.transportChanged (true, 1.0);
    relay.transportChanged (true, 1.0);
    relay.transportChanged (true, 2.0);
    // A jump to the same position is still a new event, so both are passed on.
    relay.transportJumped (8.0);
    relay.transportJumped (8.0);

    EXPECT_EQ (l.tempi, 1);
    EXPECT_EQ (l.transports, 2);
    EXPECT_EQ (l.jumps, 2);
    EXPECT_EQ (relay.getTempo(), 130.0);
}

TEST (SlotColourTest, AnIdAlwaysGetsTheSameOpaqueColourAndNoIdNone)
{
    // The empty id gives fully transparent black, which differs from the opaque colour of a real
    // id.
    EXPECT_EQ (routing::getSlotColour ({}).getARGB(), 0u);

    const auto c = routing::getSlotColour ("cable1");
    EXPECT_EQ (c, routing::getSlotColour ("cable1"));
    EXPECT_EQ (c.getAlpha(), 255);
    // The tolerance covers the rounding to 8 bits per colour channel.
    EXPECT_NEAR (c.getSaturation(), 0.6f, 0.01f);
    EXPECT_NEAR (c.getBrightness(), 0.7f, 0.01f);
    EXPECT_NE (c, routing::getSlotColour ("cable2"));
}

// Voice -1 or 5 is multiplied by 1 when enabled and by 0 when not: 5 stays 5, while a disabled
// handler answers 0 in all three places, even on the marked thread.
TEST (PolyHandler, TheVoiceIndexIsTheRenderedVoiceTimesTheEnabledState)
{
    enum Where
    {
        outsideVoices,
        inVoice,
        onAllVoiceThread
    };
    struct Case
    {
        bool enabled;
        Where where;
        int expected;
    };
    const Case cases[] = { { true, outsideVoices, -1 }, { true, inVoice, 5 },  { true, onAllVoiceThread, -1 },
                           { false, outsideVoices, 0 }, { false, inVoice, 0 }, { false, onAllVoiceThread, 0 } };

    for (const auto& c : cases)
    {
        PolyHandler handler (c.enabled);
        handler.voiceIndex.store (c.where == inVoice ? 5 : -1);
        if (c.where == onAllVoiceThread)
            handler.parameterThread.store (juce::Thread::getCurrentThreadId());

        EXPECT_EQ (handler.getVoiceIndex(), c.expected) << "enabled " << c.enabled << ", case " << (int) c.where;
        EXPECT_EQ (getAddressedVoiceIndex (&handler), c.expected);
    }

    // No handler counts as no particular voice, and not as voice 0 like a disabled one.
    EXPECT_EQ (getAddressedVoiceIndex (nullptr), -1) << "no handler";
}

TEST (DllBoundaryTempoSyncer, EveryRegistrationTellsTheTempoAndTheTransport)
{
    struct Counting : public vezu::TempoListener
    {
        void tempoChanged (double t) override { tempos.push_back (t); }
        void transportChanged (bool playing, double ppq) override { transports.push_back ({ playing, ppq }); }
        std::vector<double> tempos;
        std::vector<std::pair<bool, double>> transports;
    };

    diza::Types::DllBoundaryTempoSyncer syncer;
    syncer.tempoChanged (140.0);
    syncer.transportChanged (true, 8.0);

    Counting listener;
    syncer.addTempoListener (&listener);
    syncer.addTempoListener (&listener);
    EXPECT_EQ (syncer.getNumListeners(), 1) << "listed once";
    EXPECT_EQ (listener.tempos, (std::vector<double>{ 140.0, 140.0 })) << "told at each registration";
    EXPECT_EQ (listener.transports.size(), 2u);
    EXPECT_EQ (listener.transports.back(), std::make_pair (true, 8.0));

    // Past the last slot a listener is not listed, and still told the state once.
    std::vector<std::unique_ptr<Counting>> others;
    // Starts at 1 because the first listener already holds a slot; the loop fills the list
    // exactly.
    for (int i = 1; i < diza::Types::DllBoundaryTempoSyncer::maxListeners; ++i)
    {
        others.push_back (std::make_unique<Counting>());
        syncer.addTempoListener (others.back().get());
    }
    Counting late;
    syncer.addTempoListener (&late);
    EXPECT_EQ (syncer.getNumListeners(), diza::Types::DllBoundaryTempoSyncer::maxListeners);
    EXPECT_EQ (late.tempos.size(), 1u);
}

// A forward that finds the list busy does not wait. The jump is kept and handed out with the next
// forward, whichever kind that is.
TEST (DllBoundaryTempoSyncer, AJumpMissedWhileTheListChangesGoesOutWithTheNextForward)
{
    struct Jumps : public vezu::TempoListener
    {
        void transportJumped (double p) override { last = p; }
        // No jump below goes to a negative position, so -1 means not told yet.
        double last = -1.0;
    } listener;

    struct Quiet : public vezu::TempoListener
    {
    } other;

    diza::Types::DllBoundaryTempoSyncer syncer;
    syncer.addTempoListener (&listener);

    // Another thread keeps changing the list until one jump finds it busy.
    std::atomic<bool> stop{ false };
    std::thread changer (
        [&]
        {
            while (!stop)
            {
                syncer.addTempoListener (&other);
                syncer.removeTempoListener (&other);
            }
        });

    double missed = -1.0;

    for (int i = 0; i < 2000000 && missed < 0.0; ++i)
    {
        // Each round jumps to its own number, so a listener that still holds an older one shows
        // that this jump was missed.
        syncer.transportJumped ((double) i);

        if (listener.last != (double) i)
            missed = (double) i;
    }

    // The list must be at rest before the next forward, which could otherwise find it busy too.
    stop = true;
    changer.join();

    // Whether the threads meet is a matter of timing, so a run without a collision is skipped and
    // not failed.
    if (missed < 0.0)
        GTEST_SKIP() << "no jump met a busy list";

    syncer.tempoChanged (99.0);
    EXPECT_EQ (listener.last, missed);
}

} // namespace
} // namespace radedodade
