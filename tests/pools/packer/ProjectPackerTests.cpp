// The packer turns a project folder into pool files and value-tree blocks that the engine's
// readers list and expand item by item.

#include "support/TestPaths.h"
#include "orvallis-pack/PackPool.h"
#include "orvallis-pack/ProjectPacker.h"
#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace
{

using orvallis::pack::PackPool;
using orvallis::pack::ProjectPacker;
using vezu::SharedFileReference;

// Packs a small project into a temporary folder for each test and reads the result back through
// the engine's providers and compressors. SetUp combines the test data project with generated
// audio, images and fonts, runs ProjectPacker over both folders and stops the test if that fails.
// From there restorePool opens a pool file whose items are read one by one, while expandBlock
// decodes a whole value-tree block with the dictionary of a given provider. Two tests outside the
// fixture build tiny projects of their own for error messages and for merging interface files.
class PackedProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        work.deleteRecursively();
        // A fatal failure in SetUp keeps the test body from running, so no test reads the output
        // of an incomplete project.
        ASSERT_TRUE (juce::File (VEZU_TEST_DATA_DIR).getChildFile ("project").copyDirectoryTo (project));

        // Binary content comes from a second folder, as generated content does in the build.
        writeWav (generated.getChildFile ("AudioFiles/Amp/TUBE.wav"), 1024, 0.25f);
        // Each file has its own first sample, and SWEEP its own length as well, so the audio test
        // notices when items are mixed up.
        writeWav (generated.getChildFile ("AudioFiles/Amp/DYN7B.wav"), 1024, -0.5f);
        writeWav (generated.getChildFile ("AudioFiles/Room/SWEEP.wav"), 20045, 0.125f);

        juce::Image about (juce::Image::ARGB, 80, 30, true);
        // One coloured pixel on a cleared image, read back later to show that the picture itself
        // survives packing.
        about.setPixelAt (3, 4, juce::Colours::orange);
        writePng (generated.getChildFile ("Images/about.png"), about);
        writePng (generated.getChildFile ("Images/Knobs/strip.png"), juce::Image (juce::Image::ARGB, 64, 6400, true));

        // replaceWithData does not create the folder, unlike the writePng helper above, which
        // does.
        generated.getChildFile ("Fonts").createDirectory();
        // The number is the length of the text without its terminating zero. The font test expects
        // these 18 bytes back.
        generated.getChildFile ("Fonts/Body-Regular.ttf").replaceWithData ("regular font bytes", 18);
        generated.getChildFile ("Fonts/Body-Bold.ttf").replaceWithData ("bold font", 9);
        generated.getChildFile ("Fonts/Display.otf").replaceWithData ("display", 7);

        // A later folder replaces files at the same path.
        writeWav (project.getChildFile ("AudioFiles/Amp/TUBE.wav"), 16, 0.75f);

        // The order of the folders matters. Both hold AudioFiles/Amp/TUBE.wav: 16 samples starting
        // at 0.75 in project, 1024 starting at 0.25 in generated. The audio test expects the
        // second.
        ProjectPacker packer (juce::Array<juce::File>{ project, generated }, output);
        const auto r = packer.packAll();
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // GoogleTest runs this even when SetUp has failed, so the folder is removed in that case too.
    void TearDown() override { work.deleteRecursively(); }

    static void writeWav (const juce::File& file, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (1, samples);
        // A new AudioBuffer is not zeroed, so without this the samples after the first would be
        // arbitrary.
        buffer.clear();
        buffer.setSample (0, 0, value);
        vezu::test::writeWavFile (file, buffer, 48000.0, 24);
    }

    static void writePng (const juce::File& file, const juce::Image& image)
    {
        file.getParentDirectory().createDirectory();
        // A JUCE file stream appends to an existing file, so the path must be new. The stream is
        // flushed and closed when it goes out of scope.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // ItemType has to match the content of the file: the pool's provider and compressor are chosen
    // by it.
    template <typename ItemType> void restorePool (PackPool<ItemType>& pool, const juce::String& fileName)
    {
        // The provider takes over the stream, so the caller has nothing to close.
        const auto r = pool.getDataProvider()->restorePool (
            std::make_unique<juce::FileInputStream> (output.getChildFile (fileName)));
        // Returns from this helper only. The calling test goes on, with its failure recorded.
        ASSERT_TRUE (r.wasOk()) << fileName << ": " << r.getErrorMessage();
    }

    // Provider selects the dictionary for expanding, and dictionaryId is the ID expected in the
    // frame. Expectations are used because a fatal assertion is not allowed in a function that
    // returns a value.
    template <typename Provider> juce::ValueTree expandBlock (const juce::String& fileName, juce::uint32 dictionaryId)
    {
        juce::MemoryBlock frame;
        EXPECT_TRUE (output.getChildFile (fileName).loadFileAsData (frame)) << fileName;
        // The ID stands in the frame header, so the dictionary can be checked before anything is
        // expanded. Zstandard returns 0 when it finds none, which also fails here.
        EXPECT_EQ (ZSTD_getDictID_fromFrame (frame.getData(), frame.getSize()), dictionaryId) << fileName;

        juce::ValueTree tree;
        zstd::ZCompressor<Provider> compressor;
        const auto r = compressor.expand (frame, tree);
        EXPECT_TRUE (r.wasOk()) << fileName << ": " << r.getErrorMessage();
        return tree;
    }

    // Keeps the order of the references, so comparing the result checks the order as well as the
    // names.
    static juce::StringArray referenceStrings (const juce::Array<vezu::PoolEntryReference>& references)
    {
        juce::StringArray strings;
        for (const auto& r : references)
            strings.add (r.getReferenceString());
        return strings;
    }

    juce::File work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orvallis-pack-test", {},
                                                    false); // one per run: test runs of several worktrees overlap
    // Members are initialised in the order of declaration: work has to stay above the three
    // folders derived from it.
    juce::File project = work.getChildFile ("project");
    juce::File generated = work.getChildFile ("generated");
    juce::File output = work.getChildFile ("out");
};

TEST_F (PackedProject, AudioPoolListsEveryFileWithItsRateAndSamples)
{
    PackPool<juce::AudioBuffer<float>> pool;
    restorePool (pool, "AudioResources.dat");
    auto* provider = pool.getDataProvider();

    const auto references = provider->getListOfAllEmbeddedReferences();
    // The list is ordered by path, not by the order in which SetUp wrote the files: TUBE was
    // written first and comes second.
    EXPECT_EQ (referenceStrings (references),
               juce::StringArray ({ "{PROJECT_FOLDER}Amp/DYN7B.wav", "{PROJECT_FOLDER}Amp/TUBE.wav",
                                    "{PROJECT_FOLDER}Room/SWEEP.wav" }));

    // Frame count and first sample, in the order of the references above.
    const std::pair<int, float> expected[] = { { 1024, -0.5f }, { 1024, 0.25f }, { 20045, 0.125f } };
    for (int i = 0; i < references.size(); ++i)
    {
        const auto metadata = provider->getAdditionalData (references[i]);
        EXPECT_EQ (double (metadata["SampleRate"]), 48000.0);
        EXPECT_FALSE (bool (metadata["LoopEnabled"]));

        juce::AudioBuffer<float> audio;
        // The provider supplies the packed stream of one item, and its compressor turns that into
        // audio.
        provider->getCompressor().read (provider->createInputStream (references[i].getReferenceString()), audio);
        // Fatal, since the next line reads sample 0.
        ASSERT_EQ (audio.getNumSamples(), expected[i].first);
        // Exact comparison works because the values are powers of two, which 24-bit audio holds
        // without rounding.
        EXPECT_EQ (audio.getSample (0, 0), expected[i].second);
    }

    // Fixed values for Amp/TUBE.wav and, below, Amp/DYN7B.wav: a change in how references are
    // hashed fails here even if packer and reader still agree with each other.
    EXPECT_EQ (references[1].getHashCode(), -8325469991845892685LL);
    EXPECT_EQ (references[0].getHashCode(), 7504942588551181803LL);
}

TEST_F (PackedProject, ImageSampleMapAndMidiPoolsListTheirItems)
{
    PackPool<juce::Image> images;
    restorePool (images, "ImageResources.dat");
    const auto imageReferences = images.getDataProvider()->getListOfAllEmbeddedReferences();
    // Knobs comes before about, as in a case-sensitive comparison, where capitals precede small
    // letters. Index 1 below relies on this.
    EXPECT_EQ (referenceStrings (imageReferences),
               juce::StringArray ({ "{PROJECT_FOLDER}Knobs/strip.png", "{PROJECT_FOLDER}about.png" }));
    EXPECT_EQ (images.getDataProvider()->getAdditionalData (imageReferences[1])["Size"].toString(), "80 px x 30 px");

    juce::Image about;
    images.getDataProvider()->getCompressor().read (
        images.getDataProvider()->createInputStream ("{PROJECT_FOLDER}about.png"), about);
    EXPECT_EQ (about.getPixelAt (3, 4), juce::Colours::orange);

    PackPool<juce::ValueTree> maps;
    restorePool (maps, "SampleMapResources.dat");
    const auto mapReferences = maps.getDataProvider()->getListOfAllEmbeddedReferences();
    // A sample map is referenced without a file extension, while images and audio keep theirs.
    ASSERT_EQ (referenceStrings (mapReferences), juce::StringArray ({ "{PROJECT_FOLDER}Bass/Finger" }));
    const auto mapData = maps.getDataProvider()->getAdditionalData (mapReferences[0]);
    EXPECT_EQ (mapData["Sample Mode"].toString(), "Monolith");
    // Agrees with the two children of the expanded map further down: the count can be read without
    // expanding the item.
    EXPECT_EQ (int (mapData["Samples"]), 2);

    juce::ValueTree map;
    maps.getDataProvider()->getCompressor().read (
        maps.getDataProvider()->createInputStream ("{PROJECT_FOLDER}Bass/Finger"), map);
    EXPECT_EQ (map.getNumChildren(), 2);
    EXPECT_EQ (map["ID"].toString(), "Bass/Finger");

    // No MIDI folder: an empty pool file.
    EXPECT_EQ (output.getChildFile ("MidiFilesResources.dat").getSize(), 28);

    juce::StringArray lines;
    // The text listing gives one line per item, starting with the reference.
    ASSERT_TRUE (orvallis::pack::listPoolFile (output.getChildFile ("ImageResources.dat"), lines).wasOk());
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].startsWith ("{PROJECT_FOLDER}about.png ["));
}

TEST_F (PackedProject, ValueTreeBlocksExpandWithTheirDictionaries)
{
    // The module tree is compressed with the preset dictionary, while the external files below use
    // the script one. The wrong provider would not expand the frame.
    const auto moduleTree = expandBlock<vezu::PresetDictionaryProvider> ("ModuleTree.dat", 0x47E14FB2);
    EXPECT_TRUE (moduleTree.hasType ("Processor"));
    EXPECT_EQ (moduleTree["ID"].toString(), "QuillardeVospAl");

    const auto external = expandBlock<vezu::JavascriptDictionaryProvider> ("ExternalFiles.dat", 0x32148BE8);
    juce::StringArray children;
    for (const auto& child : external)
        children.add (child.getType().toString());
    // The six sections are compared with their order, not just looked up by name.
    EXPECT_EQ (children, juce::StringArray ({ "ExternalScripts", "CustomFonts", "MarkdownDocs", "Networks",
                                              "WebViewResources", "DefaultPreset" }));

    const auto scripts = external.getChildWithName ("ExternalScripts");
    ASSERT_EQ (scripts.getNumChildren(), 2);
    // A script in a subfolder keeps its relative path. Includes sorts before Interface because "c"
    // comes before "t".
    EXPECT_EQ (scripts.getChild (0)["FileName"].toString(), "Includes/Meters.js");
    EXPECT_EQ (scripts.getChild (1)["FileName"].toString(), "Interface.js");
    EXPECT_TRUE (scripts.getChild (1)["Content"].toString().startsWith ("Content.makeFrontInterface"));

    const auto fonts = external.getChildWithName ("CustomFonts");
    ASSERT_EQ (fonts.getNumChildren(), 3);
    // Fonts are named by a full project reference, unlike the scripts, which have a plain relative
    // path.
    EXPECT_EQ (fonts.getChild (0)["Name"].toString(), "{PROJECT_FOLDER}Body-Bold.ttf");
    EXPECT_EQ (fonts.getChild (0)["FontId"].toString(), "bold");
    EXPECT_EQ (fonts.getChild (1)["FontId"].toString(), "regular");
    // Body-Bold.ttf gives "bold" and Body-Regular.ttf gives "regular". Display.otf has no such
    // ending, so the property is absent and not empty.
    EXPECT_FALSE (fonts.getChild (2).hasProperty ("FontId"));
    EXPECT_EQ (juce::int64 (fonts.getChild (1)["Size"]), 18);
    // Stops here if the data is not binary, because the next line follows the pointer.
    ASSERT_NE (fonts.getChild (1)["Data"].getBinaryData(), nullptr);
    EXPECT_EQ (fonts.getChild (1)["Data"].getBinaryData()->toString(), "regular font bytes");

    // A missing section does not crash this chain: a child of an invalid tree is invalid too, and
    // the expectations below fail.
    const auto network = external.getChildWithName ("Networks").getChild (0);
    EXPECT_EQ (network["ID"].toString(), "script_fx1");
    EXPECT_TRUE (network.getChild (0).hasType ("Node"));
    EXPECT_EQ (external.getChildWithName ("DefaultPreset").getChild (0)["Version"].toString(), "1.0.1");

    const auto presets = expandBlock<vezu::UserPresetDictionaryProvider> ("UserPresets.dat", 0x7F503702);
    ASSERT_EQ (presets.getNumChildren(), 2);
    const auto factory = presets.getChild (0);
    EXPECT_EQ (factory["FileName"].toString(), "FACTORY");
    EXPECT_TRUE (bool (factory["isDirectory"]));
    ASSERT_EQ (factory.getNumChildren(), 2);
    EXPECT_EQ (factory.getChild (1)["FileName"].toString(), "Warm Tube");
    EXPECT_FALSE (bool (factory.getChild (1)["isDirectory"]));
    EXPECT_TRUE (factory.getChild (1).getChild (0).hasType ("Preset"));
    EXPECT_EQ (presets.getChild (1)["FileName"].toString(), "USER");
    // An empty preset folder is still packed, as a folder node without children.
    EXPECT_EQ (presets.getChild (1).getNumChildren(), 0);
}

TEST (ProjectPacker, NamesTheFileItCannotRead)
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orvallis-pack-broken", {}, false);
    work.deleteRecursively();
    // create() also makes the project folder, which replaceWithText would not do.
    work.getChildFile ("project/ModuleTree.xml").create();
    work.getChildFile ("project/ModuleTree.xml").replaceWithText ("this is no module tree");

    ProjectPacker packer (work.getChildFile ("project"), work.getChildFile ("out"));
    const auto r = packer.packAll();
    // Removed before the expectations; the result carries its own message and needs no files.
    work.deleteRecursively();

    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("ModuleTree.xml"));

    // A project folder that does not exist is an error too, not an empty pack.
    EXPECT_TRUE (ProjectPacker (work.getChildFile ("missing"), work).packAll().failed());
}

TEST (ProjectPacker, MergesInterfaceComponentFilesInNameOrderAndRefusesOtherNodes)
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orvallis-pack-uidata", {}, false);
    const auto project = work.getChildFile ("project");
    project.getChildFile ("UIData/Interface").createDirectory();
    // The interface already holds the component Kept, so the test can tell appending from
    // replacing. The processor's ID, Interface, is also the name of the folder below UIData.
    project.getChildFile ("ModuleTree.xml")
        .replaceWithText ("<Processor Type=\"SynthChain\" ID=\"Root\"><ChildProcessors>"
                          "<Processor Type=\"ScriptProcessor\" ID=\"Interface\"><UIData><ContentProperties "
                          "DeviceType=\"Desktop\"><Component type=\"ScriptPanel\" id=\"Kept\"/></ContentProperties>"
                          "</UIData></Processor></ChildProcessors></Processor>");

    // Written out of order: the file names decide.
    project.getChildFile ("UIData/Interface/20-Panels.xml")
        .replaceWithText ("<Components><Component type=\"ScriptPanel\" id=\"P\"><Component "
                          "type=\"ScriptLabel\" id=\"Inner\"/></Component></Components>");
    // Written second but merged first: "10-" sorts before "20-".
    project.getChildFile ("UIData/Interface/10-Controls.xml")
        .replaceWithText ("<Components><Component type=\"ScriptSlider\" id=\"K\" x=\"5\"/>"
                          "<Component type=\"ScriptButton\" id=\"B\"/></Components>");

    ProjectPacker packer (project, work.getChildFile ("out"));
    const auto r = packer.packAll();
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    juce::MemoryBlock block;
    ASSERT_TRUE (work.getChildFile ("out/ModuleTree.dat").loadFileAsData (block));
    juce::ValueTree tree;
    ASSERT_TRUE (zstd::ZCompressor<vezu::PresetDictionaryProvider>().expand (block, tree).wasOk());

    // Follows the tree down to the node that held Kept before packing.
    const auto properties = tree.getChildWithName ("ChildProcessors")
                                .getChild (0)
                                .getChildWithName ("UIData")
                                .getChildWithName ("ContentProperties");
    juce::StringArray ids;

    for (const auto& c : properties)
        ids.add (c["id"].toString());

    // Kept stays in front, then come K and B from 10-Controls in document order, then P from
    // 20-Panels. Inner is missing because it is a child of P, as the next line checks.
    EXPECT_EQ (ids.joinIntoString (" "), "Kept K B P");
    EXPECT_EQ (properties.getChildWithProperty ("id", "P").getChild (0)["id"].toString(), "Inner");

    // Well-formed XML with a node that is no Component. The two valid files stay, so this one
    // alone makes the difference.
    project.getChildFile ("UIData/Interface/30-Broken.xml")
        .replaceWithText ("<Components><Panel id=\"X\"/></Components>");
    // One refused node fails the whole pack, and the message names its file. A second output
    // folder keeps the first result out of it.
    const auto refused = ProjectPacker (project, work.getChildFile ("out2")).packAll();
    work.deleteRecursively();

    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("30-Broken.xml"));
}

} // namespace
