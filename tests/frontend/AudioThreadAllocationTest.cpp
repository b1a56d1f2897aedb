// The plug-in's own processBlock, driven from an audio thread the way a host does, neither
// allocates nor frees once the first blocks have run.

#include "FrontendTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/ScopedTemporaryHome.h"
#include "engine/debug/DebugLogger.h"
#include "engine/keyboard/CustomKeyboardState.h"

#include <atomic>
#include <chrono>

#include <thread>

namespace
{

using namespace vezu;

/** A host transport that plays at 120 BPM from the first block on. */
struct RunningTransport final : public juce::AudioPlayHead
{
    // Position is derived from the sample count alone. At 120 BPM two quarter notes pass per
    // second, so sample 24000 at 48 kHz is 0.5 s and quarter note 1.0.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * 2.0);
        return info;
    }

    // Moved on by renderOnAudioThread after each block, so the transport stands still while a
    // block is processed.
    juce::int64 samplePosition = 0;
    double sampleRate = 48000.0;
};

struct Counts
{
    // Starting at -1 makes a render that did not run fail the comparison with zero.
    int allocations = -1, frees = -1;
    double energy = 0.0;
    bool finite = true;
};

/** Renders warm-up blocks, then counts the allocator calls of the next numBlocks on the calling
    thread. The MIDI of each block is copied from buffers made beforehand. */
Counts renderOnAudioThread (FrontendProcessor& processor, RunningTransport& transport, int numChannels, int blockSize,
                            int numBlocks)
{
    // Everything the render needs is created here, before counting starts, so the test's own
    // allocations stay out of the result.
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi, noteOn, noteOff, controller;
    // Reserves room up front so that adding a block's events does not grow the buffer while calls
    // are counted.
    midi.ensureSize (4096);
    // Positions scale with the block: at 64 samples the note starts at 21 and ends at 63, and the
    // pitch wheel moves at 32.
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 52, 0.8f), blockSize / 3);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 52), blockSize - 1);
    controller.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
    controller.addEvent (juce::MidiMessage::pitchWheel (1, 9000), blockSize / 2);

    Counts counts;
    // Carried from block to block, so the 110 Hz tone has no jumps at block edges.
    double phase = 0.0;

    auto renderBlock = [&] (int index)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto value = 0.4f * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 110.0 / transport.sampleRate;

            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, value);
        }

        midi.clear();
        // A cycle of five blocks: note on, controllers, nothing, note off, nothing.
        const juce::MidiBuffer* events[] = { &noteOn, &controller, nullptr, &noteOff, nullptr };
        if (const auto* e = events[index % 5])
            midi.addEvents (*e, 0, -1, 0);

        processor.processBlock (buffer, midi);
        transport.samplePosition += blockSize;
    };

    // The first blocks may still allocate. The counted blocks start the event cycle again at index
    // 0, so each kind of event has been through the processor once before.
    const int warmUpBlocks = 8;
    for (int b = 0; b < warmUpBlocks; ++b)
        renderBlock (b);

    {
        // Counts while this scope is open. The level and finiteness checks run inside it too, so
        // they must not allocate either.
        test::ScopedAllocationCounter counter;

        for (int b = 0; b < numBlocks; ++b)
        {
            renderBlock (b);

            for (int c = 0; c < numChannels; ++c)
            {
                // A sum of RMS values that merely has to end above zero; it shows that the zero
                // counts were not earned by rendering nothing.
                counts.energy += buffer.getRMSLevel (c, 0, blockSize);

                for (int i = 0; i < blockSize; ++i)
                    counts.finite = counts.finite && std::isfinite (buffer.getSample (c, i));
            }
        }

        counts.allocations = counter.getCount();
        counts.frees = counter.getFreeCount();
    }

    return counts;
}

} // namespace

TEST (FrontendAudioThread, ProcessBlockNeitherAllocatesNorFreesAfterTheFirstBlocks)
{
    test::ScopedSettingsFolder settings;

    for (const auto numChannels : { 2, 1 })
    {
        for (const auto blockSize : { 64, 512 })
        {
            SCOPED_TRACE (juce::String (numChannels) + " channels, " + juce::String (blockSize) + " samples");

            // Each combination gets a new processor, so its first-use allocations happen again and
            // fall into the warm-up.
            auto processor = test::createProductProcessor();
            ASSERT_NE (processor, nullptr);

            RunningTransport transport;
            processor->setPlayHead (&transport);
            const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout buses;
            buses.inputBuses.add (layout);
            buses.outputBuses.add (layout);
            ASSERT_TRUE (processor->setBusesLayout (buses));
            processor->setRateAndBufferSizeDetails (transport.sampleRate, blockSize);
            processor->prepareToPlay (transport.sampleRate, blockSize);

            // The on-screen keyboard plays meanwhile: its notes join the blocks.
            std::atomic<bool> rendering{ true };
            // Plays notes 48 to 72 over and over from another thread, so the keyboard state is
            // being written while the audio thread renders. The atomic flag ends the loop.
            std::thread keys (
                [&]
                {
                    for (int note = 48; rendering.load(); note = note == 72 ? 48 : note + 1)
                    {
                        processor->getKeyboardState().noteOn (1, note, 0.7f);
                        std::this_thread::sleep_for (std::chrono::microseconds (300));
                        processor->getKeyboardState().noteOff (1, note, 0.0f);
                    }
                });

            // Written by the audio thread and read after its join, so it needs no lock.
            Counts counts;
            std::thread audio ([&]
                               { counts = renderOnAudioThread (*processor, transport, numChannels, blockSize, 300); });
            // The audio thread is joined before the keys are told to stop, which keeps notes
            // coming through the whole counted stretch.
            audio.join();
            rendering.store (false);
            keys.join();

            EXPECT_EQ (counts.allocations, 0);
            EXPECT_EQ (counts.frees, 0);
            EXPECT_TRUE (counts.finite);
            EXPECT_GT (counts.energy, 0.0) << "the chain rendered nothing";

            // The transport was declared after the processor and so is destroyed first; the
            // processor must let go of the pointer before that.
            processor->setPlayHead (nullptr);
            processor->releaseResources();
            test::drainConsole (*processor);
        }
    }
}

// With the debug log on, every block adds entries (audio settings, measured scopes, warnings of
// the scopes that take longer than their share of a 64-sample block at the lowest level): they go
// into the logger's fixed rooms without an allocation.
TEST (FrontendAudioThread, ProcessBlockWithTheDebugLogOnNeitherAllocatesNorFrees)
{
    test::ScopedSettingsFolder settings;
    test::ScopedTemporaryHome home;
    auto processor = test::createProductProcessor();
    ASSERT_NE (processor, nullptr);

    auto& logger = processor->getDebugLogger();
    // Logging starts before the processor is prepared, so the buffer size change is among the
    // entries looked for below.
    logger.startLogging();
    logger.setWarningLevel (3);

    RunningTransport transport;
    processor->setPlayHead (&transport);
    processor->setRateAndBufferSizeDetails (transport.sampleRate, 64);
    processor->prepareToPlay (transport.sampleRate, 64);

    Counts counts;
    // 300 blocks of 64 samples are 19200 samples, 0.4 s of audio.
    std::thread audio ([&] { counts = renderOnAudioThread (*processor, transport, 2, 64, 300); });
    audio.join();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_GT (counts.energy, 0.0);

    // The entries have to be written out before the file is read.
    logger.flush();
    EXPECT_TRUE (logger.getLogFile().loadFileAsString().contains ("### BufferSizeChange"));
    // The eight warm-up blocks of renderOnAudioThread count as callbacks as well as the 300
    // measured ones.
    EXPECT_EQ (logger.getCallbackCount(), 8 + 300);
    logger.stopLogging();

    processor->setPlayHead (nullptr);
    processor->releaseResources();
    test::drainConsole (*processor);
}
