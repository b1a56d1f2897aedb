// A user preset folder packed into one tree and written back: banks and categories as folders,
// the files that are no presets left out, and names from the tree that would leave the target.

#include "../pools/PoolTestSupport.h"

#include "pools/files/UserPresetFiles.h"

#include <map>

namespace
{

using namespace vezu;
using namespace vezu::test;
namespace helpers = vezu::UserPresetHelpers;

// Takes preset folders into a value tree and back to disk, using real files in temporary folders.
// writeText puts down arbitrary text, while writePreset goes through the product's writer; outline
// and filesBelow then reduce a tree or a folder to one value that a single expectation can
// compare. The tests start with the whole round trip, go on to one packed file and one written
// node, and end with extraction into places that refuse the write.
juce::File writeText (const juce::File& root, const juce::String& path, const juce::String& text)
{
    const auto f = root.getChildFile (path);
    // JUCE does not make missing parent folders when it opens a file for writing, so they have to
    // exist first.
    f.getParentDirectory().createDirectory();
    // Both flags are off, which stores UTF-8 without a byte order mark. The explicit line ending
    // replaces the JUCE default of carriage return plus line feed.
    f.replaceWithText (text, false, false, "\n");
    return f;
}

// Written the way the product writes presets, so a round trip can give back the same bytes.
juce::File writePreset (const juce::File& root, const juce::String& path, const juce::String& xml)
{
    const auto f = root.getChildFile (path);
    f.getParentDirectory().createDirectory();
    // The parsed document is dereferenced straight away, so xml must be well formed here. Broken
    // presets go through writeText instead.
    EXPECT_TRUE (helpers::writePresetXml (*juce::parseXML (xml), f).wasOk());
    return f;
}

// Every file below the folder by its "/" path, with its bytes.
std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& root)
{
    std::map<juce::String, juce::MemoryBlock> files;

    // The search goes into subfolders and does not leave out hidden files, so a forgotten
    // temporary file would be found too. Folders give no entry, which is why empty ones are
    // checked separately.
    for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        // Paths are relative to the root, so the maps of two different folders can be compared key
        // by key.
        files[f.getRelativePathFrom (root).replaceCharacter ('\\', '/')] = data;
    }

    return files;
}

// Recursive: type, then the name in parentheses with "/" for a folder, then the children in square
// brackets. A category Clean holding the preset Air reads Category(Clean/)[PresetFile(Air)].
juce::String outline (const juce::ValueTree& node)
{
    juce::String text = node.getType().toString();

    // The root node has no FileName and shows up as its bare type.
    if (node.hasProperty ("FileName"))
        text << "(" << node["FileName"].toString() << ((bool) node["isDirectory"] ? "/" : "") << ")";

    // Stops here, so the preset content below the node stays out of the outline and is checked on
    // its own.
    if (node.getType() == juce::Identifier ("PresetFile"))
        return text;

    // Sorted: the folder search gives no order of its own. Banks and categories still come
    // before preset files.
    juce::StringArray children;
    for (const auto& c : node)
        children.add (outline (c));
    children.sort (false);

    // A folder without children gets no brackets, as in Bank(Empty/).
    return children.isEmpty() ? text : text + "[" + children.joinIntoString (",") + "]";
}

} // namespace

TEST (UserPresetFiles, AFolderPacksIntoATreeAndExtractsBackToTheSameFiles)
{
    // Two separate folders, so whatever appears in the target was written by the extraction.
    TemporaryFolder source ("user-presets-source"), target ("user-presets-target");
    const auto& src = source.folder;

    writePreset (src, "Amps/Clean/Glass.preset", "<Preset Version=\"1.0.1\" Tags=\"Clean;Bright\"/>");
    // The note is longer than 60 characters, so this preset also takes the wrapped form of the
    // writer through the round trip.
    writePreset (src, "Amps/Clean/Air.preset",
                 "<Preset Notes=\"a long note that goes past the wrap length of sixty characters\">"
                 "<Content Processor=\"Interface\"><Control id=\"Drive\" value=\"1.5\"/></Content></Preset>");
    writePreset (src, "Amps/Lead/Hot.preset", "<Preset/>");
    writePreset (src, "Amps/Direct.preset", "<Preset/>");
    // Only the last extension is cut off: the node must be called Two.dots, and extraction must
    // append .preset to that and not replace ".dots".
    writePreset (src, "Amps/Two.dots.preset", "<Preset/>");
    src.getChildFile ("Empty").createDirectory();
    writePreset (src, "Loose.preset", "<Preset/>");

    // Left out: no preset file, or hidden. A folder whose name begins with "." is a bank too.
    writeText (src, "Amps/Clean/Broken.preset", "<Preset><Content></Preset>");
    writeText (src, "Amps/.Hidden.preset", "<Preset/>");
    writeText (src, "Amps/Shout.PRESET", "<Preset/>");
    writeText (src, "Amps/readme.txt", "<Preset/>");
    // This one goes through writePreset because it is expected back byte for byte: a leading dot
    // hides a preset file, not a bank.
    writePreset (src, ".git/Inside.preset", "<Preset/>");
    // A folder named like a preset is packed as a category and keeps its full name, extension
    // included.
    src.getChildFile ("Amps/Folder.preset").createDirectory();

    const auto tree = helpers::collectUserPresets (src);
    // The depth decides the type of a folder: directly below the root it is a Bank, one level
    // further down a Category. Presets are PresetFile nodes at both levels and in the root.
    EXPECT_EQ (outline (tree), "UserPresets[Bank(.git/)[PresetFile(Inside)],"
                               "Bank(Amps/)[Category(Clean/)[PresetFile(Air),PresetFile(Glass)],"
                               "Category(Folder.preset/),Category(Lead/)[PresetFile(Hot)],"
                               "PresetFile(Direct),PresetFile(Two.dots)],Bank(Empty/),PresetFile(Loose)]");

    // Folders come before the files beside them.
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1)["FileName"].toString(), "Loose");

    // Looked up by name, since the position among the siblings is not fixed.
    const auto glass = tree.getChildWithProperty ("FileName", "Amps")
                           .getChildWithProperty ("FileName", "Clean")
                           .getChildWithProperty ("FileName", "Glass");
    // The order of the properties is part of the packed form: FileName comes first.
    EXPECT_EQ (glass.getPropertyName (0).toString() + "," + glass.getPropertyName (1).toString(),
               "FileName,isDirectory");
    // Fatal, because the next line reads this child.
    ASSERT_EQ (glass.getNumChildren(), 1);
    EXPECT_EQ (glass.getChild (0)["Tags"].toString(), "Clean;Bright");

    ASSERT_TRUE (helpers::extractUserPresets (tree, target.folder).wasOk());

    // Every preset comes back byte for byte; nothing else is written, empty folders stay.
    auto expected = filesBelow (src);
    // The source holds eleven files. Taking these four out leaves the seven presets that must come
    // back, .git/Inside.preset among them.
    for (const auto* leftOut :
         { "Amps/Clean/Broken.preset", "Amps/.Hidden.preset", "Amps/Shout.PRESET", "Amps/readme.txt" })
        expected.erase (leftOut);

    const auto written = filesBelow (target.folder);
    // Equal counts, together with the lookup of each expected path below, prove that no additional
    // file was written.
    EXPECT_EQ (written.size(), expected.size());

    for (const auto& [path, data] : expected)
    {
        const auto found = written.find (path);
        // Must stop the test here: found is dereferenced on the next line.
        ASSERT_NE (found, written.end()) << path;
        EXPECT_EQ (found->second, data) << path;
    }

    for (const auto* folder : { "Empty", "Amps/Folder.preset" })
        EXPECT_TRUE (target.folder.getChildFile (folder).isDirectory()) << folder;

    // A folder that is not there packs into an empty tree.
    EXPECT_EQ (outline (helpers::collectUserPresets (src.getChildFile ("Missing"))), "UserPresets");
}

TEST (UserPresetFiles, OnlyParsablePresetFilesWithAPlainNameGiveANode)
{
    TemporaryFolder temp ("user-preset-nodes");

    // A row with text becomes a file, even when the text is empty. A row with null text becomes a
    // folder or, for Missing.preset, nothing at all.
    const struct
    {
        const char* name;
        const char* text;     // null: a folder of that name
        const char* fileName; // null: no node
    } cases[] = {
        { "Plain.preset", "<Preset Version=\"1.0.1\"/>", "Plain" },
        { "Two.dots.preset", "<Preset/>", "Two.dots" },
        { "Other root.preset", "<Something/>", "Other root" }, // any document packs
        { ".Dot.preset", "<Preset/>", nullptr },
        { "Cut.preset", "<Preset><Content></Preset>", nullptr },
        { "Empty.preset", "", nullptr },
        { "Text.preset", "no XML at all", nullptr },
        { "Shout.PRESET", "<Preset/>", nullptr },
        { "Other.xml", "<Preset/>", nullptr },
        { "Folder.preset", nullptr, nullptr },
        { "Missing.preset", nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto f = temp.folder.getChildFile (c.name);

        if (c.text != nullptr)
            f.replaceWithText (c.text);
        else if (juce::String (c.name) == "Folder.preset")
            f.createDirectory();

        const auto node = helpers::createPresetFileNode (f);

        if (c.fileName == nullptr)
        {
            // An invalid tree is how createPresetFileNode reports a file that it does not pack.
            EXPECT_FALSE (node.isValid()) << c.name;
            continue;
        }

        ASSERT_TRUE (node.hasType ("PresetFile")) << c.name;
        EXPECT_EQ (node["FileName"].toString(), c.fileName);
        EXPECT_FALSE ((bool) node["isDirectory"]) << c.name;
        // A missing property would also read as false above, so its presence is checked
        // separately.
        EXPECT_TRUE (node.hasProperty ("isDirectory")) << c.name;
        ASSERT_EQ (node.getNumChildren(), 1) << c.name;
        // The document's root element becomes the single child whatever its type: "Other root"
        // holds a Something node.
        EXPECT_TRUE (node.getChild (0).isEquivalentTo (juce::ValueTree::fromXml (c.text))) << c.name;
    }
}

TEST (UserPresetFiles, ANodeIsWrittenAsATextFileWithLineFeedsOnlyThroughAHiddenTemporaryFile)
{
    TemporaryFolder temp ("user-preset-write");
    const auto& folder = temp.folder;

    juce::ValueTree preset ("Preset");
    // The value itself contains a carriage return, so the search for '\r' below covers attribute
    // content as well as line endings.
    preset.setProperty ("Notes", "line one\r\nline two, long enough to pass the wrap length", nullptr);
    preset.setProperty ("Tags", "Clean;Bright;Glassy;Chiming;Sparkling;Shimmering", nullptr);
    juce::ValueTree node ("PresetFile");
    node.setProperty ("FileName", "Written", nullptr);
    node.appendChild (preset, nullptr);

    ASSERT_TRUE (helpers::writePresetFileFromNode (node, folder).wasOk());
    const auto text = folder.getChildFile ("Written.preset").loadFileAsString();
    // The node's child is the document root. The PresetFile wrapper with its FileName does not get
    // into the file.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset ")) << text;
    EXPECT_FALSE (text.containsChar ('\r'));
    // A wrapped attribute lines up under the first one: "<Preset " is eight characters long, hence
    // eight spaces before Tags.
    EXPECT_TRUE (text.contains ("\"\n        Tags=")) << "attributes wrap past 60 characters: " << text;
    EXPECT_TRUE (juce::ValueTree::fromXml (text)["Notes"].toString().contains ("line one"));

    // Without a child the file is empty; an empty name gives ".preset", which stays inside.
    juce::ValueTree empty ("PresetFile");
    empty.setProperty ("FileName", "", nullptr);
    ASSERT_TRUE (helpers::writePresetFileFromNode (empty, folder).wasOk());
    EXPECT_TRUE (folder.getChildFile (".preset").existsAsFile());
    EXPECT_EQ (folder.getChildFile (".preset").getSize(), 0);

    // A folder in the target's place is not replaced, and no temporary file stays behind.
    const auto blocker = folder.getChildFile ("Blocked.preset");
    // create() also makes the parent folders, which turns Blocked.preset into a folder that is not
    // empty.
    blocker.getChildFile ("inside").create();
    node.setProperty ("FileName", "Blocked", nullptr);
    EXPECT_TRUE (helpers::writePresetFileFromNode (node, folder).failed());
    EXPECT_TRUE (blocker.getChildFile ("inside").existsAsFile());

    juce::StringArray names;
    // Takes in folders and hidden files, so a temporary file left by the failed write would appear
    // in the list.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), ".preset,Blocked.preset,Written.preset");
}

TEST (UserPresetFiles, ExtractionRefusesNamesThatLeaveTheFolderAndSkipsUnnamedFolders)
{
    TemporaryFolder temp ("user-preset-extract");
    // The target is a subfolder, so a name that climbs one level up lands in temp.folder, where
    // the test can see it.
    const auto target = temp.folder.getChildFile ("target");

    // Node types play no part: "isDirectory" and "FileName" decide.
    const auto fine = juce::ValueTree::fromXml ("<Anything><Node FileName=\"Folder\" isDirectory=\"1\">"
                                                "<Node FileName=\"Inner\" isDirectory=\"0\"><Preset/></Node></Node>"
                                                "<Node FileName=\"\" isDirectory=\"1\"><Node FileName=\"Lost\"/></Node>"
                                                "<Node FileName=\"Top\"><Preset/></Node></Anything>");
    target.createDirectory();
    ASSERT_TRUE (helpers::extractUserPresets (fine, target).wasOk());
    // Inner and Top. Lost sits under the unnamed folder and is dropped with it, yet the call still
    // reports success.
    EXPECT_EQ (filesBelow (target).size(), 2u);
    EXPECT_TRUE (target.getChildFile ("Folder/Inner.preset").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("Top.preset").existsAsFile());
    target.deleteRecursively();

    // A parent step, a path that climbs out after entering a subfolder, an absolute path, a
    // backslash, the bare parent, a blank name and a control character.
    for (auto* name : { "../Escaped", "sub/../../Escaped", "/tmp/Escaped", "a\\b", "..", " ", "bell\a" })
    {
        // The same name is tried as a preset file and as a folder.
        for (auto* isDirectory : { "0", "1" })
        {
            target.createDirectory();
            juce::ValueTree bad ("UserPresets"), node ("PresetFile");
            node.setProperty ("FileName", name, nullptr);
            // Wrapped in a juce::String to compare the text; two char pointers would compare
            // addresses.
            node.setProperty ("isDirectory", juce::String (isDirectory) == "1", nullptr);
            node.appendChild (juce::ValueTree ("Preset"), nullptr);
            bad.appendChild (node, nullptr);

            EXPECT_TRUE (helpers::extractUserPresets (bad, target).failed()) << name << " " << isDirectory;
            // Searches from the parent of the target, so a file beside the target counts as well
            // as one inside it.
            EXPECT_TRUE (filesBelow (temp.folder).empty()) << name << " " << isDirectory;
            // filesBelow lists no folders, so an escaped folder needs a check of its own.
            EXPECT_FALSE (temp.folder.getChildFile ("Escaped").exists()) << name;
            // The absolute path lies outside the temporary folder and is not covered by the search
            // above.
            EXPECT_FALSE (juce::File ("/tmp/Escaped.preset").exists()) << name;
            target.deleteRecursively();
        }
    }
}

TEST (UserPresetFiles, ExtractionWritesEverythingElseAroundWhatCannotBeWritten)
{
    TemporaryFolder temp ("user-preset-extract-rest");
    const auto target = temp.folder.getChildFile ("target");
    target.createDirectory();

    // A folder where a preset file goes, a file where a bank folder goes, a refused name.
    target.getChildFile ("Blocked.preset/inside").create();
    // This file has to survive: the bank of the same name must fail and not replace it.
    target.getChildFile ("FileInTheWay").replaceWithText ("not a folder");

    const auto tree = juce::ValueTree::fromXml (
        "<UserPresets>"
        "<Bank FileName=\"../Out\" isDirectory=\"1\"><P FileName=\"X\"><Preset/></P></Bank>"
        "<Bank FileName=\"FileInTheWay\" isDirectory=\"1\"><P FileName=\"Y\"><Preset/></P></Bank>"
        "<Bank FileName=\"Good\" isDirectory=\"1\">"
        "<P FileName=\"Blocked\"><Preset/></P><P FileName=\"After\"><Preset/></P></Bank>"
        "<P FileName=\"Blocked\"><Preset/></P><P FileName=\"Last\"><Preset/></P>"
        "</UserPresets>");

    // Three entries fail: the refused bank, the bank whose place is taken by a file, and the
    // top-level Blocked. The bank ../Out comes first in the tree, so its message is the one
    // returned.
    const auto r = helpers::extractUserPresets (tree, target);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("../Out")) << "the first failure: " << r.getErrorMessage();

    // After and Last both follow a failed entry in the tree, so they exist only if extraction went
    // on.
    EXPECT_TRUE (target.getChildFile ("Good/After.preset").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("Last.preset").existsAsFile());
    // The same name works inside Good, where no folder takes its place.
    EXPECT_TRUE (target.getChildFile ("Good/Blocked.preset").existsAsFile());
    EXPECT_TRUE (target.getChildFile ("Blocked.preset/inside").existsAsFile());
    EXPECT_EQ (target.getChildFile ("FileInTheWay").loadFileAsString(), "not a folder");
    EXPECT_FALSE (temp.folder.getChildFile ("Out").exists());
}
