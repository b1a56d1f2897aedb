// Sample files read outside streaming: the sample properties of audio-file metadata, a parsed
// WAV file with its loop and reference, and work that waits for the sampler's queued loading.
#include "support/SamplerRig.h"

#include "support/SimulatedAudioThread.h"
#include "engine/files/FrontendHandler.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vezu::test
{
namespace
{

// Builds the key and value texts that an audio-file reader would deliver. Numbers stay text here,
// so the conversion is left to the code under test.
juce::StringPairArray metadataOf (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray m;

    for (const auto& [k, v] : pairs)
        m.set (k, v);

    return m;
}

TEST (SampleTreeFromMetadata, CopiesTheRangesAndLoopsEachSourceHolds)
{
    struct Case
    {
        const char* name;
        juce::StringPairArray metadata;
        std::vector<std::pair<const char*, int>> expected;
    };

    // An AIFF loop names its cues by identifier, not by index: start 7 matches
    // CueLabel2Identifier, so LoopStart is Cue2Offset, 1200, and end 9 leads to 4800. In the
    // second case identifier 2 belongs to cue 1, but a count of 1 ends the search after cue 0, so
    // no loop start is stored. A WAV loop holds its positions directly, and its root note is not
    // taken over.
    const Case cases[] = {
        { "AIFF ranges, root and loop points from the cues named by the loop",
          metadataOf ({ { "MetaDataSource", "AIFF" },
                        { "LowVelocity", "10" },
                        { "HighVelocity", "100" },
                        { "LowNote", "36" },
                        { "HighNote", "48" },
                        { "MidiUnityNote", "40" },
                        { "Loop0Type", "1" },
                        { "Loop0StartIdentifier", "7" },
                        { "Loop0EndIdentifier", "9" },
                        { "NumCuePoints", "4" },
                        { "CueLabel0Identifier", "1" },
                        { "Cue0Offset", "5" },
                        { "CueLabel1Identifier", "3" },
                        { "Cue1Offset", "6" },
                        { "CueLabel2Identifier", "7" },
                        { "Cue2Offset", "1200" },
                        { "CueLabel3Identifier", "9" },
                        { "Cue3Offset", "4800" } }),
          { { "LoVel", 10 },
            { "HiVel", 100 },
            { "LoKey", 36 },
            { "HiKey", 48 },
            { "Root", 40 },
            { "LoopEnabled", 1 },
            { "LoopStart", 1200 },
            { "LoopEnd", 4800 } } },
        { "AIFF: empty texts are skipped, cues past the count are not read",
          metadataOf ({ { "MetaDataSource", "AIFF" },
                        { "LowNote", "" },
                        { "MidiUnityNote", "60" },
                        { "Loop0StartIdentifier", "2" },
                        { "NumCuePoints", "1" },
                        { "CueLabel0Identifier", "1" },
                        { "Cue0Offset", "10" },
                        { "CueLabel1Identifier", "2" },
                        { "Cue1Offset", "20" } }),
          { { "Root", 60 } } },
        { "WAV loop",
          metadataOf ({ { "MetaDataSource", "WAV" }, { "Loop0Start", "100" }, { "Loop0End", "900" } }),
          { { "LoopStart", 100 }, { "LoopEnd", 900 }, { "LoopEnabled", 1 } } },
        { "WAV loop from 0 is not switched on",
          metadataOf ({ { "MetaDataSource", "WAV" }, { "Loop0Start", "0" }, { "Loop0End", "900" } }),
          { { "LoopStart", 0 }, { "LoopEnd", 900 } } },
        { "WAV without a loop", metadataOf ({ { "MetaDataSource", "WAV" }, { "MidiUnityNote", "60" } }), {} },
        { "another source", metadataOf ({ { "MetaDataSource", "FLAC" }, { "Loop0Start", "100" } }), {} },
    };

    for (const auto& c : cases)
    {
        const auto tree = createSampleTreeFromMetadata (c.metadata);
        EXPECT_EQ (tree.getType().toString(), "Metadata") << c.name;
        // The exact count catches properties that should not be there, such as a LoopEnabled for a
        // loop from 0; the loop below looks at the expected ones only.
        EXPECT_EQ (tree.getNumProperties(), (int) c.expected.size()) << c.name;

        for (const auto& [id, value] : c.expected)
        {
            EXPECT_TRUE (tree.hasProperty (id)) << c.name << ": " << id;
            EXPECT_EQ ((int) tree[id], value) << c.name << ": " << id;
            // A text such as "100" would pass the comparison above, since a var converts itself to
            // int. This makes sure that a number was stored.
            EXPECT_TRUE (tree[id].isInt()) << c.name << ": " << id;
        }
    }
}

TEST (SampleTreeFromMetadata, AParsedWavFileCarriesItsLoopAndItsReference)
{
    SamplerRig rig;
    juce::StringPairArray meta;
    // These keys make the WAV writer store a loop and a root note in the file, so the test covers
    // writing and reading back and not just the conversion of a hand-made array.
    meta.set ("NumSampleLoops", "1");
    meta.set ("Loop0Type", "0");
    meta.set ("Loop0Start", "256");
    meta.set ("Loop0End", "1024");
    meta.set ("MidiUnityNote", "60");
    juce::AudioBuffer<float> silence (1, 2048);
    silence.clear();
    const auto file = rig.writeSample ("looped.wav", silence, meta);
    // An ASSERT inside writeSample only leaves that helper, so the test has to stop itself when
    // the file could not be written.
    ASSERT_FALSE (::testing::Test::HasFatalFailure());

    const auto tree = rig.sampler->parseSampleFile (file);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ ((int) tree["LoopStart"], 256);
    EXPECT_EQ ((int) tree["LoopEnd"], 1024);
    // The loop starts at 256 and not at 0, so it is switched on, as in the WAV cases above.
    EXPECT_EQ ((int) tree["LoopEnabled"], 1);

    // The tree holds the reference text that the pool makes of the full path. The expected text is
    // built the same way, so the test does not fix its format.
    const PoolEntryReference ref (rig.mc.getFrontendHandler(), file.getFullPathName(), FileHandlerBase::Samples);
    EXPECT_EQ (tree["FileName"].toString(), ref.getReferenceString());
    // Two empty texts would also be equal, so the comparison above needs this check.
    EXPECT_TRUE (tree["FileName"].toString().isNotEmpty());

    // No reader opens a text file or a file that is not there.
    const auto text = rig.folder.getChildFile ("notes.txt");
    // This file exists but holds no audio, while missing.wav does not exist. Both must end in an
    // invalid tree.
    text.replaceWithText ("not audio");
    EXPECT_FALSE (rig.sampler->parseSampleFile (text).isValid());
    EXPECT_FALSE (rig.sampler->parseSampleFile (rig.folder.getChildFile ("missing.wav")).isValid());
}

// The return value tells the caller which way was taken: true when the function ran inside the
// call, false when it was queued behind the work already waiting for the sampler.
TEST (SamplerCallWhenLoaded, RunsAtOnceOrAfterTheLoadingWorkQueuedForTheSampler)
{
    SamplerRig rig;
    auto& sm = rig.mc.getSampleManager();

    // A plain int is enough, because with nothing queued the function has finished before
    // callWhenLoaded returns.
    int ranAtOnce = 0;
    EXPECT_TRUE (rig.sampler->callWhenLoaded (
        [&] (Processor*)
        {
            ++ranAtOnce;
            return SafeFunctionCall::OK;
        }));
    EXPECT_EQ (ranAtOnce, 1);

    SimulatedAudioThread audio (*rig.mc.host());
    audio.render (1);
    audio.startFreeRunning();

    std::mutex m;
    std::vector<int> order;
    // Holds the first job on the loading thread until the second one is queued. Without it the
    // first could finish early, and callWhenLoaded would then run its function at once.
    juce::WaitableEvent gate;

    ASSERT_TRUE (sm.addDeferredFunction (rig.sampler.get(),
                                         [&] (Processor*)
                                         {
                                             // The limit of 2000 ms keeps the loading thread from
                                             // hanging if the test leaves before it signals.
                                             gate.wait (2000);
                                             const std::lock_guard<std::mutex> lg (m);
                                             order.push_back (1);
                                             return SafeFunctionCall::OK;
                                         }));
    ASSERT_TRUE (sm.hasPendingFunction (rig.sampler.get()));

    // Written on the loading thread and read on this one, so it has to be atomic.
    std::atomic<bool> onLoadingThread{ false };
    EXPECT_FALSE (rig.sampler->callWhenLoaded (
        [&] (Processor* p)
        {
            // Stored before the 2 is pushed, so the flag is final as soon as the waiting code sees
            // two entries.
            onLoadingThread = p == rig.sampler.get() &&
                              rig.mc.getKillStateHandler().getCurrentThread() == KillStateTypes::SampleLoadingThread;
            const std::lock_guard<std::mutex> lg (m);
            order.push_back (2);
            return SafeFunctionCall::OK;
        }));

    // Both functions are in the queue now, so the recorded order is that of the queue and not a
    // matter of timing.
    gate.signal();
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            const std::lock_guard<std::mutex> lg (m);
            return order.size() == 2;
        }));
    // Two entries show that both functions ran, but the pending mark may go a little later. The
    // functions refer to locals of this test, so nothing may be left in the queue when it ends.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !sm.hasPendingFunction (rig.sampler.get()); }));
    audio.stopFreeRunning();

    EXPECT_EQ (order, (std::vector<int>{ 1, 2 }));
    EXPECT_TRUE (onLoadingThread.load());
}

} // namespace
} // namespace vezu::test
