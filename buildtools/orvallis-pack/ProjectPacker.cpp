// The packer of the embedded project.

#include "orvallis-pack/ProjectPacker.h"
#include "orvallis-pack/PackPool.h"

#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"

namespace orvallis::pack
{
namespace
{

const juce::String projectWildcard("{PROJECT_FOLDER}");

juce::Array<juce::File> sortedByPath(juce::Array<juce::File> files)
{
    std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}

std::unique_ptr<juce::XmlElement> parseOrFail(const juce::File& file, juce::String& error)
{
    auto xml = juce::parseXML(file);
    if (xml == nullptr)
        error = "Can't parse " + file.getFullPathName();

    return xml;
}

class ListingPool final : public vezu::PoolBase
{
public:
    int getNumLoadedFiles() const override { return 0; }
    vezu::PoolEntryReference getReference(int) const override { return {}; }
    void clearData() override {}
    juce::var getAdditionalData(const vezu::PoolEntryReference&) const override { return {}; }
    void writeItemToOutput(juce::OutputStream&, const vezu::PoolEntryReference&) override {}
    juce::Identifier getTypeIdentifier() const override { return "Listing"; }
};

} // namespace

ProjectPacker::ProjectPacker(juce::File projectFolder, juce::File outputFolder)
    : project(std::move(projectFolder)), output(std::move(outputFolder))
{
}

juce::Result ProjectPacker::packAll()
{
    if (! project.isDirectory())
        return juce::Result::fail("The project folder " + project.getFullPathName() + " does not exist");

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

juce::Array<juce::File> ProjectPacker::findFiles(const juce::String& folder, const juce::String& wildcard, bool recursive) const
{
    const auto root = project.getChildFile(folder);
    if (! root.isDirectory())
        return {};

    auto files = root.findChildFiles(juce::File::findFiles, recursive, wildcard);
    files.removeIf([](const juce::File& f) { return f.getFileName().startsWithChar('.'); });
    return sortedByPath(files);
}

juce::String ProjectPacker::referenceFor(const juce::File& file, const juce::String& folder, bool dropExtension) const
{
    auto relative = file.getRelativePathFrom(project.getChildFile(folder)).replaceCharacter('\\', '/');
    if (dropExtension)
        relative = relative.upToLastOccurrenceOf(".", false, false);

    return projectWildcard + relative;
}

template <typename Pool>
juce::Result ProjectPacker::writePoolFile(Pool& pool, const juce::String& fileName)
{
    const auto target = output.getChildFile(fileName);
    target.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream>(target);
    if (stream->failedToOpen())
        return juce::Result::fail("Can't write " + target.getFullPathName());

    if (auto r = pool.getDataProvider()->writePool(std::move(stream)); r.failed())
        return juce::Result::fail(fileName + ": " + r.getErrorMessage());

    packed.add({ fileName, target.getSize(), 0, pool.getNumLoadedFiles() });
    return juce::Result::ok();
}

template <typename Compressor>
juce::Result ProjectPacker::writeTreeBlock(const juce::ValueTree& tree, const juce::String& fileName)
{
    Compressor compressor;
    juce::MemoryBlock frame;

    if (auto r = compressor.compressValueTree(tree, frame); r.failed())
        return juce::Result::fail(fileName + ": " + r.getErrorMessage());

    const auto target = output.getChildFile(fileName);
    if (! target.replaceWithData(frame.getData(), frame.getSize()))
        return juce::Result::fail("Can't write " + target.getFullPathName());

    juce::MemoryOutputStream unpacked;
    tree.writeToStream(unpacked);
    packed.add({ fileName, juce::int64(frame.getSize()), juce::int64(unpacked.getDataSize()), 0 });
    return juce::Result::ok();
}

juce::Result ProjectPacker::packAudioPool()
{
    PackPool<juce::AudioBuffer<float>> pool;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& file : findFiles("AudioFiles", vezu::FileHandlerBase::getWildcardForFiles(vezu::FileHandlerBase::AudioFiles), true))
    {
        vezu::PoolEntryReference reference(&pool, referenceFor(file, "AudioFiles", false), vezu::FileHandlerBase::AudioFiles);
        decltype(pool)::Entry entry { reference, {}, {}, file };

        vezu::loadPoolItem(std::make_unique<juce::FileInputStream>(file), entry.data, entry.metadata, formats, reference.getHashCode());
        if (entry.metadata.isVoid())
            return juce::Result::fail("Can't read the audio file " + file.getFullPathName());

        pool.add(std::move(entry));
    }

    return writePoolFile(pool, "AudioResources.dat");
}

juce::Result ProjectPacker::packImagePool()
{
    PackPool<juce::Image> pool;

    for (const auto& file : findFiles("Images", vezu::FileHandlerBase::getWildcardForFiles(vezu::FileHandlerBase::Images), true))
    {
        vezu::PoolEntryReference reference(&pool, referenceFor(file, "Images", false), vezu::FileHandlerBase::Images);
        decltype(pool)::Entry entry { reference, {}, {}, file };

        vezu::loadPoolItem(std::make_unique<juce::FileInputStream>(file), entry.data, entry.metadata, reference.getHashCode());
        if (! entry.data.isValid())
            return juce::Result::fail("Can't read the image " + file.getFullPathName());

        pool.add(std::move(entry));
    }

    return writePoolFile(pool, "ImageResources.dat");
}

juce::Result ProjectPacker::packSampleMapPool()
{
    PackPool<juce::ValueTree> pool;

    for (const auto& file : findFiles("SampleMaps", "*.xml", true))
    {
        vezu::PoolEntryReference reference(&pool, referenceFor(file, "SampleMaps", true), vezu::FileHandlerBase::SampleMaps);
        decltype(pool)::Entry entry { reference, {}, {}, file };

        vezu::loadPoolItem(std::make_unique<juce::FileInputStream>(file), entry.data, entry.metadata);
        if (! entry.data.isValid())
            return juce::Result::fail("Can't parse the sample map " + file.getFullPathName());

        pool.add(std::move(entry));
    }

    return writePoolFile(pool, "SampleMapResources.dat");
}

juce::Result ProjectPacker::packMidiPool()
{
    PackPool<vezu::SharedFileReference<juce::MidiFile>> pool;

    for (const auto& file : findFiles("MidiFiles", vezu::FileHandlerBase::getWildcardForFiles(vezu::FileHandlerBase::MidiFiles), true))
    {
        vezu::PoolEntryReference reference(&pool, referenceFor(file, "MidiFiles", false), vezu::FileHandlerBase::MidiFiles);
        decltype(pool)::Entry entry { reference, {}, {}, file };

        juce::FileInputStream in(file);
        if (! in.openedOk() || ! entry.data.getData().readFrom(in))
            return juce::Result::fail("Can't read the MIDI file " + file.getFullPathName());

        vezu::fillPoolItemMetadata(entry.data, entry.metadata);
        pool.add(std::move(entry));
    }

    return writePoolFile(pool, "MidiFilesResources.dat");
}

juce::Result ProjectPacker::packModuleTree()
{
    const auto file = project.getChildFile("ModuleTree.xml");
    juce::String error;
    auto xml = parseOrFail(file, error);

    if (xml == nullptr)
        return juce::Result::fail(error);

    return writeTreeBlock<zstd::ZCompressor<vezu::PresetDictionaryProvider>>(juce::ValueTree::fromXml(*xml), "ModuleTree.dat");
}

juce::ValueTree ProjectPacker::createExternalFilesTree() const
{
    juce::ValueTree root("ExternalFiles");

    juce::ValueTree scripts("ExternalScripts");
    for (const auto& file : findFiles("Scripts", "*", true))
    {
        juce::ValueTree script("Script");
        script.setProperty("FileName", file.getRelativePathFrom(project.getChildFile("Scripts")).replaceCharacter('\\', '/'), nullptr);
        script.setProperty("Content", file.loadFileAsString(), nullptr);
        scripts.appendChild(script, nullptr);
    }

    juce::ValueTree fonts("CustomFonts");
    std::unique_ptr<juce::XmlElement> fontIds;
    if (const auto manifest = project.getChildFile("Fonts/Fonts.xml"); manifest.existsAsFile())
        fontIds = juce::parseXML(manifest);

    for (const auto& file : findFiles("Fonts", "*.ttf;*.otf;*.TTF;*.OTF", false))
    {
        juce::MemoryBlock data;
        file.loadFileAsData(data);

        juce::ValueTree font("Font");
        font.setProperty("Name", projectWildcard + file.getFileName(), nullptr);
        font.setProperty("Data", data, nullptr);
        font.setProperty("Size", juce::int64(data.getSize()), nullptr);

        if (fontIds != nullptr)
            if (auto* entry = fontIds->getChildByAttribute("File", file.getFileName()))
                if (entry->hasAttribute("FontId"))
                    font.setProperty("FontId", entry->getStringAttribute("FontId"), nullptr);

        fonts.appendChild(font, nullptr);
    }

    juce::ValueTree networks("Networks");
    for (const auto& file : findFiles("DspNetworks", "*.xml", false))
        if (auto xml = juce::parseXML(file))
            networks.appendChild(juce::ValueTree::fromXml(*xml), nullptr);

    juce::ValueTree defaultPreset("DefaultPreset");
    if (auto xml = juce::parseXML(project.getChildFile("DefaultPreset.xml")))
        defaultPreset.appendChild(juce::ValueTree::fromXml(*xml), nullptr);

    root.appendChild(scripts, nullptr);
    root.appendChild(fonts, nullptr);
    root.appendChild(juce::ValueTree("MarkdownDocs"), nullptr);
    root.appendChild(networks, nullptr);
    root.appendChild(juce::ValueTree("WebViewResources"), nullptr);
    root.appendChild(defaultPreset, nullptr);
    return root;
}

juce::Result ProjectPacker::packExternalFiles()
{
    for (const auto& file : findFiles("DspNetworks", "*.xml", false))
        if (juce::parseXML(file) == nullptr)
            return juce::Result::fail("Can't parse the network " + file.getFullPathName());

    if (const auto preset = project.getChildFile("DefaultPreset.xml"); preset.existsAsFile() && juce::parseXML(preset) == nullptr)
        return juce::Result::fail("Can't parse " + preset.getFullPathName());

    return writeTreeBlock<zstd::ZCompressor<vezu::JavascriptDictionaryProvider>>(createExternalFilesTree(), "ExternalFiles.dat");
}

juce::ValueTree ProjectPacker::createUserPresetsTree() const
{
    const auto root = project.getChildFile("UserPresets");
    juce::ValueTree tree("UserPresets");

    auto presetFiles = [](const juce::File& folder) {
        juce::Array<juce::ValueTree> nodes;
        for (const auto& file : sortedByPath(folder.findChildFiles(juce::File::findFiles, false, "*.preset")))
        {
            if (file.getFileName().startsWithChar('.') || file.getFileExtension() != ".preset")
                continue;

            if (auto xml = juce::parseXML(file))
            {
                juce::ValueTree node("PresetFile");
                node.setProperty("FileName", file.getFileNameWithoutExtension(), nullptr);
                node.setProperty("isDirectory", false, nullptr);
                node.appendChild(juce::ValueTree::fromXml(*xml), nullptr);
                nodes.add(node);
            }
        }
        return nodes;
    };

    auto folders = [](const juce::File& folder) {
        auto found = folder.findChildFiles(juce::File::findDirectories, false);
        found.removeIf([](const juce::File& f) { return f.getFileName().startsWithChar('.'); });
        return sortedByPath(found);
    };

    if (! root.isDirectory())
        return tree;

    for (const auto& bankFolder : folders(root))
    {
        juce::ValueTree bank("Bank");
        bank.setProperty("FileName", bankFolder.getFileName(), nullptr);

        for (const auto& categoryFolder : folders(bankFolder))
        {
            juce::ValueTree category("Category");
            category.setProperty("FileName", categoryFolder.getFileName(), nullptr);
            category.setProperty("isDirectory", true, nullptr);
            for (auto& node : presetFiles(categoryFolder))
                category.appendChild(node, nullptr);
            bank.appendChild(category, nullptr);
        }

        for (auto& node : presetFiles(bankFolder))
            bank.appendChild(node, nullptr);

        bank.setProperty("isDirectory", true, nullptr);
        tree.appendChild(bank, nullptr);
    }

    for (auto& node : presetFiles(root))
        tree.appendChild(node, nullptr);

    return tree;
}

juce::Result ProjectPacker::packUserPresets()
{
    for (const auto& file : findFiles("UserPresets", "*.preset", true))
        if (juce::parseXML(file) == nullptr)
            return juce::Result::fail("Can't parse the preset " + file.getFullPathName());

    return writeTreeBlock<zstd::ZCompressor<vezu::UserPresetDictionaryProvider>>(createUserPresetsTree(), "UserPresets.dat");
}

juce::Result listPoolFile(const juce::File& poolFile, juce::StringArray& lines)
{
    ListingPool pool;
    auto stream = std::make_unique<juce::FileInputStream>(poolFile);

    if (stream->failedToOpen())
        return juce::Result::fail("Can't open " + poolFile.getFullPathName());

    auto* provider = pool.getDataProvider();
    if (auto r = provider->restorePool(std::move(stream)); r.failed())
        return r;

    for (const auto& reference : provider->getListOfAllEmbeddedReferences())
    {
        const auto metadata = provider->getAdditionalData(reference);
        lines.add(reference.getReferenceString() + " [" + metadata["ChunkStart"].toString() + ", " + metadata["ChunkEnd"].toString()
                  + ") " + juce::JSON::toString(metadata, true));
    }

    return juce::Result::ok();
}

} // namespace orvallis::pack
