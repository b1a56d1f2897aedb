// The shared pools: embedded resources before files, the load modes, release of unused
// entries, reloads seen by every holder, the process-wide image cache, size texts, and use
// from several threads at once.

#include "PoolTestSupport.h"
#include "support/MidiFiles.h"

#include <thread>

namespace
{

using namespace vezu;
using namespace vezu::test;

using AudioPool = SharedPoolBase<juce::AudioBuffer<float>>;

// Compares the shape first, because the loops below index both buffers with the bounds of a; a
// shorter b would otherwise be read past its end. Two empty buffers count as equal.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > 1.0e-6f) // within one 24-bit step
                return false;

    return true;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder,
// unloaded pools and an empty log. Members are destroyed in reverse order: the handler with its
// pools goes first, then the folder is deleted from disk. Keep temp declared before handler, and
// handler before audio, which is bound through it.
struct PoolFixture : public ::testing::Test
{
    TemporaryFolder temp{ "shared-pool-test" };
    FolderHandler handler{ temp.folder };
    AudioPool& audio = handler.pool<juce::AudioBuffer<float>>();

    // Gives a full-path reference to a WAV in the AudioFiles folder and writes the file on the
    // first request for that name. A later call with the same name reuses the file, so its samples
    // argument then has no effect. No resolver is passed, so the reference holds the plain path.
    PoolEntryReference fileReference (const juce::String& name, int samples = 1000)
    {
        const auto f = temp.folder.getChildFile ("AudioFiles").getChildFile (name);
        if (!f.existsAsFile())
            writeWav (f, makeImpulseResponse (samples, 3));
        return PoolEntryReference (nullptr, f.getFullPathName(), FileHandlerBase::AudioFiles);
    }
};

TEST_F (PoolFixture, ServesImpulseResponsesByProjectReferenceFromEmbeddedData)
{
    // The two impulse responses differ in length and seed, so one served in place of the other
    // fails in sameAudio at the shape check.
    const auto tube = makeImpulseResponse (4096, 1);
    const auto dyn = makeImpulseResponse (2048, 2);
    // embed packs both items into a pool file in memory and restores it through the data provider;
    // no audio file is written, so whatever loads below came from that data.
    embed<juce::AudioBuffer<float>> (
        audio, { { "{PROJECT_FOLDER}Amp/TUBE.wav", tube }, { "{PROJECT_FOLDER}Amp/DYN7B.wav", dyn } });

    CountingListener listener;
    audio.addListener (&listener);

    const PoolEntryReference reference (nullptr, "{PROJECT_FOLDER}Amp/TUBE.wav", FileHandlerBase::AudioFiles);
    // A project wildcard for audio files resolves to embedded data by its text alone, which is why
    // the reference can be made without a resolver.
    ASSERT_EQ (reference.getMode(), PoolEntryReference::EmbeddedResource);

    {
        // The request is weak, yet the handle must come back strong: for embedded data the pool
        // decides how the entry is kept, not the load mode. The inner scope drops this handle so
        // that the count after it shows the pool's own hold on the entry.
        auto handle = audio.loadEntryFromReference (reference, LoadWeak);
        ASSERT_NE (handle.get(), nullptr);
        EXPECT_TRUE (handle.isStrong());
        EXPECT_TRUE (sameAudio (*handle.getData(), tube));
        EXPECT_EQ (handle.getReference().getPool(), &audio) << "the entry keeps the embedded reference";
        EXPECT_TRUE (handle.getAdditionalData().getDynamicObject() != nullptr);
        EXPECT_TRUE (handle.getAdditionalData().hasProperty ("ChunkStart"));
    }

    // Embedded entries stay loaded once requested, and the second request is the same entry.
    EXPECT_EQ (audio.getNumLoadedFiles(), 1);
    // Both requests come after the first handle has gone, so equal pointers mean the pool handed
    // out its kept entry twice instead of decoding the data again.
    auto again = audio.loadEntryFromReference (reference, LoadWeak);
    auto third = audio.loadEntryFromReference (reference, LoadWeak);
    EXPECT_EQ (again.get(), third.get());

    // Load notifications wait for the message loop. The three loads above have queued their events
    // by now, and running the loop turns them into one entryChanged call.
    deliverAsyncMessages();
    EXPECT_EQ (listener.changed, 1) << "the coalesced delivery reports the last event";
    // References compare by hash code, so this checks the reference string, not the pool or the
    // type of the reference the listener received.
    EXPECT_EQ (listener.last, reference);

    // Uncached: read again and kept in no list.
    const PoolEntryReference dynReference (nullptr, "{PROJECT_FOLDER}Amp/DYN7B.wav", FileHandlerBase::AudioFiles);
    // The count stays at 1 while this handle is still alive, which shows that the entry was not
    // even listed weakly.
    auto uncached = audio.loadEntryFromReference (dynReference, Uncached);
    ASSERT_NE (uncached.get(), nullptr);
    EXPECT_TRUE (sameAudio (*uncached.getData(), dyn));
    EXPECT_EQ (audio.getNumLoadedFiles(), 1);

    // A reference the pool data lacks is not looked for anywhere else, and nothing is logged.
    EXPECT_EQ (
        audio
            .loadEntryFromReference (
                PoolEntryReference (nullptr, "{PROJECT_FOLDER}Amp/none.wav", FileHandlerBase::AudioFiles), LoadWeak)
            .get(),
        nullptr);
    // The log is checked for the whole test, successful loads included. A file that is not found
    // does get a log line, so the silence here is particular to embedded references.
    EXPECT_TRUE (handler.getLog().isEmpty());

    // The listener lives on this function's stack while the pool belongs to the fixture and lives
    // longer, so it has to be taken off before the function returns.
    audio.removeListener (&listener);
}

// The pool item's id is the file's full path, so the same reference could be served from either
// source. The file holds 100 samples and the embedded item 512; serving the file would fail
// sameAudio on length alone.
TEST_F (PoolFixture, EmbeddedDataWinsOverAFileAtTheSamePath)
{
    const auto embedded = makeImpulseResponse (512, 7);
    const auto f = temp.folder.getChildFile ("ir.wav");
    writeWav (f, makeImpulseResponse (100, 8));
    embed<juce::AudioBuffer<float>> (audio, { { f.getFullPathName(), embedded } });

    auto handle = audio.loadEntryFromReference (
        PoolEntryReference (nullptr, f.getFullPathName(), FileHandlerBase::AudioFiles), LoadWeak);
    ASSERT_NE (handle.get(), nullptr);
    EXPECT_TRUE (sameAudio (*handle.getData(), embedded));
    EXPECT_TRUE (handle.getReference().isEmbeddedReference());
}

// Walks one file through the modes in turn: weak loads share an entry that ends with its last
// handle, a strong load keeps it until clearData, and NewEntryWeak adds a separate entry although
// one with the same reference is already loaded.
TEST_F (PoolFixture, FileEntriesFollowTheirLoadModes)
{
    CountingListener listener;
    audio.addListener (&listener);
    const auto r = fileReference ("a.wav");

    {
        // Both handles must be alive together here. If the first were dropped before the second
        // load, the weak entry would go and the pointers could not be compared.
        auto first = audio.loadEntryFromReference (r, LoadWeak);
        auto second = audio.loadEntryFromReference (r, LoadWeak);
        ASSERT_NE (first.get(), nullptr);
        EXPECT_EQ (first.get(), second.get());
        EXPECT_EQ (audio.getNumLoadedFiles(), 1);
        // Two loads happened, but the second found the entry loaded, and one entryChanged call is
        // all that is expected from the dispatch.
        deliverAsyncMessages();
        EXPECT_EQ (listener.changed, 1);
    }

    // The weakly kept entry went with its last handle.
    EXPECT_EQ (audio.getNumLoadedFiles(), 0);
    // The removal is also reported through the message loop, so the counter is read only after
    // another dispatch.
    deliverAsyncMessages();
    EXPECT_EQ (listener.removed, 1);

    {
        // The handle is dropped at once on purpose; what remains afterwards is held by the pool
        // alone.
        auto strong = audio.loadEntryFromReference (r, LoadStrong);
    }
    EXPECT_EQ (audio.getNumLoadedFiles(), 1) << "a strongly kept entry survives its handles";
    audio.clearData();
    EXPECT_EQ (audio.getNumLoadedFiles(), 0);

    // Both entries carry the same reference, so the pool lists two items for one hash. Lookups by
    // reference then settle on the earlier one: index 0 and the entry of n1.
    auto n1 = audio.loadEntryFromReference (r, NewEntryWeak);
    auto n2 = audio.loadEntryFromReference (r, NewEntryWeak);
    EXPECT_NE (n1.get(), n2.get());
    EXPECT_EQ (audio.getNumLoadedFiles(), 2);
    EXPECT_EQ (audio.indexOfReference (r), 0);
    EXPECT_EQ (audio.getWeakHandle (r).get(), n1.get());

    audio.removeListener (&listener);
}

TEST_F (PoolFixture, MissingAndRefusedReferencesAreReportedAndLoadNothing)
{
    const auto missing = temp.folder.getChildFile ("gone.wav").getFullPathName();
    EXPECT_EQ (
        audio.loadEntryFromReference (PoolEntryReference (nullptr, missing, FileHandlerBase::AudioFiles), LoadWeak)
            .get(),
        nullptr);
    // Compares the entire log with a single message, so a second line about the same missing file
    // would fail too.
    EXPECT_EQ (handler.getLog(), juce::StringArray (missing + " wasn't found."));

    // fileReference has just written b.wav, so the file does exist. The result is null because
    // FindOnly looks among loaded entries and never reads the disk.
    EXPECT_EQ (audio.loadEntryFromReference (fileReference ("b.wav"), FindOnly).get(), nullptr);
    EXPECT_EQ (handler.getLog().size(), 1) << "FindOnly logs nothing";

    // A file next to the sample folder that "{SAMPLE_FOLDER}.." would reach.
    writeWav (temp.folder.getChildFile ("outside.wav"), makeImpulseResponse (10, 1));
    // A minimal resolver without expansions. It returns the Samples folder for every kind, and
    // root must be set before a reference is resolved with it.
    struct Resolver : PoolReferenceResolver
    {
        juce::File root;
        juce::File getProjectSubDirectory (int) const override { return root.getChildFile ("Samples"); }
        juce::File getAudioFilesFolder() const override { return root.getChildFile ("AudioFiles"); }
        bool areExpansionsEnabled() const override { return false; }
        juce::File getExpansionFolder() const override { return {}; }
        std::optional<juce::String> getExpansionForWildcardReference (const juce::String&) const override
        {
            return std::nullopt;
        }
        juce::File getExpansionSubDirectory (const juce::String&, int) const override { return {}; }
        std::optional<juce::String> getExpansionFromRootFile (const juce::File&) const override { return std::nullopt; }
    } resolver;
    resolver.root = temp.folder;

    // Without the refusal this would resolve to Samples/../outside.wav, which is the outside.wav
    // written above. Since that file exists, the null result cannot be explained by a missing
    // file.
    const PoolEntryReference refused (&resolver, "{SAMPLE_FOLDER}../outside.wav", FileHandlerBase::AudioFiles);
    EXPECT_EQ (audio.loadEntryFromReference (refused, LoadWeak).get(), nullptr);
    // The missing file took index 0 of the log and FindOnly added nothing, so the refusal is
    // expected at index 1. StringArray returns an empty string for an index out of range, so a
    // missing message fails the check instead of crashing.
    EXPECT_TRUE (handler.getLog()[1].contains ("refused")) << handler.getLog().joinIntoString ("|");
    EXPECT_EQ (audio.getNumLoadedFiles(), 0);
}

TEST_F (PoolFixture, DamagedImagesLoadAsNoPictureWithTheReasonLogged)
{
    const auto file = temp.folder.getChildFile ("Images").getChildFile ("cut.png");
    writePng (file, 40, 30);
    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));
    // Half of the file still begins with the PNG signature, so it is recognised as a PNG and fails
    // later, while its content is decoded.
    ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize() / 2));

    auto& images = handler.pool<juce::Image>();
    const PoolEntryReference reference (nullptr, file.getFullPathName(), FileHandlerBase::Images);
    const auto handle = images.loadEntryFromReference (reference, LoadWeak);
    // Accepts either outcome, no entry at all or an entry whose image is invalid; only a valid
    // picture would fail.
    EXPECT_FALSE (handle && handle.get()->data.isValid());
    ASSERT_EQ (handler.getLog().size(), 1);
    EXPECT_TRUE (handler.getLog()[0].startsWith (file.getFullPathName() + ": damaged PNG image"))
        << handler.getLog()[0];

    // An embedded chunk goes through the same reader.
    juce::Image embedded (juce::Image::RGB, 2, 2, true);
    // Calls the compressor directly, with no pool entry involved. The PNG end chunk takes 12
    // bytes, so dropping 20 also cuts 8 bytes from the chunk before it. The stream does not copy
    // its data, so whole must stay alive during the read. The target starts 2 pixels wide and the
    // source is 40, so a width of 2 proves it was not replaced.
    images.getDataProvider()->getCompressor().read (
        std::make_unique<juce::MemoryInputStream> (whole.getData(), whole.getSize() - 20, false), embedded);
    EXPECT_EQ (embedded.getWidth(), 2) << "a chunk that does not decode leaves the image as it was";
}

TEST_F (PoolFixture, DamagedMidiFilesAreRefusedWithTheReasonLogged)
{
    const auto file = temp.folder.getChildFile ("MidiFiles").getChildFile ("broken.mid");
    file.getParentDirectory().createDirectory();

    // A track that claims far more bytes than the file has.
    const juce::uint8 bytes[] = { 'M', 'T', 'h', 'd', 0,   0,    0,    6,    0,    0, 0,    1,  0,
                                  96,  'M', 'T', 'r', 'k', 0x7f, 0xff, 0xff, 0xff, 0, 0x90, 60, 100 };
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes)));

    auto& midi = handler.pool<SharedFileReference<juce::MidiFile>>();
    const PoolEntryReference reference (nullptr, file.getFullPathName(), FileHandlerBase::MidiFiles);
    const auto handle = midi.loadEntryFromReference (reference, LoadWeak);
    // Unlike the image case, an entry must exist here: the refused file gives a handle to a MIDI
    // file without tracks, so holders can call getFile without a null check. The log is then the
    // only sign of the failure.
    ASSERT_TRUE (handle);
    EXPECT_EQ (handle.get()->data.getFile()->getNumTracks(), 0);
    ASSERT_EQ (handler.getLog().size(), 1);
    EXPECT_EQ (handler.getLog()[0], file.getFullPathName() + ": damaged MIDI file: track 1 longer than the file");
}

// Covers the chain from the file on disk through the pool entry to a copy that a holder took
// earlier: the file is rewritten, one reload is requested, and the old copy must show the new
// notes.
TEST_F (PoolFixture, AReloadChangesWhatEveryHolderSeesAndIsToldAtOnce)
{
    auto& midi = handler.pool<SharedFileReference<juce::MidiFile>>();
    const auto f = temp.folder.getChildFile ("MidiFiles/groove.mid");

    // Overwrites the same file with the given number of notes, 96 ticks apart. Only note-ons are
    // added here; the matching note-offs appear in the loaded track, so each note counts as two
    // events.
    auto writeMidi = [&] (int notes)
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < notes; ++i)
            track.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), double (i * 96));
        test::writeMidiFile (f, test::midiFileOf (track, 96));
    };

    writeMidi (2);
    const PoolEntryReference r (nullptr, f.getFullPathName(), FileHandlerBase::MidiFiles);
    auto holder = midi.loadEntryFromReference (r, LoadStrong);
    ASSERT_NE (holder.get(), nullptr);
    // The copy shares the MIDI data with the entry, so a reload has to refill that shared data.
    // Putting a new object into the entry would leave this copy with the old notes.
    const auto sharedCopy = *holder.getData(); // what a module keeps
    // A plain number is stored, because the track it was read from changes with the reload.
    const auto eventsBefore = sharedCopy.getData().getTrack (0)->getNumEvents();

    CountingListener listener;
    midi.addListener (&listener);
    writeMidi (5);

    {
        // The delay object is alive during the reload, and no dispatch runs before the counter is
        // read. A reload that was queued or held back like other events would leave reloaded at 0.
        ScopedPoolNotificationDelay delay (midi, EntryAdded);
        auto reloaded = midi.loadEntryFromReference (r, ReloadWeak);
        // A reload must keep the entry's address; otherwise existing handles would go on pointing
        // to the old data.
        EXPECT_EQ (reloaded.get(), holder.get());
        EXPECT_EQ (listener.reloaded, 1) << "a reload is told before the call returns, also inside a delay";
    }

    // The first file gave 2 notes and the second gives 5, so 3 x 2 = 6 more events are expected in
    // the copy made before the reload.
    EXPECT_EQ (sharedCopy.getData().getTrack (0)->getNumEvents(), eventsBefore + 6)
        << "three more notes, each with its matching note-off";
    midi.removeListener (&listener);
}

TEST_F (PoolFixture, SizeTextsCountBytesOfAudioAndChildrenOfTrees)
{
    // An empty pool must answer all of these index queries, including -1 and 0, with empty values
    // or an Invalid reference instead of reading outside its list.
    EXPECT_EQ (audio.getSizeSummary(), "Size: 0 (0.00 MB)");
    EXPECT_TRUE (audio.getEntryDescription (-1).isEmpty());
    EXPECT_TRUE (audio.getEntryDescription (0).isEmpty());
    EXPECT_EQ (audio.getReference (0).getMode(), PoolEntryReference::Invalid);

    // The handle has to be kept, since the weak entry would vanish from the summary without it.
    // The size is 48000 samples x 2 channels x 4 bytes = 384000 bytes, which is 375.0 kB or 0.37
    // MB with 1024 as the divisor.
    auto h = audio.loadEntryFromReference (fileReference ("stereo.wav", 48000), LoadWeak);
    EXPECT_EQ (audio.getSizeSummary(), "Size: 1 (0.37 MB)");
    const auto description = audio.getEntryDescription (0);
    ASSERT_EQ (description.size(), 3);
    EXPECT_EQ (description[1], "375.0 kB");

    auto& maps = handler.pool<juce::ValueTree>();
    juce::ValueTree map ("samplemap");
    // For trees the size is the number of children, yet the text is formatted like bytes: 2048
    // children / 1024 gives "2.0 kB".
    for (int i = 0; i < 2048; ++i)
        map.appendChild (juce::ValueTree ("sample"), nullptr);
    embed<juce::ValueTree> (maps, { { "{PROJECT_FOLDER}Big", map } });
    auto m = maps.loadEntryFromReference (
        PoolEntryReference (nullptr, "{PROJECT_FOLDER}Big", FileHandlerBase::SampleMaps), LoadStrong);
    ASSERT_NE (m.get(), nullptr);
    EXPECT_EQ (maps.getEntryDescription (0)[1], "2.0 kB");
    EXPECT_EQ (audio.getTypeIdentifier().toString(), "AudioFiles/");
}

TEST_F (PoolFixture, AHandleOutlivingItsPoolCanBeReadAndDropped)
{
    // Declared outside the inner scope so that it outlives the handler, its pools and the folder,
    // which are all destroyed at the closing brace.
    PoolEntryHandle<juce::AudioBuffer<float>> survivor;

    {
        TemporaryFolder other ("shared-pool-gone");
        FolderHandler shortLived (other.folder);
        const auto f = other.folder.getChildFile ("x.wav");
        writeWav (f, makeImpulseResponse (64, 4));
        survivor = shortLived.pool<juce::AudioBuffer<float>>().loadEntryFromReference (
            PoolEntryReference (nullptr, f.getFullPathName(), FileHandlerBase::AudioFiles), LoadWeak);
        ASSERT_NE (survivor.get(), nullptr);
    }

    // The pool and the WAV file are gone by now, so the handle alone must be keeping the samples
    // alive.
    EXPECT_EQ (survivor.getData()->getNumSamples(), 64);
    // Dropping the last handle must work without reaching back into the destroyed pool.
    survivor = {};
    EXPECT_EQ (survivor.get(), nullptr);
}

// Two handlers with different roots stand for two instances. The PNG lies outside both roots and
// is addressed by its full path, so both pools ask for the same reference.
TEST (ImageCache, IsSharedByTheImagePoolsOfAllInstances)
{
    TemporaryFolder temp ("image-cache-test");
    FolderHandler first (temp.folder.getChildFile ("one"));
    FolderHandler second (temp.folder.getChildFile ("two"));
    auto& images1 = first.pool<juce::Image>();
    auto& images2 = second.pool<juce::Image>();
    EXPECT_TRUE (images1.isUsingSharedCache());

    const auto png = temp.folder.getChildFile ("knob.png");
    writePng (png, 8, 4);
    const PoolEntryReference r (nullptr, png.getFullPathName(), FileHandlerBase::Images);

    auto a = images1.loadEntryFromReference (r, LoadWeak);
    ASSERT_NE (a.get(), nullptr);
    EXPECT_EQ (a.getData()->getWidth(), 8);
    // Empties the message queue before the listener is added, so a late event from the first load
    // cannot be counted against the cache hit below.
    deliverAsyncMessages();

    CountingListener listener;
    images2.addListener (&listener);
    // Even ReloadWeak does not read the file again while the shared cache holds the entry; the
    // handle a keeps it there.
    auto b = images2.loadEntryFromReference (r, ReloadWeak);
    EXPECT_EQ (a.get(), b.get()) << "the other instance gets the cached entry";
    deliverAsyncMessages();
    EXPECT_EQ (listener.total(), 0) << "a cache hit notifies nobody, whatever the mode";
    images2.removeListener (&listener);

    // Strong loads of files go to the pool's own lists.
    const auto other = temp.folder.getChildFile ("other.png");
    writePng (other, 2, 2);
    // The counts after this load show the split: knob.png is still held by a and b but appears in
    // neither pool's count, while the strongly loaded file appears only in the pool that loaded
    // it.
    auto c = images2.loadEntryFromReference (
        PoolEntryReference (nullptr, other.getFullPathName(), FileHandlerBase::Images), LoadStrong);
    EXPECT_EQ (images2.getNumLoadedFiles(), 1);
    EXPECT_EQ (images1.getNumLoadedFiles(), 0);
}

// Even threads use the first handler and odd ones the second, so three threads share each audio
// pool while all six meet in the process-wide image cache.
TEST (SharedPools, StayConsistentWhenSeveralThreadsLoadAndReleaseAtOnce)
{
    TemporaryFolder temp ("shared-pool-threads");
    FolderHandler one (temp.folder.getChildFile ("one"));
    FolderHandler two (temp.folder.getChildFile ("two"));

    juce::Array<PoolEntryReference> audioRefs, imageRefs;
    for (int i = 0; i < 4; ++i)
    {
        const auto w = temp.folder.getChildFile ("a" + juce::String (i) + ".wav");
        writeWav (w, makeImpulseResponse (256, i));
        audioRefs.add (PoolEntryReference (nullptr, w.getFullPathName(), FileHandlerBase::AudioFiles));

        const auto p = temp.folder.getChildFile ("i" + juce::String (i) + ".png");
        writePng (p, 4 + i, 4);
        imageRefs.add (PoolEntryReference (nullptr, p.getFullPathName(), FileHandlerBase::Images));
    }

    // The workers only count failures; the total is checked on the main thread after the join.
    std::atomic<int> failures{ 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 6; ++t)
        threads.emplace_back (
            [&, t]
            {
                auto& audio = (t % 2 == 0 ? one : two).pool<juce::AudioBuffer<float>>();
                auto& images = (t % 2 == 0 ? one : two).pool<juce::Image>();

                for (int i = 0; i < 60; ++i)
                {
                    // One load in three is strong, so strong and weak entries for the same four
                    // files overlap and the pool has to handle both kinds for one reference.
                    const auto mode = PoolLoadMode (i % 3 == 0 ? LoadStrong : LoadWeak);
                    auto h = audio.loadEntryFromReference (audioRefs[(i + t) % 4], mode);
                    // Multiplying by 3 makes the image index run backwards through the four files
                    // while the audio index runs forwards, which varies the pairs that threads
                    // request together.
                    auto img = images.loadEntryFromReference (imageRefs[(i * 3 + t) % 4], LoadWeak);

                    if (h.get() == nullptr || h.getData()->getNumSamples() != 256 || img.get() == nullptr)
                        ++failures;

                    juce::ignoreUnused (audio.getSizeSummary(), audio.getNumLoadedFiles());

                    // Clears the pool at i = 19, 39 and 59 while this thread's handles are still
                    // in scope and other threads may be loading. Handles must stay readable
                    // through a clear done by any thread.
                    if (i % 20 == 19)
                        audio.clearData();
                }
            });

    // The lambdas refer to locals of this function, so all threads must have ended before these
    // are read below or destroyed.
    for (auto& th : threads)
        th.join();

    EXPECT_EQ (failures.load(), 0);
    for (auto* h : { &one, &two })
    {
        auto& audio = h->pool<juce::AudioBuffer<float>>();
        for (int i = 0; i < audio.getNumLoadedFiles(); ++i)
            EXPECT_NE (audio.getReference (i).getMode(), PoolEntryReference::Invalid) << "no dead item is left behind";
    }

    // Delivers what the loads have queued while both handlers still exist.
    deliverAsyncMessages();
}

} // namespace

namespace
{

// One thread writes the pool data while the main thread loads from it. If the two paths took their
// locks in opposite orders, the likely symptom would be a test that hangs, not a failed
// expectation.
TEST (SharedPools, WritingThePoolFileWhileAnotherThreadLoadsTakesTheLocksInOneOrder)
{
    using namespace vezu;
    using namespace vezu::test;

    TemporaryFolder temp ("shared-pool-write-load");
    FolderHandler handler (temp.folder);
    auto& audio = handler.pool<juce::AudioBuffer<float>>();
    embed<juce::AudioBuffer<float>> (audio, { { "{PROJECT_FOLDER}a.wav", makeImpulseResponse (256, 1) },
                                              { "{PROJECT_FOLDER}b.wav", makeImpulseResponse (256, 2) } });

    const PoolEntryReference a (nullptr, "{PROJECT_FOLDER}a.wav", FileHandlerBase::AudioFiles);
    const PoolEntryReference b (nullptr, "{PROJECT_FOLDER}b.wav", FileHandlerBase::AudioFiles);
    // Starts with one entry loaded and one not, so the main loop meets both a lookup of a loaded
    // entry and, for b, a first read from the embedded data.
    audio.loadEntryFromReference (a, LoadStrong);

    std::atomic<int> written{ 0 };
    std::thread writer (
        [&]
        {
            for (int i = 0; i < 50; ++i)
            {
                // Every round writes into its own block, declared before the stream that fills it,
                // so only the provider's source data is shared with the loading thread.
                juce::MemoryBlock bytes;
                if (audio.getDataProvider()
                        ->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false))
                        .wasOk())
                    ++written;
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        auto h = audio.loadEntryFromReference (i % 2 == 0 ? a : b, LoadWeak);
        // A non-fatal check matters here: returning from the test before the join would destroy a
        // running std::thread, which terminates the process.
        EXPECT_NE (h.get(), nullptr);
    }

    writer.join();
    EXPECT_EQ (written.load(), 50);

    // Writing left the embedded data as it was served before.
    auto fresh = audio.loadEntryFromReference (b, Uncached);
    // Uncached reads the embedded data again; a weak load would have returned the entry of b that
    // the loop left loaded and proved nothing about the data.
    ASSERT_NE (fresh.get(), nullptr);
    EXPECT_TRUE (sameAudio (*fresh.getData(), makeImpulseResponse (256, 2)));
    EXPECT_EQ (audio.getDataProvider()->getListOfAllEmbeddedReferences().size(), 2);
    deliverAsyncMessages();
}

} // namespace

namespace
{

TEST (ImagePool, TheMissingPictureIsOpaqueGreyWithABlackOutlineAndItsTextCentred)
{
    const auto image = vezu::ImagePool::createMissingImage (60, 20);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (60, 20));

    // The bounds start inverted, so the first text pixel sets all four. If no text is drawn, maxX
    // stays at -1 and the check after the loops stops the test.
    int minX = 60, maxX = -1, minY = 20, maxY = -1;

    for (int y = 0; y < 20; ++y)
    {
        for (int x = 0; x < 60; ++x)
        {
            const auto argb = image.getPixelAt (x, y).getARGB();
            ASSERT_EQ (argb >> 24, 0xffu) << x << ", " << y;

            // The outermost pixels must be black and are kept out of the text bounds; any inner
            // pixel that is not the background grey, smoothed glyph edges included, counts as
            // text.
            if (x == 0 || y == 0 || x == 59 || y == 19)
            {
                EXPECT_EQ (argb, 0xff000000u) << x << ", " << y;
            }
            else if (argb != 0xff808080u)
            {
                minX = juce::jmin (minX, x), maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y), maxY = juce::jmax (maxY, y);
            }
        }
    }

    // "Missing" at height 14: its ink (capitals and the descender of the g) spans more than the
    // ten pixels of a smaller font, and sits in the middle.
    ASSERT_GE (maxX, 0) << "no text drawn";
    EXPECT_GE (maxY - minY + 1, 11);
    // The centre of columns 0 to 59 is 29.5 and that of rows 0 to 19 is 9.5. Text in rows 4 to 15,
    // for example, is 12 pixels high with its middle at 9.5. The tolerances leave room for
    // differences between fonts.
    EXPECT_NEAR ((minX + maxX) / 2.0, 29.5, 2.0);
    EXPECT_NEAR ((minY + maxY) / 2.0, 9.5, 2.5);
    // A point inside the outline but away from the centred text, so it must show plain background.
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff808080u);
}

} // namespace
