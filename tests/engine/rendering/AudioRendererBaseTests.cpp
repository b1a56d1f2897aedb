// The offline renderer: its sizes, what reaches the engine block by block, the suspended live
// audio, and a renderer deleted in the middle of its render.

#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugRenderer.h"
#include "support/ChunkProbe.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{

namespace
{
/** A host audio thread that calls the engine's block processing until it is stopped. */
class LiveAudio
{
public:
    // The thread starts calling the engine at once, from the initialiser. The host must outlive
    // this object, since the thread uses it until the destructor has joined.
    explicit LiveAudio (ModuleHostFixture& mc) : thread ([this, &mc] { run (mc); }) {}

    ~LiveAudio()
    {
        // The flag has to be set before the join, or the loop would never end and the join would
        // wait for ever.
        quit = true;
        thread.join();
    }

    int getNumBlocks() const { return numBlocks.load(); }

private:
    void run (ModuleHostFixture& mc)
    {
        juce::AudioSampleBuffer buffer (2, 512);
        juce::MidiBuffer midi;

        while (!quit)
        {
            // The buffer is reused, so the last block's output is wiped before the next call. The
            // MIDI buffer is never given a note here.
            buffer.clear();
            mc.renderHostBlock (buffer, midi);
            // Counted after the call returns, so the number stands for finished blocks.
            ++numBlocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    // The flag and the counter stand before the thread, so they are initialised before it starts
    // and reads them.
    std::atomic<bool> quit{ false };
    std::atomic<int> numBlocks{ 0 };
    std::thread thread;
};

/** Records every chunk the module tree renders (which thread, the notes and their offsets) with a
    probe as the root chain's only effect. The samples of a chunk are its running number. */
struct AudioRendererBaseChunkLog
{
    // Filling each chunk with its number makes the rendered audio show its origin: a sample of
    // 13.0 came from chunk 13, whichever thread rendered it.
    explicit AudioRendererBaseChunkLog (ModuleHost& mc)
        : probe (ChunkProbe::installAsOnlyEffect (mc,
                                                  [] (juce::AudioSampleBuffer& b, int index)
                                                  {
                                                      for (int ch = 0; ch < b.getNumChannels(); ++ch)
                                                          juce::FloatVectorOperations::fill (
                                                              b.getWritePointer (ch), (float) index, b.getNumSamples());
                                                  }))
    {
    }

    size_t size() const { return probe.getNumChunks(); }

    // Leaves out the chunks of a live host thread and keeps the order of the rest, so positions in
    // the result count from the start of the export.
    std::vector<ChunkProbe::Chunk> exported() const
    {
        std::vector<ChunkProbe::Chunk> result;

        for (const auto& c : probe.getChunks())
            if (c.onExportThread)
                result.push_back (c);

        return result;
    }

    ChunkProbe& probe;
};

// Filled by the renderer's callback. Read audio and calls only after done was signalled or the
// renderer has ended.
struct Rendered
{
    juce::WaitableEvent done;
    juce::AudioSampleBuffer audio;
    int calls = 0;
};

// The callback keeps a reference to out, so out must live until the render thread has ended. It is
// signalled last, after the copy and the count, so that a waiting test finds both complete.
void renderInto (DebugRenderer& r, Rendered& out)
{
    r.setThrottle (false);
    r.setCallback (
        [&out] (const juce::AudioSampleBuffer& b)
        {
            out.audio.makeCopyOf (b);
            ++out.calls;
            out.done.signal();
        });
    r.prepareAndStart();
}

VezuEvent noteOnAt (int note, int timeStamp)
{
    VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) note, 100, 1);
    e.setTimeStamp (timeStamp);
    return e;
}
} // namespace

TEST (AudioRendererBase, ThePreRollIsAboutEightyMillisecondsOfTwelveToOneHundredTwentyEightBlocks)
{
    // Eighty milliseconds at 44100 Hz are 3528 samples, about 7 blocks of 512, which is raised to
    // 12. At 192000 Hz they are 15360 samples, 240 blocks of 64, which is cut to 128. At 48000 Hz,
    // 3840 / 64 = 60 lies in between and stays. A block size of zero gives zero instead of a
    // division.
    const struct
    {
        double rate;
        int block;
        int expected;
    } cases[] = { { 44100.0, 512, 12 }, { 192000.0, 64, 128 }, { 48000.0, 64, 60 }, { 44100.0, 0, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (AudioRendererBase::computeNumPreRollBlocks (c.rate, c.block), c.expected)
            << c.rate << " " << c.block;
}

TEST (AudioRendererBase, RendersWholeBlocksAfterThePreRollAndTrimsToTheLastEvent)
{
    RootChainHost mc;
    mc.prepareToPlay (44100.0, 512);
    AudioRendererBaseChunkLog log (*mc.host());

    {
        DebugRenderer idle (mc.controller());
        idle.prepareAndStart(); // no events: no thread
        EXPECT_FALSE (idle.isThreadRunning());
        EXPECT_EQ (idle.getRenderLength(), 0);
    }

    DebugRenderer renderer (mc.controller());
    renderer.addEvent (noteOnAt (60, 100));
    renderer.addEvent (noteOnAt (62, 600));
    renderer.addEvent (noteOnAt (64, 1000));

    Rendered out;
    renderInto (renderer, out);
    EXPECT_EQ (renderer.getNumPreRollBlocks(), 12);
    // The last event at 1000 needs two blocks of 512, so 1024 samples are rendered; the delivered
    // audio is cut back to 1000.
    EXPECT_EQ (renderer.getRenderLength(), 1024);
    EXPECT_EQ (renderer.getRequestedLength(), 1000);
    ASSERT_TRUE (out.done.wait (10000));
    // done is signalled from inside the callback, when the thread may still have work to do.
    // Waiting for its end is what makes the chunk count and the state checks below reliable.
    renderer.stopThread (1000);

    EXPECT_EQ (out.calls, 1);
    EXPECT_EQ (out.audio.getNumChannels(), 2);
    ASSERT_EQ (out.audio.getNumSamples(), 1000);

    // 12 pre-roll blocks, the two recorded ones (chunks 12 and 13), 50 flush blocks.
    const auto chunks = log.exported();
    ASSERT_EQ (chunks.size(), 12u + 2u + (size_t) AudioRendererBase::numFlushBlocks);
    // Chunks count from zero, so the pre-roll takes 0 to 11 and the audio begins with chunk 12.
    // Samples 511 and 512 lie on either side of the block border, and 999 is the last one kept.
    EXPECT_EQ (out.audio.getSample (0, 0), 12.0f);
    EXPECT_EQ (out.audio.getSample (1, 511), 12.0f);
    EXPECT_EQ (out.audio.getSample (0, 512), 13.0f);
    EXPECT_EQ (out.audio.getSample (1, 999), 13.0f);

    using Notes = std::vector<std::pair<int, int>>;
    // Offsets count from the start of the block: 600 - 512 = 88 and 1000 - 512 = 488, both in the
    // second recorded block. The pre-roll carries no notes.
    EXPECT_EQ (chunks[11].getNotes(), Notes{});
    EXPECT_EQ (chunks[12].getNotes(), (Notes{ { 60, 100 } }));
    EXPECT_EQ (chunks[13].getNotes(), (Notes{ { 62, 88 }, { 64, 488 } }));

    // Back in real-time mode, no longer exporting.
    EXPECT_FALSE (mc.getKillStateHandler().isCurrentlyExporting());
    EXPECT_FALSE (mc.getSampleManager().isNonRealtime());
}

TEST (AudioRendererBase, AnEventAtTheEndFallsIntoTheLastBlock)
{
    RootChainHost mc;
    mc.prepareToPlay (44100.0, 512);
    AudioRendererBaseChunkLog log (*mc.host());

    DebugRenderer renderer (mc.controller());
    // 1024 is exactly two blocks, one past the last sample. No third block is added for it; the
    // note moves to offset 511 of the second block, which is chunk 12 + 1.
    renderer.addEvent (noteOnAt (60, 1024));
    Rendered out;
    renderInto (renderer, out);
    ASSERT_TRUE (out.done.wait (10000));
    renderer.stopThread (1000);

    EXPECT_EQ (renderer.getRenderLength(), 1024);
    EXPECT_EQ (out.audio.getNumSamples(), 1024);
    const auto chunks = log.exported();
    ASSERT_GT (chunks.size(), 13u);
    EXPECT_EQ (chunks[13].getNotes(), (std::vector<std::pair<int, int>>{ { 60, 511 } }));
}

// With a host playing, the render waits for the live audio to be suspended, renders while the
// host's blocks stay silent, and the host plays again afterwards.
TEST (AudioRendererBase, TheLiveAudioIsSuspendedForTheRenderAndPlaysAgainAfterIt)
{
    RootChainHost mc;
    mc.prepareToPlay (44100.0, 512);
    AudioRendererBaseChunkLog log (*mc.host());
    auto& ksh = mc.getKillStateHandler();

    {
        LiveAudio host (mc);

        // The render must meet audio that is really running, so the test waits for finished blocks
        // first.
        while (host.getNumBlocks() < 5)
            juce::Thread::sleep (2);

        DebugRenderer renderer (mc.controller());
        renderer.addEvent (noteOnAt (60, 44100));
        Rendered out;
        renderInto (renderer, out);
        ASSERT_TRUE (out.done.wait (20000));
        renderer.stopThread (1000);
        EXPECT_EQ (out.audio.getNumSamples(), 44100);

        // No live chunk between the first and the last chunk of the export.
        {
            const auto chunks = log.probe.getChunks();
            auto first = std::find_if (chunks.begin(), chunks.end(), [] (auto& c) { return c.onExportThread; });
            // Searching backwards finds the last exported chunk, and base() of that position
            // points just behind it. The range from first to last.base() therefore holds the whole
            // export, both ends included.
            auto last = std::find_if (chunks.rbegin(), chunks.rend(), [] (auto& c) { return c.onExportThread; });
            ASSERT_NE (first, chunks.end());
            EXPECT_TRUE (std::all_of (first, last.base(), [] (auto& c) { return c.onExportThread; }));
        }

        const auto before = log.size();
        // Both waits share one deadline, so a host that never resumes ends in a failed check and
        // not in a hang.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (ksh.getState() != KillStateTypes::Running && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        while (log.size() < before + 3 && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        const auto chunks = log.probe.getChunks();
        ASSERT_GE (chunks.size(), before + 3) << "the host plays again";
        EXPECT_FALSE (chunks.back().onExportThread);
    }

    // Checked after the block, when the host thread and the renderer are gone: each suspension
    // asked for must have been given back.
    EXPECT_EQ (ksh.getNumPendingTickets(), 0);
}

TEST (AudioRendererBase, ADeletedRendererStopsWithoutAFinalUpdateAndReleasesEverything)
{
    RootChainHost mc;
    mc.prepareToPlay (44100.0, 512);
    auto& ksh = mc.getKillStateHandler();
    std::atomic<int> numChunks{ 0 };
    ChunkProbe::installAsOnlyEffect (*mc.host(),
                                     [&] (juce::AudioSampleBuffer&, int)
                                     {
                                         // Live blocks pass through the same probe, so just those
                                         // rendered during the export are counted.
                                         if (ksh.isCurrentlyExporting())
                                             ++numChunks;

                                         // Slows the render down. Sixty seconds are about 5168
                                         // blocks, so with a millisecond each it runs for more
                                         // than five seconds and cannot finish before the
                                         // deletion.
                                         juce::Thread::sleep (1);
                                     });

    // Declared outside the blocks because the callback refers to it, and because calls is read
    // after the renderer has gone.
    Rendered out;

    {
        LiveAudio host (mc);

        while (host.getNumBlocks() < 5)
            juce::Thread::sleep (2);

        {
            DebugRenderer renderer (mc.controller());
            renderer.addEvent (noteOnAt (60, 44100 * 60));
            renderInto (renderer, out);

            // Twenty chunks are more than the 12 of the pre-roll, so the renderer is deleted while
            // it records.
            while (numChunks.load() < 20)
                juce::Thread::sleep (2);

            EXPECT_TRUE (mc.getSampleManager().isNonRealtime());
        }

        // Read straight after the destructor, with no waiting: it must have ended the thread and
        // left the export mode itself. Only the live audio gets time to come back.
        EXPECT_EQ (out.calls, 0);
        EXPECT_FALSE (ksh.isCurrentlyExporting());
        EXPECT_FALSE (mc.getSampleManager().isNonRealtime());

        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (ksh.getState() != KillStateTypes::Running && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

        EXPECT_EQ (ksh.getNumPendingTickets(), 0);
        EXPECT_EQ (ksh.getState(), KillStateTypes::Running) << "the host plays again";
    }

    auto& audioLock = mc.host()->getAudioLockWithTrace();
    // Entering succeeds only if no other thread still holds the lock. The exit below gives it back
    // before the host is destroyed.
    EXPECT_TRUE (audioLock.tryEnter());
    audioLock.exit();
}

} // namespace vezu::test
