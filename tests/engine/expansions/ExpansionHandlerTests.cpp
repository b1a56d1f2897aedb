// The expansion handler: this product's "Disabled" handler lists nothing and resolves every
// reference through the project; with file-based expansions the packs are found by name.

#include "../files/FilesTestSupport.h"
#include "support/MessageLoop.h"

#include "engine/MainController.h"
#include "engine/SampleManager.h"
#include "pools/pools/AudioFormatRegistry.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "pools/files/ProjectHandler.h"

namespace
{

using namespace vezu;
using namespace vezu::test;

// Runs the expansion handler against real pack folders in a temporary home. Most tests go the same
// way: start a headless host, choose an expansion type, write packs to disk, call
// createAvailableExpansions() and check the list, the references and the notices that follow. The
// type is chosen before the scan, and the packs must be on disk by then. This listener only counts
// notices and keeps messages in order, so a test can tell whether one came at once, came later or
// did not come.
struct CountingExpansionListener : public ExpansionHandler::Listener
{
    void expansionPackLoaded (Expansion*) override { ++loaded; }
    void expansionPackCreated (Expansion*) override { ++created; }
    void logMessage (const juce::String& m, bool) override { messages.add (m); }

    int loaded = 0, created = 0;
    juce::StringArray messages;
};

// Writes expansion_info.xml even when info is empty, so the folder still qualifies as a pack and
// its name has to come from elsewhere. Results are not checked here; a folder that could not be
// written shows up as a failed expectation in the calling test.
juce::File makePack (const juce::File& expansions, const juce::String& folderName, const juce::String& info = {})
{
    auto folder = expansions.getChildFile (folderName);
    folder.createDirectory();
    folder.getChildFile ("expansion_info.xml").replaceWithText (info);
    return folder;
}

TEST (ExpansionHandler, DisabledListsNothingAndResolvesThroughTheProject)
{
    // Declared before the host so that it is destroyed after it: the host's files stay in the
    // temporary home for the host's whole life.
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("Disabled");

    EXPECT_EQ (handler.getExpansionTypeName(), "Disabled");
    EXPECT_FALSE (handler.isEnabled());

    // Even a pack lying in the expansions folder is not made into an expansion.
    makePack (handler.getExpansionFolder(), "Pack", "<ExpansionInfo Name=\"Pack\"/>");
    // The return value is left out on purpose of this check; what counts is that the list stays
    // empty below, by index, by name and as a whole.
    handler.createAvailableExpansions();

    EXPECT_EQ (handler.getNumExpansions(), 0);
    EXPECT_EQ (handler.getExpansion (0), nullptr);
    EXPECT_EQ (handler.getListOfAvailableExpansions().size(), 0);
    EXPECT_FALSE (handler.setCurrentExpansion ("Pack"));
    EXPECT_EQ (handler.getCurrentExpansion(), nullptr);

    // The references cover a well-formed pack name, a name with a brace in it, a project
    // reference, an empty string and an empty pack name. With expansions off they all take the
    // same path: no expansion, and the project's own file handler.
    for (auto reference : { "{EXP::Pack}Images/a.png", "{EXP::A}b}c.png", "{PROJECT_FOLDER}a.png", "", "{EXP::}x" })
    {
        EXPECT_EQ (handler.getExpansionForWildcardReference (reference), nullptr) << reference;
        EXPECT_EQ (handler.getFileHandler (reference), mc.getFrontendHandler()) << reference;
    }

    // The file handler falls back to the project, but a pool reference does not: one that names a
    // pack becomes Invalid instead of quietly pointing at a.wav in the project.
    const PoolEntryReference r (mc.getFrontendHandler(), "{EXP::Pack}a.wav", FileHandlerBase::AudioFiles);
    EXPECT_EQ (r.getMode(), PoolEntryReference::Invalid);
}

TEST (ExpansionHandler, FileBasedExpansionsAreFoundByTheirNames)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");
    EXPECT_EQ (handler.getExpansionTypeName(), "FilesOnly");

    const auto root = handler.getExpansionFolder();
    EXPECT_EQ (root, home.settingsFolder().getChildFile ("Expansions"));
    // With no info text, the name has to be derived from the folder: "My.Pack" is cut at the point
    // and gives "My", the name used in the references below.
    const auto myPack = makePack (root, "My.Pack");
    // A closing brace inside the name makes the end of the name ambiguous. In "{EXP::A}b}c.png"
    // the first brace would give "A" and the last gives "A}b"; only the second is a pack here.
    makePack (root, "A}b", "<ExpansionInfo Name=\"A}b\"/>");

    CountingExpansionListener listener;
    handler.addListener (&listener);

    EXPECT_TRUE (handler.createAvailableExpansions());
    // Stops the test on a wrong count, since the lines below use the packs through pointers.
    ASSERT_EQ (handler.getNumExpansions(), 2);

    // An empty info file gets the five defaults, and the folder name up to its point.
    auto* my = handler.getExpansionFromRootFile (myPack);
    // Looked up by folder, so the test does not depend on the pack's derived name or its place in
    // the list.
    ASSERT_NE (my, nullptr);
    EXPECT_EQ (my->getName(), "My");
    // Parsed again from disk, which proves that the defaults were written back to the pack and are
    // not just held in memory.
    const auto written = juce::parseXML (myPack.getChildFile ("expansion_info.xml"));
    ASSERT_NE (written, nullptr);
    for (auto attribute : { "Name", "Version", "ProjectName", "ProjectVersion", "Tags" })
        EXPECT_TRUE (written->hasAttribute (attribute)) << attribute;
    EXPECT_EQ (written->getStringAttribute ("Version"), "1.0.0");

    EXPECT_EQ (handler.getExpansionForWildcardReference ("{EXP::My}Images/a.png"), my);
    // Asserted first because the next line calls getName() on the same result.
    ASSERT_NE (handler.getExpansionForWildcardReference ("{EXP::A}b}c.png"), nullptr);
    EXPECT_EQ (handler.getExpansionForWildcardReference ("{EXP::A}b}c.png")->getName(), "A}b")
        << "the name runs to the last brace";
    EXPECT_EQ (handler.getExpansionForWildcardReference ("{PROJECT_FOLDER}a.png"), nullptr);
    EXPECT_EQ (handler.getFileHandler ("{EXP::My}x.wav"), my);

    // A pool reference names the same expansion and takes the path after the name's brace.
    EXPECT_EQ (getExpansionIdFromReference ("{EXP::A}b}c.png"), "A}b");
    // The path after the brace is not part of the id, so only "Strings" comes back.
    EXPECT_EQ (getExpansionIdFromReference ("{EXP::Strings}Images/a.png"), "Strings");
    // An id needs both the opening "{EXP::" and a closing brace. This string lacks the first and
    // the next one lacks the second; each gives an empty id.
    EXPECT_EQ (getExpansionIdFromReference ("Strings}Images/a.png"), "");
    EXPECT_EQ (getExpansionIdFromReference ("{EXP::open"), "");
    // The reference is built with the project's handler, yet it resolves into the pack named in
    // the string: name "A}b", rest "c.png", and the Images type adds the subfolder. The image is
    // not created in this test, so resolving does not depend on it existing.
    const PoolEntryReference braced (mc.getFrontendHandler(), "{EXP::A}b}c.png", FileHandlerBase::Images);
    EXPECT_EQ (braced.getMode(), PoolEntryReference::ExpansionPath);
    EXPECT_EQ (braced.getFile(), root.getChildFile ("A}b").getChildFile ("Images").getChildFile ("c.png"));

    const auto list = handler.getListOfAvailableExpansions();
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0].toString(), "A}b") << "sorted by name";

    // References into the pack resolve to its folders; paths out of it are refused.
    const auto image = my->createReferenceForFile ("knob.png", FileHandlerBase::Images);
    EXPECT_EQ (image.getReferenceString(), "{EXP::My}knob.png");
    // Counted from the pack's Images folder, the first ".." reaches My.Pack and the second the
    // expansions folder, so the file would lie outside the pack.
    EXPECT_EQ (my->createReferenceForFile ("../../secret.png", FileHandlerBase::Images).getMode(),
               PoolEntryReference::Invalid);

    // A new pack must sit directly in the expansions folder; an existing one is left alone.
    std::vector<std::pair<juce::String, int>> windows;
    mc.setMessageWindowFunction ([&windows] (const juce::String& title, const juce::String&, int iconKind)
                                 { windows.emplace_back (title, iconKind); });
    handler.createNewExpansion (root.getParentDirectory().getChildFile ("Elsewhere"));
    // Comparing the whole vector checks the title, the icon number and that exactly one window was
    // shown.
    EXPECT_EQ (windows, (std::vector<std::pair<juce::String, int>>{ { "Invalid location", 3 } })) << "an error";
    // The refusal has to come before anything is written: no folder is left behind and the list
    // keeps its two packs.
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("Elsewhere").exists());
    EXPECT_EQ (handler.getNumExpansions(), 2);

    // This folder already belongs to a listed pack, so the count stays at 2; the unused name on
    // the next call raises it to 3.
    handler.createNewExpansion (myPack);
    EXPECT_EQ (handler.getNumExpansions(), 2);
    handler.createNewExpansion (root.getChildFile ("Fresh"));
    EXPECT_EQ (handler.getNumExpansions(), 3);

    // Removing the current expansion clears it and tells the listeners (the new list's notice
    // goes first: a pending one would swallow the smaller kind).
    pumpPosted();
    EXPECT_TRUE (handler.setCurrentExpansion ("My"));
    EXPECT_EQ (handler.getCurrentExpansion(), my);

    // The controller's sample maps stay the project's while the expansion's pools are current.
    const auto* controller = mc.controller();
    ASSERT_NE (controller->getCurrentSampleMapPool(), nullptr);
    // Compared with both candidates: the pool is the project's, and it differs from the pack's
    // although that pack is current.
    EXPECT_EQ (controller->getCurrentSampleMapPool(), mc.getFrontendHandler()->getPoolCollection()->getSampleMapPool());
    EXPECT_NE (controller->getCurrentSampleMapPool(), my->getPoolCollection()->getSampleMapPool());
    // This overload takes a pointer and returns one. Choosing the pack that is already current
    // hands back that same pack, not null.
    EXPECT_EQ (handler.setCurrentExpansion (my, juce::dontSendNotification), my) << "no change gives the current one";
    // Waits for the notice from the earlier change, so that it cannot arrive after the baseline is
    // taken and be mistaken for the one from the removal.
    runMessageLoopUntil ([&] { return listener.loaded > 0; });
    const auto loadedBefore = listener.loaded;
    handler.removeExpansion (my);
    EXPECT_EQ (handler.getCurrentExpansion(), nullptr);
    // No messages are pumped between the removal and this check, so the extra count can only come
    // from a direct call.
    EXPECT_EQ (listener.loaded, loadedBefore + 1) << "told at once on the message thread";
    EXPECT_EQ (handler.getNumExpansions(), 2);

    // The listener is declared after the host and so destroyed before it; it is taken off the
    // handler while both still exist.
    handler.removeListener (&listener);
}

// One matching file is enough, but it must be a file. "XmlFolder" fails because its
// expansion_info.xml is a directory, while "XmlFolderHxi" has the same directory and still
// qualifies through info.hxi.
TEST (ExpansionHandler, AFolderQualifiesByAnyOfItsThreeInfoFilesAndARescanStaysQuiet)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");
    const auto root = handler.getExpansionFolder();

    // Entries ending in "/" are folders.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "Xml", { "expansion_info.xml" } },
        { "Hxi", { "info.hxi" } },
        { "Hxp", { "info.hxp" } },
        { "Other", { "readme.txt" } },
        { "XmlFolder", { "expansion_info.xml/" } },
        { "XmlFolderHxi", { "expansion_info.xml/", "info.hxi" } },
    };

    for (const auto& [folderName, entries] : cases)
        for (const auto& entry : entries)
        {
            // The trailing slash only marks the kind of entry in the table, so it is trimmed
            // before the path is built.
            const auto f = root.getChildFile (folderName).getChildFile (entry.trimCharactersAtEnd ("/"));
            // File::create() also makes missing parent folders, so the pack folder needs no step
            // of its own. The casts drop the results.
            entry.endsWith ("/") ? (void) f.createDirectory() : (void) f.create();
        }

    // Kept in sorted order, because the names are later compared with it as a whole list and not
    // just by membership.
    const juce::StringArray expected{ "Hxi", "Hxp", "Xml", "XmlFolderHxi" };

    for (const auto& c : cases)
        EXPECT_EQ (ExpansionHandler::isExpansionFolder (root.getChildFile (c.first)), expected.contains (c.first))
            << c.first;

    CountingExpansionListener listener;
    handler.addListener (&listener);

    EXPECT_TRUE (handler.createAvailableExpansions());
    // Four packs were added but only one notice came: it announces the list, not each pack.
    EXPECT_EQ (listener.created, 1) << "told at once on the message thread";

    juce::StringArray names;
    for (int i = 0; i < handler.getNumExpansions(); ++i)
        names.add (handler.getExpansion (i)->getRootFolder().getFileName());
    EXPECT_EQ (names, expected) << "sorted";

    EXPECT_FALSE (handler.createAvailableExpansions()) << "nothing new";
    // Gives a posted notice the chance to arrive; without this the unchanged count would prove
    // nothing about a delayed one.
    pumpPosted();
    EXPECT_EQ (listener.created, 1) << "an unchanged list is not announced";

    handler.removeListener (&listener);
}

// The link file beside the default folder is followed when it holds the full path of an existing
// folder; a relative path that climbs with ".." is ignored and the default stays. Each case has
// its own host, so the answer of one does not carry over to the other.
TEST (ExpansionHandler, TheExpansionsFolderFollowsOnlyACleanRedirect)
{
    ScopedTemporaryHome home;
    const auto folder = ProjectHandler::getAppDataDirectory().getChildFile ("Expansions");
    folder.createDirectory();

    {
        HeadlessModuleHost mc;
        FileHandlerBase::getLinkFile (folder).replaceWithText ("../../elsewhere");
        EXPECT_EQ (mc.host()->getExpansionHandler()->getExpansionFolder(), folder);
    }

    {
        HeadlessModuleHost mc;
        const auto target = home.home.getChildFile ("Packs");
        target.createDirectory();
        // Replaces the relative path left by the first case, so the two cases must stay in this
        // order or write their own text, as they do.
        FileHandlerBase::getLinkFile (folder).replaceWithText (target.getFullPathName());
        EXPECT_EQ (mc.host()->getExpansionHandler()->getExpansionFolder(), target);
    }
}

TEST (ExpansionHandler, APacksSampleFolderMayStandForThePluginsSampleLocation)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");

    const auto samples = home.home.getChildFile ("Library/Samples");
    // Set before the scan, so the location is known when the pack is created and its placeholder
    // has something to stand for.
    ASSERT_TRUE (mc.getFrontendHandler()->setSampleLocation (samples).wasOk());

    const auto pack = makePack (handler.getExpansionFolder(), "Drums", "<ExpansionInfo Name=\"Drums\"/>");
    pack.getChildFile ("Samples").createDirectory();
    // The link holds a placeholder instead of a path, and the pack's sample folder then comes out
    // as the project's sample location.
    FileHandlerBase::getLinkFile (pack.getChildFile ("Samples")).replaceWithText ("{GLOBAL_SAMPLE_FOLDER}");

    CountingExpansionListener listener;
    handler.addListener (&listener);
    ASSERT_TRUE (handler.createAvailableExpansions());
    ASSERT_EQ (handler.getNumExpansions(), 1);

    auto* drums = handler.getExpansion (0);
    EXPECT_EQ (drums->getSubDirectory (FileHandlerBase::Samples), samples);
    // The redirect belongs to the Samples folder alone; Images still lies inside the pack.
    EXPECT_EQ (drums->getSubDirectory (FileHandlerBase::Images), pack.getChildFile ("Images"));
    EXPECT_NE (drums->getPoolCollection()->getAdditionalDataPool(), nullptr)
        << "packs made while expansions are on have a text pool";

    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.created > 0; })) << "the new list is announced";
    handler.removeListener (&listener);
}

TEST (ExpansionHandler, APacksRedirectsAskTheirQuestionsThroughTheEnginesMessageWindows)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");

    juce::StringArray asked;
    // Installed before the scan, because the first question is asked while the pack is being
    // created. Returning false answers Cancel, and the icon number is stored with the title so one
    // comparison covers both.
    mc.setOkCancelFunction (
        [&] (const juce::String& title, const juce::String&, int iconKind)
        {
            asked.add (title + " " + juce::String (iconKind));
            return false;
        });

    const auto pack = makePack (handler.getExpansionFolder(), "Drums", "<ExpansionInfo Name=\"Drums\"/>");
    // Never created, so the redirect written below names a missing folder.
    const auto gone = home.home.getChildFile ("Gone");
    ASSERT_TRUE (pack.getChildFile ("Samples").createDirectory());
    const auto link = FileHandlerBase::getLinkFile (pack.getChildFile ("Samples"));
    ASSERT_TRUE (link.replaceWithText (gone.getFullPathName()));

    ASSERT_TRUE (handler.createAvailableExpansions());
    auto* drums = handler.getExpansion (0);
    ASSERT_NE (drums, nullptr);
    EXPECT_EQ (asked, juce::StringArray ({ "Missing Sample Folder 1" }));
    EXPECT_EQ (drums->getSubDirectory (FileHandlerBase::Samples), gone) << "Cancel keeps the folder named";

    const auto there = home.home.getChildFile ("There");
    ASSERT_TRUE (there.createDirectory());
    // Drops the question from the scan, so the next comparison sees only what
    // createSampleFolderLink() asks.
    asked.clear();
    // Cancel is not a failure: the call reports success although the redirect is left as it was.
    EXPECT_TRUE (drums->createSampleFolderLink (there).wasOk());
    EXPECT_EQ (asked, juce::StringArray ({ "Already there 2" }));
    EXPECT_EQ (link.loadFileAsString(), gone.getFullPathName()) << "Cancel keeps the redirect";

    EXPECT_TRUE (drums->createSampleFolderLink (gone).failed()) << "a missing target is refused";
    EXPECT_EQ (link.loadFileAsString(), gone.getFullPathName());
}

// The first byte must be "<". A single leading space already makes the answer false, as do an
// empty file and a missing one.
TEST (ExpansionHandler, AnInfoFileIsXmlByItsFirstByte)
{
    ScopedTemporaryHome home;
    const struct
    {
        const char* content; // null: no file
        bool xml;
    } cases[] = { { "<ExpansionInfo/>", true }, { " <ExpansionInfo/>", false }, { "", false }, { nullptr, false } };

    for (const auto& c : cases)
    {
        const auto f = home.home.getChildFile ("info.hxi");
        // Each case reuses the same path, so the null case would otherwise find the file of the
        // case before it.
        f.deleteFile();

        if (c.content != nullptr)
        {
            ASSERT_TRUE (f.replaceWithText (c.content));
        }

        EXPECT_EQ (Expansion::Helpers::isXmlFile (f), c.xml) << (c.content != nullptr ? c.content : "no file");
    }
}

// Text that is not XML, a missing file and a directory of the same name all give a valid, empty
// ExpansionInfo tree, so the result has the same root type in every case.
TEST (ExpansionHandler, AFoldersInfoTreeIsItsInfoFileOrAnEmptyOne)
{
    ScopedTemporaryHome home;
    const auto folder = home.home.getChildFile ("Pack");

    const struct
    {
        const char* content; // null: no file; "/": a folder of that name
        const char* expected;
    } cases[] = {
        { R"(<ExpansionInfo Name="Pack"/>)", R"(<ExpansionInfo Name="Pack"/>)" },
        { "not xml", "<ExpansionInfo/>" },
        { nullptr, "<ExpansionInfo/>" },
        { "/", "<ExpansionInfo/>" },
    };

    for (const auto& c : cases)
    {
        // Clears whatever the previous case left, whether a file or a directory of that name,
        // before the next one is set up.
        folder.deleteRecursively();
        folder.createDirectory();
        const auto info = folder.getChildFile ("expansion_info.xml");

        if (c.content != nullptr && juce::String (c.content) == "/")
        {
            info.createDirectory();
        }
        else if (c.content != nullptr)
        {
            ASSERT_TRUE (info.replaceWithText (c.content));
        }

        const auto tree = Expansion::Helpers::loadInfoTree (folder);
        // Written on one line without the XML header, so the tree can be compared with the short
        // strings in the table.
        EXPECT_EQ (tree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.expected)
            << (c.content != nullptr ? c.content : "no file");
    }
}

TEST (ExpansionHandler, AnExpansionReadsTheFormatsTheAudioPoolsRead)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    // Built directly from the controller and a folder, without a handler or a scan; only its
    // format manager is looked at.
    Expansion e (mc.controller(), home.home.getChildFile ("Pack"));

    juce::AudioFormatManager pools;
    AudioFormatRegistry::registerFormats (pools);

    // Rules out the case where the counts below match because both managers are empty.
    ASSERT_GT (e.getAudioFormatManager().getNumKnownFormats(), 0);
    EXPECT_EQ (e.getAudioFormatManager().getNumKnownFormats(), pools.getNumKnownFormats());
    EXPECT_NE (e.getAudioFormatManager().findFormatForFileExtension ("wav"), nullptr);
}

// The table is tied to the engine's version: "4.1.0" is not newer and "4.1.1" is. Raising the
// engine's version means revising these rows. "4.2" would be higher but has two parts, so it
// counts as not newer.
TEST (ExpansionHandler, ComparesVersionsWithTheEngines)
{
    // Versions of exactly three parts, "v" and "V" dropped; anything else is never newer.
    const std::pair<const char*, bool> cases[] = {
        { "4.1.0", false }, { "4.1.1", true }, { "V5.0.0", true },   { "v4.2.0", true }, { "4.0.9", false },
        { "4.2", false },   { "5", false },    { "4.2.0.1", false }, { "", false },
    };

    for (const auto& [version, newer] : cases)
        EXPECT_EQ (ExpansionHandler::isNewerThanEngine (version), newer) << version;
}

TEST (ExpansionHandler, AFolderThatFailedIsTriedAgainAtEveryScan)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");

    // Fails while its folder holds a file "broken".
    struct Fragile final : Expansion
    {
        using Expansion::Expansion;

        // A non-empty return text is the failure report; otherwise the base class does the real
        // work and its result is passed on.
        juce::String initialise() override
        {
            if (getRootFolder().getChildFile ("broken").existsAsFile())
                return "The pack is broken";

            return Expansion::initialise();
        }
    };

    // Set before the first scan so that the handler builds this type for each folder it finds.
    handler.setCreationFunction ([&] (const juce::File& f) { return std::make_unique<Fragile> (mc.controller(), f); });
    CountingExpansionListener listener;
    handler.addListener (&listener);

    const auto folder = makePack (handler.getExpansionFolder(), "Pack", "<ExpansionInfo Name=\"Pack\"/>");
    folder.getChildFile ("broken").create();

    const struct
    {
        bool mended;
        bool changed;
        // errors is the number listed after the scan, while messages is a running total. After two
        // failed scans that gives 1 and 2; once mended, errors drops to 0 and messages stays at 2.
        int available, errors, messages;
    } scans[] = {
        { false, false, 0, 1, 1 },
        { false, false, 0, 1, 2 }, // reported again, listed once
        { true, true, 1, 0, 2 },
        { true, false, 1, 0, 2 },
    };

    for (const auto& scan : scans)
    {
        // Deleted before the scan, so the third scan finds the same folder in order and returns
        // true; the fourth finds nothing new and returns false.
        if (scan.mended)
            folder.getChildFile ("broken").deleteFile();

        EXPECT_EQ (handler.createAvailableExpansions(), scan.changed);
        EXPECT_EQ (handler.getNumExpansions(), scan.available);
        EXPECT_EQ (handler.getInitialisationErrors().size(), scan.errors);
        EXPECT_EQ (listener.messages.size(), scan.messages);
    }

    handler.removeListener (&listener);
}

TEST (ExpansionHandler, DisallowedExpansionsAreTakenOutAndRetriedInListOrder)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");

    for (auto name : { "Alpha", "Beta", "Gamma" })
        makePack (handler.getExpansionFolder(), name, "<ExpansionInfo Name=\"" + juce::String (name) + "\"/>");

    ASSERT_TRUE (handler.createAvailableExpansions());
    ASSERT_EQ (handler.getNumExpansions(), 3);

    // An empty list allows no type, so the packs already loaded leave the list and turn up among
    // the initialisation errors, each with the same message.
    EXPECT_TRUE (handler.setAllowedExpansionTypes ({}));
    EXPECT_EQ (handler.getNumExpansions(), 0);

    juce::StringArray names;

    for (const auto& [name, message] : handler.getInitialisationErrors())
    {
        names.add (name);
        EXPECT_EQ (message, "Trying to load a FileBased expansion");
    }

    // Joined in the order given, which checks that the errors keep the order the packs had in the
    // list.
    EXPECT_EQ (names.joinIntoString (","), "Alpha,Beta,Gamma");

    // Allowing the type again brings the packs back without another call to
    // createAvailableExpansions(), and empties the error list.
    EXPECT_TRUE (handler.setAllowedExpansionTypes ({ Expansion::FileBased }));
    EXPECT_EQ (handler.getNumExpansions(), 3);
    EXPECT_TRUE (handler.getInitialisationErrors().isEmpty());
}

} // namespace

namespace
{
TEST (ExpansionHandler, AnArchivesStatusLinesAreShownAndItsErrorsAreCritical)
{
    struct Listener : public ExpansionHandler::Listener
    {
        // Critical messages are marked with "!", so one joined string can check the text, the
        // order and the flag together.
        void logMessage (const juce::String& m, bool critical) override { messages.add ((critical ? "!" : "") + m); }
        juce::StringArray messages;
    };

    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    Listener l;
    handler.addListener (&l);

    handler.archiveStatusMessage ("Extracting Pack.ch1");
    // A status line goes two ways: to the sample manager as its preload message and to the
    // listeners as an uncritical message.
    EXPECT_EQ (mc.host()->getSampleManager().getPreloadMessage(), "Extracting Pack.ch1");
    handler.archiveCriticalError ("Read error");

    EXPECT_EQ (l.messages.joinIntoString ("|"), "Extracting Pack.ch1|!Read error");
    handler.removeListener (&l);
}
} // namespace

namespace
{
TEST (ExpansionHandler, APresetNamesTheExpansionsInUseWhileExpansionsAreOn)
{
    ScopedTemporaryHome home;
    HeadlessModuleHost mc;
    auto& handler = *mc.host()->getExpansionHandler();
    handler.setExpansionType ("FilesOnly");

    for (auto* name : { "Alpha", "Beta", "Gamma" })
        makePack (handler.getExpansionFolder(), name, juce::String ("<ExpansionInfo Name=\"") + name + "\"/>");

    ASSERT_TRUE (handler.createAvailableExpansions());
    // The loop below indexes three packs and takes their order to be Alpha, Beta, Gamma, matching
    // the columns of the usage table.
    ASSERT_EQ (handler.getNumExpansions(), 3);

    struct Case
    {
        std::vector<int> usage; // per expansion in the handler's order
        const char* expected;   // nullptr: no property
    };

    // A count other than zero means in use, negative ones included: { 1, 0, -1 } names Alpha and
    // Gamma. Each name ends with ";", the last one too, and with none in use the property is left
    // out.
    const Case cases[] = {
        { { 0, 0, 0 }, nullptr },
        { { 0, 2, 0 }, "Beta;" },
        { { 1, 0, -1 }, "Alpha;Gamma;" },
        { { 1, 1, 1 }, "Alpha;Beta;Gamma;" },
    };

    for (const auto& c : cases)
    {
        for (int i = 0; i < 3; ++i)
            handler.getExpansion (i)->setUsageCount (c.usage[(size_t) i]);

        const auto preset = mc.host()->getUserPresetHandler().createPresetTree();
        ASSERT_TRUE (preset.isValid());
        // Presence is checked on its own, since a missing property and an empty one both read as
        // an empty string on the next line, where a null expected text also becomes an empty
        // String.
        EXPECT_EQ (preset.hasProperty ("RequiredExpansions"), c.expected != nullptr);
        EXPECT_EQ (preset["RequiredExpansions"].toString(), juce::String (c.expected));
    }

    // With expansions off nothing is named.
    handler.setExpansionType ("Disabled");
    juce::ValueTree preset ("Preset");
    // Called directly on a bare tree. The last row had set every usage count to 1, yet nothing is
    // added once the type is "Disabled".
    UserPresetHelpers::addRequiredExpansions (mc.controller(), preset);
    EXPECT_FALSE (preset.hasProperty ("RequiredExpansions"));
}
} // namespace
