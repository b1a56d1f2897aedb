// The user preset handler of a headless main controller: stepping through the folder, saving
// beside existing notes and tags, restoring registered state managers, refusing bad files.

#include "engine/EngineTestSupport.h"

#include "engine/userpresets/UserPresetHandler.h"

namespace vezu::test
{
namespace
{
/** Records what a preset gave it. */
struct RecordingStateManager final : public UserPresetStateManager
{
    juce::ValueTree exportAsValueTree() const override
    {
        juce::ValueTree v ("Recorder");
        v.setProperty ("value", value, nullptr);
        return v;
    }

    void restoreFromValueTree (const juce::ValueTree& v) override { value = v.getProperty ("value"); }
    juce::Identifier getUserPresetStateId() const override { return "Recorder"; }
    void resetUserPresetState() override { value = "default"; }

    juce::var value{ "initial" };
};

class UserPresetHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handler.setUserPresetFolder (folder.getFile());

        for (auto* name : { "A/One", "A/Two", "B/Three" })
            write (name, "<Preset/>");
    }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = folder.getFile().getChildFile (name + ".preset");
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::String currentName() const
    {
        return handler.getCurrentlyLoadedFile()
            .getRelativePathFrom (folder.getFile())
            .upToFirstOccurrenceOf (".", false, false);
    }

    HeadlessMainController mc;
    UserPresetHandler& handler = mc.getUserPresetHandler();
    juce::TemporaryFile folder{ "presets" };
};

TEST_F (UserPresetHandlerTest, StepsWrapAroundTheSortedListOrStayInTheCurrentFolder)
{
    const struct
    {
        bool next, stayInFolder;
        const char* expected;
    } steps[] = { { true, false, "A/One" }, // no current file: the first
                  { false, false, "B/Three" }, { true, false, "A/One" },
                  { true, false, "A/Two" },    { true, true, "A/One" }, // only A's presets
                  { false, true, "A/Two" } };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (handler.stepPreset (s.next, s.stayInFolder).wasOk());
        EXPECT_EQ (currentName(), s.expected);
    }
}

TEST_F (UserPresetHandlerTest, ManagersAreRestoredFromTheirChildOrReset)
{
    RecordingStateManager manager;
    handler.addStateManager (&manager);
    handler.addStateManager (&manager);

    EXPECT_TRUE (handler.loadUserPreset (write ("With", "<Preset><Recorder value=\"7\"/></Preset>")).wasOk());
    EXPECT_EQ (manager.value, juce::var ("7"));

    EXPECT_TRUE (handler.loadUserPreset (folder.getFile().getChildFile ("A/One.preset")).wasOk());
    EXPECT_EQ (manager.value, juce::var ("default"));

    // Saving writes the managers' states (the module state manager has none here).
    manager.value = 11;
    EXPECT_TRUE (handler.savePreset ("Saved").wasOk());
    const auto xml = juce::parseXML (folder.getFile().getChildFile ("Saved.preset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Recorder")->getIntAttribute ("value"), 11);

    handler.removeStateManager (&manager);
}

TEST_F (UserPresetHandlerTest, SavingKeepsNotesAndTagsAndAsksBeforeReplacing)
{
    const auto f = write ("Tagged", "<Preset Notes=\"warm and round\" Tags=\"Clean,Jazz\"><Old/></Preset>");

    EXPECT_TRUE (handler.saveUserPresetToFile (f, true).wasOk());
    auto xml = juce::parseXML (f);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Notes"), "warm and round");
    EXPECT_EQ (xml->getStringAttribute ("Tags"), "Clean,Jazz");
    EXPECT_EQ (xml->getChildByName ("Old"), nullptr);
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), f);

    handler.setOverwriteCheck ([] (const juce::File&) { return false; });
    f.replaceWithText ("<Preset Kept=\"1\"/>");
    EXPECT_TRUE (handler.saveUserPresetToFile (f, true).wasOk());
    EXPECT_EQ (f.loadFileAsString(), "<Preset Kept=\"1\"/>");
}

TEST_F (UserPresetHandlerTest, BadFilesAndNamesChangeNothing)
{
    const auto good = folder.getFile().getChildFile ("A/One.preset");
    ASSERT_TRUE (handler.loadUserPreset (good).wasOk());

    const juce::File bad[] = { write ("Broken", "<Preset"),
                               write ("Text", "plain text"),
                               write ("Unclosed", "<Preset><Content>"),
                               write ("Other", "<Other/>"),
                               folder.getFile().getChildFile ("Missing.preset"),
                               folder.getFile() };

    for (const auto& f : bad)
    {
        EXPECT_TRUE (handler.loadUserPreset (f).failed()) << f.getFullPathName();
        EXPECT_EQ (handler.getCurrentlyLoadedFile(), good);
    }

    for (auto* name : { "../Outside", "A/../../Outside", "", "  " })
        EXPECT_TRUE (handler.savePreset (name).failed()) << name;

    EXPECT_FALSE (folder.getFile().getParentDirectory().getChildFile ("Outside.preset").exists());
}

} // namespace
} // namespace vezu::test
