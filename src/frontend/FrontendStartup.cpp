/*
 * Unpacks the embedded module tree and external files, then builds the processor from them and
 * from pool streams that are passed on unread. Failures to unpack are kept as results until the
 * processor exists, because the console and the overlay they are shown on belong to it. The
 * factory presets are installed before construction, so their folder is already in place.
 * createPluginInstance wraps the whole path and falls back to a default table, so no exception
 * reaches the host.
 */
#include "frontend/FrontendStartup.h"

#include "engine/CodeHandler.h"
#include "engine/files/FrontendHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "pools/files/FileHandlerBase.h"

namespace vezu
{

namespace
{

// A null stream gives an empty block, so a resource that is absent and one without content both
// end in expandBlock's "missing" failure.
juce::MemoryBlock readWhole (std::unique_ptr<juce::MemoryInputStream> stream)
{
    juce::MemoryBlock block;

    if (stream != nullptr)
        stream->readIntoMemoryBlock (block);

    return block;
}

// Provider selects the dictionary and has to be the one the block was packed with. Errors thrown
// as juce::String become a failed Result; exceptions of other types pass through to the caller.
template <class Provider> juce::Result expandBlock (const juce::MemoryBlock& block, juce::ValueTree& target)
{
    if (block.isEmpty())
        return juce::Result::fail ("The block is missing");

    try
    {
        zstd::ZCompressor<Provider> compressor;
        return compressor.expand (block, target);
    }
    catch (const juce::String& error)
    {
        return juce::Result::fail (error);
    }
}

// Said on the console and over the interface: an instance that came up empty without a word
// would look like a plug-in that lost its sound.
void reportBlockFailure (FrontendProcessor& p, const juce::String& what, const juce::Result& r)
{
    const auto text = "The embedded " + what + " can't be read: " + r.getErrorMessage();
    p.writeToConsole (text, CodeHandler::Error);
    p.postOverlayMessage (OverlayMessageBroadcaster::CustomErrorMessage, text);
}

} // namespace

juce::File getUserPresetFolder()
{
    // Where the handler reads them: a linked preset folder takes the installed bank too.
    return FileHandlerBase::getLinkedFolder (
        GlobalSettingManager::getSettingsDirectory().getChildFile ("User Presets"));
}

int installEmbeddedUserPresets (const void* data, size_t numBytes, const juce::File& userPresetFolder)
{
    // The folder's existence is the only mark of an earlier install: an empty folder counts as
    // installed, and so does a plain file at that path.
    if (data == nullptr || numBytes == 0 || userPresetFolder.exists())
        return 0;

    if (!userPresetFolder.createDirectory().wasOk())
        return 0;

    // A block that does not unpack will not unpack at the next start either: the folder stays,
    // so it is not tried again.
    juce::ValueTree presets;

    if (!expandBlock<UserPresetDictionaryProvider> (juce::MemoryBlock (data, numBytes), presets).wasOk() ||
        !presets.hasType ("UserPresets"))
        return 0;

    // A half-written bank would stop every later start from trying again. The names come from the
    // embedded tree: extraction refuses one that would leave the folder.
    if (UserPresetHelpers::extractUserPresets (presets, userPresetFolder).failed())
    {
        // With the folder gone, the exists() test at the top lets the next start through again.
        userPresetFolder.deleteRecursively();
        return 0;
    }

    // Counts the files on disk, subfolders included. This call created the folder, so the user's
    // own earlier presets can't be among them.
    return userPresetFolder.findChildFiles (juce::File::findFiles, true, "*.preset").size();
}

std::unique_ptr<FrontendProcessor> createFrontendProcessor (const EmbeddedResourceTable& table)
{
    juce::ValueTree moduleTree;
    const auto moduleResult = expandBlock<PresetDictionaryProvider> (
        readWhole (table.createStream (EmbeddedResourceTable::EmbeddedModuleTree)), moduleTree);

    // A failed expansion may have left something in the tree; the processor gets an invalid tree
    // instead of a partial one.
    if (!moduleResult.wasOk())
        moduleTree = {};

    auto images = table.createStream (EmbeddedResourceTable::Images);
    auto audio = table.createStream (EmbeddedResourceTable::AudioFiles);
    auto sampleMaps = table.createStream (EmbeddedResourceTable::SampleMaps);
    auto midi = table.createStream (EmbeddedResourceTable::MidiFiles);

    juce::ValueTree externalFiles;
    const auto externalResult = expandBlock<JavascriptDictionaryProvider> (
        readWhole (table.createStream (EmbeddedResourceTable::EmbeddedExternalFilesTree)), externalFiles);

    if (!externalResult.wasOk())
        externalFiles = {};

    // A table without this block skips the install. The returned count is not used, so start-up
    // continues whether or not presets were written.
    if (auto presets = table.createStream (EmbeddedResourceTable::UserPresets))
        installEmbeddedUserPresets (presets->getData(), presets->getDataSize(), getUserPresetFolder());

    // The four streams change owner here. externalFiles goes in as the address of a local, so that
    // pointer is valid only until this function returns.
    auto processor = std::make_unique<FrontendProcessor> (moduleTree, std::move (images), std::move (audio),
                                                          std::move (sampleMaps), std::move (midi), &externalFiles);

    if (!moduleResult.wasOk())
        reportBlockFailure (*processor, "module tree", moduleResult);

    if (!externalResult.wasOk())
        reportBlockFailure (*processor, "external files", externalResult);

    // Only text errors are caught here, and the processor is still returned with the message over
    // its interface. If reading the settings throws, the resume after the sample check is skipped.
    // Any other exception leaves the function and the unique_ptr deletes the processor.
    try
    {
        processor->readGlobalSettingsFile (true);
        processor->getFrontendHandler()->resumeAfterSampleCheck();
    }
    catch (const juce::String& error)
    {
        processor->postOverlayMessage (OverlayMessageBroadcaster::CriticalCustomErrorMessage, error);
    }

    return processor;
}

// Ownership passes to the caller through release(). A start-up that throws std::runtime_error
// ("x") gives a fallback processor whose overlay reads "The plug-in could not start from its
// embedded project (x).".
juce::AudioProcessor* createPluginInstance (const std::function<std::unique_ptr<FrontendProcessor>()>& startUp)
{
    juce::String failure;

    // juce::String does not derive from std::exception, so it needs its own clause to keep its
    // text; the last clause catches the rest. The text is stored because the fallback runs after
    // the exception is gone.
    try
    {
        if (auto p = startUp())
            return p.release();

        failure = "no processor";
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    catch (const juce::String& e)
    {
        failure = e;
    }
    catch (...)
    {
        failure = "unknown error";
    }

    try
    {
        // The fallback takes the same path, so messages about its own blocks are posted before the
        // critical one.
        auto p = createFrontendProcessor (EmbeddedResourceTable());
        const auto text = "The plug-in could not start from its embedded project (" + failure + ").";
        p->writeToConsole (text, CodeHandler::Error);
        p->postOverlayMessage (OverlayMessageBroadcaster::CriticalCustomErrorMessage, text);
        return p.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace vezu
