// An offline render through the real plug-in while a host plays it: the live audio is suspended
// for the render and plays on afterwards.

#include "FrontendTestSupport.h"
#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugRenderer.h"

#include <thread>

namespace vezu::test
{

TEST (OfflineRender, ANoteRendersThroughTheEmbeddedProjectWhileTheLiveAudioIsSuspended)
{
    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    ASSERT_NE (p, nullptr);
    p->setRateAndBufferSizeDetails (44100.0, 512);
    p->prepareToPlay (44100.0, 512);
    auto& ksh = p->getKillStateHandler();

    std::atomic<bool> quit{ false };
    std::atomic<int> liveBlocks{ 0 }, liveBlocksWhileExporting{ 0 };
    std::atomic<float> livePeak{ 0.0f };

    // The host plays a tone; its blocks are silent while the render runs.
    std::thread host (
        [&]
        {
            juce::AudioSampleBuffer buffer (2, 512);
            juce::MidiBuffer midi;
            double phase = 0.0;

            while (!quit)
            {
                // The buffer is refilled for every block because processBlock works in place, and
                // phase carries over so the tone has no jump at block borders.
                for (int i = 0; i < 512; ++i, phase += juce::MathConstants<double>::twoPi * 110.0 / 44100.0)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, 0.3f * (float) std::sin (phase));

                const bool exporting = ksh.isCurrentlyExporting();
                p->processBlock (buffer, midi);
                ++liveBlocks;

                // The flag must be set both before and after the block, which leaves out blocks
                // that straddle the start or end of the export and may rightly carry sound.
                if (exporting && ksh.isCurrentlyExporting())
                {
                    ++liveBlocksWhileExporting;
                    livePeak = juce::jmax (livePeak.load(), buffer.getMagnitude (0, 512));
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });

    while (liveBlocks < 20)
        juce::Thread::sleep (5);

    // Declared outside the renderer's scope because its callback writes to both by reference.
    juce::WaitableEvent done;
    juce::AudioSampleBuffer rendered;

    {
        DebugRenderer renderer (p.get());
        renderer.setThrottle (false);
        renderer.setCallback (
            [&] (const juce::AudioSampleBuffer& b)
            {
                // Copied before the signal, so the waiting thread finds the audio complete.
                rendered.makeCopyOf (b);
                done.signal();
            });

        VezuEvent noteOn (VezuEvent::Type::NoteOn, 40, 100, 1), noteOff (VezuEvent::Type::NoteOff, 40, 0, 1);
        // Half a second at 44100 Hz, which is also the length expected of the render.
        noteOff.setTimeStamp (22050);
        renderer.addEvent (noteOn);
        renderer.addEvent (noteOff);
        renderer.prepareAndStart();
        ASSERT_TRUE (done.wait (60000));
    }

    ASSERT_EQ (rendered.getNumChannels(), 2);
    EXPECT_EQ (rendered.getNumSamples(), 22050);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (rendered.getSample (c, i)));

    EXPECT_GT (rendered.getRMSLevel (0, 0, rendered.getNumSamples()), 0.0f);
    // Without a counted block the zero peak checked next would prove nothing.
    EXPECT_GT (liveBlocksWhileExporting.load(), 0);
    EXPECT_EQ (livePeak.load(), 0.0f) << "the live audio was suspended";

    // The host plays again.
    const auto before = liveBlocks.load();
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // Waits for the running state and 20 further blocks, or gives up after 20 seconds.
    while ((ksh.getState() != KillStateTypes::Running || liveBlocks < before + 20) &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_EQ (ksh.getState(), KillStateTypes::Running);
    EXPECT_FALSE (p->getSampleManager().isNonRealtime());

    // The host must have left processBlock before the resources go.
    quit = true;
    host.join();
    p->releaseResources();
    drainConsole (*p);
}

} // namespace vezu::test
