/*
 * Imports small SFZ texts and checks the sample map tree, or the error, that comes out. Most tests
 * write their text into a temporary folder through SfzFolder, run the importer on that file and
 * read the properties of the resulting samples. Opcodes are inherited from control over global and
 * group down to region, and round robin groups are worked out along the way. Bad input surfaces as
 * an SfzParsingError, whose message carries a line number. The note name parser and the target
 * tree are also tested directly, without a file.
 */
#include <gtest/gtest.h>

#include "modules/sampler/SfzImporter.h"

namespace vezu
{
namespace
{

// Owns a temporary folder that lives as long as the test's scope. Each import overwrites test.sfz,
// so one folder serves several texts in a row.
struct SfzFolder
{
    SfzFolder() { folder.createDirectory(); }
    ~SfzFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& text, const juce::String& name = "test.sfz")
    {
        auto f = folder.getChildFile (name);
        // Written without a Unicode header and with the line endings left as they are, so a text
        // with a carriage return reaches the importer unchanged.
        f.replaceWithText (text, false, false, nullptr);
        return f;
    }

    juce::ValueTree import (const juce::String& text) { return SfzImporter (write (text)).importSfzFile(); }

    /** The text form of the error the text gives, or empty when it imports. */
    juce::String errorOf (const juce::String& text)
    {
        try
        {
            import (text);
        }
        catch (const SfzImporter::SfzParsingError& e)
        {
            return e.getErrorMessage();
        }

        return {};
    }

    // This initialiser runs before the constructor's body, which then creates the folder under a
    // name that was free.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sfz", "", false);
};

TEST (SfzImporter, NoteNamesAreReadWithSharpsAndFlats)
{
    // C-2 is note 0, so a name gives (octave + 2) * 12 plus its semitone: bb2 is 48 + 11 - 1 = 58
    // and c4 is 72. Plain numbers are taken as they are. An unreadable name gives 0, while a name
    // below the range gives -1 however far below it lies, as Cb-2 and Cb-3 show.
    const struct
    {
        const char* text;
        int note;
    } cases[] = {
        { "c4", 72 }, { "F#3", 66 }, { "60", 60 },  { "Db3", 61 },  { "bb2", 58 },  { "Cb3", 59 },
        { "x9", 0 },  { "C-2", 0 },  { "G8", 127 }, { "Cb-2", -1 }, { "Cb-3", -1 }, { "e-1", 16 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SfzImporter::getNoteNumber (c.text), c.note) << c.text;
}

TEST (SfzImporter, RejectedTextsNameTheLineAndTheFault)
{
    // Lines count from 1 and comment lines count too; errors not tied to a line report 0. A tab
    // does not separate opcodes, so the second equals sign after it fails just like the one in
    // a=b.wav. A region may stand without any headers above it, but not directly below a global.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        { "lokey=60\n", "Line 1: No Region for opcode" },
        { "<group>\n<region> sample=a.wav\n\n<region> lokey=1\thikey=2\n", "Line 4: No opcode found" },
        { "<region> sample=a=b.wav\n", "Line 1: No opcode found" },
        { "<region> junk sample=a.wav\n", "Line 1: Invalid token!" },
        { "<global>\n<region> sample=a.wav\n", "Line 2: No Group for region" },
        { "// one\n<group>", "Line 2: Empty Group" },
        { "<region> group_label=x\n", "Line 0: type mismatch" },
    };

    SfzFolder f;

    for (const auto& c : cases)
        EXPECT_EQ (f.errorOf (c.text), juce::String (c.error)) << c.text;

    // A device that never ends is refused at the limit, not read until the memory runs out.
    try
    {
        // The importer must throw before it gets to the next line; returning normally is the
        // failure.
        SfzImporter (juce::File ("/dev/zero")).importSfzFile();
        ADD_FAILURE() << "/dev/zero was imported";
    }
    catch (const SfzImporter::SfzParsingError& e)
    {
        EXPECT_EQ (e.getErrorMessage(), "Line 0: /dev/zero is larger than 16 MB");
    }

    // A header followed by a line break is accepted even with nothing below it, unlike the group
    // that ends the text in the table above. Opcodes the importer doesn't know are skipped.
    for (auto text : { "<group>\n", "<group>\n\n  \n<region> sample=a.wav\n", "<control>\n<global>\n<group>\n",
                       "<group> unknown_opcode=5 volume=1\n" })
        EXPECT_EQ (f.errorOf (text), juce::String()) << text;
}

TEST (SfzImporter, RegionsBecomeSamplesWithTheirProperties)
{
    SfzFolder f;
    // The file name "my kick.wav" contains a space, so a value runs on until the next opcode and
    // not just to the next blank.
    const auto map =
        f.import ("<group> volume=-6.5 group_volume=2 // the quiet ones\n"
                  "<region> sample=my kick.wav lokey=c3 hikey=e3 pitch_keycenter=d3 loop_mode=loop_sustain\n"
                  "<region> sample=snare.wav key=40 offset=10 end=2000 loop_start=100 loop_end=1000 "
                  "loop_mode=loop_continuous tune=-25 pan=-30 lovel=64 hivel=100\n");

    EXPECT_TRUE (map.hasType ("samplemap"));
    EXPECT_EQ ((int) map["SaveMode"], 1);
    EXPECT_EQ ((int) map["RelativePath"], 0);
    EXPECT_EQ (map["FileName"].toString(), f.folder.getChildFile ("test.sfz").getFullPathName());
    ASSERT_EQ (map.getNumChildren(), 2);

    const auto kick = map.getChild (0);
    EXPECT_EQ ((int) kick["ID"], 1);
    EXPECT_EQ (kick["FileName"].toString(), f.folder.getChildFile ("my kick.wav").getFullPathName());
    // The names follow the same numbering as getNoteNumber: c3 is 60, e3 is 64 and the root d3 is
    // 62.
    EXPECT_EQ ((int) kick["LoKey"], 60);
    EXPECT_EQ ((int) kick["HiKey"], 64);
    EXPECT_EQ ((int) kick["Root"], 62);
    // The region gives no velocities, so it covers the full range.
    EXPECT_EQ ((int) kick["LoVel"], 0);
    EXPECT_EQ ((int) kick["HiVel"], 127);
    EXPECT_EQ ((int) kick["Volume"], -4) << "-6 plus the group volume";
    // Of the two loop modes used here, loop_sustain leaves the loop off and loop_continuous turns
    // it on.
    EXPECT_EQ ((int) kick["LoopEnabled"], 0);
    EXPECT_EQ ((int) kick["RRGroup"], 1);

    const auto snare = map.getChild (1);
    EXPECT_EQ ((int) snare["ID"], 2);
    // The single opcode key sets the root and both ends of the key range.
    for (auto id : { "Root", "LoKey", "HiKey" })
        EXPECT_EQ ((int) snare[id], 40) << id;
    const struct
    {
        const char* id;
        int value;
    } props[] = { { "SampleStart", 10 }, { "SampleEnd", 2000 }, { "LoopStart", 100 },
                  { "LoopEnd", 1000 },   { "LoopEnabled", 1 },  { "Pitch", -25 },
                  { "Pan", -30 },        { "LoVel", 64 },       { "HiVel", 100 } };
    for (const auto& p : props)
        EXPECT_EQ ((int) snare[p.id], p.value) << p.id;

    EXPECT_EQ ((int) map["RRGroupAmount"], 1);
}

TEST (SfzImporter, TheMostSpecificValueWinsAndTheControlReachesTheRegions)
{
    SfzFolder f;
    // Each level overrides the one above it: region over group, group over global, global over
    // control. The default path is put in front of the sample name, with backslashes turned into
    // slashes and the doubled separator reduced to one.
    const auto map = f.import ("<control> default_path=samples\\ pan=10 volume=1 tune=5\n"
                               "<global> volume=2 pan=20\n"
                               "<group> volume=3\n"
                               "<region> sample=\\kick.wav\n"
                               "<region> sample=b.wav volume=4\n");

    ASSERT_EQ (map.getNumChildren(), 2);
    const auto a = map.getChild (0), b = map.getChild (1);
    EXPECT_EQ ((int) a["Volume"], 3) << "the group's";
    EXPECT_EQ ((int) b["Volume"], 4) << "the region's own";
    EXPECT_EQ ((int) a["Pan"], 20) << "the global's over the control's";
    EXPECT_EQ ((int) a["Pitch"], 5) << "the control's";
    EXPECT_EQ (a["FileName"].toString(), f.folder.getChildFile ("samples/kick.wav").getFullPathName());

    // Groups right below a control still hear it.
    const auto direct = f.import ("<control> pan=-7\n<group>\n<region> sample=a.wav\n");
    ASSERT_EQ (direct.getNumChildren(), 1);
    EXPECT_EQ ((int) direct.getChild (0)["Pan"], -7);
}

TEST (SfzImporter, RoundRobinGroupsComeFromRandomRangesSequencesOrGroups)
{
    SfzFolder f;

    // Gives the groups of the samples in order, then the map's total: two samples in groups 1 and
    // 2 read "1,2 of 2".
    auto groupsOf = [&] (const juce::String& text)
    {
        const auto map = f.import (text);
        juce::StringArray groups;
        for (const auto& s : map)
            groups.add (s["RRGroup"].toString());
        return groups.joinIntoString (",") + " of " + map["RRGroupAmount"].toString();
    };

    // Without random ranges or sequences, the group's place in the file decides. Regions outside
    // any group share group 1.
    EXPECT_EQ (groupsOf ("<group>\n<region> sample=a.wav\n<group>\n<region> sample=b.wav\n"), "1,2 of 2");
    EXPECT_EQ (groupsOf ("<region> sample=a.wav\n<region> sample=b.wav\n"), "1,1 of 1");
    // Four ranges of width 0.25 make four groups: the one starting at 0.5 is the third.
    EXPECT_EQ (groupsOf ("<group>\n"
                         "<region> sample=a.wav lorand=0 hirand=0.25\n"
                         "<region> sample=a.wav lorand=0.25 hirand=0.5\n"
                         "<region> sample=a.wav lorand=0.5 hirand=0.75\n"
                         "<region> sample=a.wav lorand=0.75 hirand=1\n"),
               "1,2,3,4 of 4");
    // The sequence length sets the total, and a position of 0 is raised to the first group.
    EXPECT_EQ (groupsOf ("<group> seq_length=3\n<region> sample=a.wav seq_position=3\n"
                         "<region> sample=a.wav seq_position=0\n"),
               "3,1 of 3");
    EXPECT_EQ (groupsOf ("<group>\n<region> sample=a.wav seq_position=2\n"), "1 of 1") << "no sequence length";
}

TEST (SfzImporter, AFileWithoutHeadersGivesAnEmptyMap)
{
    SfzFolder f;

    for (auto text : { "", "// only a comment\n\n", "  \r\n" })
    {
        const auto map = f.import (text);
        EXPECT_TRUE (map.hasType ("samplemap"));
        EXPECT_EQ (map.getNumChildren(), 0);
        EXPECT_EQ ((int) map["RRGroupAmount"], 1);
    }

    // A file that doesn't exist counts as an empty one: no exception, and a map without samples.
    const auto missing = SfzImporter (f.folder.getChildFile ("missing.sfz")).importSfzFile();
    EXPECT_EQ (missing.getNumChildren(), 0);
}

TEST (SfzImporter, OnlyTheLastGlobalIsImported)
{
    SfzFolder f;
    // The second global replaces the first with everything below it, so old.wav is gone and not
    // merged in.
    const auto map = f.import ("<global>\n<group>\n<region> sample=old.wav\n"
                               "<global> pan=5\n<group>\n<region> sample=new.wav\n");

    ASSERT_EQ (map.getNumChildren(), 1);
    EXPECT_TRUE (map.getChild (0)["FileName"].toString().endsWith ("new.wav"));
    EXPECT_EQ ((int) map.getChild (0)["Pan"], 5);
}

TEST (SfzImporter, TheGroupOfATargetIsFoundUpwards)
{
    // Each target is constructed with its parent and kept alive by it, so the raw pointers below
    // are valid as long as this reference holds the tree.
    SfzImporter::SfzOpcodeTarget::Ptr global (new SfzImporter::Global (nullptr));
    auto* group = new SfzImporter::Group (global.get());
    auto* region = new SfzImporter::Region (group);
    auto* loose = new SfzImporter::Region (global.get());

    // The search starts at the target itself, so a group is its own parent group.
    EXPECT_EQ (group->getParentGroup().get(), group);
    EXPECT_EQ (region->getParentGroup().get(), group);
    EXPECT_EQ (loose->getParentGroup().get(), nullptr);
    EXPECT_EQ (dynamic_cast<SfzImporter::Group*> (group)->label, "Group 1");

    // Taken before the tree is released, so that the region outlives its group. Its link upwards
    // must then read as null instead of pointing to the deleted group.
    SfzImporter::SfzOpcodeTarget::Ptr orphan (region);
    global = nullptr;
    EXPECT_EQ (orphan->getParentGroup().get(), nullptr) << "its group is gone";
}

} // namespace
} // namespace vezu
