// The polyphony handler's answer for the voice index: all voices on the thread that sets
// parameters now, the rendered voice otherwise, and voice 0 whenever polyphony is off.
#include "radedodade/core/PolyHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace radedodade
{
namespace
{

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
    syncer.registerItem (&listener);
    syncer.registerItem (&listener);
    EXPECT_EQ (syncer.getNumListeners(), 1) << "listed once";
    EXPECT_EQ (listener.tempos, (std::vector<double>{ 140.0, 140.0 })) << "told at each registration";
    EXPECT_EQ (listener.transports.size(), 2u);
    EXPECT_EQ (listener.transports.back(), std::make_pair (true, 8.0));

    // Past the last slot a listener is not listed, and still told the state once.
    std::vector<std::unique_ptr<Counting>> others;
    for (int i = 1; i < diza::Types::DllBoundaryTempoSyncer::maxListeners; ++i)
    {
        others.push_back (std::make_unique<Counting>());
        syncer.registerItem (others.back().get());
    }
    Counting late;
    syncer.registerItem (&late);
    EXPECT_EQ (syncer.getNumListeners(), diza::Types::DllBoundaryTempoSyncer::maxListeners);
    EXPECT_EQ (late.tempos.size(), 1u);
}

} // namespace
} // namespace radedodade
