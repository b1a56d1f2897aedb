/*
 * Checks the settings from three sides: the defaults, options and validation of single keys, the
 * group files on disk, and the effect an applied value has on a running instance. The key tests
 * ask the static functions of Data directly, while the SettingsData fixture connects a
 * GlobalSettingManager to a RootChainHost and reads the live tree. Putting a value into that tree
 * and applying it are separate steps, and tests that need both do both. The fixture keeps its
 * files in a temporary home, and takes the settings away from the host before destroying either.
 */
#include "control/CompilableScript.h"
#include "engine/AutoSaver.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/files/FileHandlerBase.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "engine/settings/GlobalSettingManager.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vezu
{

namespace
{
using VezuSettings::Data;

/** A root chain under settings of its own, kept in a temporary home as in the plug-in. */
/** A script module that only counts its compilations. */
class CompileCounter final : public MasterEffectProcessor, public CompilableScript
{
public:
    CompileCounter (ModuleHost* mc, int& n) : MasterEffectProcessor (mc, "Counted"), numCompiles (n)
    {
        completeModulationChains();
    }

    juce::Identifier getType() const override { return "CompileCounter"; }
    juce::String getDescription() const override { return {}; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}
    // Only counts, so a test sees how often a setting asked the scripts to compile without running
    // one.
    void compileScriptAgain() override { ++numCompiles; }

protected:
    void applyAttribute (int, float) override {}

public:
    // A reference to the test's own counter, which can be read without access to the module once
    // that is part of the chain.
    int& numCompiles;
};

// Counts the messages, which shows that a change of font size is told exactly once. The count is
// read right after the setting is applied, so the message has to arrive within that call.
struct FontSizeListener final : SafeChangeListener
{
    void changeListenerCallback (SafeChangeBroadcaster*) override { ++numTold; }
    int numTold = 0;
};

struct SettingsData : public ::testing::Test
{
    // The members exist by now, so the temporary home is already in place when the settings look
    // for their files.
    SettingsData() { build(); }

    ~SettingsData() override { tearDown(); }

    // Also called in the middle of a test, to start a second instance on the files the first one
    // left. The host knows its settings before their data is initialised with the host's
    // controller.
    void build()
    {
        settings = std::make_unique<GlobalSettingManager>();
        mc = std::make_unique<test::RootChainHost>();
        mc->setGlobalSettings (settings.get());
        settings->initialiseSettingsData (mc->controller());
    }

    // The host is detached first, since it would otherwise be left pointing to deleted settings.
    // The null check allows a second call: the destructor runs this again even after a test has
    // torn the instance down itself.
    void tearDown()
    {
        if (mc != nullptr)
            mc->setGlobalSettings (nullptr);

        settings.reset();
        mc.reset();
    }

    // The reference belongs to the current settings object and ends with tearDown(), so it has to
    // be fetched again after a rebuild.
    Data& data() { return *settings->getSettingsObject(); }
    // A ValueTree is a handle to shared data, so setting a property on the result changes the live
    // settings. An unknown group gives an invalid tree, not an error.
    juce::ValueTree group (const char* id) { return data().getSettingsTree().getChildWithName (id); }

    // Declared first and so destroyed last, after the objects whose files it holds.
    test::ScopedTemporaryHome home;
    std::unique_ptr<GlobalSettingManager> settings;
    std::unique_ptr<test::RootChainHost> mc;
};

// Lists the names in tree order, so a comparison also catches keys that moved.
juce::StringArray keyNames (const juce::ValueTree& g)
{
    juce::StringArray names;

    for (const auto& c : g)
        names.add (c.getType().toString());

    return names;
}
} // namespace

TEST_F (SettingsData, AFreshInstanceHoldsTheOtherKeysWithDefaultsAndEmptyDeviceGroups)
{
    auto& root = data().getSettingsTree();
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_EQ (root.getChild (0).getType().toString(), "OtherSettings");
    EXPECT_EQ (root.getChild (1).getType().toString(), "AudioSettings");
    EXPECT_EQ (root.getChild (2).getType().toString(), "MidiSettings");
    // The device groups exist in the tree but list no keys while no device manager is attached.
    EXPECT_EQ (root.getChild (1).getNumChildren(), 0);
    EXPECT_EQ (root.getChild (2).getNumChildren(), 0);

    const auto other = group ("OtherSettings");
    EXPECT_EQ (keyNames (other).joinIntoString (","),
               "UseOpenGL,GlobalSamplePath,EnableAutosave,AutosaveInterval,AudioThreadGuardEnabled,"
               "ExternalEditorPath,AutoShowWorkspace,EnableShaderLineNumbers,ShowWelcomeScreen,GlobalVezuScaleFactor,"
               "MaxUnpackedSize,MaxUnpackedFiles");
    EXPECT_EQ (other.getChildWithName ("UseOpenGL")["value"].toString(), "No");
    // The type matters as well as the number: a default is a real int, not the text "5".
    EXPECT_TRUE (other.getChildWithName ("AutosaveInterval")["value"].isInt());
    EXPECT_EQ ((int) other.getChildWithName ("AutosaveInterval")["value"], 5);
    EXPECT_EQ (other.getChildWithName ("GlobalVezuScaleFactor")["value"].toString(), "100%");
    // This key is present but has no default, so its value is void and neither "Yes" nor "No".
    EXPECT_TRUE (other.getChildWithName ("EnableShaderLineNumbers")["value"].isVoid());

    EXPECT_EQ (VezuSettings::getKeysOfGroup ("ProjectSettings").size(), 41);
    // The key has a default, options and a help text, yet it does not belong to the listed keys of
    // the group.
    EXPECT_FALSE (VezuSettings::getKeysOfGroup ("CompilerSettings").contains (juce::Identifier ("ExportSetup")));
}

// Per key: the default, the options, one accepted and one refused value with its message.
TEST (SettingsKeys, DefaultsOptionsAndChecks)
{
    struct Case
    {
        const char* key;
        // Void means that the key must have no default. "?" marks a default that depends on the
        // home folder and is not asked for here.
        juce::var defaultValue;
        // An empty list means that the key must offer none, except for the two category keys,
        // whose options are counted after the loop.
        juce::StringArray options;
        // Void skips this check, so a row can test the default and the options alone.
        juce::var accepted;
        juce::var refused;
        // An empty message skips the refusal check, which is why such rows leave the refused value
        // void.
        const char* message;
    };

    const juce::String versionMessage =
        "The version number is not a valid semantic version number. Use something like 1.0.0.\n This is required for "
        "the user presets to detect whether it should ask for updating the presets after a version bump.";
    // Both long messages are kept in named strings because the table stores only pointers to their
    // characters; a temporary would be gone before the loop reads it.
    const juce::String codeMessage = "The code doesn't match the required formula. Use something like "
                                     "'Abcd'\nThis is required for exported AU plugins to pass the AU validation.";
    const juce::StringArray yesNo{ "Yes", "No" };
    // Infinity passes a check for the lower bound alone, so refusing it shows that the upper bound
    // is tested too.
    const auto inf = std::numeric_limits<double>::infinity();

    // The rows for one key probe its edges. For the autosave interval 1 and 30 are still accepted,
    // 0.5, 30.5 and 31 are not, and 29.5 passes, so fractions are compared as they are. Numbers
    // given as text count by their value: "30" passes, "abc" does not. A code needs four letters
    // with a capital first: "Qrst" passes, "abcd" and "Abcde" do not.
    const Case cases[] = {
        { "AutosaveInterval", 5, {}, 30, 31, "The autosave interval must be between 1 and 30 minutes" },
        { "AutosaveInterval", 5, {}, 1, 0.5, "The autosave interval must be between 1 and 30 minutes" },
        { "AutosaveInterval", 5, {}, 29.5, 30.5, "The autosave interval must be between 1 and 30 minutes" },
        { "AutosaveInterval", 5, {}, "30", "abc", "The autosave interval must be between 1 and 30 minutes" },
        { "AutosaveInterval", 5, {}, 1, inf, "The autosave interval must be between 1 and 30 minutes" },
        { "MaxUnpackedSize", 512, {}, 4096, 0, "The limit must be a number from 1 to 1000000000" },
        { "MaxUnpackedSize", 512, {}, "1", inf, "The limit must be a number from 1 to 1000000000" },
        { "MaxUnpackedFiles", 10000, {}, 1000000, "many", "The limit must be a number from 1 to 1000000000" },
        { "Version", "1.0.0", {}, "v2.10.3", "1.0", versionMessage.toRawUTF8() },
        { "PluginCode", "Abcd", {}, "Abcd", "Abcde", codeMessage.toRawUTF8() },
        { "CompanyCode", "Abcd", {}, "Qrst", "abcd", codeMessage.toRawUTF8() },
        { "BundleIdentifier",
          "com.myCompany.product",
          {},
          "xcom.a.b",
          "com.a",
          "com.a doesn't match the required format." },
        { "AppGroupID", {}, {}, "group.a.b", "group.a", "group.a doesn't match the required format." },
        { "Name",
          {},
          {},
          "My Amp_2-x",
          "N\xc3\xa4me",
          "Illegal Project name\nThe Project name must not contain exotic characters" },
        { "Name", {}, {}, "A", "", "The project name / company name must not be empty" },
        { "Company", "My Company", {}, "My Company", "", "The project name / company name must not be empty" },
        { "VezuPath", {}, {}, {}, "relative/path", "The VEZU path is not a valid directory" },
        { "GlobalScriptPath",
          "?",
          {},
          {},
          "/no/such/folder/anywhere",
          "The global script folder is not a valid directory" },
        { "GlobalVezuScaleFactor", "100%", { "75%", "85%", "100%", "125%", "150%" }, "125%", {}, "" },
        { "ExpansionType", "Disabled", { "Disabled", "FilesOnly", "Custom" }, {}, {}, "" },
        { "ProjectType", "Instrument", { "Instrument", "FX plugin", "MIDI plugin" }, {}, {}, "" },
        { "VisualStudioVersion", "Visual Studio 2017", { "Visual Studio 2017", "Visual Studio 2022" }, {}, {}, "" },
        { "AAXCategoryFX", "AAX_ePlugInCategory_Modulation", {}, {}, {}, "" },
        { "VST3Category", "", {}, {}, {}, "" },
        { "CompanyCopyright", "(c)2017, Company", {}, {}, {}, "" },
        { "CompileTimeout", 5.0, {}, {}, {}, "" },
        { "CodeFontSize", 17.0, {}, {}, {}, "" },
        { "UseOpenGL", "No", yesNo, {}, {}, "" },
        { "EnableAutosave", "Yes", yesNo, {}, {}, "" },
        { "ExportSetup", "No", yesNo, {}, {}, "" },
        { "EnableShaderLineNumbers", {}, yesNo, {}, {}, "" },
        { "UUID", {}, {}, {}, {}, "" },
        { "SomethingUnknown", {}, {}, {}, {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const juce::Identifier id (c.key);
        // The "?" rows must not even ask for the default: for the script folder the call creates
        // that folder, and this test has no temporary home.
        const auto def = c.defaultValue == juce::var ("?") ? juce::var() : Data::getStaticDefaultValue (id);

        if (c.defaultValue == juce::var ("?"))
        {
            // A folder of the home: the next test looks at it.
        }
        else if (c.defaultValue.isVoid())
        {
            EXPECT_TRUE (def.isVoid()) << def.toString();
        }
        else
        {
            // The text alone cannot tell 5 from "5", so the second check compares whether both are
            // strings.
            EXPECT_EQ (def.toString(), c.defaultValue.toString());
            EXPECT_EQ (def.isString(), c.defaultValue.isString());
        }

        if (!c.options.isEmpty())
        {
            EXPECT_EQ (Data::getValueOptions (id), c.options);
        }
        else if (juce::String (c.key) != "AAXCategoryFX" && juce::String (c.key) != "VST3Category")
        {
            // The two category keys do have options, so they must not end up in this check.
            EXPECT_TRUE (Data::getValueOptions (id).isEmpty());
        }

        if (!c.accepted.isVoid())
        {
            // An empty answer means that the value is accepted; otherwise the answer is the
            // message for the user.
            EXPECT_EQ (Data::validateValue (id, c.accepted), "");
        }

        if (juce::String (c.message).isNotEmpty())
        {
            EXPECT_EQ (Data::validateValue (id, c.refused), c.message);
        }
    }

    EXPECT_EQ (Data::getValueOptions ("AAXCategoryFX").size(), 11);
    EXPECT_EQ (Data::getValueOptions ("VST3Category").size(), 18);
    EXPECT_EQ (Data::getValueOptions ("MidiChannels"), VezuSettings::getMidiChannelNames());
    // Seventeen names for sixteen channels: one entry comes before them, so the index of a name
    // equals its channel number.
    EXPECT_EQ (VezuSettings::getMidiChannelNames().size(), 17);
    EXPECT_EQ (VezuSettings::getMidiChannelNames()[16], "Channel 16");
}

TEST (SettingsKeys, PathKeysAndTheHomeFolderDefaults)
{
    // Needed before the first default is asked for, because the script folder is created under the
    // current home.
    const test::ScopedTemporaryHome home;
    int paths = 0;

    for (const auto& k :
         { "VezuPath", "GlobalScriptPath", "RedirectSampleFolder", "CustomNodePath", "FaustPath",
           "DefaultProjectFolder", "GlobalSamplePath", "ExternalEditorPath", "DocRepository", "MidiInput", "Name" })
        paths += Data::isPathKey (k) ? 1 : 0;

    // Eleven keys go in, and "MidiInput" and "Name" are no paths, which leaves nine.
    EXPECT_EQ (paths, 9);
    EXPECT_TRUE (Data::isMidiInputKey ("MidiInput"));

    // The script folder is made where the defaults point, so the check passes on it.
    const auto scripts = Data::getStaticDefaultValue ("GlobalScriptPath");
    EXPECT_EQ (scripts.toString(), home.settingsFolder().getChildFile ("scripts").getFullPathName());
    EXPECT_EQ (Data::validateValue ("GlobalScriptPath", scripts), "");

    const auto vezu = home.home.getChildFile ("src");
    // The check has two stages. A folder that exists but holds no "engine" folder gets the message
    // about the source code; with that folder inside, the same path passes.
    vezu.createDirectory();
    EXPECT_EQ (Data::validateValue ("VezuPath", vezu.getFullPathName()),
               "The VEZU path does not contain the VEZU source code");
    vezu.getChildFile ("engine").createDirectory();
    EXPECT_EQ (Data::validateValue ("VezuPath", vezu.getFullPathName()), "");
}

TEST (SettingsKeys, TheGlobalScriptFolderIsTheModulesInstanceSetting)
{
    const test::ScopedTemporaryHome home;
    // Stays without a settings object on purpose, so the lookup has nothing but the default to
    // fall back on.
    test::RootChainHost mc;

    // Without a settings object the instance answers the default, the home's "scripts" folder.
    const auto expected = juce::File (Data::getStaticDefaultValue ("GlobalScriptPath").toString());
    EXPECT_EQ (VezuSettings::getGlobalScriptFolder (&mc.root()), expected);
    // Without a module there is no instance to ask, and the answer is an empty File, not the
    // default folder.
    EXPECT_EQ (VezuSettings::getGlobalScriptFolder (nullptr), juce::File());
}

TEST (SettingsKeys, DisplayNamesHelpTextsAndPairNames)
{
    // A space goes in before a capital that follows a small letter or a digit, but not inside a
    // run of capitals. "VST3Category" becomes "VST3 Category", while in "AAXCategoryFX" the C
    // follows an X, so only the F gets a space.
    const std::pair<const char*, const char*> names[] = {
        { "A", "A" },
        { "aB", "a B" },
        { "ABc", "ABc" },
        { "EmbedAudioFiles", "Embed Audio Files" },
        { "UseIPP", "Use IPP" },
        { "VST3Category", "VST3 Category" },
        { "AAXCategoryFX", "AAXCategory FX" },
        { "OtherSettings", "Other Settings" },
        { "ExtraDefinitionsWindows", "Extra Definitions Windows" },
    };

    for (const auto& [id, name] : names)
    {
        EXPECT_EQ (Data::makeDisplayName (id), name);
        // Taking the spaces out again must give the key, so nothing else was changed, such as the
        // case of a letter.
        EXPECT_EQ (Data::makeDisplayName (id).removeCharacters (" "), id);
    }

    EXPECT_EQ (Data::getHelpMarkdown ("Name"),
               "### Name\nThe name of the project. This will be also the name of the plugin binaries\n");
    // An empty text is the answer both for a key without help and for the name of a group, which
    // is no key.
    EXPECT_EQ (Data::getHelpMarkdown ("AddFade"), "");
    EXPECT_EQ (Data::getHelpMarkdown ("OtherSettings"), "");

    // Every option of the category shows up as a row of its table.
    const auto aax = Data::getHelpMarkdown ("AAXCategoryFX");
    for (const auto& option : Data::getValueOptions ("AAXCategoryFX"))
        EXPECT_TRUE (aax.contains ("| " + option + " | ")) << option;

    int withHelp = 0;
    for (const auto& group : { "ProjectSettings", "UserSettings", "CompilerSettings", "ScriptingSettings",
                               "OtherSettings", "ExpansionSettings", "DocSettings", "DizaWorkbenchSettings" })
        for (const auto& key : VezuSettings::getKeysOfGroup (group))
            withHelp += Data::getHelpMarkdown (key).isNotEmpty() ? 1 : 0;

    // 85 listed keys ("Description" twice), four of them without help.
    EXPECT_EQ (withHelp, 81);

    // None of these keys is reached by the loop above, which leaves out the audio and MIDI groups,
    // and "ExportSetup" is in no list it walks through.
    for (const auto& key :
         { "Driver", "Device", "Output", "Samplerate", "BufferSize", "MidiInput", "MidiChannels", "ExportSetup" })
        EXPECT_TRUE (Data::getHelpMarkdown (key).startsWith ("### ")) << key;

    // The second name loses the start it has in common with the first. Names that share nothing,
    // such as "Left" and "Right", stay whole.
    EXPECT_EQ (Data::makeChannelPairName ("Output 1", "Output 2"), "Output 1 + 2");
    EXPECT_EQ (Data::makeChannelPairName ("1", "2"), "1 + 2");
    EXPECT_EQ (Data::makeChannelPairName ("Left", "Right"), "Left + Right");
    EXPECT_EQ (Data::getActiveOutputPairName (nullptr), "");
}

TEST_F (SettingsData, GroupFilesKeepTheirKeysAndOrderAndGainTheMissingOnes)
{
    const auto file = Data::getFileForSetting ("OtherSettings");
    EXPECT_EQ (file, home.settingsFolder().getChildFile ("OtherSettings.xml"));
    // The audio group points to the file the device driver writes, not to one named after the
    // group. The project group has no file here, which an empty File expresses.
    EXPECT_EQ (Data::getFileForSetting ("AudioSettings"), home.settingsFolder().getChildFile ("DeviceSettings.xml"));
    EXPECT_EQ (Data::getFileForSetting ("GeneralSettings"), home.settingsFolder().getChildFile ("GeneralSettings.xml"));
    EXPECT_EQ (Data::getFileForSetting ("ProjectSettings"), juce::File());

    // Nothing has been saved so far, so the folder has to be made before a file can be put into
    // it.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Two known keys out of their usual order with a foreign one between them: loading must keep
    // the order and the stranger.
    ASSERT_TRUE (file.replaceWithText ("<OtherSettings><AutosaveInterval value=\"12\"/><Foreign value=\"x\"/>"
                                       "<EnableAutosave value=\"No\"/></OtherSettings>"));
    // The device file has a format of its own, and its contents must not turn up as keys of the
    // audio group.
    home.settingsFolder().getChildFile ("DeviceSettings.xml").replaceWithText ("<DEVICESETUP deviceType=\"ALSA\"/>");

    data().reloadAllGroups();
    const auto names = keyNames (group ("OtherSettings"));
    // The keys from the file come first, in file order. The missing ones follow, and "UseOpenGL"
    // is the first of them, so everything before it is what the file held.
    EXPECT_EQ (names.joinIntoString (",").upToFirstOccurrenceOf (",UseOpenGL", false, false),
               "AutosaveInterval,Foreign,EnableAutosave");
    // The twelve known keys plus "Foreign".
    EXPECT_EQ (names.size(), 13);
    EXPECT_EQ (group ("OtherSettings").getChildWithName ("AutosaveInterval")["value"].toString(), "12");
    // The file holds the text "No", and getSettingValue() turns it into a bool.
    EXPECT_EQ (data().getSettingValue ("EnableAutosave"), juce::var (false));
    EXPECT_EQ (group ("AudioSettings").getNumChildren(), 0);
    // Reloading replaces a group at its place, so the groups can still be found by index.
    EXPECT_EQ (data().getSettingsTree().getChild (2).getType().toString(), "MidiSettings");

    // Damaged, cut off, another group's or deeply nested: defaults, no crash.
    for (const auto* text : { "<OtherSettings><AutosaveInterval value=\"12\"", "\xff\xfe\x00garbage",
                              "<ProjectSettings><Name value=\"x\"/></ProjectSettings>" })
    {
        file.replaceWithText (text);
        data().loadGroupFromFile ("OtherSettings");
        // The group held 12 from the file before. Getting 5 shows that a file that cannot be used
        // brings the defaults back and does not leave the old values standing.
        EXPECT_EQ ((int) group ("OtherSettings").getChildWithName ("AutosaveInterval")["value"], 5) << text;
        // Twelve again: "Foreign" from the earlier load is gone as well.
        EXPECT_EQ (group ("OtherSettings").getNumChildren(), 12) << text;
    }

    // Five thousand open elements that are never closed. A parser that calls itself for each level
    // without a limit could run out of stack here.
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    file.replaceWithText ("<OtherSettings>" + deep);
    data().loadGroupFromFile ("OtherSettings");
    EXPECT_EQ (group ("OtherSettings").getNumChildren(), 12);
}

TEST_F (SettingsData, SavedOtherSettingsComeBackInANewInstance)
{
    // A handle to the tree of the first instance; after the rebuild the values are read through
    // data() again.
    auto other = group ("OtherSettings");
    other.getChildWithName ("AutosaveInterval").setProperty ("value", 17, nullptr);
    other.getChildWithName ("GlobalSamplePath").setProperty ("value", "/samples", nullptr);
    // Applying switches the running instance, while the next line puts the value into the tree,
    // which is what gets written to the file.
    data().applySetting ("UseOpenGL", "Yes");
    other.getChildWithName ("UseOpenGL").setProperty ("value", "Yes", nullptr);
    EXPECT_TRUE (settings->isOpenGlEnabled());

    EXPECT_TRUE (data().writeGroupFile ("OtherSettings", other));
    // Both calls must refuse: the audio group's file is written by the device driver, and the
    // project group has no file.
    EXPECT_FALSE (data().writeGroupFile ("AudioSettings", group ("AudioSettings")));
    EXPECT_FALSE (data().writeGroupFile ("ProjectSettings", juce::ValueTree ("ProjectSettings")));

    // The home stays the same, so the new instance finds the file that was just written.
    tearDown();
    build();

    // Values read from XML arrive as text, so the number is compared after a cast.
    EXPECT_EQ ((int) data().getSettingValue ("AutosaveInterval"), 17);
    EXPECT_EQ (data().getSettingValue ("GlobalSamplePath").toString(), "/samples");
    // Nobody applies the setting this time: the new instance has to take it from the file while it
    // initialises.
    EXPECT_TRUE (settings->isOpenGlEnabled());
    EXPECT_EQ (data().getSettingValue ("UseOpenGL"), juce::var (true));
}

TEST_F (SettingsData, ApplyingChangesReachesTheRunningInstance)
{
    struct Effect
    {
        const char* key;
        juce::var value;
        // Asked straight after the value was applied, so an effect has to be in place by the time
        // applySetting() returns.
        std::function<bool()> holds;
    };

    auto& saver = mc->getAutoSaver();
    auto& chain = mc->root();
    auto other = group ("OtherSettings");

    // Lives on the stack and is removed at the end of the test, because the broadcaster belongs to
    // the host and outlives it.
    FontSizeListener fontListener;
    mc->host()->getCodeFontSizeBroadcaster().addChangeListener (&fontListener);

    int numCompiles = 0;
    chain.getEffectChain()->getHandler()->add (new CompileCounter (mc->host(), numCompiles), nullptr);
    ASSERT_EQ (numCompiles, 1) << "a script compiles as it joins the chain";
    // Joining the chain has compiled the script once already; starting from zero leaves only the
    // compilations the settings cause.
    numCompiles = 0;

    // The link file sits where an installed product of this company and name finds its expansions
    // (here the defaults: "My Company" and no name).
    const auto linkFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile (data().getSettingValue ("Company").toString())
                                .getChildFile (data().getSettingValue ("Name").toString())
                                .getChildFile ("Expansions");
    // The default project name is empty, and an empty child path stays in the same folder, so
    // "Expansions" lies directly under "My Company".
    ASSERT_EQ (linkFolder.getFullPathName(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                                 .getChildFile ("My Company/Expansions")
                                                 .getFullPathName());
    const auto expansionFolder = mc->host()->getExpansionHandler()->getExpansionFolder();

    const auto setAndApply = [&] (const char* key, const juce::var& v)
    {
        // Only keys of the "OtherSettings" group have a child here. For the others, such as
        // "MidiChannels", the value is just applied.
        if (auto child = other.getChildWithName (key); child.isValid())
            child.setProperty ("value", v, nullptr);

        data().applySetting (key, v);
    };

    // The rows run in order and lean on each other. An interval of 12 minutes is 720000 ms and
    // must return when autosave is switched off and on. "Channel 3" sets bit 3, giving 8, "All
    // channels" sets bit 0, giving 1, and an unknown channel gives 0. A scale of 300% is not among
    // the options, so 125% stays. The row with 100% also restores the scale of the desktop, which
    // the whole process shares. The font and compile rows count on: each change adds exactly one.
    const Effect effects[] = {
        { "AutosaveInterval", 12, [&] { return saver.isRunning() && saver.getIntervalMilliseconds() == 12 * 60000; } },
        { "EnableAutosave", "No", [&] { return !saver.isRunning(); } },
        { "EnableAutosave", "Yes", [&] { return saver.getIntervalMilliseconds() == 12 * 60000; } },
        { "UseOpenGL", "Yes", [&] { return settings->isOpenGlEnabled(); } },
        { "UseOpenGL", "No", [&] { return !settings->isOpenGlEnabled(); } },
        { "MidiChannels", "Channel 3", [&] { return chain.exportChannelsToBits() == (1 << 3); } },
        { "MidiChannels", "All channels", [&] { return chain.exportChannelsToBits() == 1; } },
        { "MidiChannels", "Channel 99", [&] { return chain.exportChannelsToBits() == 0; } },
        { "GlobalVezuScaleFactor", "125%",
          [&] { return juce::Desktop::getInstance().getGlobalScaleFactor() == 1.25f; } },
        { "GlobalVezuScaleFactor", "300%",
          [&] { return juce::Desktop::getInstance().getGlobalScaleFactor() == 1.25f; } },
        { "GlobalVezuScaleFactor", "100%",
          [&] { return juce::Desktop::getInstance().getGlobalScaleFactor() == 1.0f; } },
        // Without a device manager the device keys change nothing and fail nowhere.
        { "Driver", "ALSA", [&] { return data().getDefaultValue ("Device").toString() == "No Device"; } },
        { "MidiInput", (juce::int64) 5, [&] { return (juce::int64) data().getDefaultValue ("MidiInput") == 0; } },
        { "CodeFontSize", 21.0, [&] { return mc->host()->getCodeFontSize() == 21.0f && fontListener.numTold == 1; } },
        { "CodeFontSize", 12.5, [&] { return mc->host()->getCodeFontSize() == 12.5f && fontListener.numTold == 2; } },
        { "EnableOptimizations", "Yes", [&] { return numCompiles == 1; } },
        { "EnableOptimizations", "No", [&] { return numCompiles == 2; } },
        { "LinkExpansionsToProject", "Yes",
          [&]
          { return FileHandlerBase::readLinkTarget (FileHandlerBase::getLinkFile (linkFolder)) == expansionFolder; } },
        { "LinkExpansionsToProject", "No",
          [&] { return !FileHandlerBase::getLinkFile (linkFolder).exists() && linkFolder.isDirectory(); } },
    };

    for (const auto& e : effects)
    {
        setAndApply (e.key, e.value);
        // A failed row does not end the loop, so the text names the key and the value; later rows
        // may then fail because of it.
        EXPECT_TRUE (e.holds()) << e.key << " = " << e.value.toString();
    }

    mc->host()->getCodeFontSizeBroadcaster().removeChangeListener (&fontListener);
}

} // namespace vezu
