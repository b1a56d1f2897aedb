// The embedded project as the start-up reads it: the resource table, the unpacked trees, and a
// processor built from them, also when a block is damaged.

#include "FrontendTestSupport.h"

#include "engine/files/FrontendHandler.h"
#include "engine/files/PooledAudioFileDataProvider.h"
#include "modules/effects/ConvolutionEffect.h"
#include "pools/compression/DictionaryProviders.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/PoolDataProvider.h"
#include "pools/pools/SharedPool.h"
#include "processors/core/ProcessorIterator.h"
#include "pools/compression/ZCompressor.h"

namespace
{

using namespace vezu;

// Provider picks the dictionary the block is expanded with, and each caller names the one
// belonging to its block: the preset dictionary for the module tree, the JavaScript one for the
// external files. The index must be one that has a block, because createStream gives null for
// others, such as 5 or 9, and the stream is used directly.
template <class Provider> juce::ValueTree unpack (int index)
{
    auto stream = EmbeddedResourceTable::getProductTable().createStream (index);
    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block);

    juce::ValueTree tree;
    zstd::ZCompressor<Provider> compressor;
    // EXPECT rather than ASSERT, because ASSERT_TRUE returns without a value and cannot be used in
    // a function that returns a tree. After a failure the tree still goes back to the caller,
    // whose own check of its type or entry ends the test.
    EXPECT_TRUE (compressor.expand (block, tree).wasOk());
    return tree;
}

// The order is part of the expectation: one test compares the whole list with the stored tree,
// another walks it in step with the built chain. The IDs are matched exactly, so the trailing
// space in "Parametriq EQ2 " has to stay.
const juce::StringArray effectIds{ "CalibGain",  "Input",           "Parametriq EQ2 ",
                                   "Preamp",     "UltraEqs",        "Parametriq EQ1",
                                   "PowerAmp",   "OsFade",          "CabRout",
                                   "ParaSeries", "CabRm0",          "CabMic",
                                   "CabIr",      "Routing Matrix1", "Convolution Reverb1",
                                   "Boost",      "Output",          "Dynamics1" };

/** Every property of the entry, and of each module below it, is what the module exports. */
void expectExportCarries (const juce::ValueTree& entry, const juce::ValueTree& exported)
{
    // The comparison runs one way: the export may carry properties the entry lacks, but not the
    // reverse. Values are compared as text, so a number and a string that print alike are equal. A
    // property missing from the export reads as empty text and fails against a stored value that
    // has any.
    for (int i = 0; i < entry.getNumProperties(); ++i)
    {
        const auto name = entry.getPropertyName (i);
        EXPECT_EQ (exported.getProperty (name).toString(), entry.getProperty (name).toString())
            << entry.getProperty ("ID").toString() << " " << name.toString();
    }

    const auto exportedChildren = exported.getChildWithName ("ChildProcessors");

    // An entry without a ChildProcessors node gives an invalid tree here, which iterates zero
    // times and so ends the recursion.
    for (const auto& child : entry.getChildWithName ("ChildProcessors"))
    {
        // Children are paired by ID, not by position, so a different order in the export is
        // accepted. A missing child ends only this level of the recursion; the level above goes on
        // with its next child.
        const auto match = exportedChildren.getChildWithProperty ("ID", child.getProperty ("ID"));
        ASSERT_TRUE (match.isValid()) << child.getProperty ("ID").toString();
        expectExportCarries (child, match);
    }
}

} // namespace

TEST (EmbeddedResourceTable, HandsOutIndependentStreamsOverTheBlocksAndNullElsewhere)
{
    const auto& table = EmbeddedResourceTable::getProductTable();

    // Covers both ends outside the table and the gaps inside it. Together with the last loop of
    // this test, each index from 0 to 9 is pinned as either null or a stream.
    for (const auto index : { -1, 5, 7, 9, 100 })
        EXPECT_EQ (table.createStream (index), nullptr) << index;

    auto first = table.createStream (EmbeddedResourceTable::SampleMaps);
    auto second = table.createStream (EmbeddedResourceTable::SampleMaps);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getTotalLength(), 28);
    // Equal data pointers show that both streams read the same memory rather than copies of it;
    // only the read position belongs to each stream.
    EXPECT_EQ (first->getData(), second->getData());

    first->skipNextBytes (10);
    EXPECT_EQ (second->getPosition(), 0);

    for (const auto index : { 0, 1, 2, 3, 4, 6, 8 })
        EXPECT_NE (table.createStream (index), nullptr) << index;
}

TEST (EmbeddedProject, ModuleTreeHoldsTheRootAndTheEighteenEffectsInOrder)
{
    const auto tree = unpack<PresetDictionaryProvider> (EmbeddedResourceTable::EmbeddedModuleTree);

    ASSERT_TRUE (tree.hasType ("Processor"));
    EXPECT_EQ (tree["Type"].toString(), "SynthChain");
    EXPECT_EQ (tree["ID"].toString(), "QuillardeVospAl");

    for (const auto* child : { "RoutingMatrix", "macro_controls", "MidiAutomation", "MPEData" })
        EXPECT_TRUE (tree.getChildWithName (child).isValid()) << child;

    EXPECT_EQ (tree.getChildWithName ("macro_controls").getNumChildren(), 8);
    EXPECT_EQ (tree.getChildWithName ("MidiAutomation").getNumChildren(), 0);

    // The effects sit two levels down: the root's ChildProcessors holds the FX chain, whose own
    // ChildProcessors holds the effects.
    const auto fx = tree.getChildWithName ("ChildProcessors").getChildWithProperty ("ID", "FX");
    ASSERT_TRUE (fx.isValid());

    juce::StringArray ids;
    for (const auto& effect : fx.getChildWithName ("ChildProcessors"))
        ids.add (effect["ID"].toString());

    EXPECT_EQ (ids, effectIds);
}

TEST (EmbeddedProject, ExternalFilesHoldTheSixChildrenTheNetworksAndTheFontIds)
{
    const auto tree = unpack<JavascriptDictionaryProvider> (EmbeddedResourceTable::EmbeddedExternalFilesTree);
    ASSERT_TRUE (tree.hasType ("ExternalFiles"));

    juce::StringArray children;
    for (const auto& c : tree)
        children.add (c.getType().toString());

    EXPECT_EQ (children, juce::StringArray ({ "ExternalScripts", "CustomFonts", "MarkdownDocs", "Networks",
                                              "WebViewResources", "DefaultPreset" }));

    const auto networks = tree.getChildWithName ("Networks");
    EXPECT_EQ (networks.getNumChildren(), 5);
    EXPECT_TRUE (networks.getChildWithProperty ("ID", "script_fx1").isValid());

    juce::StringArray fontIds;
    for (const auto& font : tree.getChildWithName ("CustomFonts"))
    {
        EXPECT_TRUE (font["Name"].toString().startsWith ("{PROJECT_FOLDER}"));
        // The stored Size has to equal the byte count of the binary Data beside it.
        EXPECT_EQ ((juce::int64) font["Size"], (juce::int64) font["Data"].getBinaryData()->getSize());
        // The FontId is optional: three fonts are expected below but only two IDs, so one font
        // goes without.
        if (font.hasProperty ("FontId"))
            fontIds.add (font["FontId"].toString());
    }
    // Sorting keeps the check independent of the order in which the fonts are stored.
    fontIds.sort (false);
    EXPECT_EQ (tree.getChildWithName ("CustomFonts").getNumChildren(), 3);
    EXPECT_EQ (fontIds, juce::StringArray ({ "bold", "regular" }));

    const auto defaultPreset = tree.getChildWithName ("DefaultPreset");
    ASSERT_EQ (defaultPreset.getNumChildren(), 1);
    EXPECT_TRUE (defaultPreset.getChild (0).hasType ("Preset"));
}

TEST (FrontendStartUp, RestoresTheEmbeddedRootAndReportsEveryModuleItCannotBuild)
{
    // Declared before the processor, so it is destroyed after it and the settings folder stays in
    // place for the processor's whole life.
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    auto& root = p->getRootChain();
    EXPECT_EQ (root.getId(), "QuillardeVospAl");
    EXPECT_EQ (p->getName(), "Orvallis");

    // The effects whose types exist are built in order; every other slot is reported.
    auto* fx = root.getEffectChain();
    ASSERT_NE (fx, nullptr);
    const auto unbuilt = p->getUnbuiltModules().joinIntoString ("\n");
    int built = 0, unbuiltEffects = 0;

    // built is both a count and the position in the real chain, and moves only on a match. If
    // "Input" could not be built, the chain would hold "CalibGain" and then "Parametriq EQ2 ": at
    // "Input" built is 1, the ID there differs, and the report must name the slot; the next ID
    // then matches position 1. An effect out of order never matches, so its slot fails unless it
    // was reported.
    for (const auto& id : effectIds)
    {
        // The bounds test comes first, so getProcessor is not asked for a position past the end
        // once the chain is used up.
        if (built < fx->getHandler()->getNumProcessors() && fx->getHandler()->getProcessor (built)->getId() == id)
            ++built;
        else if (unbuilt.contains ("for " + id + " in FX"))
            ++unbuiltEffects;
        else
            ADD_FAILURE() << "effect slot " << id << " neither built nor reported";
    }

    // An effect in the chain that the list does not name would leave built short of the chain's
    // length.
    EXPECT_EQ (built, fx->getHandler()->getNumProcessors());
    EXPECT_EQ (built + unbuiltEffects, 18);
    // Without this, a chain with no effects and eighteen reports would satisfy the two checks
    // above.
    EXPECT_GT (built, 0);

    // Unbuilt modules are allowed, but not silently: if there are some, the overlay has to say so
    // and the console has to name each one.
    if (!p->getUnbuiltModules().isEmpty())
    {
        EXPECT_EQ (p->getCurrentOverlayState(), OverlayMessageBroadcaster::CustomErrorMessage);
        EXPECT_TRUE (p->getOverlayTextMessage().contains ("could not be built"));

        // Drained once, before the loop, so that each entry is looked up in the same text.
        const auto console = test::drainConsole (*p);
        for (const auto& entry : p->getUnbuiltModules())
            EXPECT_TRUE (console.joinIntoString ("\n").contains (entry)) << entry;
    }

    // The pools took their streams over.
    EXPECT_EQ (p->getNumPoolStreams(), 0);
    auto* audioPool = p->getFrontendHandler()->getPoolCollection()->getAudioSampleBufferPool();
    EXPECT_EQ (audioPool->getDataProvider()->getListOfAllEmbeddedReferences().size(), 3);
    EXPECT_TRUE (p->getNetworkTree().getChildWithProperty ("ID", "script_fx1").isValid());
    EXPECT_TRUE (p->getDefaultPreset().hasType ("Preset"));
}

TEST (FrontendStartUp, InstallsTheFactoryPresetsOnlyWhenTheFolderIsMissing)
{
    test::ScopedSettingsFolder settings;
    const auto folder = getUserPresetFolder();

    // The processor is created and destroyed at once; the test looks only at what its start-up
    // leaves on disk.
    test::createProductProcessor().reset();
    EXPECT_TRUE (folder.getChildFile ("FACTORY/FACTORY.preset").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("QUORVANE").isDirectory());

    // A folder the user already has is left as it is.
    folder.getChildFile ("FACTORY/FACTORY.preset").deleteFile();
    // Only one file was deleted, so the folder still exists at this second start. Had the presets
    // been installed again, the file would be back.
    test::createProductProcessor().reset();
    EXPECT_FALSE (folder.getChildFile ("FACTORY/FACTORY.preset").existsAsFile());
}

TEST (FrontendStartUp, DamagedBlocksGiveAWorkingProcessorAndAReport)
{
    struct Case
    {
        const char* what;
        int index;
        // Looked for in the overlay text as it stands and in the console after "The embedded ".
        const char* reported;
    };

    const Case cases[] = {
        { "module tree", EmbeddedResourceTable::EmbeddedModuleTree, "module tree" },
        { "external files", EmbeddedResourceTable::EmbeddedExternalFilesTree, "external files" },
    };

    // Declared outside the loop so that it outlives each table and processor given its address.
    // The fixed seed makes the damage the same on each run.
    juce::MemoryBlock garbage (3000);
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::ScopedSettingsFolder settings;

        // Plain auto takes a copy, so setBlock is called on this case's own table and not on the
        // one the other tests ask for.
        auto table = EmbeddedResourceTable::getProductTable();
        table.setBlock (c.index, garbage.getData(), garbage.getSize());

        auto p = createFrontendProcessor (table);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getCurrentOverlayState(), OverlayMessageBroadcaster::CustomErrorMessage);
        EXPECT_TRUE (p->getOverlayTextMessage().contains (c.reported)) << p->getOverlayTextMessage();
        EXPECT_TRUE (
            test::drainConsole (*p).joinIntoString ("\n").contains ("The embedded " + juce::String (c.reported)));

        if (c.index == EmbeddedResourceTable::EmbeddedModuleTree)
        {
            EXPECT_EQ (p->getRootChain().getId(), "");
        }

        // It still renders.
        p->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        // A new AudioBuffer's samples are uninitialised, so it is cleared before the single
        // impulse is set; stray values could otherwise fail the finite check below.
        buffer.clear();
        buffer.setSample (0, 10, 0.5f);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);

        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));

        // Without a module tree the main chain has no effects: the block passes unchanged.
        if (c.index == EmbeddedResourceTable::EmbeddedModuleTree)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.5f);
        }
    }
}

TEST (FrontendStartUp, NothingThrownDuringStartUpReachesTheHost)
{
    test::ScopedSettingsFolder settings;

    // One case for each way a start-up can go wrong: a standard exception, a thrown string, a type
    // carrying no text at all, and no exception but also no processor.
    const std::function<std::unique_ptr<FrontendProcessor>()> failing[] = {
        []() -> std::unique_ptr<FrontendProcessor> { throw std::runtime_error ("bad block"); },
        []() -> std::unique_ptr<FrontendProcessor> { throw juce::String ("bad text"); },
        []() -> std::unique_ptr<FrontendProcessor> { throw 42; },
        []() -> std::unique_ptr<FrontendProcessor> { return nullptr; },
    };

    for (const auto& startUp : failing)
    {
        std::unique_ptr<juce::AudioProcessor> p;
        // createPluginInstance hands over a raw pointer, which p owns from here on. If it threw, p
        // would stay null and the next check would end the test.
        EXPECT_NO_THROW (p.reset (createPluginInstance (startUp)));
        ASSERT_NE (p, nullptr);

        auto* frontend = dynamic_cast<FrontendProcessor*> (p.get());
        ASSERT_NE (frontend, nullptr);
        EXPECT_EQ (frontend->getCurrentOverlayState(), OverlayMessageBroadcaster::CriticalCustomErrorMessage);
        EXPECT_TRUE (test::drainConsole (*frontend).joinIntoString ("\n").contains ("could not start"));
    }
}

TEST (FrontendStartUp, ConvolutionsFindTheirResponsesInTheEmbeddedAudioPool)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    std::map<juce::String, int> lengths;
    ProcessorIterator<ConvolutionEffect> it (&p->getRootChain());

    while (auto* c = it.getNextProcessor())
    {
        lengths[c->getId()] = c->getSampleRange().getLength();

        // Loaded by reference into the module's audio-file slot, through the main controller's pool.
        EXPECT_NE (dynamic_cast<PooledAudioFileDataProvider*> (c->getBuffer().getProvider()), nullptr);

        // The module tree stores the tube mic; the default preset picks the first of the list.
        if (c->getId() == "CabIr")
        {
            EXPECT_EQ (c->getBuffer().toBase64String(), "{PROJECT_FOLDER}Amp/DYN7B.wav");
        }
    }

    // The size is checked before the lookups, because operator[] on a map inserts a missing key
    // with the value 0 and would change the count.
    ASSERT_EQ (lengths.size(), 2u);
    EXPECT_EQ (lengths["CabIr"], 1024);
    EXPECT_EQ (lengths["Convolution Reverb1"], 20045);
}

TEST (FrontendStartUp, TheLooperIsBuiltBypassedAndExportsItsEntryBack)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    // Unpacked afresh from the block, so the expected values do not pass through the processor
    // under test.
    const auto tree = unpack<PresetDictionaryProvider> (EmbeddedResourceTable::EmbeddedModuleTree);
    const auto entry = tree.getChildWithName ("ChildProcessors").getChildWithProperty ("ID", "Audio Loop Player1");
    ASSERT_TRUE (entry.isValid());

    auto& root = p->getRootChain();
    Processor* looper = nullptr;

    // Searches only the root's direct children, which is also where the stored entry was found.
    for (int i = 0; i < root.getNumChildProcessors(); ++i)
        if (auto* c = root.getChildProcessor (i); c != nullptr && c->getId() == "Audio Loop Player1")
            looper = c;

    ASSERT_NE (looper, nullptr);
    EXPECT_EQ (looper->getType().toString(), "AudioLooper");
    EXPECT_TRUE (looper->isBypassed());
    EXPECT_EQ (looper->getAttribute (4), 1.0f);

    expectExportCarries (entry, looper->exportAsValueTree());
    // Reports are searched for the module's type here, not for its ID.
    EXPECT_FALSE (p->getUnbuiltModules().joinIntoString ("\n").contains ("AudioLooper"));
}
