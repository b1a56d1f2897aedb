// The packer of the embedded project.

#include "orvallis-pack/ProjectPacker.h"
#include "orvallis-pack/PackPool.h"

#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "pools/files/UserPresetFiles.h"

#include <map>

namespace orvallis::pack
{
namespace
{

// Gathers a project spread over one or more folders and writes it as seven .dat files. packAll
// runs one step per file and stops at the first failure. The pool steps load items into a PackPool
// and finish in writePoolFile; the tree steps build a single ValueTree and finish in
// writeTreeBlock, and both of these record what they wrote in packed. Where several projects hold
// the same relative path, the last project wins. listPoolFile goes the other way and describes a
// finished pool file without a packer.
const juce::String projectWildcard ("{PROJECT_FOLDER}");

// The engine's folder name for networks, and the shorter one the product sources use.
const juce::StringArray networkFolders{ "DspNetworks", "Networks" };

// Returns null and sets the error when the file can't be parsed; on success the error is left
// untouched.
std::unique_ptr<juce::XmlElement> parseOrFail (const juce::File& file, juce::String& error)
{
    auto xml = juce::parseXML (file);
    if (xml == nullptr)
        error = "Can't parse " + file.getFullPathName();

    return xml;
}

// An empty pool that holds no items of its own. listPoolFile needs it only because a data provider
// is obtained through a pool.
class ListingPool final : public vezu::PoolBase
{
public:
    int getNumLoadedFiles() const override { return 0; }
    vezu::PoolEntryReference getReference (int) const override { return {}; }
    void clearData() override {}
    juce::var getAdditionalData (const vezu::PoolEntryReference&) const override { return {}; }
    void writeItemToOutput (juce::OutputStream&, const vezu::PoolEntryReference&) override {}
    juce::Identifier getTypeIdentifier() const override { return "Listing"; }
};

// Folders before files, each by name, at every level: the packed block must not depend on the
// file system's listing order, or two builds of the same sources embed different bytes.
void sortPresetTree (juce::ValueTree& node)
{
    struct FoldersFirstByName
    {
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            const bool folderA = (bool) a["isDirectory"], folderB = (bool) b["isDirectory"];

            // A node without the property counts as a file here. Folder "Zed" therefore comes
            // before file "Alpha", and names are compared only within the same kind.
            if (folderA != folderB)
                return folderA ? -1 : 1;

            return a["FileName"].toString().compare (b["FileName"].toString());
        }
    } order;

    // The root may lack the property, so a missing one counts as a folder here. Nodes marked as
    // files are not entered, which leaves the order of a preset's own contents alone.
    if ((bool) node["isDirectory"] || !node.hasProperty ("isDirectory"))
    {
        // The last argument asks for a stable sort, so nodes that compare equal keep their order.
        node.sort (order, nullptr, true);

        for (auto child : node)
            sortPresetTree (child);
    }
}

} // namespace

ProjectPacker::ProjectPacker (juce::File projectFolder, juce::File outputFolder)
    : ProjectPacker (juce::Array<juce::File>{ std::move (projectFolder) }, std::move (outputFolder))
{
}

ProjectPacker::ProjectPacker (juce::Array<juce::File> projectFolders, juce::File outputFolder)
    : projects (std::move (projectFolders)), output (std::move (outputFolder))
{
}

// All project folders are checked before anything is created. If a step fails later, the files
// written by the earlier steps stay in the output folder.
juce::Result ProjectPacker::packAll()
{
    if (projects.isEmpty())
        return juce::Result::fail ("No project folder");

    for (const auto& project : projects)
        if (!project.isDirectory())
            return juce::Result::fail ("The project folder " + project.getFullPathName() + " does not exist");

    if (auto r = output.createDirectory(); r.failed())
        return r;

    for (auto step : { &ProjectPacker::packAudioPool, &ProjectPacker::packImagePool, &ProjectPacker::packSampleMapPool,
                       &ProjectPacker::packMidiPool, &ProjectPacker::packModuleTree, &ProjectPacker::packExternalFiles,
                       &ProjectPacker::packUserPresets })
    {
        if (auto r = (this->*step)(); r.failed())
            return r;
    }

    return juce::Result::ok();
}

std::vector<ProjectPacker::ProjectFile> ProjectPacker::findFiles (const juce::StringArray& folders,
                                                                  const juce::String& wildcard, bool recursive) const
{
    // Keyed by the path inside the folder, so a later project or a later folder in the list
    // replaces an earlier file: with Images/knob.png in two projects, only the second one's is
    // packed. The map also sorts by path, which makes the output independent of the listing order.
    std::map<juce::String, juce::File> byPath;

    for (const auto& project : projects)
    {
        for (const auto& folder : folders)
        {
            const auto root = project.getChildFile (folder);
            // A project need not have every folder; if none has it, the result is empty and the
            // pool is written without items.
            if (!root.isDirectory())
                continue;

            // Names with a leading dot are skipped, which keeps out the hidden files that systems
            // and editors leave behind.
            for (const auto& file : root.findChildFiles (juce::File::findFiles, recursive, wildcard))
                if (!file.getFileName().startsWithChar ('.'))
                    byPath[file.getRelativePathFrom (root).replaceCharacter ('\\', '/')] = file;
        }
    }

    std::vector<ProjectFile> files;
    for (const auto& [path, file] : byPath)
        files.push_back ({ file, path });

    return files;
}

juce::File ProjectPacker::findProjectFile (const juce::String& path) const
{
    // Walks backwards so that the last project wins, as in findFiles: with three projects the
    // order is 2, 1, 0. A folder matches as well as a file, so callers that need a file check for
    // one themselves. An empty File means that no project has the path.
    for (int i = projects.size(); --i >= 0;)
        if (const auto file = projects[i].getChildFile (path); file.exists())
            return file;

    return {};
}

// With dropExtension, "Drums/Kit.xml" becomes "{PROJECT_FOLDER}Drums/Kit". Only the part from the
// last dot goes, so "Kit.v2.xml" keeps its ".v2".
juce::String ProjectPacker::referenceFor (const ProjectFile& file, bool dropExtension)
{
    return projectWildcard + (dropExtension ? file.path.upToLastOccurrenceOf (".", false, false) : file.path);
}

template <typename Pool> juce::Result ProjectPacker::writePoolFile (Pool& pool, const juce::String& fileName)
{
    const auto target = output.getChildFile (fileName);
    // A FileOutputStream appends to an existing file, so without this an older pool would stay in
    // front of the new one.
    target.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (target);
    if (stream->failedToOpen())
        return juce::Result::fail ("Can't write " + target.getFullPathName());

    // The stream is handed over to the provider; from here on it must not be used.
    if (auto r = pool.getDataProvider()->writePool (std::move (stream)); r.failed())
        return juce::Result::fail (fileName + ": " + r.getErrorMessage());

    // The 0 for the unpacked size tells the reader of the list that this is a pool file with an
    // item count.
    packed.add ({ fileName, target.getSize(), 0, pool.getNumLoadedFiles() });
    return juce::Result::ok();
}

// The compressor type given by the caller also fixes the dictionary, so whoever unpacks the block
// needs the matching provider.
template <typename Compressor>
juce::Result ProjectPacker::writeTreeBlock (const juce::ValueTree& tree, const juce::String& fileName)
{
    Compressor compressor;
    juce::MemoryBlock frame;

    if (auto r = compressor.compressValueTree (tree, frame); r.failed())
        return juce::Result::fail (fileName + ": " + r.getErrorMessage());

    const auto target = output.getChildFile (fileName);
    if (!target.replaceWithData (frame.getData(), frame.getSize()))
        return juce::Result::fail ("Can't write " + target.getFullPathName());

    // The tree is serialised a second time only to learn its uncompressed size for the report;
    // these bytes are not written to disk.
    juce::MemoryOutputStream unpacked;
    tree.writeToStream (unpacked);
    packed.add ({ fileName, juce::int64 (frame.getSize()), juce::int64 (unpacked.getDataSize()), 0 });
    return juce::Result::ok();
}

juce::Result ProjectPacker::packAudioPool()
{
    PackPool<juce::AudioBuffer<float>> pool;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& found : findFiles (
             { "AudioFiles" }, vezu::FileHandlerBase::getWildcardForFiles (vezu::FileHandlerBase::AudioFiles), true))
    {
        // Created before the load because its hash code is passed to the loader. The reference
        // keeps the file extension, unlike those of the sample maps.
        vezu::PoolEntryReference reference (&pool, referenceFor (found, false), vezu::FileHandlerBase::AudioFiles);
        const auto& file = found.file;
        decltype (pool)::Entry entry{ reference, {}, {}, file };

        vezu::loadPoolItem (std::make_unique<juce::FileInputStream> (file), entry.data, entry.metadata, formats,
                            reference.getHashCode());
        // Metadata that is still void after the load is taken as a failure. The image and sample
        // map steps test the loaded data instead.
        if (entry.metadata.isVoid())
            return juce::Result::fail ("Can't read the audio file " + file.getFullPathName());

        pool.add (std::move (entry));
    }

    return writePoolFile (pool, "AudioResources.dat");
}

juce::Result ProjectPacker::packImagePool()
{
    PackPool<juce::Image> pool;

    for (const auto& found :
         findFiles ({ "Images" }, vezu::FileHandlerBase::getWildcardForFiles (vezu::FileHandlerBase::Images), true))
    {
        // Built as in the audio step: reference first, then the load that uses its hash code.
        vezu::PoolEntryReference reference (&pool, referenceFor (found, false), vezu::FileHandlerBase::Images);
        const auto& file = found.file;
        decltype (pool)::Entry entry{ reference, {}, {}, file };

        vezu::loadPoolItem (std::make_unique<juce::FileInputStream> (file), entry.data, entry.metadata,
                            reference.getHashCode());
        // One unreadable image ends the whole step, and since the pool is written last, no image
        // file is produced in that case.
        if (!entry.data.isValid())
            return juce::Result::fail ("Can't read the image " + file.getFullPathName());

        pool.add (std::move (entry));
    }

    return writePoolFile (pool, "ImageResources.dat");
}

juce::Result ProjectPacker::packSampleMapPool()
{
    PackPool<juce::ValueTree> pool;

    for (const auto& found : findFiles ({ "SampleMaps" }, "*.xml", true))
    {
        // Sample maps are referenced without their extension, hence the true: "Kit.xml" is stored
        // under "{PROJECT_FOLDER}Kit".
        vezu::PoolEntryReference reference (&pool, referenceFor (found, true), vezu::FileHandlerBase::SampleMaps);
        const auto& file = found.file;
        decltype (pool)::Entry entry{ reference, {}, {}, file };

        vezu::loadPoolItem (std::make_unique<juce::FileInputStream> (file), entry.data, entry.metadata);
        if (!entry.data.isValid())
            return juce::Result::fail ("Can't parse the sample map " + file.getFullPathName());

        pool.add (std::move (entry));
    }

    return writePoolFile (pool, "SampleMapResources.dat");
}

juce::Result ProjectPacker::packMidiPool()
{
    // The MIDI data sits in a shared wrapper; getData() below reaches the MidiFile inside it, so
    // reading fills the entry in place.
    PackPool<vezu::SharedFileReference<juce::MidiFile>> pool;

    for (const auto& found : findFiles (
             { "MidiFiles" }, vezu::FileHandlerBase::getWildcardForFiles (vezu::FileHandlerBase::MidiFiles), true))
    {
        vezu::PoolEntryReference reference (&pool, referenceFor (found, false), vezu::FileHandlerBase::MidiFiles);
        const auto& file = found.file;
        decltype (pool)::Entry entry{ reference, {}, {}, file };

        juce::FileInputStream in (file);
        // Opening and parsing are checked together, so a missing file and a malformed one give the
        // same message.
        if (!in.openedOk() || !entry.data.getData().readFrom (in))
            return juce::Result::fail ("Can't read the MIDI file " + file.getFullPathName());

        // Must follow the read, since the metadata is filled from the loaded data.
        vezu::fillPoolItemMetadata (entry.data, entry.metadata);
        pool.add (std::move (entry));
    }

    return writePoolFile (pool, "MidiFilesResources.dat");
}

// Turns the project's module tree into a self-contained block: scripts and interface components
// kept in separate files are merged into the tree before it is compressed.
juce::Result ProjectPacker::packModuleTree()
{
    const auto file = findProjectFile ("ModuleTree.xml");
    // This file is required, whereas a missing resource folder just leaves its pool empty.
    if (file == juce::File())
        return juce::Result::fail ("The project has no ModuleTree.xml");

    juce::String error;
    auto xml = parseOrFail (file, error);

    if (xml == nullptr)
        return juce::Result::fail (error);

    auto tree = juce::ValueTree::fromXml (*xml);
    // A ValueTree is a handle to shared data, so passing it by value still changes this tree. The
    // same holds for the merge below.
    fillInlineScripts (tree);

    if (auto r = mergeInterfaceData (tree); r.failed())
        return r;

    return writeTreeBlock<zstd::ZCompressor<vezu::PresetDictionaryProvider>> (tree, "ModuleTree.dat");
}

void ProjectPacker::fillInlineScripts (juce::ValueTree tree) const
{
    static const juce::Identifier type ("Type"), id ("ID"), script ("Script");

    // A script already stored in the XML takes precedence over the file. Otherwise a module with
    // the ID "Interface" gets the text of Scripts/Interface.js; if there is no such file, the
    // module is left as it is.
    if (tree.hasType ("Processor") && tree[type].toString() == "ScriptProcessor" && !tree.hasProperty (script))
        if (const auto file = findProjectFile ("Scripts/" + tree[id].toString() + ".js"); file.existsAsFile())
            tree.setProperty (script, file.loadFileAsString(), nullptr);

    // Modules can be nested, so the walk covers every child, whatever its type.
    for (auto child : tree)
        fillInlineScripts (child);
}

// A script module's interface components live in UIData/<module id>/*.xml, one file per group
// (controls, panels ...): each file's root holds "Component" children, appended in file-name
// order to the module's "ContentProperties".
juce::Result ProjectPacker::mergeInterfaceData (juce::ValueTree tree) const
{
    static const juce::Identifier type ("Type"), id ("ID");

    if (tree.hasType ("Processor") && tree[type].toString() == "ScriptProcessor")
    {
        // A group file in a later project replaces the whole group of the same name from an
        // earlier one, while groups with different names add up.
        for (const auto& found : findFiles ({ "UIData/" + tree[id].toString() }, "*.xml", false))
        {
            juce::String error;
            auto xml = parseOrFail (found.file, error);

            if (xml == nullptr)
                return juce::Result::fail (error);

            // Both nodes are created only once a group file has been found, so a module without
            // any gains no empty UIData. Components already in the module tree stay in front of
            // the appended ones.
            auto uiData = tree.getOrCreateChildWithName ("UIData", nullptr);
            auto properties = uiData.getOrCreateChildWithName ("ContentProperties", nullptr);

            // Only a default: a device type already set in the module tree is kept.
            if (!properties.hasProperty ("DeviceType"))
                properties.setProperty ("DeviceType", "Desktop", nullptr);

            const auto group = juce::ValueTree::fromXml (*xml);

            for (const auto& component : group)
            {
                // Any other node type stops the build, so a misplaced element is reported with its
                // file name rather than dropped.
                if (!component.hasType ("Component"))
                    return juce::Result::fail (found.file.getFullPathName() + " holds a " +
                                               component.getType().toString() + " where only Component nodes belong");

                // A node can have only one parent. Without the copy, appending would take the
                // component out of the group while the loop is still walking it.
                properties.appendChild (component.createCopy(), nullptr);
            }
        }
    }

    for (auto child : tree)
        if (auto r = mergeInterfaceData (child); r.failed())
            return r;

    return juce::Result::ok();
}

// Builds the tree for scripts, fonts, networks and the default preset. It has no way to report an
// error and skips XML that doesn't parse, so packExternalFiles checks those files first.
juce::ValueTree ProjectPacker::createExternalFilesTree() const
{
    juce::ValueTree root ("ExternalFiles");

    juce::ValueTree scripts ("ExternalScripts");
    // Takes every file below Scripts, whatever its extension. The path relative to Scripts becomes
    // the FileName, so "ui/Knob.js" keeps its folder.
    for (const auto& found : findFiles ({ "Scripts" }, "*", true))
    {
        juce::ValueTree script ("Script");
        script.setProperty ("FileName", found.path, nullptr);
        script.setProperty ("Content", found.file.loadFileAsString(), nullptr);
        scripts.appendChild (script, nullptr);
    }

    juce::ValueTree fonts ("CustomFonts");
    std::unique_ptr<juce::XmlElement> fontIds;
    // The manifest is optional, and only one is read: that of the last project that has it. It
    // therefore has to name the fonts of the other projects too if they need an id.
    if (const auto manifest = findProjectFile ("Fonts/Fonts.xml"); manifest.existsAsFile())
        fontIds = juce::parseXML (manifest);

    // Both spellings are listed because wildcards are matched by case on file systems that tell
    // case apart. A file that matches twice still appears once, as findFiles keys by path.
    for (const auto& found : findFiles ({ "Fonts" }, "*.ttf;*.otf;*.TTF;*.OTF", false))
    {
        const auto& file = found.file;
        juce::MemoryBlock data;
        file.loadFileAsData (data);

        juce::ValueTree font ("Font");
        font.setProperty ("Name", projectWildcard + file.getFileName(), nullptr);
        font.setProperty ("Data", data, nullptr);
        font.setProperty ("Size", juce::int64 (data.getSize()), nullptr);

        // The id is set only when the manifest has an entry for exactly this file name and that
        // entry carries a FontId; other fonts go in without one.
        if (fontIds != nullptr)
            if (auto* entry = fontIds->getChildByAttribute ("File", file.getFileName()))
                if (entry->hasAttribute ("FontId"))
                    font.setProperty ("FontId", entry->getStringAttribute ("FontId"), nullptr);

        fonts.appendChild (font, nullptr);
    }

    juce::ValueTree networks ("Networks");
    // Both folder names are searched. If a project has the same file in each, the one in
    // "Networks" wins because it comes later in the list.
    for (const auto& found : findFiles (networkFolders, "*.xml", false))
        if (auto xml = juce::parseXML (found.file))
            networks.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

    juce::ValueTree defaultPreset ("DefaultPreset");
    // Without a preset file the path is empty, nothing is parsed and the DefaultPreset node stays
    // without children.
    if (auto xml = juce::parseXML (findProjectFile ("DefaultPreset.xml")))
        defaultPreset.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

    // All six sections are added in a fixed order even when they are empty; MarkdownDocs and
    // WebViewResources are placeholders that never receive content here.
    root.appendChild (scripts, nullptr);
    root.appendChild (fonts, nullptr);
    root.appendChild (juce::ValueTree ("MarkdownDocs"), nullptr);
    root.appendChild (networks, nullptr);
    root.appendChild (juce::ValueTree ("WebViewResources"), nullptr);
    root.appendChild (defaultPreset, nullptr);
    return root;
}

juce::Result ProjectPacker::packExternalFiles()
{
    // Parses each network once just to check it, and the tree builder then parses it again.
    // Without this pass a broken network would silently be missing from the block.
    for (const auto& found : findFiles (networkFolders, "*.xml", false))
        if (juce::parseXML (found.file) == nullptr)
            return juce::Result::fail ("Can't parse the network " + found.file.getFullPathName());

    // A missing default preset is accepted; only one that exists and doesn't parse is an error.
    if (const auto preset = findProjectFile ("DefaultPreset.xml");
        preset.existsAsFile() && juce::parseXML (preset) == nullptr)
        return juce::Result::fail ("Can't parse " + preset.getFullPathName());

    return writeTreeBlock<zstd::ZCompressor<vezu::JavascriptDictionaryProvider>> (createExternalFilesTree(),
                                                                                  "ExternalFiles.dat");
}

juce::ValueTree ProjectPacker::createUserPresetsTree() const
{
    auto tree = vezu::UserPresetHelpers::collectUserPresets (findProjectFile ("UserPresets"));
    // Sorted before packing, so the same presets give the same tree on every machine.
    sortPresetTree (tree);
    return tree;
}

juce::Result ProjectPacker::packUserPresets()
{
    // A preset the bank would leave out fails the build instead.
    for (const auto& found : findFiles ({ "UserPresets" }, "*.preset", true))
        if (!vezu::UserPresetHelpers::createPresetFileNode (found.file).isValid())
            return juce::Result::fail ("Can't parse the preset " + found.file.getFullPathName());

    return writeTreeBlock<zstd::ZCompressor<vezu::UserPresetDictionaryProvider>> (createUserPresetsTree(),
                                                                                  "UserPresets.dat");
}

// Adds one line per item to the given list. If opening or restoring fails, the list is left as it
// was.
juce::Result listPoolFile (const juce::File& poolFile, juce::StringArray& lines)
{
    ListingPool pool;
    auto stream = std::make_unique<juce::FileInputStream> (poolFile);

    if (stream->failedToOpen())
        return juce::Result::fail ("Can't open " + poolFile.getFullPathName());

    // The provider is reached through the local pool, so it is used only while that pool is alive.
    auto* provider = pool.getDataProvider();
    if (auto r = provider->restorePool (std::move (stream)); r.failed())
        return r;

    for (const auto& reference : provider->getListOfAllEmbeddedReferences())
    {
        // Asks the provider rather than the pool, because ListingPool has no metadata to give.
        const auto metadata = provider->getAdditionalData (reference);
        // The line shows the reference, the item's chunk as a half-open range and the full
        // metadata; the true keeps the JSON on a single line.
        lines.add (reference.getReferenceString() + " [" + metadata["ChunkStart"].toString() + ", " +
                   metadata["ChunkEnd"].toString() + ") " + juce::JSON::toString (metadata, true));
    }

    return juce::Result::ok();
}

} // namespace orvallis::pack
