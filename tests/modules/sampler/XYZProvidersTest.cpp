/*
 * Turns sample maps and SFZ files into the items of a multi-channel audio slot, each with its
 * audio, root and key, velocity and round robin ranges. The first tests apply sample properties
 * directly to an item with ramp data. The slot tests go the whole way: a reference string selects
 * the provider, which parses the file, loads the audio through the cache shared by the slots of
 * one host, and fills the slot. Audio that a sample leaves unchanged stays shared, while a changed
 * sample gets its own copy. The last test reads a sample out of a monolith and cuts its range.
 */
#include <gtest/gtest.h>

#include "support/SamplerRig.h"
#include "engine/files/MainControllerXYZHost.h"
#include "modules/sampler/XYZProviders.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "support/ModuleHostFixtures.h"
#include "support/AudioFiles.h"
#include "support/MonolithMaps.h"

#include <cmath>
#include <thread>

namespace vezu
{
namespace
{

using Item = MultiChannelAudioBuffer::XYZItem;
using SampleReference = MultiChannelAudioBuffer::SampleReference;

// Sample i holds i + 1 in each channel, so a value tells which index it came from and none of them
// is zero. The values exceed full scale; writeWav scales them before writing.
SampleReference::Ptr makeRamp (int numChannels, int length)
{
    SampleReference::Ptr r (new SampleReference (true, "ramp"));
    r->buffer.setSize (numChannels, length);
    r->sampleRate = 44100.0;

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            r->buffer.setSample (c, i, 1.0f + (float) i);

    return r;
}

TEST (XYZSampleMapProvider, SamplePropertiesShapeTheItemsData)
{
    const float r2 = std::sqrt (2.0f);

    // Centre pan has gain 1 and full pan has the square root of 2 on one side and 0 on the other;
    // a mono sample takes the left gain. For -6 dB with peak 2 the factor is 0.5012 * 2 = 1.0023.
    // A cut from 10 to 50 leaves 40 samples beginning with value 11, and a start without an end is
    // ignored.
    const struct
    {
        const char* name;
        juce::NamedValueSet props;
        int channels;
        // True when the item gets its own data. A loop alone is enough for that, as the loop range
        // is stored with the data and must not reach other users of it.
        bool changed;
        int length;
        float first0, first1; // first sample of both channels (channel 0 twice for mono)
        // Relative to the cut data: with a start of 10, a loop from 20 to 40 becomes 10 to 30. An
        // end past the data is clipped to its length.
        juce::Range<int> loop;
        // Tuning moves the root instead of resampling: 50 cents up lowers it from 60 to 59.5.
        double root;
    } cases[] = {
        { "nothing", {}, 2, false, 100, 1.0f, 1.0f, {}, 60.0 },
        { "pan right", { { "Pan", 100 } }, 2, true, 100, 0.0f, r2, {}, 60.0 },
        { "pan left", { { "Pan", -100 } }, 2, true, 100, r2, 0.0f, {}, 60.0 },
        { "silent", { { "Volume", -100 } }, 2, true, 100, 0.0f, 0.0f, {}, 60.0 },
        { "-6 dB and peak 2",
          { { "Volume", -6 }, { "NormalizedPeak", 2.0 } },
          2,
          true,
          100,
          1.0023f,
          1.0023f,
          {},
          60.0 },
        { "mono pan keeps the left gain", { { "Pan", 100 } }, 1, true, 100, 0.0f, 0.0f, {}, 60.0 },
        { "tuned", { { "Pitch", 50 } }, 2, false, 100, 1.0f, 1.0f, {}, 59.5 },
        { "start without end", { { "SampleStart", 10 } }, 2, false, 100, 1.0f, 1.0f, {}, 60.0 },
        { "cut", { { "SampleStart", 10 }, { "SampleEnd", 50 } }, 2, true, 40, 11.0f, 11.0f, {}, 60.0 },
        { "end past the data", { { "SampleStart", 90 }, { "SampleEnd", 5000 } }, 1, true, 10, 91.0f, 91.0f, {}, 60.0 },
        { "loop moves with the cut",
          { { "SampleStart", 10 }, { "SampleEnd", 60 }, { "LoopEnabled", 1 }, { "LoopStart", 20 }, { "LoopEnd", 40 } },
          2,
          true,
          50,
          11.0f,
          11.0f,
          { 10, 30 },
          60.0 },
        { "loop off", { { "LoopStart", 20 }, { "LoopEnd", 40 } }, 2, false, 100, 1.0f, 1.0f, {}, 60.0 },
        { "loop end clipped",
          { { "LoopEnabled", 1 }, { "LoopStart", 20 }, { "LoopEnd", 400 } },
          2,
          true,
          100,
          1.0f,
          1.0f,
          { 20, 100 },
          60.0 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree s ("sample");
        for (const auto& p : c.props)
            s.setProperty (p.name, p.value, nullptr);

        Item item;
        item.data = makeRamp (c.channels, 100);
        // A second reference to the ramp, used below to see whether the item was given new data
        // and whether the ramp itself was left alone.
        const auto original = item.data;

        EXPECT_EQ (XYZSampleMapProvider::applySampleProperties (s, item), c.changed) << c.name;
        EXPECT_EQ (item.data->buffer.getNumSamples(), c.length) << c.name;
        EXPECT_NEAR (item.data->buffer.getSample (0, 0), c.first0, 1.0e-3) << c.name;
        // For a mono item this reads channel 0 once more.
        EXPECT_NEAR (item.data->buffer.getSample (c.channels - 1, 0), c.channels > 1 ? c.first1 : c.first0, 1.0e-3)
            << c.name;
        EXPECT_EQ (item.data->loopRange, c.loop) << c.name;
        EXPECT_DOUBLE_EQ (item.root, c.root) << c.name;
        EXPECT_EQ (original->buffer.getSample (0, 0), 1.0f) << c.name << ": the shared data stays as it was";
        EXPECT_EQ (item.data == original, !c.changed) << c.name;
    }
}

TEST (XYZSampleMapProvider, ALoopCrossfadeIsBakedInsideTheData)
{
    juce::ValueTree s ("sample");
    s.setProperty ("LoopEnabled", 1, nullptr);
    s.setProperty ("LoopStart", 10, nullptr);
    s.setProperty ("LoopEnd", 30, nullptr);

    for (int xfade : { 0, 4, 50 })
    {
        s.setProperty ("LoopXFade", xfade, nullptr);
        Item item;
        // New data for each length, since the fade is written into the samples.
        item.data = makeRamp (1, 40);
        XYZSampleMapProvider::applySampleProperties (s, item);
        const auto* d = item.data->buffer.getReadPointer (0);

        // Clamped to the shorter of loop start and loop length: 10.
        const int n = juce::jmin (xfade, 10);

        for (int i = 0; i < 40; ++i)
        {
            float expected = 1.0f + (float) i;

            // The last n samples before the loop end fade into the n samples before the loop
            // start, so the jump back to sample 10 continues smoothly. For n = 4 and i = 28 the
            // fade is 0.5 and the result (29 + 9) / 2 = 19. With n = 0 the range is empty and the
            // division is not reached.
            if (i >= 30 - n && i < 30)
            {
                const float fade = (float) (i - (30 - n)) / (float) n;
                expected = (1.0f + (float) i) * (1.0f - fade) + (1.0f + (float) (10 - n + i - (30 - n))) * fade;
            }

            ASSERT_NEAR (d[i], expected, 1.0e-4) << "crossfade " << xfade << " at " << i;
        }
    }
}

//==============================================================================
struct XYZSlotTest : public ::testing::Test
{
    // The creators are registered and the slot is tied to the host before any reference is loaded;
    // loading looks up the provider by the name in the reference.
    XYZSlotTest()
    {
        folder.createDirectory();
        XYZSampleMapProvider::registerCreators();
        mc.host()->setAudioFileProvider (*slot);
    }

    ~XYZSlotTest() override { folder.deleteRecursively(); }

    void writeWav (const juce::String& name, int length)
    {
        auto data = makeRamp (2, length);
        // Brings the ramp's peak, which equals its length, to 1.0 so that it fits into the 24-bit
        // file.
        data->buffer.applyGain (1.0f / (float) length);
        test::writeWavFile (folder.getChildFile (name), data->buffer, 44100.0, 24);
    }

    // Writes the text and returns the reference that loads it. The default name is overwritten by
    // each call, so texts needed at the same time get names of their own.
    juce::String sfz (const juce::String& text, const juce::String& name = "kit.sfz")
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (text, false, false, nullptr);
        return "{XYZ::SFZ}" + f.getFullPathName();
    }

    test::BareModuleHost mc;
    MultiChannelAudioBuffer::Ptr slot{ new MultiChannelAudioBuffer() };
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("xyz", "", false);
};

TEST_F (XYZSlotTest, AnSfzFileFillsTheSlotWithOneItemPerRegion)
{
    writeWav ("samples/kick.wav", 1000);
    writeWav ("snare.wav", 500);

    ASSERT_TRUE (slot->fromBase64String (sfz ("<group> lovel=0 hivel=63\n"
                                              "<region> sample=samples\\kick.wav lokey=c3 hikey=e3\n"
                                              "<group>\n"
                                              "<region> sample=snare.wav key=40 offset=100 end=300\n")));
    EXPECT_TRUE (slot->isXYZ());
    EXPECT_EQ (slot->getCurrentXYZProviderId().toString(), "SFZ");
    EXPECT_EQ (slot->getLastError(), juce::String());

    const auto items = slot->copyXYZItems();
    ASSERT_EQ (items.size(), 2);
    // The ranges exclude their end: keys 60 to 64 become 60 to 65, and velocities 0 to 63 become 0
    // to 64.
    EXPECT_EQ (items[0].keyRange, juce::Range<int> (60, 65));
    EXPECT_EQ (items[0].veloRange, juce::Range<int> (0, 64));
    EXPECT_EQ (items[0].rrGroup, 1);
    EXPECT_EQ (items[0].data->buffer.getNumSamples(), 1000);
    EXPECT_EQ (items[1].keyRange, juce::Range<int> (40, 41));
    EXPECT_EQ (items[1].veloRange, juce::Range<int> (0, 128));
    EXPECT_EQ (items[1].rrGroup, 2);
    EXPECT_DOUBLE_EQ (items[1].root, 40.0);
    // The cut from 100 to 300 leaves 200 of the file's 500 samples.
    EXPECT_EQ (items[1].data->buffer.getNumSamples(), 200);

    // The unchanged file is shared through the instance's cache; the cut one is the item's own.
    MultiChannelAudioBuffer::Ptr other (new MultiChannelAudioBuffer());
    // Both slots must use the same host to share its cache.
    mc.host()->setAudioFileProvider (*other);
    ASSERT_TRUE (other->fromBase64String (sfz ("<region> sample=samples/kick.wav\n")));
    EXPECT_EQ (other->copyXYZItems()[0].data, items[0].data);
    ASSERT_TRUE (other->fromBase64String (sfz ("<region> sample=snare.wav\n", "snare.sfz")));
    // The first slot's cut must not have ended up in the cache: the second slot still gets all 500
    // samples.
    EXPECT_NE (other->copyXYZItems()[0].data, items[1].data);
    EXPECT_EQ (other->copyXYZItems()[0].data->buffer.getNumSamples(), 500);
}

TEST_F (XYZSlotTest, FailuresLeaveTheSlotWithoutItemsAndSayWhy)
{
    writeWav ("kick.wav", 100);

    // An empty error text stands for a load that must fail and leave no items, whatever the
    // message. The third reference names its file without the folder and is refused for it.
    const struct
    {
        juce::String reference;
        const char* error;
    } cases[] = {
        { sfz ("<group>\n<region> sample=kick.wav\n\n<region> lokey=1\thikey=2\n", "bad.sfz"),
          "Line 4: No opcode found" },
        { sfz ("<region> sample=missing.wav\n", "missing.sfz"), "missing.wav can't be loaded" },
        { "{XYZ::SFZ}kit.sfz", "" },
        { "{XYZ::SampleMap}", "" },
        { "{XYZ::SampleMap}{PROJECT_FOLDER}NoSuchMap", "" },
    };

    for (const auto& c : cases)
    {
        // Starts each case from a filled slot, so there are old items that a failed load has to
        // deal with.
        ASSERT_TRUE (slot->fromBase64String (sfz ("<region> sample=kick.wav\n")));
        ASSERT_EQ (slot->copyXYZItems().size(), 1);

        EXPECT_FALSE (slot->fromBase64String (c.reference)) << c.reference;
        EXPECT_TRUE (slot->getLastError().contains (c.error)) << slot->getLastError();

        if (juce::String (c.error).isEmpty())
        {
            EXPECT_TRUE (slot->copyXYZItems().isEmpty()) << c.reference;
        }
    }
}

// Two slots of one instance load sets on two threads: both read and extend the instance's cache,
// while a third reader copies the items of a slot being replaced.
TEST_F (XYZSlotTest, ParsesOnTwoThreadsShareTheCacheAndCopiesOfTheItemsStayWhole)
{
    writeWav ("kick.wav", 1000);
    writeWav ("snare.wav", 500);
    // Both files are written before the threads start, under different names, so the threads only
    // read them.
    const auto kit = sfz ("<region> sample=kick.wav key=36\n<region> sample=snare.wav key=38\n", "kit.sfz");
    const auto kick = sfz ("<region> sample=kick.wav key=36\n", "kick.sfz");

    MultiChannelAudioBuffer::Ptr other (new MultiChannelAudioBuffer());
    mc.host()->setAudioFileProvider (*other);

    constexpr int rounds = 40;
    std::atomic<bool> loading{ true };
    std::atomic<int> failedLoads{ 0 }, brokenCopies{ 0 };

    std::thread first (
        [&]
        {
            // The two threads load in opposite order, so both files are wanted by both slots at
            // about the same time. The last round has the odd index 39, which leaves the kick in
            // this slot and the kit in the other.
            for (int i = 0; i < rounds; ++i)
                failedLoads += slot->fromBase64String (i % 2 == 0 ? kit : kick) ? 0 : 1;
        });
    std::thread second (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
                failedLoads += other->fromBase64String (i % 2 == 0 ? kick : kit) ? 0 : 1;
        });
    std::thread reader (
        [&]
        {
            while (loading.load())
                for (const auto& item : slot->copyXYZItems())
                    if (item.data == nullptr || item.data->buffer.getNumSamples() % 500 != 0)
                        ++brokenCopies;
        });

    // Both loaders are joined before the flag is cleared, so the reader copies items for as long
    // as loads run; it must be cleared before the reader is joined, or that join would never
    // return.
    first.join();
    second.join();
    loading = false;
    reader.join();

    EXPECT_EQ (failedLoads.load(), 0);
    EXPECT_EQ (brokenCopies.load(), 0);

    // The last loads: "kick" in the first slot, the kit in the other, with the kick shared.
    const auto a = slot->copyXYZItems(), b = other->copyXYZItems();
    ASSERT_EQ (a.size(), 1);
    ASSERT_EQ (b.size(), 2);
    // Both slots loaded the kick through the cache, so they point to the same data.
    EXPECT_EQ (a[0].data, b[0].data);
    EXPECT_EQ (b[1].data->buffer.getNumSamples(), 500);
}

// A monolith holds its samples back to back: the provider reads a sample's whole frames, and its
// range is cut from those once.
TEST (XYZSampleMapProvider, AMonolithSampleIsCutOnceFromItsWholeFrames)
{
    test::SamplerRig r;
    auto* pool = r.sampler->getSampleMap()->getSoundPool();
    ASSERT_NE (pool, nullptr);

    // The sample starts 100 frames into the monolith, so a read that ignores the offset gives
    // wrong values.
    constexpr int offset = 100, length = 3000;
    // Each frame's value gives away its index, and the largest, 2999 / 4000, stays below full
    // scale.
    const auto frame = [] (int i) { return (float) i / 4000.0f; };

    auto map = test::monolithSampleMap ("Keys/Cut", offset, length, 44100.0, "{PROJECT_FOLDER}cut.wav");
    // The range counts from the sample's own first frame, not from the start of the monolith.
    map.getChild (0).setProperty ("SampleStart", 500, nullptr).setProperty ("SampleEnd", 2500, nullptr);

    const auto monolithFile = r.folder.getChildFile ("Keys_Cut.ch1");
    {
        juce::AudioBuffer<float> audio (1, offset + length);
        audio.clear();

        for (int i = 0; i < length; ++i)
            audio.setSample (0, offset + i, frame (i));

        test::writeMonolith (monolithFile, audio);
        // A fatal assertion inside a helper only leaves the helper, so the test has to stop itself
        // here.
        ASSERT_FALSE (HasFatalFailure());
    }

    const auto monolith = pool->loadMonolithicData (map, { monolithFile });
    ASSERT_NE (monolith, nullptr);

    MainControllerXYZHost host (*r.mc.controller());
    XYZSampleMapProvider provider (host);
    juce::Array<Item> items;
    provider.loadSampleMapTree (map, items);

    ASSERT_EQ (items.size(), 1);
    const auto& data = items[0].data->buffer;
    // 2500 - 500 = 2000 frames. Cutting a second time would start at frame 500 of these and leave
    // only 1500.
    ASSERT_EQ (data.getNumSamples(), 2000);

    for (int i = 0; i < data.getNumSamples(); ++i)
        ASSERT_NEAR (data.getSample (0, i), frame (500 + i), 1.0e-4f) << i;
}

} // namespace
} // namespace vezu
