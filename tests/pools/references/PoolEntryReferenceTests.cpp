// Pool entry references: resolution of every wildcard form, full paths, the hash code and the
// object form.

#include "pools/references/PoolEntryReference.h"

#include <gtest/gtest.h>

namespace
{

using vezu::FileHandlerBase;
using vezu::PoolEntryReference;

// Stands in for a project on disk, with all folders under one temporary root: Project,
// Settings/AudioFiles and Expansions. Tests steer it through the public fields, and because most
// paths are only computed, a reference can be resolved without its file existing.
class FakeResolver final : public vezu::PoolReferenceResolver
{
public:
    // The member initialiser has already picked an unused name for root when this body runs;
    // creating the folder here gives tests a real place to write to.
    FakeResolver()
    {
        root.deleteRecursively();
        root.createDirectory();
    }

    ~FakeResolver() override { root.deleteRecursively(); }

    juce::File getProjectSubDirectory (int kind) const override
    {
        return root.getChildFile ("Project").getChildFile (FileHandlerBase::getSubDirectoryName (kind));
    }

    // Creates the folder as a side effect of being asked, which the wildcard test uses to see that
    // resolving went through here.
    juce::File getAudioFilesFolder() const override
    {
        auto folder = root.getChildFile ("Settings/AudioFiles");
        folder.createDirectory();
        return folder;
    }

    bool areExpansionsEnabled() const override { return expansionsEnabled; }
    juce::File getExpansionFolder() const override { return root.getChildFile ("Expansions"); }

    // Matches a name only together with its closing brace, so with "Foo" loaded, "{EXP::Foo}a.wav"
    // is found and "{EXP::Foobar}a.wav" is not. With expansions disabled nothing matches, even if
    // names are loaded.
    std::optional<juce::String> getExpansionForWildcardReference (const juce::String& reference) const override
    {
        for (const auto& name : loaded)
            if (expansionsEnabled && reference.startsWith ("{EXP::" + name + "}"))
                return name;

        return std::nullopt;
    }

    juce::File getExpansionSubDirectory (const juce::String& name, int kind) const override
    {
        return getExpansionFolder().getChildFile (name).getChildFile (FileHandlerBase::getSubDirectoryName (kind));
    }

    // Only an expansion's own root folder matches; a folder inside it, such as Foo/AudioFiles,
    // gives nullopt. The enabled flag is not consulted here.
    std::optional<juce::String> getExpansionFromRootFile (const juce::File& folder) const override
    {
        for (const auto& name : loaded)
            if (getExpansionFolder().getChildFile (name) == folder)
                return name;

        return std::nullopt;
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("pool-reference-test", {}, false);
    // Off by default: a test for expansions has to set this and also add names to loaded.
    bool expansionsEnabled = false;
    juce::StringArray loaded;
};

TEST (PoolEntryReference, HashesReferenceStringsAsTheEngineAlwaysHas)
{
    // Literal values pin the hash, so any change to the algorithm shows up here. The empty string
    // gives 0, the code an Invalid reference also has, and "a" gives its character code, 97.
    const std::pair<const char*, juce::int64> cases[] = {
        { "", 0 },
        { "a", 97 },
        { "{PROJECT_FOLDER}Amp/TUBE.wav", -8325469991845892685LL },
        { "{PROJECT_FOLDER}Amp/DYN7B.wav", 7504942588551181803LL },
    };

    for (const auto& [text, hash] : cases)
    {
        EXPECT_EQ (PoolEntryReference::hashOf (text), hash) << text;
        // A project wildcard is kept unchanged as the reference string, so the object's hash must
        // equal that of the input text. Input that gets rewritten or rejected would hash
        // differently.
        if (juce::String (text).startsWith ("{PROJECT_FOLDER}"))
        {
            EXPECT_EQ (PoolEntryReference (nullptr, text, FileHandlerBase::AudioFiles).getHashCode(), hash) << text;
        }
    }

    // Separators are part of the string: no normalisation before hashing.
    EXPECT_NE (PoolEntryReference::hashOf ("{PROJECT_FOLDER}Amp/TUBE.wav"),
               PoolEntryReference::hashOf ("{PROJECT_FOLDER}Amp\\TUBE.wav"));
}

TEST (PoolEntryReference, ResolvesWildcardsByType)
{
    // Expansions stay off in this test, so the last two table rows show what becomes of an
    // expansion wildcard in that state.
    FakeResolver resolver;
    const auto samples = resolver.getProjectSubDirectory (FileHandlerBase::Samples);
    // The file itself is never created; resolving works on path text and needs nothing on disk.
    const auto samplesPath = samples.getChildFile ("Kick/a.wav").getFullPathName();

    struct Case
    {
        juce::String input;
        int type;
        PoolEntryReference::Mode mode;
        juce::String reference;
        juce::String file; // full path, empty for none
    };

    // The type decides as much as the text does. "{PROJECT_FOLDER}" means embedded data for audio
    // files and images but a path for samples. A full path inside the samples folder is shortened
    // to "{SAMPLE_FOLDER}Kick/a.wav" for audio files and stays absolute for images. Backslashes
    // survive in the reference string, while the file is resolved with the platform's separators.
    // For sample maps, plain names and even unresolved expansion wildcards are embedded ids.
    const Case cases[] = {
        { "{PROJECT_FOLDER}Amp/TUBE.wav",
          FileHandlerBase::AudioFiles,
          PoolEntryReference::EmbeddedResource,
          "{PROJECT_FOLDER}Amp/TUBE.wav",
          {} },
        { "{PROJECT_FOLDER}about.png",
          FileHandlerBase::Images,
          PoolEntryReference::EmbeddedResource,
          "{PROJECT_FOLDER}about.png",
          {} },
        { "", FileHandlerBase::AudioFiles, PoolEntryReference::Invalid, "", {} },
        { "Amp/TUBE.wav", FileHandlerBase::Images, PoolEntryReference::Invalid, "", {} },
        { "Bass Map", FileHandlerBase::SampleMaps, PoolEntryReference::EmbeddedResource, "Bass Map", {} },
        { "{PROJECT_FOLDER}Kick\\a.wav", FileHandlerBase::Samples, PoolEntryReference::ProjectPath,
          "{PROJECT_FOLDER}Kick\\a.wav", samplesPath },
        { "{SAMPLE_FOLDER}Kick\\a.wav", FileHandlerBase::AudioFiles, PoolEntryReference::ProjectPath,
          "{SAMPLE_FOLDER}Kick\\a.wav", samplesPath },
        { "{SAMPLE_FOLDER}Kick\\a.wav", FileHandlerBase::Images, PoolEntryReference::Invalid, "", {} },
        { "{AUDIO_FILES}loop.wav", FileHandlerBase::AudioFiles, PoolEntryReference::AbsolutePath,
          "{AUDIO_FILES}loop.wav", resolver.root.getChildFile ("Settings/AudioFiles/loop.wav").getFullPathName() },
        { samplesPath, FileHandlerBase::AudioFiles, PoolEntryReference::ProjectPath, "{SAMPLE_FOLDER}Kick/a.wav",
          samplesPath },
        { samplesPath, FileHandlerBase::Images, PoolEntryReference::AbsolutePath, samplesPath, samplesPath },
        // Expansions are disabled: the wildcard names nothing.
        { "{EXP::Foo}a.wav", FileHandlerBase::AudioFiles, PoolEntryReference::Invalid, "", {} },
        { "{EXP::Foo}Map", FileHandlerBase::SampleMaps, PoolEntryReference::EmbeddedResource, "{EXP::Foo}Map", {} },
    };

    for (const auto& c : cases)
    {
        const PoolEntryReference r (&resolver, c.input, c.type);
        EXPECT_EQ (r.getMode(), c.mode) << c.input << " / " << c.type;
        EXPECT_EQ (r.getReferenceString(), c.reference) << c.input << " / " << c.type;
        // A reference without a file holds a default File, whose path is empty, which matches the
        // empty column in the table.
        EXPECT_EQ (r.getFile().getFullPathName(), c.file) << c.input << " / " << c.type;
        // Hashes the expected reference string, not the input: rejected rows must give the hash of
        // "", and a shortened path must give that of its wildcard form.
        EXPECT_EQ (r.getHashCode(), PoolEntryReference::hashOf (c.reference)) << c.input;
        EXPECT_EQ (r.getPool(), nullptr);
    }

    // The expected path in the table was built from root without calling getAudioFilesFolder, so
    // the folder can exist only because resolving a reference asked for it.
    EXPECT_TRUE (resolver.root.getChildFile ("Settings/AudioFiles").isDirectory())
        << "the folder is created when missing";
}

TEST (PoolEntryReference, ResolvesExpansionWildcardsAndPathsWhenExpansionsAreEnabled)
{
    FakeResolver resolver;
    resolver.expansionsEnabled = true;
    resolver.loaded.add ("Foo");

    const auto expansions = resolver.getExpansionFolder();
    // This expansion is on disk but not in loaded. Its name has to come from the info file, and
    // the folder is called BarFolder so that a name taken from the folder would show up as
    // "{EXP::BarFolder}".
    const auto unloaded = expansions.getChildFile ("BarFolder");
    unloaded.createDirectory();
    unloaded.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"Bar\"/>");

    struct Case
    {
        juce::String input;
        int type;
        PoolEntryReference::Mode mode;
        juce::String reference;
        juce::String file;
    };

    const auto fooAudio = expansions.getChildFile ("Foo/AudioFiles/x/a.wav").getFullPathName();
    // Sample map references drop the extension but keep the subfolder: Keys/m.xml becomes
    // "{EXP::Foo}Keys/m".
    const auto fooMap = expansions.getChildFile ("Foo/SampleMaps/Keys/m.xml").getFullPathName();
    const auto barImage = unloaded.getChildFile ("Images/knob.png").getFullPathName();
    // Lies inside the expansion but outside the folder for its kind. The mode is still
    // ExpansionPath and the file is kept, but the reference string shrinks to the bare
    // "{EXP::Foo}".
    const auto noKindFolder = expansions.getChildFile ("Foo/elsewhere.wav").getFullPathName();

    const Case cases[] = {
        { "{EXP::Foo}x/a.wav", FileHandlerBase::AudioFiles, PoolEntryReference::ExpansionPath, "{EXP::Foo}x/a.wav",
          fooAudio },
        { "{EXP::Nope}a.wav", FileHandlerBase::AudioFiles, PoolEntryReference::Invalid, "", {} },
        { fooAudio, FileHandlerBase::AudioFiles, PoolEntryReference::ExpansionPath, "{EXP::Foo}x/a.wav", fooAudio },
        { fooMap, FileHandlerBase::SampleMaps, PoolEntryReference::ExpansionPath, "{EXP::Foo}Keys/m", fooMap },
        { barImage, FileHandlerBase::Images, PoolEntryReference::ExpansionPath, "{EXP::Bar}knob.png", barImage },
        { noKindFolder, FileHandlerBase::AudioFiles, PoolEntryReference::ExpansionPath, "{EXP::Foo}", noKindFolder },
    };

    for (const auto& c : cases)
    {
        const PoolEntryReference r (&resolver, c.input, c.type);
        EXPECT_EQ (r.getMode(), c.mode) << c.input;
        EXPECT_EQ (r.getReferenceString(), c.reference) << c.input;
        EXPECT_EQ (r.getFile().getFullPathName(), c.file) << c.input;
    }
}

// The path text is about 100,000 characters long. A resolver that recursed per folder or rebuilt
// the path for each parent would run out of stack or take far too long.
TEST (PoolEntryReference, DeepFullPathsResolveInOnePass)
{
    FakeResolver resolver;
    resolver.expansionsEnabled = true;
    resolver.loaded.add ("Foo");

    // 50,000 folder levels, as a sample path in a region file may hold.
    const auto deep = juce::String::repeatedString ("d/", 50000) + "a.wav";

    struct Case
    {
        juce::File folder;
        PoolEntryReference::Mode mode;
        juce::String reference;
    };

    // The rows cover a match in an expansion, a match in the samples folder and no match at all.
    // The empty reference in the last row means that the full path itself is expected.
    const Case cases[] = {
        { resolver.getExpansionFolder().getChildFile ("Foo/AudioFiles"), PoolEntryReference::ExpansionPath,
          "{EXP::Foo}" + deep },
        { resolver.getProjectSubDirectory (FileHandlerBase::Samples), PoolEntryReference::ProjectPath,
          "{SAMPLE_FOLDER}" + deep },
        { resolver.root.getChildFile ("Elsewhere"), PoolEntryReference::AbsolutePath, {} },
    };

    for (const auto& c : cases)
    {
        // Joined as plain text, and no folder is created, so the result depends on string handling
        // alone.
        const auto path = c.folder.getFullPathName() + "/" + deep;
        const PoolEntryReference r (&resolver, path, FileHandlerBase::AudioFiles);
        EXPECT_EQ (r.getMode(), c.mode) << c.folder.getFullPathName();
        EXPECT_EQ (r.getReferenceString(), c.reference.isEmpty() ? path : c.reference) << c.folder.getFullPathName();
        EXPECT_EQ (r.getFile().getFullPathName(), path);
    }

    // A folder whose name only begins like the samples folder's is not inside it.
    const auto sibling = resolver.getProjectSubDirectory (FileHandlerBase::Samples).getFullPathName() + "Old/a.wav";
    // The folder's path has no trailing separator, so adding "Old/a.wav" names a neighbour,
    // SamplesOld. A bare prefix test would accept it and shorten it wrongly; the comparison has to
    // include the separator.
    const PoolEntryReference r (&resolver, sibling, FileHandlerBase::AudioFiles);
    EXPECT_EQ (r.getMode(), PoolEntryReference::AbsolutePath);
}

TEST (PoolEntryReference, TellsAbsolutePathTextFromWildcardsAndRelativeText)
{
    // The answers do not depend on the platform running the test: a drive letter, a leading slash
    // and a double backslash all count as absolute everywhere. A wildcard stays false even with a
    // slash right after its brace.
    const std::pair<const char*, bool> cases[] = {
        { "{PROJECT_FOLDER}knob.png", false },
        { "{GLOBAL_SAMPLE_FOLDER}/a.wav", false },
        { "C:\\Audio\\a.wav", true },
        { "/home/user/a.wav", true },
        { "\\\\server\\a.wav", true },
        { "Images/knob.png", false },
        { "a", false },
        { "", false },
    };

    for (const auto& [text, absolute] : cases)
        EXPECT_EQ (vezu::isAbsolutePathString (text), absolute) << text;
}

// The type plays no part in equality, so an audio and an image reference with the same text are
// equal. Code that mixes types has to compare the type separately. All references with an empty
// string are equal to each other too.
TEST (PoolEntryReference, ComparesByHashCodeOnly)
{
    const PoolEntryReference audio (nullptr, "{PROJECT_FOLDER}x.wav", FileHandlerBase::AudioFiles);
    const PoolEntryReference image (nullptr, "{PROJECT_FOLDER}x.wav", FileHandlerBase::Images);
    const PoolEntryReference other (nullptr, "{PROJECT_FOLDER}y.wav", FileHandlerBase::AudioFiles);

    EXPECT_TRUE (audio == image);
    EXPECT_TRUE (audio != other);
    EXPECT_TRUE (PoolEntryReference() == PoolEntryReference (nullptr, "", 0));
}

// For the other modes isValid only says that the text was resolved, so callers must still expect
// createInputStream to return null.
TEST (PoolEntryReference, ValidityLooksAtTheDiskOnlyForAbsolutePaths)
{
    FakeResolver resolver;
    const auto file = resolver.root.getChildFile ("elsewhere/tone.wav");
    // create also makes the missing parent folder. It lies outside the project, settings and
    // expansion folders, so the path stays absolute.
    file.create();

    const PoolEntryReference absolute (&resolver, file.getFullPathName(), FileHandlerBase::AudioFiles);
    ASSERT_EQ (absolute.getMode(), PoolEntryReference::AbsolutePath);
    EXPECT_TRUE (absolute.isValid());
    EXPECT_NE (absolute.createInputStream(), nullptr);

    file.deleteFile();
    // The same object answers differently after the deletion, so the result must come from the
    // disk on each call and cannot be stored when the reference is made.
    EXPECT_FALSE (absolute.isValid());
    EXPECT_EQ (absolute.createInputStream(), nullptr);

    const PoolEntryReference project (&resolver, "{SAMPLE_FOLDER}missing.wav", FileHandlerBase::AudioFiles);
    // Valid although no such file exists, because the wildcard was resolved; the missing file only
    // shows when the stream is opened.
    EXPECT_TRUE (project.isValid());
    EXPECT_EQ (project.createInputStream(), nullptr);

    EXPECT_FALSE (PoolEntryReference().isValid());

    const PoolEntryReference embeddedWithoutPool (&resolver, "{PROJECT_FOLDER}a.png", FileHandlerBase::Images);
    // Embedded data is read through a pool. A reference made with a resolver alone has none, so it
    // is valid but has no stream to give.
    EXPECT_TRUE (embeddedWithoutPool.isValid());
    EXPECT_EQ (embeddedWithoutPool.createInputStream(), nullptr);
}

TEST (PoolEntryReference, TellsAnAbsoluteFileAndGivesItsResolvedPath)
{
    FakeResolver resolver;
    // Not created on disk, unlike in the validity test: isAbsoluteFile goes by the mode and does
    // not ask whether the file exists.
    const auto file = resolver.root.getChildFile ("elsewhere/tone.wav");

    const PoolEntryReference absolute (&resolver, file.getFullPathName(), FileHandlerBase::AudioFiles);
    EXPECT_TRUE (absolute.isAbsoluteFile());
    EXPECT_EQ (absolute.getFilePath(), file.getFullPathName());

    const PoolEntryReference inFolder (&resolver, "{SAMPLE_FOLDER}Kick/a.wav", FileHandlerBase::AudioFiles);
    EXPECT_FALSE (inFolder.isAbsoluteFile());
    // For a wildcard reference getFilePath gives the resolved path on disk, not the reference
    // string.
    EXPECT_EQ (inFolder.getFilePath(), inFolder.getFile().getFullPathName());
    EXPECT_TRUE (inFolder.getFilePath().endsWith ("a.wav"));

    EXPECT_FALSE (PoolEntryReference().isAbsoluteFile());
    EXPECT_TRUE (PoolEntryReference().getFilePath().isEmpty());
}

TEST (PoolEntryReference, SurvivesItsObjectForm)
{
    FakeResolver resolver;
    const PoolEntryReference original (&resolver, "{SAMPLE_FOLDER}Kick/a.wav", FileHandlerBase::AudioFiles);
    const auto form = original.createObjectForm();

    auto* object = form.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& properties = object->getProperties();
    // The properties keep the order in which they were set, so the checks by index pin the order
    // as well as the names.
    ASSERT_EQ (properties.size(), 5);
    const char* keys[] = { "HashCode", "Mode", "Reference", "Type", "File" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);

    // Restoring gets no resolver, so the file and mode must come from the stored properties; the
    // wildcard is not resolved again.
    const PoolEntryReference restored (form);
    EXPECT_EQ (restored.getReferenceString(), original.getReferenceString());
    EXPECT_EQ (restored.getMode(), original.getMode());
    EXPECT_EQ (restored.getFileType(), original.getFileType());
    EXPECT_EQ (restored.getFile(), original.getFile());
    EXPECT_EQ (restored.getHashCode(), original.getHashCode());

    // A var that holds no object must give the same state as a default reference, with hash 0, and
    // must not fail.
    const PoolEntryReference fromNothing (juce::var (42));
    EXPECT_EQ (fromNothing.getMode(), PoolEntryReference::Invalid);
    EXPECT_EQ (fromNothing.getHashCode(), 0);
    EXPECT_TRUE (fromNothing.getReferenceString().isEmpty());
}

} // namespace

namespace
{

TEST (PoolEntryReference, RefusesPathsThatLeaveTheirWildcardFolder)
{
    FakeResolver resolver;
    resolver.expansionsEnabled = true;
    resolver.loaded.add ("Pack");

    struct Case
    {
        juce::String input;
        int type;
    };

    // The inputs leave the folder in different ways: through "..", a leading slash, a home folder
    // sign or a drive letter, with either kind of slash. With this resolver,
    // "{SAMPLE_FOLDER}Kick\..\..\x.wav" would go from Project/Samples/Kick up to Project/x.wav.
    // "{PROJECT_FOLDER}" is tested with the Samples type because that type makes it a path on
    // disk.
    const Case refused[] = {
        { "{AUDIO_FILES}../secret.wav", FileHandlerBase::AudioFiles },
        { "{AUDIO_FILES}/etc/passwd", FileHandlerBase::AudioFiles },
        { "{AUDIO_FILES}~/x.wav", FileHandlerBase::AudioFiles },
        { "{SAMPLE_FOLDER}Kick\\..\\..\\x.wav", FileHandlerBase::AudioFiles },
        { "{SAMPLE_FOLDER}C:/x.wav", FileHandlerBase::AudioFiles },
        { "{PROJECT_FOLDER}../../x.wav", FileHandlerBase::Samples },
        { "{EXP::Pack}../../outside.png", FileHandlerBase::Images },
        { "{EXP::Pack}/tmp/x.png", FileHandlerBase::Images },
    };

    for (const auto& c : refused)
    {
        const PoolEntryReference r (&resolver, c.input, c.type);
        // A refused reference keeps nothing usable: no mode, no file and no stream. Only the error
        // message still carries the input as it was written, so the user can be told which text
        // was rejected.
        EXPECT_EQ (r.getMode(), PoolEntryReference::Invalid) << c.input;
        EXPECT_EQ (r.getFile(), juce::File()) << c.input;
        EXPECT_EQ (r.createInputStream(), nullptr) << c.input;
        EXPECT_TRUE (r.getErrorMessage().contains (c.input)) << r.getErrorMessage();
    }

    // Names that merely contain points stay as they were.
    for (const auto& ok : { "{AUDIO_FILES}a..b.wav", "{SAMPLE_FOLDER}Kick/.x/a.wav" })
    {
        // The check has to look at whole path parts: "a..b.wav" contains two points and ".x"
        // starts with one, but neither part is "..".
        const PoolEntryReference r (&resolver, ok, FileHandlerBase::AudioFiles);
        EXPECT_NE (r.getMode(), PoolEntryReference::Invalid) << ok;
        EXPECT_TRUE (r.getErrorMessage().isEmpty()) << ok;
    }

    // An embedded reference is never a path on disk, whatever it holds.
    EXPECT_EQ (PoolEntryReference (&resolver, "{PROJECT_FOLDER}../x.wav", FileHandlerBase::AudioFiles).getMode(),
               PoolEntryReference::EmbeddedResource);
}

} // namespace
