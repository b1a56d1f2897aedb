/*
 * Walks from a component's Content to the objects it needs: the script processor leads to the main
 * controller, and that one through hostOf to the expansion handler and the pools. An image takes
 * two steps, a PoolEntryReference and then a handle loaded from it. loadPoolImage does both at
 * once, while projectImageReference and loadProjectImage split them for callers that hold a
 * MainController. Where a tested link of the chain is null, the loaders and the list return
 * something empty instead of failing.
 */
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/api/core/ScriptReports.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/pools/PoolCollection.h"
#include "processors/core/Processor.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingApi::ScriptControlHelpers
{

namespace
{
MainController* getMainController (const Content& content)
{
    auto* host = content.getScriptProcessor();
    return host != nullptr ? host->getMainControllerOfContent() : nullptr;
}
} // namespace

void reportError (const Content& content, const juce::String& message)
{
    // A component's error report: it neither stops the call nor shows in the plug-in.
    ScriptReports::report (dynamic_cast<const JavascriptProcessor*> (content.getScriptProcessor()), message);
}

PoolEntryHandle<juce::Image> loadPoolImage (const Content& content, const juce::String& reference)
{
    auto* mc = getMainController (content);

    // The expansion handler is required here: unlike loadProjectImage, this function has no
    // fallback to the current pool collection.
    if (mc == nullptr || hostOf (mc)->getExpansionHandler() == nullptr)
        return {};

    auto* expansions = hostOf (mc)->getExpansionHandler();
    // The reference text itself picks the file handler. Without a handler the reference is still
    // built, only with a null resolver.
    auto* handler = expansions->getFileHandler (reference);
    const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, reference,
                                  FileHandlerBase::Images);

    return expansions->loadImageFromReference (ref, LoadWeak);
}

PoolEntryReference projectImageReference (MainController& mc, const juce::String& reference)
{
    // A full path names a file on disk; every other name is looked up in the embedded pool.
    if (isAbsolutePathString (reference))
    {
        auto* expansions = hostOf (&mc)->getExpansionHandler();
        auto* handler = expansions != nullptr ? expansions->getFileHandler (reference) : nullptr;
        return PoolEntryReference (handler != nullptr ? handler->getReferenceResolver() : nullptr, reference,
                                   FileHandlerBase::Images);
    }

    auto* pools = hostOf (&mc)->getCurrentPoolCollection();
    return PoolEntryReference (pools != nullptr ? pools->getImagePool() : nullptr, reference, FileHandlerBase::Images);
}

PoolEntryHandle<juce::Image> loadProjectImage (MainController& mc, const PoolEntryReference& ref)
{
    // With an expansion handler its answer is final: an empty handle from it does not lead on to
    // the pool below, which serves only controllers without expansions.
    if (auto* expansions = hostOf (&mc)->getExpansionHandler())
        return expansions->loadImageFromReference (ref, LoadWeak);

    auto* pools = hostOf (&mc)->getCurrentPoolCollection();
    auto* imagePool = pools != nullptr ? pools->getImagePool() : nullptr;
    return imagePool != nullptr ? imagePool->loadEntryFromReference (ref, LoadWeak) : PoolEntryHandle<juce::Image>();
}

juce::StringArray getPoolImageReferences (const Content& content)
{
    // No controller, no project handler and no image pool all give the same empty list, so a
    // caller can append the result unchecked.
    if (auto* mc = getMainController (content))
        if (auto* handler = ExpansionHandler::getProjectFileHandler (mc))
            if (auto* images = handler->getPoolCollection()->getImagePool())
                return images->getReferenceStrings();

    return {};
}

} // namespace vezu::ScriptingApi::ScriptControlHelpers
