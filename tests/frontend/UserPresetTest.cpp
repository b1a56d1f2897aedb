// User presets of the product: the default preset at start-up, a preset saved by one instance
// and loaded into another, and an undone load.

#include "FrontendTestSupport.h"
#include "support/TestPaths.h"

#include "engine/userpresets/UserPresetHandler.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendStartup.h"
#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/api/content/ScriptUserPresetHandler.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"

#include <thread>

namespace
{

using namespace vezu;

// Loads, saves and restores presets through the preset handler and reads the result back from a
// freshly made preset tree, so the checks see what a save would write. Most tests swap in a small
// interface with three known controls; the selector tests keep the product's own interface, built
// by the rig. Two tests unpack preset banks into a temporary folder without a processor. Script
// callbacks, host notifications and the selector react through the message loop, so those tests
// pump it until the expected value appears, and the settings folder outlives the processors that
// use it.
juce::var controlValue (UserPresetHandler& h, const juce::String& id)
{
    return h.createUserPreset().getChildWithName ("Content").getChildWithProperty ("id", id)["value"];
}

// ValueTree handles share their data, so without the deep copy the caller's preset would change as
// well. The control's child is changed through such a handle, which is why copy itself holds the
// new value.
juce::ValueTree withControl (const juce::ValueTree& preset, const juce::String& id, const juce::var& value)
{
    auto copy = preset.createCopy();
    copy.getChildWithName ("Content").getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    return copy;
}

// The controls' values compared as the floats the components keep.
bool sameControls (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto ca = a.getChildWithName ("Content"), cb = b.getChildWithName ("Content");

    // Trees without any control count as different. Otherwise two presets that both failed to hold
    // controls would compare as equal.
    if (ca.getNumChildren() != cb.getNumChildren() || ca.getNumChildren() == 0)
        return false;

    // Goes by position, so the same controls in another order are different too. Stored numbers
    // are doubles, and narrowing both to float ignores digits that a component would not keep.
    for (int i = 0; i < ca.getNumChildren(); ++i)
        if (ca.getChild (i)["id"] != cb.getChild (i)["id"] ||
            (float) (double) ca.getChild (i)["value"] != (float) (double) cb.getChild (i)["value"])
            return false;

    return true;
}

// Three of the product's controls, each starting away from the default preset's value.
JavascriptMidiProcessor* useSmallInterface (FrontendProcessor& p, const juce::String& extra = {})
{
    // The ranges leave room for the values the tests use, such as 7.25 and 9.5 for "Drive" and
    // -4.23 for "Input". The extra code follows the controls, and "Drive" stays the first of them.
    return test::replaceInterfaceScript (p, "Content.makeFrontInterface(1000, 600);\n"
                                            "const var k1 = Content.addKnob(\"Drive\", 0, 0);\n"
                                            "k1.set(\"max\", 10);\n"
                                            "const var k2 = Content.addKnob(\"Input\", 0, 50);\n"
                                            "k2.set(\"min\", -24); k2.set(\"max\", 24);\n"
                                            "const var b1 = Content.addButton(\"UltraHigh\", 0, 100);\n" +
                                                extra);
}

// The product prepared to play in a settings folder of its own, with its interface script and
// the interface's preset selector (null where either is missing).
struct PresetSelectorRig
{
    // Runs after all members below are initialised, so the interface and the selector are looked
    // up before the processor is prepared.
    PresetSelectorRig() { p->prepareToPlay (48000.0, 512); }

    // The members depend on their order: the folder must be in place before the processor is
    // created, and the handler, the interface and the selector are taken from that processor.
    // Destruction runs the other way round, so the folder goes last.
    test::ScopedSettingsFolder settings;
    std::unique_ptr<FrontendProcessor> p = test::createProductProcessor();
    UserPresetHandler& h = p->getUserPresetHandler();
    JavascriptMidiProcessor* interface = test::findInterfaceScript (*p);
    // The cast gives null if the component has another type, and a missing interface is not asked
    // for its content. Tests check both pointers before use.
    ScriptingApi::Content::ScriptComboBox* selector =
        interface == nullptr ? nullptr
                             : dynamic_cast<ScriptingApi::Content::ScriptComboBox*> (
                                   interface->getContent()->getComponent ("PresetSelector"));
};

struct Folder
{
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-user-presets", "", false);
};

} // namespace

TEST (UserPresets, TheDefaultPresetGivesTheControlsTheirValuesAndDefaults)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto& h = p->getUserPresetHandler();
    EXPECT_EQ (h.getCurrentlyLoadedFile(), juce::File());

    useSmallInterface (*p);
    // Called once the small interface is in place, so that values and defaults are set for its
    // three controls and not for those of the interface it replaced.
    h.initDefaultPresetManager ({});
    EXPECT_EQ (h.getCurrentlyLoadedFile(), juce::File());

    // In the order the script creates the controls, because the loop over control indices below
    // relies on it.
    const std::pair<const char*, double> expected[] = { { "Drive", 1.5 }, { "Input", -4.23 }, { "UltraHigh", 1.0 } };

    for (const auto& [id, value] : expected)
    {
        EXPECT_FLOAT_EQ ((float) (double) controlValue (h, id), (float) value) << id;
        // The current value and the default are separate answers of the handler, and after
        // start-up both must be the default preset's.
        EXPECT_FLOAT_EQ ((float) (double) h.getDefaultValue (id), (float) value) << id;
    }

    // By control index: the interface's own order; past either end there is none.
    auto* defaults = h.getDefaultPresetManager();
    ASSERT_NE (defaults, nullptr);

    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ ((float) (double) defaults->getDefaultValueForIndex (i), (float) expected[i].second) << i;

    // The nearest indices outside the three controls, one on each side. They give a void value,
    // not a zero that could pass for a real default.
    for (int i : { -1, 3 })
        EXPECT_TRUE (defaults->getDefaultValueForIndex (i).isVoid()) << i;

    // The preset tree has the file's layout.
    const auto preset = h.createUserPreset();
    juce::StringArray types;
    for (const auto& c : preset)
        types.add (c.getType().toString());
    // A preset file puts the controls first and calls them Content, unlike the host chunk, where
    // automation comes first and the controls are InterfaceData.
    EXPECT_EQ (types.joinIntoString (","), "Content,MidiAutomation,MPEData");
    EXPECT_EQ (preset["Version"].toString(), "1.0.1");
    EXPECT_EQ (preset.getChildWithName ("Content")["Processor"].toString(), "Interface");
    EXPECT_EQ (preset.getChildWithName ("Content").getNumChildren(), 3);
}

TEST (UserPresets, ASavedPresetLoadsIntoAnotherInstanceAndAnUndoneLoadBringsTheOldStateBack)
{
    test::ScopedSettingsFolder settings;
    Folder presets;
    auto a = test::createProductProcessor();
    auto b = test::createProductProcessor();

    // The same folder and the same controls on both sides, so that the file saved by one can be
    // found and matched by id in the other.
    for (auto* p : { a.get(), b.get() })
    {
        p->getUserPresetHandler().setUserPresetFolder (presets.folder);
        useSmallInterface (*p);
    }

    auto& ha = a->getUserPresetHandler();
    auto& hb = b->getUserPresetHandler();

    // Starts from the default preset with only "Drive" changed. 7.25 is exact as a float, so the
    // check after it can compare without a tolerance.
    ha.loadUserPresetFromValueTree (withControl (a->getDefaultPreset(), "Drive", 7.25), {});
    ASSERT_EQ ((double) controlValue (ha, "Drive"), 7.25);
    ASSERT_TRUE (ha.savePreset ("Driven").wasOk());

    const auto file = presets.folder.getChildFile ("Driven.preset");
    // A snapshot to compare with after the undo. The handler builds a new tree for each call, so
    // the load does not touch this one.
    const auto before = hb.createUserPreset();
    // Never written to disk; it only gives the handler a file name that the undo has to bring
    // back.
    const auto previous = presets.folder.getChildFile ("Before.preset");
    hb.setCurrentlyLoadedFile (previous);

    hb.setUseUndoForPresetLoading (true);
    // With the history emptied just before the load, the single undo below can only take back the
    // load.
    b->getControlUndoManager()->clearUndoHistory();
    ASSERT_TRUE (hb.loadUserPreset (file).wasOk());
    EXPECT_TRUE (sameControls (hb.createUserPreset(), ha.createUserPreset()));
    // Without this check the undo would prove nothing: had the load left the controls as they
    // were, the comparison after the undo would pass as well.
    EXPECT_FALSE (sameControls (hb.createUserPreset(), before));
    EXPECT_EQ (hb.getCurrentlyLoadedFile(), file);

    ASSERT_TRUE (b->getControlUndoManager()->undo());
    EXPECT_TRUE (sameControls (hb.createUserPreset(), before));
    EXPECT_EQ (hb.getCurrentlyLoadedFile(), previous);
}

namespace
{

// Packs a tree the way installEmbeddedUserPresets expects it, compressed with the user preset
// dictionary. The check is an EXPECT because an ASSERT returns without a value and can't be used
// in a function that returns one.
juce::MemoryBlock packed (const juce::String& xml)
{
    juce::MemoryBlock block;
    zstd::ZCompressor<UserPresetDictionaryProvider> compressor;
    EXPECT_TRUE (compressor.compress (juce::ValueTree::fromXml (xml), block).wasOk());
    return block;
}

} // namespace

TEST (UserPresets, TheFactoryBankIsExtractedOnlyInsideItsFolderAndOnlyWhole)
{
    Folder root;
    const auto target = root.folder.getChildFile ("User Presets");

    // One preset inside a category, one directly in its bank, and a bank without presets.
    const auto good = packed ("<UserPresets><Bank FileName=\"FACTORY\" isDirectory=\"1\">"
                              "<Category FileName=\"Clean\" isDirectory=\"1\"><PresetFile FileName=\"One\" "
                              "isDirectory=\"0\"><Preset Version=\"1.0.1\"/></PresetFile></Category>"
                              "<PresetFile FileName=\"Two\" isDirectory=\"0\"><Preset/></PresetFile></Bank>"
                              "<Bank FileName=\"USER\" isDirectory=\"1\"/></UserPresets>");

    // The result counts presets and not folders: "One" and "Two" give 2, although two banks and a
    // category are created as well.
    EXPECT_EQ (installEmbeddedUserPresets (good.getData(), good.getSize(), target), 2);
    const auto one = target.getChildFile ("FACTORY/Clean/One.preset");
    EXPECT_TRUE (one.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (target.getChildFile ("FACTORY/Two.preset").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("USER").isDirectory());

    // An existing folder, even an emptied one, is left alone.
    target.deleteRecursively();
    target.createDirectory();
    // Zero installed, and the folder stays empty: its mere existence decides, not what it
    // contains.
    EXPECT_EQ (installEmbeddedUserPresets (good.getData(), good.getSize(), target), 0);
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    target.deleteRecursively();

    // A block that does not unpack, or unpacks to something else, leaves the empty folder, so
    // the next start does not try again.
    const juce::MemoryBlock notPacked ("not a packed block", 18);
    const auto otherTree = packed ("<Presets/>");

    // One block fails to decompress, the other decompresses into a tree with the wrong root.
    for (const auto* block : { &notPacked, &otherTree })
    {
        EXPECT_EQ (installEmbeddedUserPresets (block->getData(), block->getSize(), target), 0);
        EXPECT_TRUE (target.isDirectory());
        EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        // The folder has to go before the next block. Otherwise that call would return 0 because
        // the folder exists, without looking at the block.
        target.deleteRecursively();
    }

    // Names that climb up, climb up by way of a subfolder, start at the root, contain a backslash,
    // or are the parent folder itself.
    const char* hostileNames[] = { "../Escaped", "sub/../../Escaped", "/tmp/Escaped", "a\\b", ".." };

    for (auto* name : hostileNames)
    {
        // Each name is tried as a file and as a folder, since either could be created outside its
        // place.
        for (auto* isDirectory : { "0", "1" })
        {
            // The valid preset "Fine" stands before the bad name. An installer that wrote entries
            // as it met them would leave it behind, so a missing target shows that one bad name
            // rejects the whole bank.
            const auto bad =
                packed (juce::String ("<UserPresets><Bank FileName=\"FACTORY\" isDirectory=\"1\">"
                                      "<PresetFile FileName=\"Fine\" isDirectory=\"0\"><Preset/>"
                                      "</PresetFile><PresetFile FileName=\"") +
                        name + "\" isDirectory=\"" + isDirectory + "\"><Preset/></PresetFile></Bank></UserPresets>");

            EXPECT_EQ (installEmbeddedUserPresets (bad.getData(), bad.getSize(), target), 0) << name;
            // Here no folder is left, unlike after a block that can't be unpacked, where an empty
            // one stays and stops the next attempt.
            EXPECT_FALSE (target.exists()) << name << ": the next start tries again";
            EXPECT_FALSE (root.folder.getChildFile ("Escaped.preset").exists()) << name;
            EXPECT_FALSE (root.folder.getChildFile ("Escaped").exists()) << name;
        }
    }
}

// The product's own bank, as a first start installs it: the banks as folders and every preset
// as the product sources hold it.
TEST (UserPresets, TheEmbeddedFactoryBankInstallsAsTheProductsPresetFolder)
{
    Folder root;
    const auto target = root.folder.getChildFile ("User Presets");
    const auto block = EmbeddedResourceTable::getProductTable().createStream (EmbeddedResourceTable::UserPresets);
    // An assertion, because the stream is read through this pointer in the next step.
    ASSERT_NE (block, nullptr);

    EXPECT_EQ (installEmbeddedUserPresets (block->getData(), block->getDataSize(), target), 36);

    juce::StringArray banks;
    // Not recursive, so only the banks are listed and not the categories in them.
    for (const auto& f : target.findChildFiles (juce::File::findDirectories, false))
        banks.add (f.getFileName());
    // A folder listing comes in no fixed order, so the names are sorted before they are compared
    // as one text.
    banks.sort (false);
    EXPECT_EQ (banks.joinIntoString (","), "FACTORY,QUORVANE,USER");
    EXPECT_EQ (target.getChildFile ("USER").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto sources = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR).getChildFile ("UserPresets");
    const auto presets = sources.findChildFiles (juce::File::findFiles, true, "*.preset");
    // The same number as was installed. With every source found below, the installed folder
    // therefore holds no preset beyond them.
    EXPECT_EQ (presets.size(), 36);

    for (const auto& source : presets)
    {
        // The path below the source folder carries the bank and any category, so a preset
        // installed in the wrong place fails as missing.
        const auto path = source.getRelativePathFrom (sources);
        const auto installed = target.getChildFile (path);
        ASSERT_TRUE (installed.existsAsFile()) << path;

        // Compared as raw bytes: the installer writes the files from a tree, and even a difference
        // in line ends or the XML header would show.
        juce::MemoryBlock expected, written;
        source.loadFileAsData (expected);
        installed.loadFileAsData (written);
        EXPECT_EQ (written, expected) << path;
    }
}

TEST (UserPresets, TheInterfaceScriptHearsOfLoadsAndSavesAndMayRewriteALoad)
{
    test::ScopedSettingsFolder settings;
    Folder presets;
    auto p = test::createProductProcessor();
    auto& h = p->getUserPresetHandler();
    h.setUserPresetFolder (presets.folder);

    // The script keeps the path of the last load and the last save in variables the test can read.
    // Its pre-callback overwrites the first control, which is "Drive", with 9.5.
    auto* ui = useSmallInterface (*p, "const var uph = Engine.createUserPresetHandler();\n"
                                      "var loaded = ''; var saved = '';\n"
                                      "uph.setPostCallback(function(f) { loaded = f.toString(0); });\n"
                                      "uph.setPostSaveCallback(function(f) { saved = f.toString(0); });\n"
                                      "uph.setEnableUserPresetPreprocessing(true, false);\n"
                                      "uph.setPreCallback(function(p) { p.Content[0].value = 9.5; });\n");
    ASSERT_NE (ui, nullptr);

    ASSERT_TRUE (h.savePreset ("Saved").wasOk());
    const auto file = presets.folder.getChildFile ("Saved.preset");
    auto* engine = ui->getScriptEngine();
    // The callback need not have run when savePreset returns, so the message loop is pumped until
    // the script's variable holds the path.
    EXPECT_TRUE (test::pumpUntil ([&] { return engine->evaluate ("saved").toString() == file.getFullPathName(); }));

    ASSERT_TRUE (h.loadUserPreset (file).wasOk());
    EXPECT_TRUE (test::pumpUntil ([&] { return engine->evaluate ("loaded").toString() == file.getFullPathName(); }));
    // 9.5 is the number the pre-callback wrote, so the load used the tree as the script left it
    // and not as the file holds it.
    EXPECT_FLOAT_EQ ((float) (double) controlValue (h, "Drive"), 9.5f);
}

// A stored value nested past the JSON reader's limit once overflowed the stack when the preset
// was unpacked for the script: the script sees the stored text, and the control gets the void
// value a refused JSON text gives (0, within its range).
TEST (UserPresets, AStoredJsonValueThatIsRefusedReachesThePreCallbackAsUndefined)
{
    test::ScopedSettingsFolder settings;
    Folder presets;
    auto p = test::createProductProcessor();
    auto& h = p->getUserPresetHandler();
    h.setUserPresetFolder (presets.folder);

    // Finds "Drive" by id and keeps only the type of its value, which is enough to tell undefined
    // from text or a number.
    auto* ui = useSmallInterface (*p, "const var uph = Engine.createUserPresetHandler();\n"
                                      "var seen = '';\n"
                                      "uph.setEnableUserPresetPreprocessing(true, true);\n"
                                      "uph.setPreCallback(function(p) { for (c in p.Content) if (c.id == 'Drive') "
                                      "seen = typeof c.value; });\n");
    ASSERT_NE (ui, nullptr);

    // The refused value ends up as 0, so a control that already stood at 0 could not show that the
    // load reached it.
    ASSERT_NE ((double) controlValue (h, "Drive"), 0.0) << "the load must change it";
    const auto file = presets.folder.getChildFile ("Deep.preset");
    // The prefix marks the stored text as JSON, and 100000 opening brackets follow that are never
    // closed. The preset is otherwise an ordinary one of this interface.
    const auto deep = withControl (h.createUserPreset(), "Drive", "JSON" + juce::String::repeatedString ("[", 100000));
    // Written as a file and loaded from there, so the text takes the whole way through the XML
    // reader and the preset handler.
    ASSERT_TRUE (deep.createXml()->writeTo (file));

    ASSERT_TRUE (h.loadUserPreset (file).wasOk());
    EXPECT_EQ (ui->getScriptEngine()->evaluate ("seen").toString(), "void") << "typeof undefined";
    EXPECT_EQ ((double) controlValue (h, "Drive"), 0.0);
}

TEST (UserPresets, OlderVersionsAreToldApart)
{
    // Missing parts count as lower, so "1.0" and the empty text are older than 1.0.1. An equal
    // version is not old, and a leading v of either case is ignored: "v1.0.2" compares as 1.0.2.
    const std::pair<const char*, bool> cases[] = { { "1.0.0", true },   { "0.9.9", true },  { "1.0", true },
                                                   { "", true },        { "1.0.1", false }, { "2.0.0", false },
                                                   { "v1.0.2", false }, { "V1.1.0", false } };

    for (const auto& [text, old] : cases)
        EXPECT_EQ (ScriptUserPresetHandler::isOldVersion (text, "1.0.1"), old) << text;
}

TEST (UserPresets, TheDefaultPresetAtStartIsNoHostEditWhileAControlChangeIs)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    juce::AudioProcessorParameter* drive = nullptr;
    // Parameters are found by name, as a host shows them. A missing one leaves the pointer null
    // and ends the test at the assertion below.
    for (auto* parameter : p->getParameters())
        if (parameter->getName (64) == "Drive")
            drive = parameter;

    ASSERT_NE (drive, nullptr);

    // Counts value changes and ignores gestures.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    } counter;

    // The values the default preset gave at start-up are what the host reads, not edits it would
    // record (nor calls it would get from the engine's thread while it sets the instance up).
    drive->addListener (&counter);
    // Runs the message loop for 300 ms, so that notifications still waiting from start-up would
    // arrive and be counted. A zero read without this could just mean that they had not been
    // delivered yet.
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); };
    pump();
    EXPECT_EQ (counter.changes, 0);

    // A control the user or the script changes is an edit, and a host value from another thread
    // reaches the control, also once the interface's timers have paused for want of an editor.
    ASSERT_TRUE (test::pumpUntil ([&] { return p->getGlobalUIUpdater()->isSuspended(); }));

    auto* interface = test::findInterfaceScript (*p);

    ASSERT_NE (interface, nullptr);
    auto* component = interface->getContent()->getComponent ("Drive");
    ASSERT_NE (component, nullptr);

    // The component takes the value and the script's control callback is then run for it; the host
    // has to hear of the change after that.
    component->setValue (4.0);
    interface->controlCallback (component, 4.0);
    EXPECT_TRUE (test::pumpUntil ([&] { return counter.changes > 0; }));
    // The host sees a normalised value: 4 in the control's range of 0 to 10 is 0.4.
    EXPECT_NEAR (drive->getValue(), 0.4f, 1.0e-6f);

    // The thread is joined before the check, so the host's call has returned when the loop starts.
    // The control still changes later, on the way through the message loop, and 0.7 of 0 to 10
    // becomes 7.
    std::thread hostThread ([drive] { drive->setValue (0.7f); });
    hostThread.join();
    EXPECT_TRUE (test::pumpUntil ([&] { return std::abs ((double) component->getValue() - 7.0) < 1.0e-4; }))
        << (double) component->getValue();

    // The counter is destroyed before the processor that owns the parameter, so it must not stay
    // registered.
    drive->removeListener (&counter);
}

TEST (UserPresets, ThePresetSelectorListsTheFolderLoadsThePickAndShowsEveryLoad)
{
    PresetSelectorRig rig;
    auto& h = rig.h;
    auto* interface = rig.interface;

    ASSERT_NE (interface, nullptr);
    auto* selector = rig.selector;
    ASSERT_NE (selector, nullptr);

    const auto items = selector->getItemList();
    // One item per preset file, so no preset is missing from the list or listed twice without
    // being noticed.
    ASSERT_EQ (items.size(), h.getPresetFiles().size());

    // Reads "Drive" straight from the preset file, past the handler, so the expected value does
    // not depend on the code under test. The path has no extension and must name an existing
    // preset, as the parsed XML is used unchecked.
    const auto storedDrive = [&] (const juce::String& path)
    {
        const auto xml = juce::parseXML (h.getUserPresetFolder().getChildFile (path + ".preset"));
        return (double) juce::ValueTree::fromXml (*xml).getChildWithName ("Content").getChildWithProperty (
            "id", "Drive")["value"];
    };

    // Picked in the selector: the preset loads.
    const auto fuzz = items.indexOf ("QUORVANE::Fuzz Wall");
    ASSERT_GE (fuzz, 0) << items.joinIntoString (", ");
    // The selector's value counts from 1, so the item at index fuzz has the value fuzz + 1.
    selector->setValue (fuzz + 1);
    interface->controlCallback (selector, fuzz + 1);
    EXPECT_TRUE (test::pumpUntil (
        [&] { return std::abs ((double) controlValue (h, "Drive") - storedDrive ("QUORVANE/Fuzz Wall")) < 1.0e-4; }));

    // Loaded elsewhere: the selector shows it.
    const auto clean = items.indexOf ("FACTORY::Clean DI");
    ASSERT_GE (clean, 0);
    // This load bypasses the selector, which has to follow by itself to the item's index plus one.
    ASSERT_TRUE (h.loadUserPreset (h.getUserPresetFolder().getChildFile ("FACTORY/Clean DI.preset")).wasOk());
    EXPECT_TRUE (test::pumpUntil ([&] { return (int) selector->getValue() == clean + 1; }))
        << (int) selector->getValue();
    EXPECT_NEAR ((double) controlValue (h, "Drive"), storedDrive ("FACTORY/Clean DI"), 1.0e-4);
}

// The selector names the loaded preset: the default one at start, one loaded by the browser, the
// one a restored state names; and it marks it changed once a control moves off the loaded value.
TEST (UserPresets, ThePresetSelectorNamesTheLoadedPresetAndMarksItChanged)
{
    PresetSelectorRig rig;
    auto& p = rig.p;
    auto& h = rig.h;
    auto* interface = rig.interface;
    ASSERT_NE (interface, nullptr);
    auto* selector = rig.selector;
    auto* drive = interface->getContent()->getComponent ("Drive");
    // Both are needed by the lambdas below, which use them without a check.
    ASSERT_TRUE (selector != nullptr && drive != nullptr);

    // What the box shows: its item, or with none picked its text.
    const auto shown = [selector]
    {
        // A value of 0 means no item is picked: it gives index -1, which is out of range, and the
        // box's text is used instead.
        const auto items = selector->getItemList();
        const auto index = (int) selector->getValue() - 1;
        return juce::isPositiveAndBelow (index, items.size()) ? items[index]
                                                              : selector->getPropertyValue ("text").toString();
    };

    // Polls through the message loop, because the selector follows loads and edits with a delay.
    const auto shows = [&] (const juce::String& text) { return test::pumpUntil ([&] { return shown() == text; }); };

    const auto turnDrive = [&]
    {
        // Jumps to the other side of 5, so the value moves by at least 2.5 wherever it stood. From
        // 1.5 it goes to 7.5, from 7.5 to 2.5, and a call never leaves the control unchanged.
        const auto v = (double) drive->getValue() < 5.0 ? 7.5 : 2.5;
        drive->setValue (v);
        interface->controlCallback (drive, v);
    };

    // The default preset is shown by name at the start, before anything has been picked or loaded
    // by hand.
    EXPECT_TRUE (shows ("FACTORY::FACTORY")) << shown();
    turnDrive();
    EXPECT_TRUE (shows ("FACTORY::FACTORY *")) << shown();

    ASSERT_TRUE (h.loadUserPreset (h.getUserPresetFolder().getChildFile ("FACTORY/Clean DI.preset")).wasOk());
    EXPECT_TRUE (shows ("FACTORY::Clean DI")) << shown();

    // Two states of the same preset, one taken as loaded and one after an edit. They differ in the
    // control and not in the preset they name.
    juce::MemoryBlock cleanDi, editedCleanDi;
    p->getStateInformation (cleanDi);
    turnDrive();
    EXPECT_TRUE (shows ("FACTORY::Clean DI *")) << shown();
    p->getStateInformation (editedCleanDi);

    // Another preset is loaded and edited before the restores, so the first of them has to change
    // the name and also remove the mark.
    ASSERT_TRUE (h.loadUserPreset (h.getUserPresetFolder().getChildFile ("QUORVANE/Fuzz Wall.preset")).wasOk());
    EXPECT_TRUE (shows ("QUORVANE::Fuzz Wall")) << shown();
    turnDrive();
    EXPECT_TRUE (shows ("QUORVANE::Fuzz Wall *")) << shown();

    // A restored state names its preset, and is changed where it holds edits of it.
    p->setStateInformation (cleanDi.getData(), (int) cleanDi.getSize());
    EXPECT_TRUE (shows ("FACTORY::Clean DI")) << shown();
    // This state names the preset already shown, so the mark must come from its values differing
    // from the preset's and not from a change of name.
    p->setStateInformation (editedCleanDi.getData(), (int) editedCleanDi.getSize());
    EXPECT_TRUE (shows ("FACTORY::Clean DI *")) << shown();
    // The other direction: the unedited state has to take the mark away again.
    p->setStateInformation (cleanDi.getData(), (int) cleanDi.getSize());
    EXPECT_TRUE (shows ("FACTORY::Clean DI")) << shown();
    // After a restore the selector must still watch the controls, so a later edit marks the preset
    // again.
    turnDrive();
    EXPECT_TRUE (shows ("FACTORY::Clean DI *")) << shown();
}
