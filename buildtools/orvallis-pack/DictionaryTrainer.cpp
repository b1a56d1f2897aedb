// Dictionary training over zstd's dictionary builder.

#include "orvallis-pack/DictionaryTrainer.h"

#include <zdict.h>
#include <zstd.h>

namespace orvallis::pack
{
namespace
{

// Flattens value trees into one contiguous sample buffer with a parallel list of sizes, the form
// zdict expects, and uses that pair twice: to pick the dictionary's content and to compute its
// entropy tables. trainDictionary gathers the samples, builds a content buffer at least as long as
// the target, then finalises the tail of it repeatedly until the header size stops moving. The
// output block is resized and overwritten before the last checks, so its bytes count only when the
// result is ok.
void addSamples (const juce::ValueTree& tree, juce::MemoryOutputStream& samples, std::vector<size_t>& sizes)
{
    const auto before = samples.getDataSize();
    // The stream of a tree includes its children, so a node two levels below the root is stored
    // three times: in the root's sample, in its parent's and in its own.
    tree.writeToStream (samples);
    sizes.push_back (samples.getDataSize() - before);

    for (const auto& child : tree)
        addSamples (child, samples, sizes);
}

// An XML file that doesn't parse gives an invalid tree, which the caller turns into an error. The
// root only matters for the other files, whose names are stored relative to it.
juce::ValueTree treeForFile (const juce::File& file, const juce::File& root)
{
    if (file.hasFileExtension ("xml;preset"))
    {
        if (auto xml = juce::parseXML (file))
            return juce::ValueTree::fromXml (*xml);

        return {};
    }

    juce::ValueTree script ("Script");
    // Forward slashes keep the sample bytes the same on every platform.
    script.setProperty ("FileName", file.getRelativePathFrom (root).replaceCharacter ('\\', '/'), nullptr);
    script.setProperty ("Content", file.loadFileAsString(), nullptr);
    return script;
}

} // namespace

juce::Result trainDictionary (const juce::Array<juce::File>& inputs, const DictionarySettings& settings,
                              juce::MemoryBlock& dictionary)
{
    juce::MemoryOutputStream samples;
    std::vector<size_t> sizes;

    for (const auto& input : inputs)
    {
        auto files =
            input.isDirectory() ? input.findChildFiles (juce::File::findFiles, true) : juce::Array<juce::File>{ input };
        // Folder listings come in no fixed order, and the order of the samples shapes the
        // dictionary, so sorting keeps the result repeatable. The inputs themselves stay in the
        // order given.
        std::sort (files.begin(), files.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

        for (const auto& file : files)
        {
            // A file passed directly is taken relative to its parent folder, so its FileName is
            // the bare file name.
            const auto tree = treeForFile (file, input.isDirectory() ? input : input.getParentDirectory());
            if (!tree.isValid())
                return juce::Result::fail ("Can't read the training input " + file.getFullPathName());

            addSamples (tree, samples, sizes);
        }
    }

    if (sizes.empty())
        return juce::Result::fail ("No training input");

    // Taken only after the last sample is written, because a growing stream may move its buffer.
    const auto* sampleData = static_cast<const char*> (samples.getData());
    const auto sampleBytes = samples.getDataSize();

    // The builder's choice of segments comes last, so it is the most recent (cheapest) history.
    juce::MemoryBlock trained (settings.size);
    const auto trainedSize =
        ZDICT_trainFromBuffer (trained.getData(), settings.size, sampleData, sizes.data(), unsigned (sizes.size()));

    juce::MemoryOutputStream content;
    // A failed training run is not an error: content stays empty and the samples alone fill the
    // dictionary.
    if (!ZDICT_isError (trainedSize))
    {
        // Only the content behind the builder's header is kept, since the finalising step below
        // writes a header of its own.
        const auto headerSize = ZDICT_getDictHeaderSize (trained.getData(), trainedSize);
        if (!ZDICT_isError (headerSize))
            content.write (static_cast<const char*> (trained.getData()) + headerSize, trainedSize - headerSize);
    }

    // Fill in front with the samples themselves until the content can take the whole size.
    juce::MemoryOutputStream filled;
    // Whole copies of the sample buffer go in until the sum is large enough. With size 1000, 10
    // trailing zeros, 600 bytes of content and 300 of samples, two copies are written (600 + 600
    // >= 1010), and the zeros then bring the buffer to 1210 bytes.
    while (filled.getDataSize() + content.getDataSize() < settings.size + size_t (settings.trailingZeros))
        filled.write (sampleData, sampleBytes);

    filled.write (content.getData(), content.getDataSize());
    for (int i = 0; i < settings.trailingZeros; ++i)
        filled.writeByte (0);

    ZDICT_params_t params{};
    params.compressionLevel = 19;
    params.dictID = settings.id;

    // The builder puts its tables in front and may cut the content to fit, so hand it exactly
    // the tail that fits behind the tables; their size depends on the content, so settle it in
    // a few rounds.
    const auto* filledData = static_cast<const char*> (filled.getData());
    size_t headerSize = 0;
    size_t finalSize = 0;
    bool settled = false;
    dictionary.setSize (settings.size, true);

    for (int round = 0; round < 16 && !settled; ++round)
    {
        // The slice is taken from the end, so the filler in front is dropped first and the
        // trailing zeros stay. For a size of 1000 the first round offers 1000 bytes; if that
        // yields a 200-byte header, the next offers 800.
        const auto contentSize = juce::jmin (filled.getDataSize(), settings.size - headerSize);
        finalSize = ZDICT_finalizeDictionary (dictionary.getData(), settings.size,
                                              filledData + filled.getDataSize() - contentSize, contentSize, sampleData,
                                              sizes.data(), unsigned (sizes.size()), params);

        if (ZDICT_isError (finalSize))
            return juce::Result::fail (juce::String ("Finalising the dictionary failed: ") +
                                       ZDICT_getErrorName (finalSize));

        const auto newHeaderSize = ZDICT_getDictHeaderSize (dictionary.getData(), finalSize);
        if (ZDICT_isError (newHeaderSize))
            return juce::Result::fail ("The finalised dictionary has no readable header");

        // Settled means that the header is as long as the one this round's content was sized for,
        // and that the result fills the whole size. The first round assumes a header of 0, so at
        // least two rounds are needed.
        settled = newHeaderSize == headerSize && finalSize == settings.size;
        headerSize = newHeaderSize;
    }

    if (!settled)
        return juce::Result::fail ("The dictionary tables did not settle at the given size");

    if (finalSize != settings.size)
        return juce::Result::fail ("The dictionary came out at " + juce::String (juce::int64 (finalSize)) +
                                   " bytes instead of " + juce::String (juce::int64 (settings.size)));

    // An id of 0 makes zdict choose one itself, which this check then rejects.
    if (ZSTD_getDictID_fromDict (dictionary.getData(), dictionary.getSize()) != settings.id)
        return juce::Result::fail ("The dictionary does not carry its id");

    return juce::Result::ok();
}

} // namespace orvallis::pack
