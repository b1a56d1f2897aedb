// core.ramp and core.clock_ramp: the free ramp's period, loop start and gate, and the clock
// ramp's cycle at tempo, rate and note value, with the tempo relay's transport.

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/core/RampNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::core
{
namespace
{

// The specs carry only a pointer to the handler. The tests declare the handler before the node, so
// it is destroyed after it.
PrepareSpecs rampNodeSpecsAt (double rate, int blockSize, PolyHandler* h, int numChannels = 1)
{
    PrepareSpecs s;
    s.sampleRate = rate;
    s.blockSize = blockSize;
    s.numChannels = numChannels;
    s.voiceIndex = h;
    return s;
}

/** Processes n samples of one channel (starting at 0) in blocks and returns them. */
template <typename Node> std::vector<float> render (Node& node, int n, int blockSize = 64)
{
    std::vector<float> out ((size_t) n, 0.0f);

    for (int start = 0; start < n; start += blockSize)
    {
        // Each block writes into its own part of one continuous buffer, so the result reads as a
        // single signal across the block borders.
        float* channels[1] = { out.data() + start };
        ProcessDataDyn d;
        d.channels = channels;
        d.numChannels = 1;
        // The last block is shorter when n is not a multiple of the block size.
        d.numSamples = juce::jmin (blockSize, n - start);
        node.process (d);
    }

    return out;
}

TEST (RampNodes, TheFreeRampFollowsPeriodLoopStartAndGate)
{
    NodePropertyRegistry::Holder registry;
    PolyHandler mono (false);

    {
        ramp<1> r;
        // Set before the rate is known: prepare has to work out the step per sample from the
        // stored period, here 1 s or 48000 samples.
        r.setPeriodTime (1000.0);
        r.prepare (rampNodeSpecsAt (48000.0, 64, &mono));
        EXPECT_DOUBLE_EQ (r.getState (0).uptimeDelta, 1.0 / 48000.0);

        r.setPeriodTime (0.0);
        r.setPeriodTime (-5.0);
        EXPECT_DOUBLE_EQ (r.getState (0).uptimeDelta, 1.0 / 48000.0) << "not above 0: ignored";

        r.setPeriodTime (0.001);
        // 0.01 ms are 0.00001 s, so the step is 100000 / 48000, about 2.08 cycles per sample.
        EXPECT_DOUBLE_EQ (r.getState (0).uptimeDelta, 1.0 / 0.00001 / 48000.0) << "the 0.01 ms floor";
    }

    {
        // A 1 ms period at 44.1 kHz with "LoopStart" 1 reaches 1 and stays there.
        ramp<1> r;
        r.setGate (1.0);
        // Values above 1 are limited to 1.
        r.setLoopStart (1.5);
        EXPECT_DOUBLE_EQ (r.getState (0).loopStart, 1.0);
        // 1 ms is 44.1 samples at this rate. Sample 10 is still on the way up, and by sample 50
        // the ramp has wrapped to its loop start of 1.
        r.setPeriodTime (1.0);
        r.prepare (rampNodeSpecsAt (44100.0, 64, &mono));

        const auto out = render (r, 256);
        EXPECT_LT (out[10], 1.0f);

        for (size_t i = 50; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], 1.0f) << i;

        double v = 0.0;
        ASSERT_TRUE (r.handleModulation (v));
        EXPECT_GT (v, 1.0) << "the position after the block, before its wrap";
        // The value is handed out once; a second request without a block in between gets nothing.
        EXPECT_FALSE (r.handleModulation (v));
    }

    {
        ramp<1> r;
        r.prepare (rampNodeSpecsAt (44100.0, 64, &mono));
        EXPECT_EQ (render (r, 64)[63], 0.0f) << "the gate is off until the parameter's default turns it on";

        r.setGate (1.0);
        render (r, 64);
        // The position after one block with the gate on, compared after the repeated gate.
        const auto position = r.getState (0).uptime;
        r.setGate (1.0);
        EXPECT_EQ (r.getState (0).uptime, position) << "the same gate again does not restart";
        // A restart needs the change from off to on, which sets the position back to 0.
        r.setGate (0.0);
        r.setGate (1.0);
        EXPECT_EQ (r.getState (0).uptime, 0.0);
    }

    {
        // A polyphonic ramp has no value while no voice renders.
        PolyHandler poly (true);
        ramp<256> r;
        // Set outside a voice, yet voice 2 runs below: the gate reaches the voices and survives
        // prepare.
        r.setGate (1.0);
        r.prepare (rampNodeSpecsAt (44100.0, 64, &poly));
        double v = 0.0;

        {
            // Voice 2 is current only up to the closing brace, so the request after it comes from
            // outside a voice.
            PolyHandler::ScopedVoiceSetter voice (poly, 2);
            render (r, 64);
        }

        // A refused request does not use the value up: voice 2 still gets it afterwards.
        EXPECT_FALSE (r.handleModulation (v));
        PolyHandler::ScopedVoiceSetter voice (poly, 2);
        EXPECT_TRUE (r.handleModulation (v));
        // No period was set, so the default of 100 ms applies: 10 cycles per second for 64
        // samples, about 0.0145.
        EXPECT_NEAR (v, 64.0 * 10.0 / 44100.0, 1.0e-9);
    }
}

TEST (RampNodes, TheClockRampCompletesACycleEveryNoteValueOfTheTempo)
{
    struct Case
    {
        double bpm, rate;
        int tempoIndex;
        double multiplier;
        // In samples: 60 / bpm * rate * quarters per note value * multiplier. For "1/1" at 60 bpm
        // that is 1 s * 44100 * 4 = 176400.
        int cycleLength;
    };

    const Case cases[] = {
        { 120.0, 44100.0, 5, 1.0, 22050 }, // "1/4"
        { 0.0, 44100.0, 5, 1.0, 22050 },   // a tempo of 0 counts as 120
        { 120.0, 44100.0, 5, 2.0, 44100 }, { 120.0, 48000.0, 5, 1.0, 24000 },
        { 120.0, 44100.0, 8, 1.0, 11025 }, // "1/8"
        { 60.0, 44100.0, 0, 1.0, 176400 }, // "1/1"
    };

    NodePropertyRegistry::Holder registry;

    for (const auto& c : cases)
    {
        for (bool continuous : { false, true })
        {
            SCOPED_TRACE (juce::String (c.bpm) + " bpm, " + juce::String (c.rate) + " Hz, tempo " +
                          juce::String (c.tempoIndex) + (continuous ? " continuous" : " synced"));
            diza::Types::DllBoundaryTempoSyncer syncer;
            syncer.tempoChanged (c.bpm);
            syncer.transportChanged (true, 0.0);
            PolyHandler handler (false);
            handler.tempoSyncer = &syncer;

            // Declared after the relay and the handler, so it is destroyed first and can still
            // remove itself from the relay.
            clock_ramp<1> r;
            r.setUpdateMode (continuous ? 0.0 : 1.0);
            r.setTempo (c.tempoIndex);
            r.setMultiplier (c.multiplier);
            r.prepare (rampNodeSpecsAt (c.rate, 512, &handler));
            // Preparing is what registers the ramp with the relay.
            EXPECT_EQ (syncer.getNumListeners(), 1);

            std::vector<int> wraps;
            // Below any phase, so the first value cannot count as a wrap.
            float last = -1.0f;

            for (int i = 0; i < c.cycleLength * 3 + 10; ++i)
            {
                const auto v = r.getNextValue();

                if (v < last)
                    wraps.push_back (i);

                last = v;
            }

            // Has to stop the test here, since the lines below index three wraps.
            ASSERT_GE (wraps.size(), 3u);
            // The first value is already one step into the cycle, so the wrap comes one index
            // early: 22049 for 22050 samples.
            EXPECT_NEAR (wraps[0], c.cycleLength - 1, 1);
            EXPECT_NEAR (wraps[1] - wraps[0], c.cycleLength, 1);
            EXPECT_NEAR (wraps[2] - wraps[1], c.cycleLength, 1);
        }
    }
}

TEST (RampNodes, EveryPrepareOfTheClockRampTakesTheNewRateAndTheTransportAgain)
{
    struct Case
    {
        const char* what;
        double firstRate, secondRate;
        int cycleLength; // samples of "1/4" at 120 bpm after the second prepare
    };

    const Case cases[] = {
        { "the host switches to a higher rate", 44100.0, 48000.0, 24000 },
        { "the host switches to a lower rate", 96000.0, 44100.0, 22050 },
        { "the same rate again", 48000.0, 48000.0, 24000 },
    };

    NodePropertyRegistry::Holder registry;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        diza::Types::DllBoundaryTempoSyncer syncer;
        syncer.tempoChanged (120.0);
        // Half a quarter note into the song, which is the middle of a "1/4" cycle.
        syncer.transportChanged (true, 0.5);
        PolyHandler handler (false);
        handler.tempoSyncer = &syncer;

        clock_ramp<1> r;
        r.setTempo (5);
        r.prepare (rampNodeSpecsAt (c.firstRate, 512, &handler));

        // Moves the phase off the relay's position, for instance by 1000 / 22050, about 0.045, at
        // 44.1 kHz. A prepare that kept the phase would miss the tolerance below by far.
        for (int i = 0; i < 1000; ++i)
            r.getNextValue();

        r.prepare (rampNodeSpecsAt (c.secondRate, 512, &handler));
        // The second prepare must not register the ramp twice.
        EXPECT_EQ (syncer.getNumListeners(), 1);

        // Back at the relay's musical position, then one step of the new rate per sample.
        const auto first = r.getNextValue();
        EXPECT_NEAR (first, 0.5f + 1.0f / (float) c.cycleLength, 1.0e-5f);

        // Stays -1 if the loop finds no wrap, which fails the check after it.
        int wrap = -1;
        float last = first;

        for (int i = 1; i < c.cycleLength && wrap < 0; ++i)
        {
            const auto v = r.getNextValue();

            if (v < last)
                wrap = i;

            last = v;
        }

        // From 0.5 there is half a cycle left: 12000 samples of 24000 at 48 kHz.
        EXPECT_NEAR (wrap, c.cycleLength / 2, 1) << "half a cycle from the middle of it";
    }
}

TEST (RampNodes, TheClockRampsOutputWhileStoppedAndIntoTheSignal)
{
    NodePropertyRegistry::Holder registry;
    diza::Types::DllBoundaryTempoSyncer syncer;
    PolyHandler handler (false);
    handler.tempoSyncer = &syncer;

    // On the heap so that the test can destroy the ramp while the relay is still there to be asked
    // for its listeners.
    auto r = std::make_unique<clock_ramp<1>>();
    r->setTempo (5);
    r->prepare (rampNodeSpecsAt (44100.0, 64, &handler));

    // Stopped: "Current" holds the last value (0 after a reset), "Zero" and "One" are fixed.
    double v = -1.0;
    ASSERT_TRUE (r->handleModulation (v));
    EXPECT_EQ (v, 0.0);
    // 0 is "Current", 1 is "Zero" and 2 is "One". The modulation value follows at once or with the
    // next block, while the audio stays silent until "AddToSignal" is on.
    r->setInactive (2.0);
    EXPECT_EQ (render (*r, 64), std::vector<float> (64, 0.0f)) << "\"AddToSignal\" \"No\"";
    ASSERT_TRUE (r->handleModulation (v));
    EXPECT_EQ (v, 1.0);
    r->setAddToSignal (1.0);
    EXPECT_EQ (render (*r, 64), std::vector<float> (64, 1.0f));
    r->setInactive (1.0);
    // The value was 1 before, so reading 0 shows the change to "Zero".
    r->handleModulation (v);
    EXPECT_EQ (v, 0.0);

    // "AddToSignal" is still on from above, so the phase itself lands in the buffers.
    syncer.transportChanged (true, 0.5);
    float* channels[2];
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    channels[0] = left.data();
    channels[1] = right.data();
    ProcessDataDyn d;
    d.channels = channels;
    d.numChannels = 2;
    d.numSamples = 64;
    r->process (d);
    EXPECT_NEAR (left[0], 0.5f + 1.0f / 22050.0f, 1.0e-5f) << "the phase of the musical position";
    EXPECT_EQ (right, std::vector<float> (64, 0.0f)) << "only the first channel";

    // The transport stops at position 1.0, but "Current" holds the last sample rendered, about 0.5
    // + 64 / 22050 = 0.503, not the phase of the stop position.
    syncer.transportChanged (false, 1.0);
    r->setInactive (0.0);
    r->handleModulation (v);
    EXPECT_NEAR (v, left[63], 1.0e-6);

    r.reset();
    EXPECT_EQ (syncer.getNumListeners(), 0) << "the ramp leaves the relay as it goes";
}

} // namespace
} // namespace radedodade::core
