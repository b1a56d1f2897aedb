// The plug-in's file handler: the settings folder and its redirects, embedded resources
// served through the main controller's pools, the sample check and the embedded networks.

#include "FilesTestSupport.h"
#include "engine/debug/DebugLogger.h"
#include "engine/files/PooledAudioFileDataProvider.h"
#include "engine/settings/GlobalSettingManager.h"
#include "pools/files/ProjectHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

using namespace vezu;
using namespace vezu::test;

// The members are built in the order they stand here and destroyed in reverse. The temporary home
// is therefore in place before the host makes its handler, and goes only after the host has gone.
// Keep that order, or the handler would resolve its folders in the real home.
struct FrontendFixture : public ::testing::Test
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    // A reference into the host, valid as long as mc lives. Each test gets its own fixture, so no
    // link file or pool entry carries over from one test to the next.
    FrontendHandler& handler = *mc.getFrontendHandler();
};

TEST_F (FrontendFixture, ResolvesTheSettingsFolderUnderTheUsersHome)
{
    const auto settings = home.settingsFolder();
    EXPECT_EQ (ProjectHandler::getAppDataDirectory(), settings);
    EXPECT_TRUE (settings.isDirectory()) << "created when missing";
    EXPECT_EQ (handler.getRootFolder(), settings);
    EXPECT_EQ (FrontendHandler::getVezuAppDataFolder(), home.home.getChildFile (".config/VEZU"));

    EXPECT_EQ (handler.getPresetRootFolder(), settings.getChildFile ("User Presets"));
    EXPECT_FALSE (settings.getChildFile ("User Presets").exists()) << "the preset root is not created here";
    EXPECT_EQ (handler.getSubDirectory (FileHandlerBase::UserPresets), settings.getChildFile ("User Presets"));
    EXPECT_EQ (handler.getSubDirectory (FileHandlerBase::AudioFiles), settings.getChildFile ("AudioFiles"));
    // Unlike the preset root above, this folder does exist by now, although the test never created
    // it.
    EXPECT_TRUE (settings.getChildFile ("AudioFiles").isDirectory());

    // An empty File stands for "no folder of this kind". The number is streamed so that a failing
    // pass of the loop names its kind.
    for (int kind : { 1, 2, 3, 6, 7, 8, 9, 10, 11, 12 })
        EXPECT_EQ (handler.getSubDirectory (kind), juce::File()) << kind;

    EXPECT_EQ (handler.getSampleLocation(), juce::File()) << "no link file: no sample location";
    EXPECT_EQ (handler.getDefaultUserPreset(), "FACTORY/FACTORY");
}

// The same path is tried in three states: nothing there, a folder, a file.
TEST_F (FrontendFixture, OnlyAFileNamedLinkWindowsInTheSettingsFolderCountsAsItsLinkFile)
{
    const auto link = ProjectHandler::getAppDataDirectory().getChildFile ("LinkWindows");
    EXPECT_FALSE (FrontendHandler::hasAppDataLinkFile());

    // A folder would satisfy a plain exists(), so this state pins down that a file is required.
    ASSERT_TRUE (link.createDirectory());
    EXPECT_FALSE (FrontendHandler::hasAppDataLinkFile()) << "a folder of that name";

    // The folder has to go first, because a text file cannot take a path that a directory holds.
    ASSERT_TRUE (link.deleteRecursively());
    // Nothing here creates the folder named in the text. The answer is true all the same, so it
    // rests on the link file and not on its target.
    ASSERT_TRUE (link.replaceWithText ("/somewhere"));
    EXPECT_TRUE (FrontendHandler::hasAppDataLinkFile());
}

// The engine's question function is replaced by one that records each question and gives a
// prepared answer, so no window opens and both answers can be played through.
TEST_F (FrontendFixture, AsksItsQuestionsThroughTheEnginesMessageWindows)
{
    struct Asked
    {
        juce::String title;
        int iconKind;
    };

    std::vector<Asked> asked;
    bool answer = false;
    // The function holds references to asked and answer. Changing answer later changes the next
    // reply, and questions may come only while this test body runs.
    mc.setOkCancelFunction (
        [&] (const juce::String& title, const juce::String&, int iconKind)
        {
            asked.push_back ({ title, iconKind });
            return answer;
        });

    const auto samples = ProjectHandler::getAppDataDirectory().getChildFile ("Samples");
    const auto gone = home.home.getChildFile ("Gone");
    ASSERT_TRUE (samples.createDirectory());
    // The folder named in the link is never created; a link with a missing target is what raises
    // the first question.
    ASSERT_TRUE (FileHandlerBase::getLinkFile (samples).replaceWithText (gone.getFullPathName()));

    // Cancel: the folder the link names is still the answer.
    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::Samples), gone);
    // An assertion rather than an expectation, because the next lines index asked[0].
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Missing Sample Folder");
    EXPECT_EQ (asked[0].iconKind, 1);

    // A link to another folder asks before it replaces the one there.
    const auto a = home.home.getChildFile ("A");
    ASSERT_TRUE (a.createDirectory());
    // Forgets the first question, so that the count and asked[0] below belong to the next call
    // alone.
    asked.clear();
    // Cancel still gives an ok result although the old link stays. A caller cannot tell from the
    // result whether the link was written.
    ASSERT_TRUE (handler.createSampleFolderLink (a).wasOk());
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Already there");
    EXPECT_EQ (asked[0].iconKind, 2);
    EXPECT_EQ (FileHandlerBase::getLinkFile (samples).loadFileAsString(), gone.getFullPathName()) << "Cancel";

    answer = true;
    ASSERT_TRUE (handler.createSampleFolderLink (a).wasOk());
    EXPECT_EQ (FileHandlerBase::getLinkFile (samples).loadFileAsString(), a.getFullPathName());
}

TEST_F (FrontendFixture, AReferenceThatIsNotFoundIsNotedInTheDebugLog)
{
    auto& logger = mc.getDebugLogger();
    // Logging has to run before the lookups. The console is emptied at the same point, so that the
    // last check sees just what the lookups added.
    logger.restartLogging();
    mc.drainConsole();

    // A path in the temporary home that is never created, so the lookup is certain to miss.
    const auto missing = home.home.getChildFile ("gone.wav").getFullPathName();
    auto* audio = handler.getPoolCollection()->getAudioSampleBufferPool();
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (
        audio->loadEntryFromReference (PoolEntryReference (&handler, missing, FileHandlerBase::AudioFiles), LoadWeak)
            .get(),
        nullptr);

    // The audio-file provider asks the pool the same way, so its misses are noted too.
    const auto missingByProvider = home.home.getChildFile ("gone2.wav").getFullPathName();
    // This path differs from the first one, so its line in the log can only come from the
    // provider's lookup.
    EXPECT_EQ (PooledAudioFileDataProvider::loadFromPool (*audio, handler.getReferenceResolver(), missingByProvider),
               nullptr);

    // The log is read back as a file, so it is flushed before reading and stopped only afterwards.
    logger.flush();
    const auto log = logger.getLogFile().loadFileAsString();
    EXPECT_TRUE (log.contains (missing + " wasn't found."));
    EXPECT_TRUE (log.contains (missingByProvider + " wasn't found.")) << log;
    EXPECT_FALSE (mc.drainConsole().joinIntoString ("|").contains ("wasn't found")) << "not the script console";
    logger.stopLogging();
}

TEST_F (FrontendFixture, FollowsTheRedirectFilesOfTheSettingsFolder)
{
    const auto settings = ProjectHandler::getAppDataDirectory();
    const auto samples = home.home.getChildFile ("Big Drive/Samples");

    // The settings folder's link names the sample location, created when missing.
    ASSERT_TRUE (handler.setSampleLocation (samples).wasOk());
    // The link file holds the bare full path and nothing else, which is why tests can also write
    // it by hand.
    EXPECT_EQ (handler.getAppDataLinkFile().loadFileAsString(), samples.getFullPathName());
    EXPECT_EQ (handler.getSampleLocation(), samples);
    EXPECT_TRUE (samples.isDirectory());
    EXPECT_EQ (handler.getSubDirectory (FileHandlerBase::Samples), samples);

    // Outside input that is not one absolute path redirects nothing.
    for (const juce::String bad : { "relative/samples", "/tmp/../etc", "" })
    {
        // The text goes straight into the file instead of through setSampleLocation, because the
        // reading side is under test. "/tmp/../etc" starts at the root, yet its step upwards is
        // enough to have it turned down.
        handler.getAppDataLinkFile().replaceWithText (bad);
        EXPECT_EQ (handler.getSampleLocation(), juce::File()) << bad;
    }

    // "User Presets" follows its link only to an existing folder.
    const auto presets = settings.getChildFile ("User Presets");
    presets.createDirectory();
    const auto elsewhere = home.home.getChildFile ("Presets elsewhere");
    // The link is written before its target exists. The first request therefore gets the plain
    // folder.
    FileHandlerBase::getLinkFile (presets).replaceWithText (elsewhere.getFullPathName());
    EXPECT_EQ (handler.getPresetRootFolder(), presets);
    // Nothing but the disk changes between the two requests, and the answer changes with it. The
    // handler must not remember an earlier answer here.
    elsewhere.createDirectory();
    EXPECT_EQ (handler.getPresetRootFolder(), elsewhere);

    // A failed write is reported, and the old link is kept.
    handler.getAppDataLinkFile().deleteFile();
    // create() makes the missing parent folders too, so the link's own path becomes a folder with
    // a file in it. Text cannot replace that, which makes the write fail without touching any
    // permissions.
    handler.getAppDataLinkFile().getChildFile ("in the way").create();
    EXPECT_TRUE (handler.setSampleLocation (samples).failed());
    // The obstacle is still there: a failed call must not clear the path to make room.
    EXPECT_TRUE (handler.getAppDataLinkFile().isDirectory());
}

// A pool that holds what a build step would pack, so its data provider can write it.
struct PackingPool final : public PoolBase
{
    PackingPool() { type = FileHandlerBase::AudioFiles; }

    int getNumLoadedFiles() const override { return ids.size(); }
    // The reference takes a non-const pointer while this method is const, hence the cast. The
    // reference carries the id as its text, which writeItemToOutput later uses to find the audio.
    PoolEntryReference getReference (int i) const override
    {
        return PoolEntryReference (const_cast<PackingPool*> (this), ids[i], type);
    }
    void clearData() override {}
    juce::var getAdditionalData (const PoolEntryReference&) const override { return {}; }
    juce::Identifier getTypeIdentifier() const override { return "AudioFiles/"; }

    // Finds the buffer through the position of the reference's text in ids, so it accepts only
    // references that getReference made. The provider's own compressor does the writing, which
    // lets the receiving pool read the data back.
    void writeItemToOutput (juce::OutputStream& out, const PoolEntryReference& r) override
    {
        getDataProvider()->getCompressor().write (out, audio[ids.indexOf (r.getReferenceString())], {});
    }

    // Two parallel lists: ids[i] names audio[i]. Add to both together, or a name would be written
    // with another entry's audio.
    juce::StringArray ids;
    std::vector<juce::AudioBuffer<float>> audio;
};

// A round trip: two responses are packed into memory, restored into the handler's own pool, then
// looked up by reference and compared with what went in.
TEST_F (FrontendFixture, ServesImpulseResponsesOfTheEmbeddedProjectByReference)
{
    PackingPool packer;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (5);

    for (auto name : { "{PROJECT_FOLDER}Amp/TUBE.wav", "{PROJECT_FOLDER}Cab/4x12.wav" })
    {
        juce::AudioBuffer<float> ir (2, 2048);
        // Decaying noise: the peak is at most 3000000 / 8388608, about 0.36, and exp (-0.003 *
        // 2047) brings it below 0.001 by the last sample.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < ir.getNumSamples(); ++i)
                ir.setSample (
                    c, i, float (random.nextInt ({ -3000000, 3000000 })) / 8388608.0f * std::exp (-0.003f * float (i)));
        packer.ids.add (name);
        packer.audio.push_back (ir);
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (
        packer.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false)).wasOk());

    auto* pool = handler.getPoolCollection()->getAudioSampleBufferPool();
    // The stream is handed over to the pool. The second argument makes it keep its own copy of the
    // bytes, so the pool does not depend on the local block.
    ASSERT_TRUE (
        pool->getDataProvider()->restorePool (std::make_unique<juce::MemoryInputStream> (bytes, true)).wasOk());

    const PoolEntryReference reference (&handler, "{PROJECT_FOLDER}Cab/4x12.wav", FileHandlerBase::AudioFiles);
    auto handle = pool->loadEntryFromReference (reference, LoadWeak);
    ASSERT_NE (handle.get(), nullptr);
    // The loop below reads 2048 samples per channel, so the length must be certain first.
    ASSERT_EQ (handle.getData()->getNumSamples(), 2048);

    // The second id was asked for, so the result is held against audio[1]. The largest difference
    // may reach about eight steps of 1 / 8388608; an exact match is not required.
    float maxDifference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            maxDifference = std::max (maxDifference,
                                      std::abs (handle.getData()->getSample (c, i) - packer.audio[1].getSample (c, i)));

    EXPECT_LT (maxDifference, 1.0e-6f);
    EXPECT_FALSE (home.settingsFolder().getChildFile ("Expansions").exists()) << "resolving asked no folder on disk";

    // The audio-file provider takes the text as the pools name their entries: only the
    // wildcard form finds the embedded data.
    const std::pair<const char*, int> texts[] = {
        { "{PROJECT_FOLDER}Cab/4x12.wav", 2048 },
        { "Cab/4x12.wav", 0 },
        { "/Cab/4x12.wav", 0 },
        { "", 0 },
    };

    // A miss counts as zero samples, so one number per text covers both the miss and the length.
    for (const auto& [text, samples] : texts)
    {
        const auto loaded = PooledAudioFileDataProvider::loadFromPool (*pool, handler.getReferenceResolver(), text);
        EXPECT_EQ (loaded != nullptr ? loaded->buffer.getNumSamples() : 0, samples) << text;
    }
}

TEST_F (FrontendFixture, PassesTheSampleCheckWhenOneSampleMapIsCompleteAndElseNamesTheLastMapsMissingSample)
{
    const auto samples = home.home.getChildFile ("Samples");
    ASSERT_TRUE (handler.setSampleLocation (samples).wasOk());
    // Of the files the maps name, this is the one that exists. Snare/b.wav and Tom/c.wav are never
    // created, so a map that names either is incomplete.
    samples.getChildFile ("Kick/a.wav").create();

    auto map = [] (std::initializer_list<const char*> files)
    {
        juce::ValueTree tree ("samplemap");
        for (auto f : files)
            tree.appendChild (juce::ValueTree ("sample", { { "FileName", f } }), nullptr);
        return tree;
    };

    struct Case
    {
        std::vector<juce::ValueTree> maps;
        juce::String missing;
    };

    // The order of the maps does not matter for passing: Kick before Snare and Snare before Kick
    // both pass. With Snare and then Tom neither map is complete, and the name reported is
    // Tom/c.wav, from the last map and without its wildcard. No maps at all also pass.
    const Case cases[] = {
        { {}, "" },
        { { map ({ "{PROJECT_FOLDER}Kick/a.wav" }) }, "" },
        { { map ({ "{PROJECT_FOLDER}Kick/a.wav" }), map ({ "{PROJECT_FOLDER}Snare/b.wav" }) }, "" },
        { { map ({ "{PROJECT_FOLDER}Snare/b.wav" }), map ({ "{PROJECT_FOLDER}Kick/a.wav" }) }, "" },
        { { map ({ "{PROJECT_FOLDER}Snare/b.wav" }) }, "Snare/b.wav" },
        { { map ({ "{PROJECT_FOLDER}Snare/b.wav" }), map ({ "{PROJECT_FOLDER}Tom/c.wav" }) }, "Tom/c.wav" },
    };

    for (const auto& c : cases)
    {
        PackingPool unused;
        juce::ignoreUnused (unused);

        // The sample maps arrive embedded, as the plug-in's do.
        struct MapPacker final : public PoolBase
        {
            MapPacker() { type = FileHandlerBase::SampleMaps; }
            int getNumLoadedFiles() const override { return int (maps.size()); }
            PoolEntryReference getReference (int i) const override
            {
                // The position goes into the name, as in "Map1", and writeItemToOutput reads the 1
                // back from the trailing digits. A name without its number would lose its map.
                return PoolEntryReference (const_cast<MapPacker*> (this), "Map" + juce::String (i), type);
            }
            void clearData() override {}
            juce::var getAdditionalData (const PoolEntryReference&) const override { return {}; }
            juce::Identifier getTypeIdentifier() const override { return "SampleMaps/"; }
            void writeItemToOutput (juce::OutputStream& out, const PoolEntryReference& r) override
            {
                getDataProvider()->getCompressor().write (
                    out, maps[size_t (r.getReferenceString().getTrailingIntValue())], {});
            }
            std::vector<juce::ValueTree> maps;
        } packer;

        packer.maps = c.maps;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (
            packer.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false)).wasOk());

        auto* maps = handler.getPoolCollection()->getSampleMapPool();
        // The handler's pool lives through all the cases. A complete map left from an earlier one
        // would make a later check pass.
        maps->clearData();
        ASSERT_TRUE (
            maps->getDataProvider()->restorePool (std::make_unique<juce::MemoryInputStream> (bytes, true)).wasOk());

        // Both getters below tell the outcome of this call, so it has to run after the maps are
        // restored.
        handler.checkAllSamplesFound();
        EXPECT_EQ (handler.areAllSamplesFound(), c.missing.isEmpty()) << c.maps.size();
        EXPECT_EQ (handler.getFirstMissingSample(), c.missing);
    }
}

TEST_F (FrontendFixture, FindsEmbeddedAndCompiledNetworks)
{
    juce::ValueTree networks ("Networks");
    networks.appendChild (juce::ValueTree ("Network", { { "ID", "script_fx1" } }), nullptr);
    handler.setNetworkData (networks);
    handler.setCompiledNetworkIds ({ "compiled_amp" });

    // Value trees compare equal when they share the same data, not when their contents match. The
    // handler thus returns the embedded tree itself and not a copy.
    EXPECT_EQ (handler.getEmbeddedNetworkTree ("script_fx1"), networks.getChild (0));

    // A compiled network brings nothing but its id, so the handler makes up a tree for it: a
    // Network with that ID and one container.chain node inside.
    const auto compiled = handler.getEmbeddedNetworkTree ("compiled_amp");
    ASSERT_EQ (compiled.getType().toString(), "Network");
    EXPECT_EQ (compiled["ID"].toString(), "compiled_amp");
    ASSERT_EQ (compiled.getNumChildren(), 1);
    EXPECT_EQ (compiled.getChild (0).getType().toString(), "Node");
    EXPECT_EQ (compiled.getChild (0)["FactoryPath"].toString(), "container.chain");

    EXPECT_FALSE (handler.getEmbeddedNetworkTree ("Script_fx1").isValid()) << "ids compare case-sensitively";
}

} // namespace

namespace
{

TEST (FrontendHandlerAvailability, TheFoundFlagSuspendsOrResumesTheAudioAndReachesTheSettings)
{
    ScopedTemporaryHome home;
    HeadlessProcessorHost mc;
    GlobalSettingManager settings;
    mc.setGlobalSettings (&settings);
    auto& handler = *mc.getFrontendHandler();

    // Starting and ending with false covers both changes: resuming after a suspension, and
    // suspending again after the audio had been resumed.
    for (const bool found : { false, true, false })
    {
        SCOPED_TRACE (found);
        // Two steps: the first sets the flag, the second carries it to the processor and the
        // settings. The suspended state is the reverse of the flag.
        handler.setAllSamplesFound (found);
        handler.applySampleAvailability();
        EXPECT_EQ (mc.processor().isSuspended(), !found);
        EXPECT_EQ (settings.allSamplesFound(), found);
    }

    // Without a processor or settings behind the controller only the flag itself counts.
    HeadlessModuleHost bare;
    bare.getFrontendHandler()->setAllSamplesFound (false);
    bare.getFrontendHandler()->applySampleAvailability();
    EXPECT_FALSE (bare.getFrontendHandler()->areAllSamplesFound());
    // settings is declared after mc and so destroyed before it. The host must let go of the
    // address first.
    mc.setGlobalSettings (nullptr);
}

} // namespace
